#pragma once
// The contract between the main program, libTessel.so and every plug-in library.
//
// Interfaces are abstract classes. Each has its key function (the destructor) defined in
// libTessel.so, so its vtable and type information exist exactly once in the process and
// dynamic_cast ("query interface") works from any library. Plug-ins and windows are not
// owned through these interfaces: the destructor is protected, nobody deletes an interface.
// Calls through them never let an exception out (see PluginBase.h).
#include <QPoint>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

// A loaded module, identified by its load address (what a Windows module handle is);
// 0 stands for none.
using TModuleHandle = uintptr_t;

enum TPluginsSupportType : uint8_t {
    pstGrid = 0,        // has a grid window (GetGridForm)
    pstTable = 1,       // has a table window (GetTableForm)
    pstList = 2,        // has an MDI list window (GetListForm)
    pstDetail = 3,      // has a detail window (GetDetailForm)
    pstThreadExec = 4,  // the host's timer thread runs its DoTimer
    pstCommand = 5,     // offers menu commands through IPluginCommand
};

// Menu command body: receives the command's ID, a pointer and an integer.
using TCallCommand = std::function<void(int ID, void* Data, int DataLen)>;

struct TPluginCommand {
    QString Capton;  // caption shown in the menu (the field is spelled this way)
    TCallCommand Call;
    int ID = 0;
};
using PPluginCommand = TPluginCommand*;  // owned by the plug-in for its whole life

// Request-send hook handed out by a protocol plug-in; kept in TPluginBase::FSendData.
using TSendDataEvent = std::function<void(QObject* Sender, int ProtocalID, const void* Data, int Len,
                                          const void* ExtData, int ExtDataLen)>;
// Login-success callback given to each protocol plug-in.
using TSuccessEvent = std::function<void()>;
// The packet reassembler's callbacks as the protocol plug-ins hand them out: one complete
// packet; the packet length from its first header bytes (0 while it cannot be told yet).
using TFinishPackEvent =
    std::function<void(QObject* Sender, const void* Buffer, uint32_t BufferLen, void* AData)>;
using TProcessPackageHeaderEvent = std::function<uint32_t(QObject* Sender, const void* p, void* AData)>;

// Answer of a call into a plug-in that failed with an exception (which was logged).
constexpr int C_PLUGIN_CALL_FAILED = -1;

class IInterface {
protected:
    virtual ~IInterface();
};

class IPluginForm;
class IPluginGrid;
class IPluginTable;
class IPluginDetail;
class IPluginMDIChild;

class IPluginBase : public IInterface {
public:
    static constexpr const char* IID = "{62A04CF6-0753-47D8-91D0-CE93011CA324}";
    virtual bool GetSupport(TPluginsSupportType AType) = 0;
    // The plug-in's window of that role, nullptr when it has none.
    virtual IPluginGrid* GetGridForm() = 0;
    virtual IPluginTable* GetTableForm() = 0;
    virtual IPluginMDIChild* GetListForm() = 0;
    virtual IPluginDetail* GetDetailForm() = 0;
    // Data direction: a reply or a broadcast. The bytes are only read.
    virtual int WriteData(int ID, const char* Data, int DataLen) = 0;
    // Command direction; the result is the command's own answer.
    virtual int CallCmd(int CmdID, void* Data, int DataLen) = 0;
    virtual void StyleChanged() = 0;

protected:
    ~IPluginBase() override;
};

// Property and method access by name. A name the window does not know is logged and answered
// with false / an invalid QVariant; nothing is changed.
class IPluginForm : public IInterface {
public:
    static constexpr const char* IID = "{88F92D25-5372-4BD1-A8A9-2BBCE82573F6}";
    virtual bool SetProperty(const QString& APropName, const QVariant& Value) = 0;
    virtual QVariant GetProperty(const QString& APropName) = 0;
    virtual QVariant CallMethod(const QString& AName, const QVariantList& Args) = 0;

protected:
    ~IPluginForm() override;
};

// Window roles. A window declares each role it plays; they share one IPluginForm.
class IPluginGrid : public virtual IPluginForm {
public:
    static constexpr const char* IID = "{B2A25A50-5008-4386-973D-C7B22017FD82}";

protected:
    ~IPluginGrid() override;
};

class IPluginTable : public virtual IPluginForm {
public:
    static constexpr const char* IID = "{4DF8B65F-EBB5-48D6-961F-1F1D9B8C8C72}";

protected:
    ~IPluginTable() override;
};

class IPluginDetail : public virtual IPluginForm {
public:
    static constexpr const char* IID = "{93FE52FC-5FF8-4AB6-9E6E-843E4966674E}";

protected:
    ~IPluginDetail() override;
};

class IPluginMDIChild : public virtual IPluginForm {
public:
    static constexpr const char* IID = "{02388DF8-A02C-4A0D-95CE-C17344CA9F46}";

protected:
    ~IPluginMDIChild() override;
};

class IPluginKeyWizzard : public virtual IPluginForm {
public:
    static constexpr const char* IID = "{832F09D0-D153-49FE-83FB-BDDD7F5771E0}";
    // 0: the wizard opens at its own place and the stock goes to the search bar;
    // 1: the wizard opens at GetPos and the stock goes to SetCode; 2 or more: no key wizard.
    virtual int HandleKeyWizzard() = 0;
    virtual void SetCode(const std::string& ACode, uint8_t AMarket) = 0;  // GBK code, market 1 SH / 2 SZ
    virtual QPoint GetPos() = 0;  // screen position of the wizard's upper-left corner

protected:
    ~IPluginKeyWizzard() override;
};

class IPluginStateForm : public IInterface {
public:
    static constexpr const char* IID = "{9A240B07-D46E-43FB-B91A-7A930A0A4D62}";
    virtual void SetStateText(const QString& ATxt) = 0;
    virtual void SetMax(int AMax) = 0;
    virtual void SetPos(int APos) = 0;
    virtual void Hide() = 0;
    virtual int GetPos() = 0;

protected:
    ~IPluginStateForm() override;
};

class IPluginCommand : public IInterface {
public:
    static constexpr const char* IID = "{A339AA3A-0179-4339-9F23-87773A15B621}";
    virtual int GetCount() = 0;
    virtual bool GetEnabled(int Index) = 0;
    virtual PPluginCommand GetCommand(int Index) = 0;  // indexed from 0

protected:
    ~IPluginCommand() override;
};

class IPluginProtocol : public IInterface {
public:
    static constexpr const char* IID = "{F6A51935-570C-4011-AEC6-E82D86796318}";
    virtual TFinishPackEvent GetFinishEvent() = 0;
    virtual TProcessPackageHeaderEvent GetProcHeadEvent() = 0;
    // Builds the login packet into buff (capacity len); returns its length.
    virtual uint32_t GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                                    const char* strVersion) = 0;
    virtual TSendDataEvent GetSendDataEvent() = 0;
    virtual void SetLoginSuccessEvent(TSuccessEvent AEvent) = 0;
    // Builds and sends one keep-alive, using Buff (capacity MaxLen) as work space.
    virtual void HeartBeat(uint8_t* Buff, int MaxLen) = 0;

protected:
    ~IPluginProtocol() override;
};

// One loaded protocol plug-in.
struct TProtocolRec {
    TModuleHandle Handle = 0;
    IPluginProtocol* Intf = nullptr;
};

// The interface I of obj when obj implements it, nullptr otherwise ("Supports").
template <class I, class T>
I* Supports(T* obj) {
    return obj ? dynamic_cast<I*>(obj) : nullptr;
}

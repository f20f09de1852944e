#pragma once
// Plug-ins: the base class of every plug-in, the class registry, plug-in libraries and the
// process-wide plug-in list, window creation (CreateForm, CreateMDIChild), menu actions bound
// to plug-in commands, and the stock form base with its style table.
//
// A plug-in library is lib<Name>.so in the program folder. Loading it runs its static
// initialisers, which register its plug-in class by name (REGISTER_PLUGIN); the registry lives
// in libTessel.so. Each plug-in class has exactly one instance, held in a variable of its own
// unit whose address the class's static Myself returns.
//
// No exception crosses a library border: the entries through which the host reaches plug-in
// code (loading, CallCmd, WriteData, menu commands, the send hook) catch it, write it to the
// framework log and answer a failure value.
#include "AppHost.h"
#include "PluginBaseIntf.h"
#include "PluginFormBase.h"
#include "StyleRepository.h"
#include "WindowList.h"

#include <QAction>
#include <QList>
#include <QMdiArea>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

class QTabWidget;
class QTableView;
class TGridBandedTableView;
class TGridCardView;
class TPluginBase;

// The clock the plug-ins' timer steps read, as a date-time (days since 1899-12-30, local time).
// One per process, here rather than in the plug-ins' static parts, so that a test's clock reaches
// every plug-in library. nullptr: the system clock.
using TPluginClock = double (*)();
void SetPluginClock(TPluginClock AClock);
TPluginClock PluginClock();
class TPluginStockFormBase;

using PPluginBase = TPluginBase**;

// Raised by the framework's own checks (a plug-in class without Myself, a missing DoTimer,
// a library that cannot be loaded). Messages are UTF-8.
class EPluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~EPluginError() override;
};

// ---------------------------------------------------------------------------------------------
// Class references: what a Delphi class reference gave (name, virtual constructor, class
// functions). One object per plug-in class, defined by REGISTER_PLUGIN.

class TPluginMetaClass {
public:
    virtual ~TPluginMetaClass();
    virtual const char* ClassName() const = 0;
    virtual TPluginBase* Create() const = 0;  // the virtual constructor
    virtual PPluginBase Myself() const = 0;   // raises when the class does not define Myself
    virtual QString Version() const = 0;
    virtual QString PluginName() const = 0;
};
using TPluginClass = const TPluginMetaClass*;

template <class T>
class TPluginMetaClassOf final : public TPluginMetaClass {
public:
    explicit TPluginMetaClassOf(const char* AName) : FName(AName) {}
    const char* ClassName() const override { return FName; }
    TPluginBase* Create() const override { return new T(); }
    PPluginBase Myself() const override { return T::Myself(); }
    QString Version() const override { return T::Version(); }
    QString PluginName() const override { return T::PluginName(FName); }

private:
    const char* FName;
};

// Registry by class name (case-sensitive). A second class under a name already registered is
// refused (and logged); the first keeps the name.
void RegisterPlugin(TPluginClass AClass);
void UnRegisterPlugin(TPluginClass AClass);
TPluginClass GetPluginClass(const QString& AName);

// Static registration object of a plug-in library; never throws out of a static initialiser.
class TPluginRegistrar {
public:
    explicit TPluginRegistrar(TPluginClass AClass) noexcept;
    ~TPluginRegistrar();
    TPluginRegistrar(const TPluginRegistrar&) = delete;
    TPluginRegistrar& operator=(const TPluginRegistrar&) = delete;

private:
    TPluginClass FClass;
};

// In the class body of a plug-in class (any access section).
#define PLUGIN_CLASS(T) TPluginClass ClassType() const override;

// In the plug-in's source file: defines the class reference and registers it on load.
#define REGISTER_PLUGIN(T)                                \
    static const TPluginMetaClassOf<T> T##_MetaClass(#T); \
    TPluginClass T::ClassType() const {                   \
        return &T##_MetaClass;                            \
    }                                                     \
    static const TPluginRegistrar T##_Registrar(&T##_MetaClass);

// ---------------------------------------------------------------------------------------------
// TPluginBase

class TPluginBase : public QObject, public IPluginBase {
public:
    TPluginBase();
    // Frees the detail, grid, table and list windows that exist, in this order.
    ~TPluginBase() override;

    // Data direction: the base runs PluginProc(false, ...) and then StyleChanged.
    virtual int SetData(int ID, const char* Data, int DataLen);
    // The plug-in's single entry point; AIsSend is true for commands, false for data.
    // Data delivered through WriteData is only to be read.
    virtual int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen);
    // Each plug-in class hides this with its own, returning the address of its instance
    // variable. This one raises.
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override;
    IPluginGrid* GetGridForm() override;
    IPluginTable* GetTableForm() override;
    IPluginMDIChild* GetListForm() override;
    IPluginDetail* GetDetailForm() override;
    // Border entries: exceptions are logged and answered with C_PLUGIN_CALL_FAILED.
    int CallCmd(int CmdID, void* Data, int DataLen) final;
    int WriteData(int ID, const char* Data, int DataLen) final;
    // Class functions; a plug-in class hides them with its own.
    static QString Version() { return QStringLiteral("1.0"); }
    static QString PluginName(const char* AClassName) { return QString::fromLatin1(AClassName); }
    void StyleChanged() override;
    // Runs on the main thread when GetSupport(pstThreadExec) and the next-run time has come.
    virtual void DoTimer(QObject* Sender);

    // This object's class reference (PLUGIN_CLASS / REGISTER_PLUGIN); nullptr for a class
    // that was never registered.
    virtual TPluginClass ClassType() const;

    // 1-based position in Plugins of the first entry holding this class's instance; 0 when
    // none does. Requests carry it as their routing tag.
    int GetIndex() const;

    // Sends through the request hook; false (nothing sent) while no hook is set or when the
    // hook failed.
    static bool DoSendData(QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                           int ExtDataLen);
    // Style of that name in the style repository (case-sensitive); nullptr when none.
    static TGridStyle* GetStyleByName(const QString& AName);

    // A window of class T in AForm: a window of another class there is freed first, then one
    // is created when the variable is empty. Returns the window.
    template <class T, class V>
    static T* CreatePluginForm(V*& AForm);
    // CreatePluginForm on the detail (table) window; with ADock the window fills a new last
    // page of the detail dock site, which becomes the active page.
    template <class T>
    void CreateDetailForm(T*& AForm, bool ADock);
    template <class T>
    void CreateTableForm(T*& AForm, bool ADock);

    // Shared styles: content "Table默认", header "Table标题1", grid lines from "Table分隔线";
    // unless UseGridOptions also no grid lines and whole-row selection.
    static void InitStyles(QTableView* AGrid, bool UseGridOptions);
    // Banded view: content "Table默认", column and band captions "Table标题1"; unless
    // UseGridOptions also no grid lines and whole-row selection.
    static void InitStyles(TGridBandedTableView* AGrid, bool UseGridOptions);
    // Card view by StyleID: 0 values "Table默认", caption rows, category rows and row captions
    // "Table标题2"; 1 the same and the detail-card options; 2 all four "Table默认"; any other
    // value changes nothing. UseGridOptions is not consulted.
    static void InitStyles(TGridCardView* AGrid, int StyleID, bool UseGridOptions);
    // Fills the form's style table.
    static void InitStyles(TPluginStockFormBase* AForm);

    void SetDetailDockSite(QTabWidget* Value) { FDetailDockSite = Value; }
    void SetNextTimer(double Value) { FNextTimer.store(Value); }
    double NextTimer() const { return FNextTimer.load(); }

    // The request-send hook shared by every plug-in; set once by the data module before any
    // plug-in is created.
    static TSendDataEvent FSendData;

protected:
    QTabWidget* FDetailDockSite = nullptr;
    std::atomic<double> FNextTimer{0.0};  // date-time; read by the host's timer scan
    TPluginForm* FGridForm = nullptr;
    TPluginForm* FTableForm = nullptr;
    TPluginForm* FListForm = nullptr;
    TPluginForm* FDetailForm = nullptr;

private:
    void DockDetail(TPluginForm* AForm);
};

// ---------------------------------------------------------------------------------------------
// Plug-in libraries and the plug-in list

class TPluginLib {
public:
    // Loads lib<ALib>.so (or ALib itself when it ends in ".so") from the program folder, looks
    // up class PluginName and creates its instance unless the class already has one. A library
    // that cannot be loaded, or a class that fails to come up, is written to the framework log
    // as "this error " + message and answered with nullptr; the library is then unloaded again.
    // A class name no library registered gives an entry without class and plug-in.
    static std::unique_ptr<TPluginLib> Create(const QString& ALib, const QString& PluginName) noexcept;
    // The entry of a library that could not be loaded: no library, class or plug-in, so the
    // entries after it keep their positions (their request tags).
    static std::unique_ptr<TPluginLib> Unloaded(const QString& ALib);
    // Frees the plug-in (when this entry created it), then unregisters the library's classes
    // (when no other entry holds it) and unloads it.
    ~TPluginLib();
    TPluginLib(const TPluginLib&) = delete;
    TPluginLib& operator=(const TPluginLib&) = delete;

    TPluginBase* Plugin() const;  // nullptr without class or once the instance is gone
    // False when an earlier entry had already created the class's instance (the same class named
    // twice): this entry then only shares it.
    bool OwnsPlugin() const { return FOwnsPlugin; }
    QString GetPluginName() const { return FPluginName; }

    TModuleHandle Handle = 0;  // load address of the library
    TPluginClass PluginClass = nullptr;

private:
    TPluginLib() = default;
    QString FPluginName;
    void* FLibrary = nullptr;  // dlopen handle
    bool FOwnsPlugin = false;
};

class TPluginList {
public:
    TPluginList() = default;
    ~TPluginList();  // frees the entries in list order
    TPluginList(const TPluginList&) = delete;
    TPluginList& operator=(const TPluginList&) = delete;

    int Add(std::unique_ptr<TPluginLib> ALib);  // returns its position; ignores nullptr (-1)
    int Count() const { return static_cast<int>(FItems.size()); }
    TPluginLib* Items(int Index) const;  // nullptr out of range
    // First entry whose class has exactly the name AName; entries without class are skipped.
    TPluginLib* FindPlugin(const QString& AName) const;
    void Clear();  // frees the entries in list order

private:
    std::vector<std::unique_ptr<TPluginLib>> FItems;
};

// First entry whose library name equals ALib without regard to ASCII case; nullptr when none.
TPluginLib* CheckPluginLoaded(const QString& ALib);

class TPluginCommandAction;

// Process-wide state of this unit (created and freed by the main window).
extern TPluginList* Plugins;
extern QList<TPluginCommandAction*>* DynActionList;
extern std::atomic<bool> G_AppIsTerm;  // set when the main window closes

// ---------------------------------------------------------------------------------------------
// Windows

namespace pluginbase_detail {
// After construction: default component name from the class, POwnVar tie, LoadConfig.
void FormCreated(QWidget* AForm, const char* AClassName);
// MDI child set-up and registration in both lists.
void MDIChildCreated(QWidget* AForm, const char* AClassName, TWindowList* AList1, TWindowList* AList2,
                     const QString& ACaption);
}  // namespace pluginbase_detail

// Creates a window of class T into AForm; a TPluginForm is tied to the variable, so
// destroying it clears AForm. The window is not shown.
template <class T, class V>
T* CreateForm(V*& AForm) {
    static_assert(std::is_base_of_v<V, T>, "the variable must be able to hold the window");
    T* form = new T(nullptr);
    AForm = form;
    if constexpr (std::is_base_of_v<TPluginForm, T>) form->SetOwnVar(&AForm);
    pluginbase_detail::FormCreated(form, T::staticMetaObject.className());
    return form;
}

// Opens a window of class T as a maximised MDI child in the application's MDI area and
// registers it in both lists under its caption. An existing window in AForm is left untouched.
// "TfmHome" and "TfmVoskList" go first in the lists, "TfmDruneList3" second, others last.
template <class T, class V>
T* CreateMDIChild(V*& AForm, TWindowList* AList1, TWindowList* AList2, const QString& ACaption = QString()) {
    if (AForm) return dynamic_cast<T*>(AForm);
    T* form = CreateForm<T>(AForm);
    pluginbase_detail::MDIChildCreated(form, T::staticMetaObject.className(), AList1, AList2, ACaption);
    return form;
}

template <class T, class V>
T* TPluginBase::CreatePluginForm(V*& AForm) {
    if (AForm && !dynamic_cast<T*>(AForm)) {
        FreeForm(AForm);
        AForm = nullptr;  // a window that is not a TPluginForm has no tie
    }
    if (!AForm) CreateForm<T>(AForm);
    return dynamic_cast<T*>(AForm);
}

template <class T>
void TPluginBase::CreateDetailForm(T*& AForm, bool ADock) {
    AForm = CreatePluginForm<T>(FDetailForm);
    if (ADock) DockDetail(AForm);
}

template <class T>
void TPluginBase::CreateTableForm(T*& AForm, bool ADock) {
    AForm = CreatePluginForm<T>(FTableForm);
    if (ADock) DockDetail(AForm);
}

// A menu action bound to one command of a command plug-in.
class TPluginCommandAction : public QAction {
    Q_OBJECT
public:
    TPluginCommandAction(QObject* AOwner, PPluginCommand Data);
    ~TPluginCommandAction() override;
    // Runs the command with its own ID, nullptr and 0 (exceptions are logged); always true.
    bool Execute();
    PPluginCommand Data() const { return FData; }

private:
    PPluginCommand FData;
};

// ---------------------------------------------------------------------------------------------
// Stock form base and its style table

enum TStyleTag : uint8_t {
    stOrg,
    stDefText,
    stDefNum,
    stCode,
    stName,
    stDate,
    stRise,
    stFall,
    stTitle1,
    stTitle2,
    stCust1,
    stCust2,
    stCust3,
    stCust4,
    stCust5,
    stCust6
};
enum TStyleTagType : uint8_t { sttNormal, sttGood, sttBad, sttWarn, sttNum };

constexpr int C_StyleTagCount = 16;
constexpr int C_StyleTagTypeCount = 5;
extern const char* const C_StyleTag[C_StyleTagCount];          // UTF-8
extern const char* const C_StyleTagType[C_StyleTagTypeCount];  // UTF-8

class TCustomDataSourceBase;

class TPluginStockFormBase : public TPluginForm {
    Q_OBJECT
public:
    explicit TPluginStockFormBase(QWidget* AOwner = nullptr);
    ~TPluginStockFormBase() override;

    // Rise style for AValue > 0 (or > ABase), fall below, stDefNum when equal; nullptr for NaN.
    TGridStyle* GetStyle_RiseFall(double AValue, TStyleTagType AType) const;
    TGridStyle* GetStyle_RiseFall(double AValue, double ABase, TStyleTagType AType) const;

    TGridStyle* Styles[C_StyleTagCount][C_StyleTagTypeCount] = {};
    TCustomDataSourceBase* DataSource = nullptr;  // set and owned by the descendant
};

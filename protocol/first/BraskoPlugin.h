#pragma once
// The first generation's protocol plug-in, kept ready beside the second one: its header and
// packet callbacks for a reassembler, its login and keep-alive packets, and what it does with a
// data reply, a login answer and the code tables. The host creates it by the class name
// "TPluginBrasko" after loading libBrasko.so.
#include "JMWProtocol_V1_Packets.h"
#include "PluginBase.h"
#include "PluginBaseIntf.h"

class TPluginBrasko : public TPluginBase, public IPluginProtocol {
public:
    PLUGIN_CLASS(TPluginBrasko)
    ~TPluginBrasko() override;

    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override;
    // Does nothing; the answer means nothing.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;

    // IPluginProtocol
    TFinishPackEvent GetFinishEvent() override;
    TProcessPackageHeaderEvent GetProcHeadEvent() override;
    // Builds the login packet from G_UserID, G_UserPswd and G_Version (in GBK) into the global
    // s_buffer, under the send lock; the arguments are not used. 0 when it does not fit.
    uint32_t GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                            const char* strVersion) override;
    TSendDataEvent GetSendDataEvent() override;
    void SetLoginSuccessEvent(TSuccessEvent AEvent) override;
    // Builds the 17-byte keep-alive in Buff (nothing when MaxLen is smaller) and sends it.
    void HeartBeat(uint8_t* Buff, int MaxLen) override;

    // Callbacks. The header callback reads the 13-byte header at p, so the reassembler it
    // serves must have a header length of at least 13; it answers 0 (a refusal) for another
    // magic or a length that is not hexadecimal.
    uint32_t ProcessPackageHeaderEvent(QObject* Sender, const void* p, void* AData);
    // One whole packet. Exceptions are logged and do not leave.
    void FinishPackEvent(QObject* Sender, const void* Buffer, uint32_t BufferLen, void* AData);
    // Data: a TJMWData_V1. The first generation sends nothing; the hook raises so that
    // TPluginBase::DoSendData tells its caller the request was not sent.
    void DoSendDataEvent(QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                         int ExtDataLen);

private:
    void HandleDataReply(const TW_Reply& Reply);
    void HandleLoginAccepted(const TW_Reply& Reply);
    void HandleLoginRefused(const TW_Reply& Reply);
    void WriteCodeTable(uint8_t Market, const char* Text, uint32_t Len);

    TSuccessEvent FSucessEvent;
};

// Request texts of the code tables asked for after a login.
inline constexpr const char* C_SQL_CODE_TABLE_SH = "sp_jmw_获取股票代码表_SH";
inline constexpr const char* C_SQL_CODE_TABLE_SZ = "sp_jmw_获取股票代码表_SZ";

#pragma once
// TPluginCaddow: the second-generation protocol plug-in (libCaddow.so). The data module loads it
// by class name and keeps it as G_Protocols[1]; it is not an entry of Plugins. It reads packet
// lengths for the reassembler, dispatches each whole packet (ReplyDispatcher.h) into the store,
// the chart window, the plug-ins and the reply cache, builds the login packet, turns the
// plug-ins' requests into SQL2 packets and sends the keep-alive.
#include <QObject>

#include <cstdint>
#include <filesystem>

#include "PluginBase.h"
#include "PluginBaseIntf.h"

class TPluginCaddow : public TPluginBase, public IPluginProtocol {
    PLUGIN_CLASS(TPluginCaddow)
public:
    TPluginCaddow();
    ~TPluginCaddow() override;

    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override;

    // IPluginProtocol
    TFinishPackEvent GetFinishEvent() override;
    TProcessPackageHeaderEvent GetProcHeadEvent() override;
    // The login packet (command 11) of the three GBK texts in buff; 0 when it does not fit.
    uint32_t GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                            const char* strVersion) override;
    TSendDataEvent GetSendDataEvent() override;
    void SetLoginSuccessEvent(TSuccessEvent AEvent) override;
    // Builds the 15-byte keep-alive in Buff and sends it, holding the send lock.
    void HeartBeat(uint8_t* Buff, int MaxLen) override;

    // The reassembler's finish callback: one whole packet.
    void FinishPackEvent(QObject* Sender, const void* Buffer, uint32_t BufferLen, void* AData);
    // The reassembler's header callback over the first 6 bytes: the packet's Length when the
    // tag is F0 F0 and Length is at least a header; 0 refuses.
    uint32_t ProcessPackageHeaderEvent(QObject* Sender, const void* P, void* AData);
    // The plug-ins' request hook: Data is a TJMWData_V1. A request that cannot be built (a text
    // longer than 16,315 GBK bytes) or not sent (no connection) raises, so that
    // TPluginBase::DoSendData tells its caller.
    void DoSendDataEvent(QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                         int ExtDataLen);

    // The folder Data/Plate/ is found under; the program folder unless set (tests).
    void SetProgramDir(const std::filesystem::path& ADir) { FProgramDir = ADir; }
    const std::filesystem::path& ProgramDir() const { return FProgramDir; }

private:
    friend class TCaddowSink;
    TSuccessEvent FSucessEvent;
    std::filesystem::path FProgramDir;
};

// The plug-in's instance (Myself).
extern TPluginBase* PluginCaddow;

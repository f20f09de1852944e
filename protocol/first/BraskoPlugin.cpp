/*
 * Speaks the first-generation protocol for a packet reassembler. The header callback tells how
 * long a packet is, and the finish callback takes the whole packet, decodes it and acts on its
 * kind. An accepted login asks for two code tables under the numbers 2 and 3; data replies with
 * serial 0 are handled here by those same numbers, and other serials are passed to the plug-in
 * they name. Login and keep-alive packets are built under the global send lock.
 */
#include "BraskoPlugin.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppHost.h"
#include "CodeTableFile_V1.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "JMWProtocol_V1.h"
#include "gbkText.h"
#include "programPath.h"

REGISTER_PLUGIN(TPluginBrasko)

namespace {

// Myself hands out the address of this slot and not its value, so a holder of the result sees
// whatever is stored here later.
TPluginBase* FMySelf = nullptr;

std::string gbkOf(const QString& s) {
    return platform::utf8ToGbk(s.toStdString());
}

}  // namespace

TPluginBrasko::~TPluginBrasko() = default;

PPluginBase TPluginBrasko::Myself() {
    return &FMySelf;
}

bool TPluginBrasko::GetSupport(TPluginsSupportType) {
    return false;
}

int TPluginBrasko::PluginProc(bool, int, void*, int) {
    return 0;
}

// The returned function holds this plug-in by a bare pointer, as do those of the next two getters,
// so the receiver must drop them before the plug-in is destroyed.
TFinishPackEvent TPluginBrasko::GetFinishEvent() {
    return [this](QObject* Sender, const void* Buffer, uint32_t BufferLen, void* AData) {
        FinishPackEvent(Sender, Buffer, BufferLen, AData);
    };
}

TProcessPackageHeaderEvent TPluginBrasko::GetProcHeadEvent() {
    return [this](QObject* Sender, const void* p, void* AData) {
        return ProcessPackageHeaderEvent(Sender, p, AData);
    };
}

TSendDataEvent TPluginBrasko::GetSendDataEvent() {
    return [this](QObject* Sender, int ProtocalID, const void* Data, int Len, const void* ExtData,
                  int ExtDataLen) { DoSendDataEvent(Sender, ProtocalID, Data, Len, ExtData, ExtDataLen); };
}

uint32_t TPluginBrasko::GetLoginBuffer(uint8_t*, int, const char*, const char*, const char*) {
    TGlobalState& g = Global();
    // Held while packing, because s_buffer is shared with other senders.
    std::lock_guard lock(g.G_Send_Locker);
    return PacketReqLogin(g.s_buffer, C_SEND_BUFFER_SIZE, gbkOf(g.G_UserID), gbkOf(g.G_UserPswd),
                          gbkOf(g.G_Version));
}

// Keeps one handler: a later call replaces it, and an empty one switches the notice off, since it
// is tested before use.
void TPluginBrasko::SetLoginSuccessEvent(TSuccessEvent AEvent) {
    FSucessEvent = std::move(AEvent);
}

void TPluginBrasko::HeartBeat(uint8_t* Buff, int MaxLen) {
    // The size is cast to int so that a negative MaxLen counts as too small; compared as unsigned
    // it would look huge.
    if (!Buff || MaxLen < static_cast<int>(C_TW_HEARTBEAT_SIZE)) return;
    std::lock_guard lock(Global().G_Send_Locker);
    // The inner call fills Buff and returns the length, so the packet is complete before SendData
    // starts. The lock covers both steps.
    SendData(Buff, PacketHeartBeatData(Buff));
}

uint32_t TPluginBrasko::ProcessPackageHeaderEvent(QObject*, const void* p, void*) {
    return ReadPacketLength_V1(static_cast<const uint8_t*>(p), C_TW_HEADER_SIZE);
}

void TPluginBrasko::DoSendDataEvent(QObject*, int, const void* Data, int, const void*, int) {
    const auto* req = static_cast<const TJMWData_V1*>(Data);
    if (!req) throw std::invalid_argument("first-generation send hook: no request");
    // A request that did not go out is raised as an exception, as this hook returns nothing by
    // which the caller could tell.
    if (!GRequestSQLData(req->Tag, req->ID, req->SQL))
        throw std::runtime_error("first-generation send hook: request " + std::to_string(req->ID) +
                                 " not sent (this generation puts no requests on the wire)");
}

void TPluginBrasko::FinishPackEvent(QObject*, const void* Buffer, uint32_t BufferLen, void*) {
    const auto* buf = static_cast<const uint8_t*>(Buffer);
    // The block also covers the handlers, so an exception from the login success event or from
    // another plug-in's WriteData ends in the log as well.
    try {
        // A refused login stays refused even when its reason byte is missing; the state goes
        // back before a message box can hold the main thread.
        if (GetAckPacketType(buf, BufferLen) == C_TW_ACK_LOGIN_FAIL)
            Global().G_SocketState = TSocketState::ssUnknow;
        const TW_Reply reply = ReadAckPacket(buf, BufferLen);
        switch (reply.Kind) {
            case C_TW_ACK_DATA:
                HandleDataReply(reply);
                break;
            case C_TW_ACK_LOGIN_OK:
                HandleLoginAccepted(reply);
                break;
            case C_TW_ACK_LOGIN_FAIL:
                HandleLoginRefused(reply);
                break;
            default:
                break;  // keep-alive, 23001 and unknown kinds need nothing
        }
    } catch (...) {
        FrameworkLog("first-generation packet of " + std::to_string(BufferLen) +
                     " bytes refused: " + DescribeException(std::current_exception()));
    }
}

// Works on a copy of the text. Its size is widened to size_t before 1 is added, so that the
// largest TextLen does not wrap round to zero on a 64-bit system.
void TPluginBrasko::HandleDataReply(const TW_Reply& Reply) {
    // The text with a zero behind it, as every reader of reply text expects.
    std::vector<char> text(size_t{Reply.TextLen} + 1, '\0');
    std::copy(Reply.Text, Reply.Text + Reply.TextLen, text.begin());

    // Serials count plug-ins from 1, and 0 means this one. With three plug-ins loaded, serial 3
    // goes to Items(2), while serial 4 is logged and dropped.
    if (Reply.Serial != 0) {
        TPluginLib* lib =
            Plugins && Reply.Serial <= Plugins->Count() ? Plugins->Items(Reply.Serial - 1) : nullptr;
        TPluginBase* target = lib ? lib->Plugin() : nullptr;
        if (!target) {
            FrameworkLog("first-generation reply " + std::to_string(Reply.Reserved) + " for plug-in " +
                         std::to_string(Reply.Serial) + " dropped: no such plug-in");
            return;
        }
        // The length leaves out the closing zero. The buffer dies when this function returns, so
        // the receiver must copy what it wants to keep.
        target->WriteData(Reply.Reserved, text.data(), static_cast<int>(Reply.TextLen));
        return;
    }
    switch (Reply.Reserved) {
        case 1:
            // The state changes before the event fires, so that the handler already finds the new
            // one.
            Global().G_SocketState = TSocketState::ssInitData;
            if (FSucessEvent) FSucessEvent();
            break;
        case 2:
            WriteCodeTable(MARKET_SH, text.data(), Reply.TextLen);
            break;
        case 3:
            WriteCodeTable(MARKET_SZ, text.data(), Reply.TextLen);
            break;
        default:
            break;
    }
}

void TPluginBrasko::WriteCodeTable(uint8_t Market, const char* Text, uint32_t Len) {
    const std::filesystem::path file = CodeTableFileName(platform::programDir(), Market);
    std::string log;
    // The reply text is decoded before it is written; whatever message the writer leaves in log is
    // passed on, and an empty one means there is nothing to report.
    WriteCodeTableFile(file, DecodeReplyText(Text, Len), log);
    if (!log.empty()) FrameworkLog(log);
}

void TPluginBrasko::HandleLoginAccepted(const TW_Reply& Reply) {
    TGlobalState& g = Global();
    g.G_UserLv = Reply.UserLevel;
    // Every request after a login is made at level 16, whatever the server said.
    g.G_UserLv = 16;
    // The numbers 2 and 3 come back as Reserved in the reply, where HandleDataReply picks the
    // Shanghai or Shenzhen table by them; change both places together.
    GRequestSQLData(0, 2, QString::fromUtf8(C_SQL_CODE_TABLE_SH));
    GRequestSQLData(0, 3, QString::fromUtf8(C_SQL_CODE_TABLE_SZ));
}

void TPluginBrasko::HandleLoginRefused(const TW_Reply& Reply) {
    const char* text = nullptr;
    switch (Reply.Reason) {
        case C_TW_LOGIN_ELSEWHERE:
            text = "无法登录服务器，该用户已经在其他地方登陆!";
            break;
        case C_TW_LOGIN_BAD_PASSWORD:
            text = "无法登录服务器，用户名或密码错误!";
            break;
        case C_TW_LOGIN_SERVER_FULL:
            text = "无法登录，该服务器用户已满，请选择其他服务器!";
            break;
        case C_TW_LOGIN_BAD_VERSION:
            text = "版本错误!";
            break;
        // An unlisted reason shows no message. The login still counts as refused, because
        // FinishPackEvent has reset the socket state before this call.
        default:
            return;
    }
    AppMessageBox(QString::fromUtf8(text), QStringLiteral("系统提示"), TMsgIcon::Error);
}

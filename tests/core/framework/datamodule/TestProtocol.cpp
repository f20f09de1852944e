/*
 * A plug-in library with two registered classes: one speaks the test packet format, the other
 * implements no protocol interface. The head event turns the start of the received bytes into a
 * packet length, and the finish event then stores the body and may move the program-wide socket
 * state. Stored bodies wait in one file-level list until the take command empties it.
 */
#include "TestProtocol.h"

#include <cstring>

#include "AppHost.h"
#include "Global.h"
#include "PluginBase.h"

namespace {

std::vector<std::string> g_packets;

}  // namespace

class TPluginTestProtocol : public TPluginBase, public IPluginProtocol {
    PLUGIN_CLASS(TPluginTestProtocol)
public:
    static PPluginBase Myself();

    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (AIsSend && ACmd == C_CMD_TAKE_PACKETS) {
            // The swap leaves the caller's former contents in g_packets, so the clear is needed
            // for the next take to start from an empty list.
            static_cast<std::vector<std::string>*>(AData)->swap(g_packets);
            g_packets.clear();
        }
        return 0;
    }

    TFinishPackEvent GetFinishEvent() override {
        return [this](QObject*, const void* Buffer, uint32_t BufferLen, void*) {
            // BufferLen must be at least 6, since a smaller unsigned value would wrap; the head
            // event accepts no shorter packet. For "OK" the length is 8, which leaves a body of 2
            // bytes.
            const std::string body(static_cast<const char*>(Buffer) + kTestHeadLen, BufferLen - kTestHeadLen);
            g_packets.push_back(body);
            TGlobalState& g = Global();
            if (body == "OK") {
                // The state is set first, so the success callback already finds ssInitData.
                g.G_SocketState = TSocketState::ssInitData;
                if (FSuccess) FSuccess();
            } else if (body == "KICK") {
                g.G_SocketState = TSocketState::ssKickoff;
            } else if (body == "REFUSE") {
                g.G_SocketState = TSocketState::ssUnknow;
                AppMessageBox(QStringLiteral("密码错误"), QStringLiteral("系统提示"), TMsgIcon::Error);
            }
        };
    }
    TProcessPackageHeaderEvent GetProcHeadEvent() override {
        return [](QObject*, const void* p, void*) -> uint32_t {
            const auto* b = static_cast<const uint8_t*>(p);
            if (b[0] != 'T' || b[1] != 'P') return 0;
            uint32_t n = 0;
            std::memcpy(&n, b + 2, 4);
            // The length counts the head too, so valid values run from 6 to 1,048,576; a result of
            // 0 marks bytes that are no packet.
            return n >= kTestHeadLen && n <= 1 << 20 ? n : 0;
        };
    }
    uint32_t GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                            const char* strVersion) override {
        const std::string p =
            TestPacket(std::string("LOGIN:") + UserName + ":" + UserPass + ":" + strVersion);
        // A packet that does not fit writes nothing and returns 0, so a login is never cut short.
        if (int(p.size()) > len) return 0;
        std::memcpy(buff, p.data(), p.size());
        return uint32_t(p.size());
    }
    TSendDataEvent GetSendDataEvent() override {
        return
            [](QObject*, int, const void* Data, int Len, const void*, int) { SendData(Data, uint32_t(Len)); };
    }
    void SetLoginSuccessEvent(TSuccessEvent AEvent) override { FSuccess = std::move(AEvent); }
    void HeartBeat(uint8_t*, int) override {}

private:
    TSuccessEvent FSuccess;
};

TPluginBase* PluginTestProtocol = nullptr;
PPluginBase TPluginTestProtocol::Myself() {
    return &PluginTestProtocol;
}
REGISTER_PLUGIN(TPluginTestProtocol)

// A plug-in that is no protocol plug-in.
class TPluginNotProtocol : public TPluginBase {
    PLUGIN_CLASS(TPluginNotProtocol)
public:
    static PPluginBase Myself();
};
TPluginBase* PluginNotProtocol = nullptr;
PPluginBase TPluginNotProtocol::Myself() {
    return &PluginNotProtocol;
}
REGISTER_PLUGIN(TPluginNotProtocol)

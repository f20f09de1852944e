// Stand-in protocol plug-ins for end-to-end runs of Marrowby while the real libraries are not in
// the tree: libBrasko.so (first generation, does nothing) and libCaddow.so (second generation:
// the login packet, the login reply, the keep-alive; every other reply is ignored and requests of
// feature plug-ins are dropped). Built twice from this file, STANDIN_GENERATION 1 or 2. A test
// copies them into its program folder only when the real libraries were not built.
#include "AppHost.h"
#include "Global.h"
#include "JMW_Protocol_Const.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "PluginBase.h"

#include <cstring>
#include <vector>

namespace {
constexpr uint8_t kOptions = 3;  // compressed and enciphered
}

#if STANDIN_GENERATION == 1

class TPluginBrasko : public TPluginBase, public IPluginProtocol {
    PLUGIN_CLASS(TPluginBrasko)
public:
    static PPluginBase Myself();
    TFinishPackEvent GetFinishEvent() override { return {}; }
    TProcessPackageHeaderEvent GetProcHeadEvent() override { return {}; }
    uint32_t GetLoginBuffer(uint8_t*, int, const char*, const char*, const char*) override { return 0; }
    TSendDataEvent GetSendDataEvent() override { return {}; }
    void SetLoginSuccessEvent(TSuccessEvent) override {}
    void HeartBeat(uint8_t*, int) override {}
};
TPluginBase* PluginBrasko = nullptr;
PPluginBase TPluginBrasko::Myself() { return &PluginBrasko; }
REGISTER_PLUGIN(TPluginBrasko)

#else

class TPluginCaddow : public TPluginBase, public IPluginProtocol {
    PLUGIN_CLASS(TPluginCaddow)
public:
    static PPluginBase Myself();

    TFinishPackEvent GetFinishEvent() override {
        return [this](QObject*, const void* Buffer, uint32_t Len, void*) {
            try {
                OnPacket(static_cast<const uint8_t*>(Buffer), Len);
            } catch (...) {
            }
        };
    }
    TProcessPackageHeaderEvent GetProcHeadEvent() override {
        return [](QObject*, const void* P, void*) -> uint32_t {
            uint16_t tag;
            uint32_t len;
            std::memcpy(&tag, P, 2);
            std::memcpy(&len, static_cast<const uint8_t*>(P) + 2, 4);
            return tag == C_TAG_PACKAGE && len >= C_PACKAGE_HEAD_SIZE ? len : 0;
        };
    }
    uint32_t GetLoginBuffer(uint8_t* buff, int len, const char* UserName, const char* UserPass,
                            const char* strVersion) override {
        return TjmwPackFromClient::Login({buff, size_t(len)}, UserName, UserPass, strVersion, kOptions);
    }
    TSendDataEvent GetSendDataEvent() override { return {}; }
    void SetLoginSuccessEvent(TSuccessEvent AEvent) override { FSuccess = std::move(AEvent); }
    void HeartBeat(uint8_t* Buff, int MaxLen) override {
        const uint32_t n = TjmwPackFromClient::HeartBeat({Buff, size_t(MaxLen)}, kOptions);
        SendData(Buff, n);
    }

private:
    void OnPacket(const uint8_t* Buffer, uint32_t Len) {
        std::vector<uint8_t> d;
        DecodePackage(Buffer, Len, d);
        if (d.size() < C_PACKAGE_HEAD_SIZE) return;
        uint16_t cmd;
        std::memcpy(&cmd, d.data() + 12, 2);
        const uint8_t tag = d[14];
        if (cmd != TCmdID::Login) return;
        TGlobalState& g = Global();
        if (tag == 255) {
            g.G_UserLv = 16;
            g.G_SocketState = TSocketState::ssInitData;
            if (FSuccess) FSuccess();
            return;
        }
        if (tag == 5) {
            g.G_SocketState = TSocketState::ssKickoff;
            return;
        }
        g.G_SocketState = TSocketState::ssUnknow;
        static const char* const kTexts[] = {"", "用户不存在", "密码错误", "您的版本不被支持,请更新软件",
                                             "本版本不支持自动更新功能, 您的软件版本过旧,请登录官方网站重新下载安装"};
        if (tag >= 1 && tag <= 4)
            AppMessageBox(QString::fromUtf8(kTexts[tag]), QString::fromUtf8("系统提示"), TMsgIcon::Error);
    }
    TSuccessEvent FSuccess;
};
TPluginBase* PluginCaddow = nullptr;
PPluginBase TPluginCaddow::Myself() { return &PluginCaddow; }
REGISTER_PLUGIN(TPluginCaddow)

#endif

// libVoskPoolHolder.so: a stock pool plug-in under the picker's class name, for the diagnoser's
// tests. Its pool holds one code, set by the test; it answers the pool query as the picker does
// and notes every code it was asked about.
#include "PluginBase.h"

#include <cstring>
#include <string>
#include <vector>

// The pool query, and two commands of its own through which the test steers and reads it.
inline constexpr int C_CMD_POOL_HAS = 200;
inline constexpr int C_CMD_HOLDER_SET = 9001;    // AData: the code the pool holds
inline constexpr int C_CMD_HOLDER_ASKED = 9002;  // AData: std::vector<std::string>* to fill

class TPluginDrune : public TPluginBase {
    PLUGIN_CLASS(TPluginDrune)
public:
    static PPluginBase Myself();
    int PluginProc(bool AIsSend, int ACmd, void* AData, int) override {
        if (!AIsSend) return 0;
        switch (ACmd) {
            case C_CMD_POOL_HAS: {
                const std::string code = AData ? static_cast<const char*>(AData) : "";
                FAsked.push_back(code);
                return code == FHeld ? 1 : 0;
            }
            case C_CMD_HOLDER_SET:
                FHeld = AData ? static_cast<const char*>(AData) : "";
                return 0;
            case C_CMD_HOLDER_ASKED:
                *static_cast<std::vector<std::string>*>(AData) = FAsked;
                return 0;
            default:
                return 0;
        }
    }

private:
    std::string FHeld;
    std::vector<std::string> FAsked;
};

namespace {
TPluginBase* g_holder = nullptr;
}
PPluginBase TPluginDrune::Myself() {
    return &g_holder;
}
REGISTER_PLUGIN(TPluginDrune)

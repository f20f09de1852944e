/*
 * Keeps the address of the last play command in the plug-in object and copies it into the caller's
 * string when a later command asks for it.
 */
#include "VideoPlayerPlugin.h"

#include "PluginBase.h"

#include <cstring>

namespace {

TPluginBase* g_player = nullptr;

}  // namespace

class TPluginVosk : public TPluginBase {
    PLUGIN_CLASS(TPluginVosk)
public:
    static PPluginBase Myself() { return &g_player; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int) override {
        if (!AIsSend) return 0;
        // A null AData clears the kept address.
        if (ACmd == C_CMD_PLAYER_PLAY) FLast = AData ? static_cast<const char*>(AData) : "";
        if (ACmd == C_CMD_PLAYER_LAST && AData) *static_cast<std::string*>(AData) = FLast;
        return 0;
    }

private:
    std::string FLast;
};

REGISTER_PLUGIN(TPluginVosk)

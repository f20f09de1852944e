// libBraskoRecorder.so: a plug-in that records the replies delivered to it.
#include "RecorderPlugin.h"

#include <cstring>

#include "PluginBase.h"

namespace {
TRecordProc g_record = nullptr;
TPluginBase* FMySelf = nullptr;
}  // namespace

class TPluginRecorder : public TPluginBase {
    PLUGIN_CLASS(TPluginRecorder)
public:
    static PPluginBase Myself() { return &FMySelf; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (AIsSend) {
            // The pointer value in AData is the function itself, not the address of a variable
            // holding it. Passing null switches the recording off.
            if (ACmd == C_CMD_SET_RECORDER) g_record = reinterpret_cast<TRecordProc>(AData);
            return 0;
        }
        const char* text = static_cast<const char*>(AData);
        // At most ALen + 1 bytes are looked at, and a zero inside the text shows as a text shorter
        // than ALen.
        if (g_record) g_record(ACmd, std::string(text, ::strnlen(text, static_cast<size_t>(ALen) + 1)), ALen);
        return 0;
    }
};

REGISTER_PLUGIN(TPluginRecorder)

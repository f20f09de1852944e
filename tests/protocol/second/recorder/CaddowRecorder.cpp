// libCaddowRecorder.so: plug-ins that record what the protocol plug-in hands them (replies,
// broadcasts, the stock picker's recheck), for the tests of the dispatcher.
#include "CaddowRecorder.h"

#include <stdexcept>

#include "PluginBase.h"

namespace {

TRecordProc g_record = nullptr;

template <class Self>
class TRecorderBase : public TPluginBase {
public:
    bool GetSupport(TPluginsSupportType) override { return false; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (AIsSend && ACmd == C_CMD_SET_RECORDER) {
            g_record = reinterpret_cast<TRecordProc>(AData);
            return 0;
        }
        if (AIsSend && ACmd == C_CMD_THROW_ON) {
            FThrowOn = ALen;
            return 0;
        }
        if (g_record) g_record(Self::Name, AIsSend, ACmd, AData, ALen);
        if (ACmd == FThrowOn) throw std::runtime_error("recorder refuses");
        return 0;
    }

private:
    int FThrowOn = -1;
};

}  // namespace

class TPluginRecorderA : public TRecorderBase<TPluginRecorderA> {
    PLUGIN_CLASS(TPluginRecorderA)
public:
    static constexpr const char* Name = "A";
    static PPluginBase Myself();
};
TPluginBase* PluginRecorderA = nullptr;
PPluginBase TPluginRecorderA::Myself() {
    return &PluginRecorderA;
}
REGISTER_PLUGIN(TPluginRecorderA)

class TPluginRecorderB : public TRecorderBase<TPluginRecorderB> {
    PLUGIN_CLASS(TPluginRecorderB)
public:
    static constexpr const char* Name = "B";
    static PPluginBase Myself();
};
TPluginBase* PluginRecorderB = nullptr;
PPluginBase TPluginRecorderB::Myself() {
    return &PluginRecorderB;
}
REGISTER_PLUGIN(TPluginRecorderB)

// Stands in for the stock picker, which the dispatcher finds by this class name.
class TPluginDrune : public TRecorderBase<TPluginDrune> {
    PLUGIN_CLASS(TPluginDrune)
public:
    static constexpr const char* Name = "Drune";
    static PPluginBase Myself();
};
TPluginBase* PluginDrune = nullptr;
PPluginBase TPluginDrune::Myself() {
    return &PluginDrune;
}
REGISTER_PLUGIN(TPluginDrune)

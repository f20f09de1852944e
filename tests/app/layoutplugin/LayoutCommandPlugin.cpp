// libLayoutCommandPlugin.so: a command plug-in with three menu commands, for the layout tests.
#include "LayoutPlugin.h"

#include "PluginBase.h"

// Three menu commands; each notes that it ran.
class TPluginLayoutCommand : public TPluginBase, public IPluginCommand {
    PLUGIN_CLASS(TPluginLayoutCommand)
public:
    TPluginLayoutCommand() {
        const char* captions[] = {"命令一", "命令二", "命令三"};
        for (int i = 0; i < 3; ++i)
            FCommands[i] = {QString::fromUtf8(captions[i]), [this, i](int, void*, int) { FLastRun = i + 1; },
                            0};
    }
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType AType) override { return AType == pstCommand; }
    int PluginProc(bool AIsSend, int ACmd, void*, int) override {
        return AIsSend && ACmd == C_CMD_LAYOUT_LAST_RUN ? FLastRun : 0;
    }
    int GetCount() override { return 2; }  // the highest index, as command plug-ins answer
    bool GetEnabled(int) override { return true; }
    PPluginCommand GetCommand(int Index) override {
        return Index >= 0 && Index < 3 ? &FCommands[Index] : nullptr;
    }

private:
    TPluginCommand FCommands[3];
    int FLastRun = 0;
};
TPluginBase* PluginLayoutCommand = nullptr;
PPluginBase TPluginLayoutCommand::Myself() {
    return &PluginLayoutCommand;
}
REGISTER_PLUGIN(TPluginLayoutCommand)

#pragma once
// TPluginFerrul: nine menu commands, each opening one news-list window that asks for its list
// when it opens. Request n (0..8) is list kind n; its reply fills that kind's window.
#include "FerrulList.h"

class TPluginFerrul : public TFeaturePluginBase, public IPluginCommand {
    PLUGIN_CLASS(TPluginFerrul)
public:
    TPluginFerrul();
    ~TPluginFerrul() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstCommand; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;

    int GetCount() override { return C_FERRUL_KINDS - 1; }
    bool GetEnabled(int Index) override { return Index >= 0 && Index < C_FERRUL_KINDS; }
    // nullptr for an index out of range.
    PPluginCommand GetCommand(int Index) override;

    // Opens the window of list AKind (an open window is left as it is).
    static void OpenList(int AKind);

private:
    TPluginCommand FCmd[C_FERRUL_KINDS];
};

#pragma once
// TPluginGorra: two menu commands, each opening one stock table that asks the server once, when
// it opens (no cached reply: the table stays empty until the server answers). A table already
// open is left as it is.
#include "GorraTables.h"

constexpr int C_GORRA_ENTRIES = 2;

class TPluginGorra : public TFeaturePluginBase, public IPluginCommand {
    PLUGIN_CLASS(TPluginGorra)
public:
    TPluginGorra();
    ~TPluginGorra() override;
    static PPluginBase Myself();

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstCommand; }
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;

    // The highest entry index (the host walks 0..GetCount), not the number of entries.
    int GetCount() override { return C_GORRA_ENTRIES - 1; }
    bool GetEnabled(int Index) override { return Index >= 0 && Index < C_GORRA_ENTRIES; }
    // nullptr for an index out of range.
    PPluginCommand GetCommand(int Index) override;

    // Opens table AEntry (0 the concept stocks, 1 the A/H comparison) and asks for its rows.
    static void OpenTable(int AEntry);

private:
    TPluginCommand FCmd[C_GORRA_ENTRIES];
};

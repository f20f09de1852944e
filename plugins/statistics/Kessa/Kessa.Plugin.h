#pragma once
// TPluginKessa: the statistics menu. Twenty commands, each opening a grid window (then asking for
// its rows), a web page of the information site, or the article of the monetary-policy reply.
// Request kind n (TKessaKind) fills the grid named in the tables; kind 8 goes to the article
// plug-in.
#include "KessaForms.h"

class TPluginKessa : public TFeaturePluginBase, public IPluginCommand {
    PLUGIN_CLASS(TPluginKessa)
public:
    TPluginKessa();
    ~TPluginKessa() override;
    static PPluginBase Myself();
    // The version the grids' stored layouts are kept under: raised when their columns change, so
    // that layouts stored with the older widths give way to the new ones.
    static QString Version() { return QStringLiteral("1.1"); }

    bool GetSupport(TPluginsSupportType AType) override { return AType == pstCommand; }
    // Send: AData is a zero-terminated 8-bit stock code with ALen 0 (nullptr or empty: the default
    // list), or a date-time value with ALen 1. A code that is not six digits sends nothing.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override;
    void StyleChanged() override;

    int GetCount() override { return C_KESSA_ENTRIES - 1; }
    bool GetEnabled(int Index) override { return Index >= 0 && Index < C_KESSA_ENTRIES; }
    // nullptr for an index out of range.
    PPluginCommand GetCommand(int Index) override;

    // Menu entry AEntry: its window opens (an open one is left as it is), then its follow-up runs.
    static void RunEntry(int AEntry);
    // The argument a CallCmd carries.
    static TKessaArg ArgOf(void* AData, int ALen);

private:
    TPluginCommand FCmd[C_KESSA_ENTRIES];
};

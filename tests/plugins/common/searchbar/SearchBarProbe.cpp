// A search bar as the terminal finds it (class name "TPluginSearchBar", command 0) that notes each
// stock it is handed, for the windows that hand stocks to it.
#include "PluginBase.h"

#include <string>

namespace {

using TNoteProc = void (*)(const char* ACode, int AMarket);
TNoteProc g_note = nullptr;

}  // namespace

class TPluginSearchBar : public TPluginBase {
    PLUGIN_CLASS(TPluginSearchBar)
public:
    static PPluginBase Myself();
    bool GetSupport(TPluginsSupportType) override { return false; }
    // Command 1 sets the note procedure (AData); command 0 notes the code and market.
    int PluginProc(bool AIsSend, int ACmd, void* AData, int ALen) override {
        if (!AIsSend) return 0;
        if (ACmd == 1) g_note = reinterpret_cast<TNoteProc>(AData);
        if (ACmd == 0 && g_note) g_note(static_cast<const char*>(AData), ALen);
        return 0;
    }
};

namespace {
TPluginBase* g_searchBar = nullptr;
}

PPluginBase TPluginSearchBar::Myself() {
    return &g_searchBar;
}

REGISTER_PLUGIN(TPluginSearchBar)

#include "SearchBar.h"

#include "PluginBase.h"

bool ShowStockInSearchBar(const std::string& ACode, uint8_t AMarket) {
    if (!Plugins) return false;
    TPluginLib* lib = Plugins->FindPlugin(QString::fromLatin1(C_SEARCHBAR_CLASS));
    TPluginBase* plugin = lib ? lib->Plugin() : nullptr;
    if (!plugin) return false;
    std::string code = ACode;  // zero-terminated copy the plug-in may keep reading while it runs
    plugin->CallCmd(C_CMD_SEARCHBAR_SHOW, code.data(), AMarket);
    return true;
}

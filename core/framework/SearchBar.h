#pragma once
// The search-bar plug-in: an outside plug-in found by its class name "TPluginSearchBar" among the
// loaded plug-ins. Command 0 selects and shows a stock; when no such plug-in is loaded (or its
// entry has no instance) nothing happens.
#include <cstdint>
#include <string>

constexpr int C_CMD_SEARCHBAR_SHOW = 0;
constexpr const char* C_SEARCHBAR_CLASS = "TPluginSearchBar";

// ACode: six digits (GBK); AMarket: 1 Shanghai, 2 Shenzhen. True when the plug-in was called.
bool ShowStockInSearchBar(const std::string& ACode, uint8_t AMarket);

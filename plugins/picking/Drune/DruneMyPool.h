#pragma once
// The user's own pool of the picker window, kept in UserData/<user>/选股器.ini, section "Data":
// "Count", then per entry i "Stock"+i ("SH"/"SZ" and the code), "LastDate"+i (yyyymmdd),
// "LastPrice"+i and "Sort1_"+i .. "Sort5_"+i. "Sort6_"+i is read when present, never written.
//
// The file is written whole through a temporary file renamed over the old one. A file that does
// not read as such a pool (a count that is no number, an entry without a six-digit code, an
// unreadable file) is set aside as 选股器.ini.bad (.bad.2, ...) so that no later save overwrites
// it, and the entries that did read are kept.
#include <filesystem>
#include <string>
#include <vector>

#include "DruneRecords.h"

// UTF-8 file name of the pool file.
inline constexpr const char* C_DRUNE_MYPOOL_FILE = "\xE9\x80\x89\xE8\x82\xA1\xE5\x99\xA8.ini";  // 选股器.ini
// More entries than this is no pool the window wrote.
constexpr int C_DRUNE_MYPOOL_MAX = 10000;

struct TDruneMyPoolLoad {
    std::vector<TDruneListRec> Rows;
    std::string Problem;             // empty for a sound (or missing) file; else why it is damaged
    std::filesystem::path SetAside;  // where the damaged file went; empty when it could not be moved
};

// Reads the pool file (a missing file is an empty pool); names from AStore.
TDruneMyPoolLoad DruneLoadMyPool(const std::filesystem::path& AFile, IDruneStore* AStore);
// Writes the pool file whole, creating its folder; std::system_error when it cannot.
void DruneSaveMyPool(const std::filesystem::path& AFile, const std::vector<TDruneListRec>& ARows);
// The ini text DruneSaveMyPool writes (GBK bytes, CR LF).
std::string DruneMyPoolText(const std::vector<TDruneListRec>& ARows);

#pragma once
// The first generation's code-table file of a market (data/sh/codenameex.dat or
// data/sz/codenameex.dat): a 32-bit count of record bytes, then 22-byte records of code, name
// and pinyin initials, built from a code-table reply.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "JMWProtocol_V1_Text.h"

// Records a code table holds at most; rows beyond are left out (and reported).
inline constexpr int C_CODE_TABLE_CAPACITY = 3001;

struct TCodeTableBuild {
    std::string Bytes;  // the whole file
    int Records = 0;
    int RowsLeftOut = 0;   // rows past the capacity
    std::string Refusal;   // the row reader's report of a refused row (UTF-8), or empty
    bool HasRows = false;  // the reply contains "ГΕ"
};

// The file's bytes from the decoded reply text. Each text goes in GBK, zero-terminated when
// shorter than its field, cut at a character boundary when longer.
TCodeTableBuild BuildCodeTableFile(std::u16string_view Text);

// The file of market 1 (Shanghai) or 2 (Shenzhen) below the program folder, each folder found
// whatever the spelling of its name; empty for another market.
std::filesystem::path CodeTableFileName(const std::filesystem::path& ProgramDir, uint8_t Market);

// Writes the file from the reply text: to a temporary file beside it, renamed over it, so the
// old table stays whole until the new one is. Nothing is written (and false answered) when the
// reply has no rows, or when it has rows but not one could be read (an existing table is not
// replaced by an empty one); Log receives the reason, and any refused or left-out rows, in
// UTF-8. False with the reason in Log on a write error.
bool WriteCodeTableFile(const std::filesystem::path& File, std::u16string_view Text, std::string& Log);

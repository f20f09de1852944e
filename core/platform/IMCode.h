#pragma once
// Pinyin codes of GBK text: the initials column of the code tables ("中国平安" -> "ZGPA") and the
// key wizard's search key. Shared by the terminal and the quote server, so free of Qt.
#include <string>
#include <string_view>

// Flags of MakeSpellCode, combined with |.
enum : int {
    imWholeSyllable = 1,  // whole syllables instead of initials
    imUnknownMark = 2,    // "?" for a double-byte character without reading
    imKeepAll = 4,        // keep every single-byte and full-width character, not only letters and digits
};

// AText: GBK. Negative AFlags give "". The result holds at most AMaxLen characters (bytes).
std::string MakeSpellCode(std::string_view AText, int AFlags, int AMaxLen);

// MakeSpellCode of a zero-terminated text (null counts as empty) as a new zero-terminated copy
// from malloc; the caller releases it with free().
char* GetSpellCode(const char* AText, int AFlags, int AMaxLen);

// The reading table itself: the whole syllable of one GBK double-byte character in lower case, or
// "" when it has none (also for a lead or trail byte outside the double-byte range).
std::string_view SyllableOf(unsigned char ALead, unsigned char ATrail);

/*
 * Turns GBK text into a search code, one character at a time. MakeSpellCode filters single bytes,
 * treats the rows with lead A2, A3 and A6 by their own rules and looks the other double-byte
 * characters up through SyllableOf. GetSpellCode copies the result into malloc memory for callers
 * that need a C string.
 */
#include "IMCode.h"

#include "IMCodeTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Row A2: the numbered and circled numerals, by trail range.
struct NumeralRange {
    unsigned char first, last;
};
constexpr NumeralRange kNumerals[] = {
    {0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC},
};

// Row A6: capitals at A1..B8, small letters at C1..D8, both in alphabet order.
constexpr const char* kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                    "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};

bool isAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

void appendUpper(std::string& out, std::string_view s) {
    for (unsigned char c : s) out += upper(c);
}

}  // namespace

std::string_view SyllableOf(unsigned char ALead, unsigned char ATrail) {
    // Trail 0xFF and lead 0xFF lie outside the table: without this check they would read the next
    // row or past its end.
    if (ALead < 0x81 || ALead > 0xFE || ATrail < 0x40 || ATrail > 0xFE) return {};
    // Each lead byte has 191 entries, for trails 0x40 to 0xFE. Lead 0xB0 with trail 0xA1 reads
    // entry 47 * 191 + 97 = 9074.
    const uint16_t n = IMCodeTable::kCharSyllable[(ALead - 0x81) * 191 + (ATrail - 0x40)];
    // Entries count syllables from 1 and 0 means no reading, hence n - 1 below.
    if (n == 0 || n > IMCodeTable::kSyllableCount) return {};
    return IMCodeTable::kSyllables[n - 1];
}

std::string MakeSpellCode(std::string_view AText, int AFlags, int AMaxLen) {
    std::string out;
    // Refusing a negative AMaxLen here also keeps the casts to size_t below from turning it into a
    // huge limit.
    if (AFlags < 0 || AMaxLen <= 0) return out;
    const bool whole = AFlags & imWholeSyllable;
    const bool mark = AFlags & imUnknownMark;
    const bool keepAll = AFlags & imKeepAll;
    const size_t n = AText.size();
    size_t i = 0;
    while (i < n && out.size() < static_cast<size_t>(AMaxLen)) {
        const auto lead = static_cast<unsigned char>(AText[i]);
        // At the end of the text next is 0, so a cut-off lead byte is handled as a single byte.
        const auto next = i + 1 < n ? static_cast<unsigned char>(AText[i + 1]) : 0;
        if (lead < 0x81 || next < 0x40) {
            if (isAlnum(lead) || keepAll) out += upper(lead);
            ++i;
            continue;
        }
        const unsigned char trail = next;
        i += 2;
        if (lead == 0xA2) {
            if (trail < 0xA1) {
                if (mark) out += '?';
                continue;
            }
            // Trail B3 lies in B1..C4 and gives "3". A trail between the ranges adds nothing, even
            // with imUnknownMark.
            for (const auto& r : kNumerals) {
                if (trail >= r.first && trail <= r.last) {
                    out += std::to_string(trail - r.first + 1);
                    break;
                }
            }
        } else if (lead == 0xA3) {
            // Full-width ASCII sits at A1..FE; the rest of the row holds nothing.
            if (trail >= 0xA1 && trail <= 0xFE) {
                // Trail C1 becomes 0x41, the letter A.
                const auto c = static_cast<unsigned char>(trail - 0x80);
                if (isAlnum(c) || keepAll) out += static_cast<char>(c);
            }
        } else if (lead == 0xA6) {
            if (trail >= 0xA1 && trail <= 0xB8)
                appendUpper(out, kGreek[trail - 0xA1]);
            else if (trail >= 0xC1 && trail <= 0xD8)
                appendUpper(out, kGreek[trail - 0xC1]);
        } else {
            const std::string_view s = SyllableOf(lead, trail);
            if (s.empty()) {
                if (mark) out += '?';
            } else if (whole) {
                appendUpper(out, s);
            } else {
                out += upper(static_cast<unsigned char>(s[0]));
            }
        }
    }
    // The loop checks the length only before each character, and one character can add several
    // letters: a five-letter syllable with AMaxLen 4 is cut to four here.
    if (out.size() > static_cast<size_t>(AMaxLen)) out.resize(static_cast<size_t>(AMaxLen));
    return out;
}

char* GetSpellCode(const char* AText, int AFlags, int AMaxLen) {
    const std::string s =
        MakeSpellCode(AText ? std::string_view(AText) : std::string_view(), AFlags, AMaxLen);
    // The extra byte holds the terminating zero, so an empty code is still a block to free; null
    // means that malloc failed.
    auto* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) return nullptr;
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

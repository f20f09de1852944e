#pragma once
// GBK <-> UTF-8, the one converter between the 8-bit text of records, packets, ini files and
// logs and the Unicode text of the user interface.
#include <string>
#include <string_view>

namespace platform {

// GBK bytes to UTF-8. A byte sequence that is not GBK becomes U+FFFD and decoding goes on,
// so a damaged name never hides the rest of a record or a reply.
std::string gbkToUtf8(std::string_view gbk);

// GBK bytes to UTF-16, with the same characters and the same U+FFFD replacements as gbkToUtf8
// (the two read glibc's GBK table alike). Table-driven: reply texts of a few hundred kilobytes
// are decoded on the way to every plug-in, and a round trip through UTF-8 cost twice the time.
std::u16string gbkToUtf16(std::string_view gbk);

// UTF-8 to GBK. A character GBK cannot hold, and a broken UTF-8 sequence, becomes '?'.
std::string utf8ToGbk(std::string_view utf8);

// True when every byte is below 0x80 (then GBK and UTF-8 spell the text alike).
bool isAscii(std::string_view text) noexcept;

// ASCII-only upper and lower case for ASCII or UTF-8 text (file names on disk): bytes of UTF-8
// sequences are never ASCII letters. Not for GBK, whose trail bytes can be: use gbkUpper.
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept;

// ASCII letters of GBK text upper-cased; a double-byte character is kept whole even when its
// trail byte (0x40-0xFE) looks like a lower-case letter.
std::string gbkUpper(std::string_view gbk);

}  // namespace platform

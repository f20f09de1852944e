/*
 * Moves numbers, strings and byte blocks between variables and a raw packet buffer at a running
 * position. Reads go through fieldAt, which checks the range before a byte is touched, and then
 * advance the caller's position. Writes check no room and return the new position, so calls can be
 * chained. Strings are built from the same number and block functions, and UTF-16 text is first
 * turned into GBK.
 */
#include "MemRW.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "gbkText.h"

// readField and writeField copy the host's byte order unchanged; a big-endian build would need
// byte swaps in both.
static_assert(std::endian::native == std::endian::little,
              "packets and records are little-endian and copied as raw bytes");

namespace {

// Checks that Len bytes at Pos lie inside Size bytes and returns their address.
const uint8_t* fieldAt(const void* Buffer, uint32_t Size, int32_t Pos, uint64_t Len, const char* what) {
    // The sum is made in 64 bits so that a huge Len cannot wrap past the check. With Size 20, four
    // bytes at 16 pass and at 18 are refused. The sign test comes first, because -1 cast to
    // unsigned plus a Len of 1 would wrap to 0.
    if (Pos < 0 || static_cast<uint64_t>(Pos) + Len > Size) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "%s of %llu bytes at offset %d runs past the %u bytes at hand", what,
                      static_cast<unsigned long long>(Len), Pos, Size);
        throw EWireError(msg);
    }
    return static_cast<const uint8_t*>(Buffer) + Pos;
}

// Copies with memcpy because fields lie at unaligned offsets. Pos moves only after the check has
// passed, so a refused field leaves it where it was.
template <class T>
T readField(const void* Buffer, uint32_t Size, int32_t& Pos, const char* what) {
    T v;
    std::memcpy(&v, fieldAt(Buffer, Size, Pos, sizeof(T), what), sizeof(T));
    Pos += static_cast<int32_t>(sizeof(T));
    return v;
}

// Pos is passed by value: a caller that drops the result would write the next field over this one.
template <class T>
int32_t writeField(void* Buffer, T Value, int32_t Pos) {
    std::memcpy(static_cast<uint8_t*>(Buffer) + Pos, &Value, sizeof(T));
    return Pos + static_cast<int32_t>(sizeof(T));
}

// Text of a length-prefixed string: up to the first zero byte, never more than L bytes.
std::string lengthText(const uint8_t* p, uint32_t L) {
    // A length of 0 counts not even a terminator and is accepted as empty text.
    if (L == 0) return {};
    const void* nul = std::memchr(p, 0, L);
    // Four bytes "ab", zero, "c" give "ab"; without a zero all L bytes are text.
    size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : L;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Encodes one code point as UTF-8, the leading byte telling how many follow: U+4E2D becomes E4 B8
// AD. Surrogates must be resolved before the call, since they are not checked here.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

uint8_t ReadByteFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<uint8_t>(Buffer, Size, Pos, "byte");
}
uint16_t ReadWordFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<uint16_t>(Buffer, Size, Pos, "word");
}
uint32_t ReadLongwordFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<uint32_t>(Buffer, Size, Pos, "longword");
}
int32_t ReadIntegerFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<int32_t>(Buffer, Size, Pos, "integer");
}
int64_t ReadInt64FromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<int64_t>(Buffer, Size, Pos, "int64");
}
float ReadSingleFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<float>(Buffer, Size, Pos, "single");
}
double ReadDoubleFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    return readField<double>(Buffer, Size, Pos, "double");
}

std::string ReadWordLengthAnsiStringFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    // Works on a copy, so Pos stays in front of the length if the text behind it turns out to be
    // cut off.
    int32_t p = Pos;
    uint32_t L = readField<uint16_t>(Buffer, Size, p, "string length");
    std::string s = lengthText(fieldAt(Buffer, Size, p, L, "word-length string"), L);
    // Skips all L bytes, not just the text returned: with L = 5 and a zero after two characters,
    // Pos moves by 2 + 5 = 7.
    Pos = p + static_cast<int32_t>(L);
    return s;
}

std::string ReadIntegerLengthAnsiStringFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos) {
    int32_t p = Pos;
    int32_t L = readField<int32_t>(Buffer, Size, p, "string length");
    // Tested before the casts to unsigned, which would turn -1 into 4,294,967,295.
    if (L < 0) throw EWireError("integer-length string with a negative length");
    std::string s = lengthText(fieldAt(Buffer, Size, p, static_cast<uint32_t>(L), "integer-length string"),
                               static_cast<uint32_t>(L));
    Pos = p + L;
    return s;
}

const uint8_t* ReadBuffFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos, uint32_t Len) {
    // The result points into Buffer and is no copy, so it is valid only as long as that buffer.
    const uint8_t* p = fieldAt(Buffer, Size, Pos, Len, "data");
    Pos += static_cast<int32_t>(Len);
    return p;
}

int32_t WriteByteToBuffer(void* Buffer, uint8_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteByteToBuffer(void* Buffer, char Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteWordToBuffer(void* Buffer, uint16_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteWordToBuffer(void* Buffer, char16_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteIntegerToBuffer(void* Buffer, int32_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteLongWordToBuffer(void* Buffer, uint32_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteInt64ToBuffer(void* Buffer, int64_t Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteSingleToBuffer(void* Buffer, float Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}
int32_t WriteDoubleToBuffer(void* Buffer, double Value, int32_t Pos) {
    return writeField(Buffer, Value, Pos);
}

int32_t WriteBuffToBuff(void* Buffer, const void* Source, uint32_t Len, int32_t Pos) {
    // An empty view may have a null data pointer, which memmove must not get even for zero bytes.
    // memmove also allows Source to overlap the target.
    if (Len) std::memmove(static_cast<uint8_t*>(Buffer) + Pos, Source, Len);
    return Pos + static_cast<int32_t>(Len);
}

int32_t WriteAnsiStringToBuff(void* Buffer, std::string_view S, int32_t Pos) {
    Pos = WriteBuffToBuff(Buffer, S.data(), static_cast<uint32_t>(S.size()), Pos);
    // The typed zero selects the uint8_t overload; a plain 0 would be ambiguous with the char one.
    return WriteByteToBuffer(Buffer, uint8_t{0}, Pos);
}

int32_t WriteWordLengthAnsiStringToBuffer(void* Buffer, std::string_view S, int32_t Pos) {
    // The longest text is 65,534 bytes, giving L = 65,535. The test precedes the first write, so a
    // refused text leaves the buffer unchanged.
    if (S.size() >= 0xFFFF) throw EWireError("text too long for a word-length string");
    // "abc" is written as 04 00, the three letters and 00, so the position grows by 6.
    Pos = WriteWordToBuffer(Buffer, static_cast<uint16_t>(S.size() + 1), Pos);
    return WriteAnsiStringToBuff(Buffer, S, Pos);
}

int32_t WriteWordLengthAnsiStringToBuffer(void* Buffer, std::u16string_view S, int32_t Pos) {
    // The length counts GBK bytes, not UTF-16 units, so room must be reckoned from the converted
    // text. The temporary string lives until the call returns.
    return WriteWordLengthAnsiStringToBuffer(Buffer, std::string_view(Utf16ToAnsi(S)), Pos);
}

int32_t WriteIntegerLenghtWordAnsiStringToBuffer(void* Buffer, std::string_view S, int32_t Pos) {
    // Keeps L within a positive int32, as the reader refuses negative lengths.
    if (S.size() >= 0x7FFFFFFF) throw EWireError("text too long for an integer-length string");
    Pos = WriteIntegerToBuffer(Buffer, static_cast<int32_t>(S.size() + 1), Pos);
    return WriteAnsiStringToBuff(Buffer, S, Pos);
}

int32_t WriteIntegerLenghtWordAnsiStringToBuffer(void* Buffer, std::u16string_view S, int32_t Pos) {
    return WriteIntegerLenghtWordAnsiStringToBuffer(Buffer, std::string_view(Utf16ToAnsi(S)), Pos);
}

std::string Utf16ToAnsi(std::u16string_view S) {
    std::string utf8;
    // Three bytes per unit are enough: a single unit needs at most three, and a surrogate pair
    // makes four out of two units.
    utf8.reserve(S.size() * 3);
    for (size_t i = 0; i < S.size(); ++i) {
        char32_t c = S[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
            // Joins both halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second
            // half is then skipped, or it would count as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate is no character
        }
        appendUtf8(utf8, c);
    }
    return platform::utf8ToGbk(utf8);
}

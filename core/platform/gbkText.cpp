#include "gbkText.h"

#include <iconv.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// One descriptor pair per thread: iconv_t is not thread-safe, and opening one per call costs
// more than the conversion of a short name.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on an input sequence it cannot take it appends `bad` and skips `skip(in)` bytes.
    template <typename Skip>
    std::string run(std::string_view in, std::string_view bad, Skip skip) {
        // Converts straight into the result, grown on demand: a small bounce buffer made long
        // replies cost ten times what iconv itself takes.
        std::string out;
        out.resize(in.size() * 3 / 2 + 16);
        size_t used = 0;
        auto room = [&](size_t need) {
            if (out.size() - used < need) out.resize(std::max(out.size() * 2, used + need));
        };
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            used = size_t(dst - out.data());
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                room(out.size() / 2 + 16);
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end): replace and resynchronise.
            room(bad.size());
            out.replace(used, bad.size(), bad);
            used += bad.size();
            size_t n = skip(std::string_view(src, srcLeft));
            src += n;
            srcLeft -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        room(16);
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        used = size_t(dst - out.data());
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

size_t utf8SequenceLength(std::string_view s) {
    auto c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    size_t i = 1;
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;  // a broken or cut-off sequence ends before the first byte that does not continue it
}

// The GBK table as glibc's iconv reads it, taken from iconv once so that gbkToUtf16 and gbkToUtf8
// can never disagree about a character. 0 marks a sequence iconv refuses (no GBK character is
// U+0000, and a NUL byte is never a trail).
struct TGbkTable {
    std::array<char16_t, 128> Single{};                              // bytes 0x80-0xFF on their own
    std::vector<char16_t> Pairs = std::vector<char16_t>(126 * 256);  // lead 0x81-0xFE, any trail

    TGbkTable() {
        iconv_t cd = iconv_open("UTF-32LE", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open failed: GBK -> UTF-32LE");
        auto one = [&](const unsigned char* in, size_t len) -> char16_t {
            char32_t u = 0;
            char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
            char* dst = reinterpret_cast<char*>(&u);
            size_t srcLeft = len, dstLeft = sizeof u;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            // Only a sequence taken whole into one character of the basic plane fits the table
            // (glibc's GBK has nothing else); anything more stays with the iconv path.
            if (rc == static_cast<size_t>(-1) || srcLeft != 0 || dstLeft != 0 || u == 0 || u > 0xFFFF ||
                (u >= 0xD800 && u <= 0xDFFF))
                return 0;
            return static_cast<char16_t>(u);
        };
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const unsigned char in[1] = {static_cast<unsigned char>(b)};
            Single[b - 0x80] = one(in, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
                const unsigned char in[2] = {static_cast<unsigned char>(lead),
                                             static_cast<unsigned char>(trail)};
                Pairs[(lead - 0x81) * 256 + trail] = one(in, 2);
            }
        iconv_close(cd);
    }
};

const TGbkTable& gbkTable() {
    static const TGbkTable table;
    return table;
}

}  // namespace

std::u16string gbkToUtf16(std::string_view gbk) {
    // Every byte yields at most one UTF-16 unit, so the result never outgrows the input.
    std::u16string out(gbk.size(), u'\0');
    const auto* s = reinterpret_cast<const unsigned char*>(gbk.data());
    const unsigned char* const end = s + gbk.size();
    char16_t* d = out.data();
    const TGbkTable* table = nullptr;
    while (s < end) {
        // ASCII up to the next byte above it.
#if defined(__SSE2__)
        // Sixteen bytes at a time. The widened block is stored whole even when it ends in a
        // non-ASCII byte: d never runs ahead of s, so the store stays inside the result.
        while (end - s >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            if (high == 0) {
                s += 16;
                d += 16;
                continue;
            }
            const int ascii = __builtin_ctz(high);
            s += ascii;
            d += ascii;
            break;
        }
#endif
        while (s < end && *s < 0x80) *d++ = *s++;
        if (s == end) break;
        if (!table) table = &gbkTable();
        // Then the run of double-byte characters, which Chinese names and words come in.
        do {
            const unsigned c = *s;
            if (c >= 0x81 && c <= 0xFE && end - s >= 2) {
                const char16_t u = table->Pairs[(c - 0x81) * 256 + s[1]];
                if (u != 0) {
                    *d++ = u;
                    s += 2;
                    continue;
                }
            }
            // A byte that starts no character here (cut off, bad trail, or no GBK byte at all)
            // becomes U+FFFD and decoding goes on with the next byte, so an ASCII trail survives.
            const char16_t single = table->Single[c - 0x80];
            *d++ = single != 0 ? single : u'\uFFFD';
            ++s;
        } while (s < end && *s >= 0x80);
    }
    out.resize(static_cast<size_t>(d - out.data()));
    return out;
}

std::string gbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    thread_local Converter conv("UTF-8", "GBK");
    // A lead byte whose trail is not GBK: skip the lead only, so an ASCII trail survives.
    return conv.run(gbk, "\xEF\xBF\xBD", [](std::string_view) -> size_t { return 1; });
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    thread_local Converter conv("GBK", "UTF-8");
    return conv.run(utf8, "?", [](std::string_view rest) { return utf8SequenceLength(rest); });
}

bool isAscii(std::string_view text) noexcept {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string asciiUpper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string asciiLower(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string gbkUpper(std::string_view gbk) {
    std::string s(gbk);
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x81 && c <= 0xFE)
            ++i;  // lead byte: skip its trail
        else if (c >= 'a' && c <= 'z')
            s[i] = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform

#include "gbkText.h"

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <stdexcept>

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

}  // namespace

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

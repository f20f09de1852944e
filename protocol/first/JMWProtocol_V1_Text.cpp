/*
 * Turns GBK or UTF-8 reply text into UTF-16 and takes it apart: rows first, then fields, then
 * typed values. Text has to be decoded first, with grave accents swapped for field ends where a
 * reply uses them; TReplyRowReader then hands out one row at a time, and its fields are read by
 * index. Rows and fields are views into the decoded text, which must stay alive and unchanged
 * meanwhile. The Try converters return false and leave their target untouched on bad text, and the
 * GetDataByIndex overloads turn that into the default.
 */
#include "JMWProtocol_V1_Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ExtTypes.h"
#include "MemRW.h"
#include "gbkText.h"

// ---- decoding --------------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // One unit per byte is enough: a sequence of four bytes gives two units and a shorter one
    // gives one, so the string does not have to grow again.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // When a sequence fails, these defaults stay: one U+FFFD and a step of one byte, so
        // decoding resumes at the very next byte. A text cut off after E2 82 therefore ends in two
        // U+FFFD.
        char32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else {
            size_t need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
            if (need && i + need <= s.size()) {
                // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
                // three, 0x07 for four. E2 82 AC gives 2, then 0x82, then 0x20AC.
                char32_t v = b & (0x3F >> (need - 1));
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const auto t = static_cast<unsigned char>(s[i + k]);
                    if ((t & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (t & 0x3F);
                }
                // Overlong forms, surrogates and values past U+10FFFF are no characters.
                const char32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    c = v;
                    len = need;
                }
            }
        }
        if (c >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
            // bits give D83D and whose low ten bits give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

std::u16string DecodeReplyText(const char* Data, size_t Len) {
    if (!Data) return {};
    // The search is bounded by Len, so the data needs no closing zero; without one, all Len bytes
    // are decoded.
    const void* zero = std::memchr(Data, 0, Len);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - Data) : Len;
    return platform::gbkToUtf16(std::string_view(Data, n));
}

std::u16string DecodeReplyText(std::string_view Gbk) {
    return DecodeReplyText(Gbk.data(), Gbk.size());
}

// Works on decoded text because 0x60 can also be the second byte of a GBK character. One unit
// replaces another, so offsets do not move. It has to run before the text is cut up, since the
// readers know only C_FIELD_END.
void ReplaceGraveFieldEnds(std::u16string& Text) {
    for (char16_t& c : Text)
        if (c == C_GRAVE_FIELD_END) c = C_FIELD_END;
}

std::u16string_view TrimReplyField(std::u16string_view s) noexcept {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return s.substr(b, e - b);
}

// ---- fields ------------------------------------------------------------------------------------

bool FindReplyField(std::u16string_view Row, int Index, std::u16string_view& Field) noexcept {
    // Emptied first, so a failed search does not leave the caller with an earlier field.
    Field = {};
    if (Index < 0) return false;
    // Walks from the start on every call, so the cost grows with Index. In "aГbГΕ" index 0 is "a",
    // index 1 is "b", and index 2 fails because no "Г" follows.
    TReplyFieldReader fields(Row);
    std::u16string_view f;
    for (int i = 0; fields.Next(f); ++i) {
        if (i == Index) {
            Field = f;
            return true;
        }
    }
    return false;
}

std::u16string GetDataByIndex(std::u16string_view Text, int Index) {
    std::u16string_view f;
    if (!FindReplyField(Text, Index, f)) return {};
    return std::u16string(TrimReplyField(f));
}

// The type of Default picks the overload: 0 reads an integer, 0.0 a floating-point number, false a
// Boolean. A missing field, an empty one and one that does not convert all give Default, so the
// caller cannot tell them apart.
int GetDataByIndex(std::u16string_view Text, int Index, int Default) noexcept {
    std::u16string_view f;
    int v = 0;
    return FindReplyField(Text, Index, f) && TryReplyStrToInt(f, v) ? v : Default;
}

double GetDataByIndex(std::u16string_view Text, int Index, double Default) noexcept {
    std::u16string_view f;
    double v = 0;
    return FindReplyField(Text, Index, f) && TryReplyStrToFloat(f, v) ? v : Default;
}

bool GetDataByIndex(std::u16string_view Text, int Index, bool Default) noexcept {
    std::u16string_view f;
    bool v = false;
    return FindReplyField(Text, Index, f) && TryReplyStrToBool(f, v) ? v : Default;
}

namespace {

// The trimmed text as ASCII; false when it holds anything else (no number does).
bool toAscii(std::u16string_view s, char* buf, size_t cap, size_t& len) noexcept {
    s = TrimReplyField(s);
    // Refusing empty text lets the callers read buf[0]. At most cap - 1 characters pass; buf gets
    // no closing zero, so len alone marks its end.
    if (s.empty() || s.size() >= cap) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0x80) return false;
        buf[i] = static_cast<char>(s[i]);
    }
    len = s.size();
    return true;
}

bool asciiEqualsNoCase(std::u16string_view s, std::string_view word) noexcept {
    if (s.size() != word.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        char w = word[i];
        if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 'a' + 'A');
        if (c != static_cast<unsigned char>(w)) return false;
    }
    return true;
}

}  // namespace

bool TryReplyStrToInt(std::u16string_view S, int& Value) noexcept {
    char buf[64];
    size_t len = 0;
    if (!toAscii(S, buf, sizeof buf, len)) return false;
    const char* p = buf;
    // from_chars takes a minus but no plus; a sign alone or two signs are no number.
    if (*p == '+' && (++p == buf + len || *p == '-')) return false;
    int v = 0;
    auto [end, ec] = std::from_chars(p, buf + len, v, 10);
    // The whole text must be used up: "12.5" stops at the point and is refused, and 2147483648 is
    // refused as out of range.
    if (ec != std::errc() || end != buf + len) return false;
    Value = v;
    return true;
}

bool TryReplyStrToFloat(std::u16string_view S, double& Value) noexcept {
    char buf[128];
    size_t len = 0;
    if (!toAscii(S, buf, sizeof buf, len)) return false;
    const char sep = FormatSettings().DecimalSeparator;
    // from_chars knows only the point, so the separator in force is rewritten to it. With a comma
    // set, "1,5" becomes "1.5", while "1.5" itself is refused.
    for (size_t i = 0; i < len; ++i) {
        if (buf[i] == sep)
            buf[i] = '.';
        else if (buf[i] == '.')
            return false;  // a point is no decimal separator under another setting
    }
    const char* p = buf;
    if (*p == '+' && (++p == buf + len || *p == '-')) return false;
    // Only digits, one point, an exponent and signs: from_chars would also take "inf" and "nan".
    for (const char* q = p; q < buf + len; ++q) {
        const char c = *q;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(p, buf + len, v, std::chars_format::general);
    if (ec != std::errc() || end != buf + len || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

bool TryReplyStrToBool(std::u16string_view S, bool& Value) noexcept {
    const std::u16string_view t = TrimReplyField(S);
    // The words are tried first, because the number conversion refuses letters such as these.
    if (asciiEqualsNoCase(t, "True")) {
        Value = true;
        return true;
    }
    if (asciiEqualsNoCase(t, "False")) {
        Value = false;
        return true;
    }
    double d = 0;
    if (!TryReplyStrToFloat(t, d)) return false;
    Value = d != 0;
    return true;
}

namespace {

// Reads 1 to maxDigits decimal digits at s[pos].
bool readNumber(std::u16string_view s, size_t& pos, int maxDigits, int& v) noexcept {
    const size_t start = pos;
    v = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && static_cast<int>(pos - start) < maxDigits) {
        v = v * 10 + (s[pos] - u'0');
        ++pos;
    }
    // A further digit after maxDigits is a failure, not the start of the next part: with a limit
    // of 2, "123" is refused. pos may have moved even then, so callers give up at once.
    return pos > start && !(pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9');
}

bool readTime(std::u16string_view s, size_t& pos, TReplyDateTime& d) noexcept {
    if (!readNumber(s, pos, 2, d.Hour) || pos >= s.size() || s[pos] != u':') return false;
    ++pos;
    if (!readNumber(s, pos, 2, d.Minute)) return false;
    if (pos < s.size() && s[pos] == u':') {
        ++pos;
        if (!readNumber(s, pos, 2, d.Second)) return false;
        if (pos < s.size() && s[pos] == u'.') {
            ++pos;
            const size_t start = pos;
            int ms = 0;
            if (!readNumber(s, pos, 3, ms)) return false;
            // The digits are a decimal fraction, so short ones are scaled up: ".5" gives 500 ms
            // and ".05" gives 50 ms.
            for (size_t n = pos - start; n < 3; ++n) ms *= 10;
            d.MSec = ms;
        }
    }
    return d.Hour < 24 && d.Minute < 60 && d.Second < 60;
}

}  // namespace

bool TryReplyStrToDateTime(std::u16string_view S, TReplyDateTime& Value) noexcept {
    const std::u16string_view s = TrimReplyField(S);
    TReplyDateTime d;
    size_t pos = 0;
    // A minus sign is what marks a date. "9:30" takes this branch and keeps year, month and day at
    // 0, which HasDate relies on.
    if (s.find(u'-') == std::u16string_view::npos) {
        // A time of day alone.
        if (!readTime(s, pos, d) || pos != s.size()) return false;
        Value = d;
        return true;
    }
    if (!readNumber(s, pos, 4, d.Year) || pos >= s.size() || s[pos] != u'-') return false;
    ++pos;
    if (!readNumber(s, pos, 2, d.Month) || pos >= s.size() || s[pos] != u'-') return false;
    ++pos;
    if (!readNumber(s, pos, 2, d.Day)) return false;
    if (pos < s.size()) {
        if (s[pos] != u' ' && s[pos] != u'T') return false;
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'T')) ++pos;
        if (!readTime(s, pos, d) || pos != s.size()) return false;
    }
    TDateTime probe;
    // readNumber checks only the count of digits, so the encoder judges whether the day exists;
    // the encoded value is dropped.
    if (!TryEncodeDate(d.Year, d.Month, d.Day, probe)) return false;
    Value = d;
    return true;
}

bool TryReplyStrToDateTime(std::u16string_view S, TDateTime& Value) noexcept {
    TReplyDateTime d;
    if (!TryReplyStrToDateTime(S, d)) return false;
    TDateTime date = 0, time = 0;
    if (d.HasDate() && !TryEncodeDate(d.Year, d.Month, d.Day, date)) return false;
    if (!TryEncodeTime(d.Hour, d.Minute, d.Second, d.MSec, time)) return false;
    // A time of day alone is stored without a date part.
    Value = d.HasDate() ? CombineDateTime(date, time) : time;
    return true;
}

// ---- rows --------------------------------------------------------------------------------------

TReplyRowReader::TReplyRowReader(std::u16string_view Text) noexcept : FText(Text) {
    // A text without one complete row end, such as a plain message, stops here as rsNoRows, so
    // Refused() stays false for it.
    if (!HasReplyRows(Text)) {
        FStop = TReplyRowStop::rsNoRows;
        FStopOffset = 0;
    }
}

bool TReplyRowReader::Next(std::u16string_view& Row) noexcept {
    // A stop is final: later calls return false and keep the first reason and offset.
    if (FStop != TReplyRowStop::rsNone) return false;
    const size_t end = FText.find(C_ROW_END, FPos);
    if (end == std::u16string_view::npos) {
        const bool blank = TrimReplyField(FText.substr(FPos)).empty();
        FStop = blank ? TReplyRowStop::rsEnd : TReplyRowStop::rsUnterminated;
        FStopOffset = FPos;
        return false;
    }
    // The first test keeps end - 1 from going below zero when the text begins with the row mark.
    // Since the nearest "Ε" counts as the row end, one inside a field refuses the row too: "aΕbГΕ"
    // stops at offset 0.
    if (end == FPos || FText[end - 1] != C_FIELD_END) {
        FStop = TReplyRowStop::rsMalformedRow;
        FStopOffset = FPos;
        return false;
    }
    // For "1Г2ГΕ3ГΕ" the first row is units 0 to 4 and FPos becomes 5; the second ends at 7 and
    // FPos becomes 8, the text's length, where the next call finds a clean end.
    Row = FText.substr(FPos, end + 1 - FPos);
    FPos = end + 1;
    ++FRows;
    return true;
}

std::string TReplyRowReader::Describe(std::string_view Where) const {
    if (!Refused()) return {};
    std::string s(Where);
    s += FStop == TReplyRowStop::rsMalformedRow ? ": reply row " : ": reply text after row ";
    // Rows are counted from 1 here: after two good rows a malformed one is row 3, while an
    // unterminated tail is reported as text after row 2.
    s += std::to_string(FStop == TReplyRowStop::rsMalformedRow ? FRows + 1 : FRows);
    s += FStop == TReplyRowStop::rsMalformedRow ? " refused (its end mark does not follow a field end)"
                                                : " refused (a row without its end mark)";
    s += " at offset " + std::to_string(FStopOffset) + " of " + std::to_string(FText.size());
    s += "; " + std::to_string(FRows) + " row(s) kept";
    // A short excerpt helps find the server's row; reply text is not secret.
    std::u16string_view bad = FText.substr(FStopOffset, 40);
    s += ": \"" + platform::gbkToUtf8(Utf16ToAnsi(bad)) + (FText.size() - FStopOffset > 40 ? "...\"" : "\"");
    return s;
}

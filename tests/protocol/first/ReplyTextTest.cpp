// Reply text without Qt: field search, conversions, the row walk and GBK decoding.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <string>
#include <vector>

#include "ExtTypes.h"
#include "JMWProtocol_V1_Text.h"
#include "MemRW.h"

namespace {

// "Г" and "Ε" spelled out, so the tables read like the wire.
std::u16string T(std::u16string_view s) {
    // The marks are swapped one for one in a copy, so length and offsets stay those of the source
    // text: T(u"a|b|$") still has 5 units, with the row mark at offset 4.
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c == u'|') c = C_FIELD_END;
        if (c == u'$') c = C_ROW_END;
    }
    return out;
}

// glibc iconv, the reference for GBK.
std::string iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as the value -1 cast to its handle type, not as null, so a plain
    // null test would miss it.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // No conversion between GBK and UTF-16LE more than doubles the byte count, so four times the
    // input leaves ample room, and the extra 16 keep the buffer non-empty for empty input.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // The result is tested after iconv_close, so the descriptor is released on the throwing path
    // too.
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
    // iconv counts dstLeft down as it writes, so the difference is the number of bytes produced.
    out.resize(out.size() - dstLeft);
    return out;
}

std::u16string gbkToUtf16ByIconv(const std::string& gbk) {
    // Naming the byte order in "UTF-16LE" keeps iconv from putting a byte order mark in front,
    // which would otherwise show up as an extra first unit.
    const std::string le = iconvConvert("UTF-16LE", "GBK", gbk);
    std::u16string out(le.size() / 2, u'\0');
    // Units are put together low byte first, whatever the byte order of the host. The casts to
    // uint8_t matter because a plain char of 0x80 or more may be negative and would spill ones
    // into the high byte.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(le[2 * i]) |
                                       (static_cast<uint8_t>(le[2 * i + 1]) << 8));
    return out;
}

std::string utf16ToGbkByIconv(const std::u16string& s) {
    std::string le;
    // Each unit goes out low byte first to match the "UTF-16LE" given to iconv below, so the
    // result does not depend on the host's byte order.
    for (char16_t c : s) {
        le.push_back(static_cast<char>(c & 0xFF));
        le.push_back(static_cast<char>(c >> 8));
    }
    return iconvConvert("GBK", "UTF-16LE", le);
}

}  // namespace

TEST(ReplyTextFields, TextOverloadFindsTrimsAndMisses) {
    struct Case {
        std::u16string_view text;
        int index;
        std::u16string_view expect;
    };
    const Case cases[] = {
        {u"a| b|$", 0, u"a"},
        {u"a| b|$", 1, u"b"},  // blank before b trimmed
        {u"a| b|$", 2, u""},   // beyond the row
        {u"a| b|$", -1, u""},
        {u"||x|", 0, u""},  // empty field is "Г" alone
        {u"||x|", 2, u"x"},
        {u"  lead\t|", 0, u"lead"},  // tabs and blanks both go
        {u"no marks here", 0, u""},  // no "Г": field 0 is empty, not the whole text
        {u"no marks here", 1, u""},
        {u"", 0, u""},
        {u"a|b", 1, u""},  // text after the last "Г" is no field
        {u"浦发银行|600000|", 0, u"浦发银行"},
    };
    // The string made by T lives until the end of the full expression, so the comparison is done
    // before it goes away, even if the result refers into it.
    for (const Case& c : cases)
        EXPECT_EQ(GetDataByIndex(T(c.text), c.index), c.expect) << "index " << c.index;
}

TEST(ReplyTextFields, IntegerOverloadGivesDefaultForBadText) {
    struct Case {
        std::u16string_view text;
        int index;
        int expect;
    };
    const Case cases[] = {
        {u"12|", 0, 12},
        {u"x|", 0, -1},
        {u"12|", 1, -1},
        {u" -7 |", 0, -7},
        {u"+8|", 0, 8},
        {u"+-8|", 0, -1},
        {u"|", 0, -1},
        {u"1.5|", 0, -1},
        {u"2147483647|", 0, 2147483647},
        {u"2147483648|", 0, -1},
        {u"-2147483648|", 0, INT32_MIN},
        {u"0x10|", 0, -1},
        {u"$10|", 0, -1},
        {u"１２|", 0, -1},  // full-width digits
        {u"12 3|", 0, -1},
    };
    // The third argument selects the integer overload. No case holds a valid -1, so a result of -1
    // can only be the default: 2147483647 still converts, 2147483648 no longer fits an int and
    // gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(GetDataByIndex(T(c.text), c.index, -1), c.expect)
            << std::string(c.text.begin(), c.text.end());
}

TEST(ReplyTextFields, FloatOverloadUsesTheDecimalSeparatorSetting) {
    struct Case {
        std::u16string_view text;
        double expect;
    };
    const Case cases[] = {
        {u"1.5|", 1.5},  {u"-0.25|", -0.25}, {u"+3|", 3.0},   {u"1e3|", 1000.0},
        {u".5|", 0.5},   {u"inf|", -9.0},    {u"nan|", -9.0}, {u"1e999|", -9.0},
        {u"1,5|", -9.0}, {u"|", -9.0},       {u"abc|", -9.0}, {u"1.5.1|", -9.0},
    };
    // -9.0 is the default here and no text spells it, so it marks a refusal. "1e999" is well
    // formed but overflows a double, and it is refused like "abc".
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(GetDataByIndex(T(c.text), 0, -9.0), c.expect);

    // Under a comma separator a point is no separator any more.
    TFormatSettings& fs = FormatSettings();
    // FormatSettings returns a reference to shared settings, so the separator is saved and put
    // back. The checks in between are EXPECT, not ASSERT, because a failing ASSERT would return
    // early and leave the comma in force for later tests.
    const char saved = fs.DecimalSeparator;
    fs.DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(GetDataByIndex(T(u"1,5|"), 0, -9.0), 1.5);
    EXPECT_DOUBLE_EQ(GetDataByIndex(T(u"1.5|"), 0, -9.0), -9.0);
    fs.DecimalSeparator = saved;
}

TEST(ReplyTextFields, BooleanOverloadTakesWordsAndNumbers) {
    struct Case {
        std::u16string_view text;
        bool dflt;
        bool expect;
    };
    const Case cases[] = {
        {u"True|", false, true}, {u"false|", true, false}, {u"TRUE|", false, true}, {u"0|", true, false},
        {u"2|", false, true},    {u"0.0|", true, false},   {u"yes|", true, true},   {u"yes|", false, false},
        {u"|", true, true},      {u"Tru|", false, false},
    };
    // Texts that convert are paired with the opposite default, so the result must come from the
    // text: "0.0" with default true gives false. "yes" runs with both defaults and follows each of
    // them.
    for (const Case& c : cases) EXPECT_EQ(GetDataByIndex(T(c.text), 0, c.dflt), c.expect);
    EXPECT_TRUE(GetDataByIndex(T(u"1|"), 3, true));  // missing field
}

TEST(ReplyTextFields, DatesUseDashAndRefuseImpossibleDays) {
    TReplyDateTime d;
    ASSERT_TRUE(TryReplyStrToDateTime(u"2011-05-03 14:22:10.5", d));
    EXPECT_EQ(d.Year, 2011);
    EXPECT_EQ(d.Month, 5);
    EXPECT_EQ(d.Day, 3);
    EXPECT_EQ(d.Hour, 14);
    EXPECT_EQ(d.Second, 10);
    // The fraction is read as part of a second, not as a count of milliseconds: ".5" gives 500.
    EXPECT_EQ(d.MSec, 500);
    ASSERT_TRUE(TryReplyStrToDateTime(u" 2011-5-3 ", d));
    EXPECT_EQ(d.Hour, 0);
    ASSERT_TRUE(TryReplyStrToDateTime(u"09:30", d));
    // d still held 2011-5-3 from the parse before, so this also shows that a time alone does not
    // keep an earlier date.
    EXPECT_FALSE(d.HasDate());
    for (std::u16string_view bad : {u"2011/05/03", u"2011-02-30", u"2011-13-01", u"2011-05-03 25:00", u"",
                                    u"2011-05-03x", u"12345-01-01", u"2011-05-03 10:61"})
        EXPECT_FALSE(TryReplyStrToDateTime(bad, d)) << std::string(bad.begin(), bad.end());

    TDateTime v = 0;
    // 31 December is one whole day after the base date and 12:00 adds half a day, hence 1.5.
    ASSERT_TRUE(TryReplyStrToDateTime(u"1899-12-31 12:00", v));
    EXPECT_DOUBLE_EQ(v, 1.5);  // days since 30 December 1899
}

// The row walk: which rows come out and why it stopped.
TEST(ReplyTextRows, WalkTable) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::vector<std::u16string_view> rows;
        TReplyRowStop stop;
    };
    const Case cases[] = {
        {"empty text", u"", {}, TReplyRowStop::rsNoRows},
        {"no row mark", u"a|b|", {}, TReplyRowStop::rsNoRows},
        {"one row", u"a|b|$", {u"a|b|$"}, TReplyRowStop::rsEnd},
        {"two rows", u"a|$b|c|$", {u"a|$", u"b|c|$"}, TReplyRowStop::rsEnd},
        {"trailing blanks", u"a|$ \r\n", {u"a|$"}, TReplyRowStop::rsEnd},
        {"trailing text", u"a|$b|c", {u"a|$"}, TReplyRowStop::rsUnterminated},
        {"row without end mark", u"a|$b|c|", {u"a|$"}, TReplyRowStop::rsUnterminated},
        {"malformed middle row", u"a|$bad$c|$", {u"a|$"}, TReplyRowStop::rsMalformedRow},
        {"malformed first row", u"x$a|$", {}, TReplyRowStop::rsMalformedRow},
        {"empty row", u"a|$$b|$", {u"a|$"}, TReplyRowStop::rsMalformedRow},
    };
    // A row needs at least one field mark before its row mark. In "a|$bad$c|$" the second row has
    // none, so the walk stops there and c is never delivered, while the rows before it stay valid.
    // After the last row mark blanks count as a normal end, and other text as an unterminated row.
    for (const Case& c : cases) {
        // Rows come out as views, so the text is held in a named string that outlives the reader,
        // and each row is copied into got.
        const std::u16string text = T(c.text);
        TReplyRowReader r(text);
        std::vector<std::u16string> got;
        std::u16string_view row;
        while (r.Next(row)) got.emplace_back(row);
        std::vector<std::u16string> want;
        for (auto w : c.rows) want.push_back(T(w));
        EXPECT_EQ(got, want) << c.name;
        EXPECT_EQ(r.Stop(), c.stop) << c.name;
        EXPECT_EQ(r.RowsRead(), static_cast<int>(want.size())) << c.name;
        EXPECT_FALSE(r.Next(row)) << c.name << ": a stopped walk stays stopped";
    }
}

TEST(ReplyTextRows, RefusalNamesTheRowAndWhatWasKept) {
    const std::u16string text = T(u"a|$b|$broken$c|$");
    TReplyRowReader r(text);
    std::u16string_view row;
    while (r.Next(row)) {
    }
    ASSERT_TRUE(r.Refused());
    // "a|$" takes offsets 0 to 2 and "b|$" 3 to 5, so the refused row starts at 6. The message
    // counts rows from 1, which makes it row 3 with two kept.
    EXPECT_EQ(r.StopOffset(), 6u);
    const std::string msg = r.Describe("test");
    EXPECT_NE(msg.find("row 3 refused"), std::string::npos) << msg;
    EXPECT_NE(msg.find("2 row(s) kept"), std::string::npos) << msg;
    EXPECT_NE(msg.find("broken"), std::string::npos) << msg;

    const std::u16string cleanText = T(u"a|$");
    TReplyRowReader clean(cleanText);
    while (clean.Next(row)) {
    }
    EXPECT_FALSE(clean.Refused());
    // A walk that ended normally describes itself with an empty string, so the text doubles as a
    // sign of trouble.
    EXPECT_TRUE(clean.Describe("test").empty());
}

TEST(ReplyTextRows, GraveAccentRepliesReadAfterReplacement) {
    std::u16string text = u"1`头条`\u03952`次条`\u0395";
    // The replacement works in place and has to come before the walk: a row holding only grave
    // accents has no field mark and would be refused as malformed.
    ReplaceGraveFieldEnds(text);
    TReplyRowReader r(text);
    std::u16string_view row;
    ASSERT_TRUE(r.Next(row));
    EXPECT_EQ(GetDataByIndex(row, 1), u"头条");
    ASSERT_TRUE(r.Next(row));
    EXPECT_EQ(GetDataByIndex(row, 0, 0), 2);
    EXPECT_FALSE(r.Next(row));
    EXPECT_EQ(r.Stop(), TReplyRowStop::rsEnd);
}

// In GBK the marks' bytes also occur across two characters: 哀あ is B0 A7 A4 A2 (holding A7 A4,
// the bytes of "Г"), 唉ァ is B0 A6 A5 A1 (holding A6 A5, the bytes of "Ε"). Only the decoded
// text may be searched.
TEST(ReplyTextGbk, MarksInsideCharactersAreNotMarks) {
    const std::string gbk =
        "\xB0\xA7\xA4\xA2"
        "\xA7\xA4"
        "\xB0\xA6\xA5\xA1"
        "\xA7\xA4\xA6\xA5";
    // The first match of the mark's bytes is at offset 1, inside the two characters of the first
    // field; the real mark starts at offset 4. A search on the raw bytes would cut the field after
    // one byte.
    ASSERT_NE(gbk.find("\xA7\xA4"), 0u);
    const std::u16string text = DecodeReplyText(gbk);
    EXPECT_EQ(text, u"哀あ\u0413唉ァ\u0413\u0395");
    TReplyRowReader r(text);
    std::u16string_view row;
    ASSERT_TRUE(r.Next(row));
    EXPECT_EQ(GetDataByIndex(row, 0), u"哀あ");
    EXPECT_EQ(GetDataByIndex(row, 1), u"唉ァ");
    EXPECT_FALSE(r.Next(row));
    EXPECT_EQ(r.Stop(), TReplyRowStop::rsEnd);
}

TEST(ReplyTextGbk, RoundTripAgreesWithGlibcIconv) {
    const std::u16string samples[] = {
        u"600000\u0413浦发银行\u0413PFYH\u0413\u0395",
        u"sp_jmw_获取股票代码表_SH",
        u"哀あ唉ァ，。！？《》…—￥",
        u"ASCII only 0123 `~",
        u"",
    };
    for (const std::u16string& s : samples) {
        // The reference bytes come from glibc, not from Utf16ToAnsi, so encoding and decoding are
        // each checked on their own and an error shared by both could not cancel out.
        const std::string gbk = utf16ToGbkByIconv(s);
        EXPECT_EQ(Utf16ToAnsi(s), gbk);      // encoding, as packets and files use it
        EXPECT_EQ(DecodeReplyText(gbk), s);  // decoding
        EXPECT_EQ(DecodeReplyText(gbk), gbkToUtf16ByIconv(gbk));
    }
}

TEST(ReplyTextGbk, DecodingStopsAtTheZeroAndSurvivesBrokenBytes) {
    const char withZero[] = "a\xA7\xA4\0b\xA7\xA4";
    // sizeof counts the terminator of the literal, so one is taken off: 7 bytes go in, and the
    // zero at offset 3 ends the text although three more bytes follow.
    EXPECT_EQ(DecodeReplyText(withZero, sizeof withZero - 1), u"a\u0413");
    // A lead byte without its trail byte is one replacement character, and the rest is read.
    const std::u16string broken = DecodeReplyText(std::string_view("x\xB0", 2));
    EXPECT_EQ(broken.substr(0, 1), u"x");
    EXPECT_EQ(broken.back(), u'\uFFFD');
    // A null pointer gives empty text even when the length claims 10 bytes.
    EXPECT_EQ(DecodeReplyText(nullptr, 10), u"");
}

TEST(ReplyTextGbk, Utf8ToUtf16) {
    // The spaces end the hex escapes as well as separating the characters. The four-byte emoji
    // becomes a surrogate pair, two units.
    EXPECT_EQ(Utf8ToUtf16("\xD0\x93 \xCE\x95 \xF0\x9F\x98\x80 \xC3\xA4"), u"Г Ε 😀 ä");
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");            // overlong NUL is no character
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate in UTF-8
}

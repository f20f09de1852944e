// The conversion of the exchanges' quote files, over files written by an outside dBASE writer.
#include "dbfQuoteFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "feedTestUtil.h"
#include "gbkText.h"

using namespace quotefeed;
using feedtest::fixtureBytes;

namespace {

const TstkDetailRec& byCode(const TConvertResult& r, const std::string& code) {
    for (const auto& d : r.Details)
        if (d.Code.View() == code) return d;
    throw std::runtime_error("no record " + code);
}

}  // namespace

TEST(DbfLayout, ReadsTheHeaderAndRefusesWhatDoesNotFit) {
    const auto sh = fixtureBytes("sh_0935.dbf");
    const auto L = ReadDbfLayout(sh, 265);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->RecordCount, 4u);
    EXPECT_EQ(L->RowLength, 265);
    EXPECT_EQ(L->HeaderLength, 32 + 30 * 32 + 2);  // dbffile ends the descriptors with CR and one more byte

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t row;
        const char* why;
    };
    auto truncated = sh;
    truncated.resize(truncated.size() - 300);  // the last row is cut
    auto hugeCount = sh;
    hugeCount[7] = 0x7f;
    auto tinyHeader = sh;
    tinyHeader[8] = 4;
    tinyHeader[9] = 0;
    const Case cases[] = {
        {"another row length", fixtureBytes("sh_wide.dbf"), 265, "row length 266, expected 265"},
        {"Shenzhen rows read as Shanghai", fixtureBytes("sz_0935.dbf"), 265, "row length 352"},
        {"rows past the end", truncated, 265, "rows need"},
        {"a count beyond any file", hugeCount, 265, "rows need"},
        {"header length below 32", tinyHeader, 265, "header length 4"},
        {"shorter than a header", std::vector<uint8_t>(sh.begin(), sh.begin() + 20), 265, "shorter"},
        {"empty", {}, 265, "shorter"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ReadDbfLayout(c.bytes, c.row, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_FALSE(ReadSnapshot(c.row == 265 ? 1 : 2, c.bytes)) << c.name;
    }
}

TEST(DbfSnapshot, RowZeroOfBothExchanges) {
    struct Case {
        const char* file;
        uint8_t market;
        bool valid;
        uint32_t date, time;
        bool closed;
    };
    const Case cases[] = {
        {"sh_0935.dbf", 1, true, 20261217, 93500, false},
        {"sh_closed.dbf", 1, true, 20261217, 150500, true},
        {"sh_prevday.dbf", 1, true, 20261216, 150000, true},
        {"sh_saturday.dbf", 1, false, 0, 0, false},  // a weekend date is no trading file
        {"sh_badtime.dbf", 1, false, 0, 0, false},   // a time that is no integer
        {"sh_snapshot_only.dbf", 1, true, 20261217, 93500, false},
        {"sz_0935.dbf", 2, true, 20261217, 93500, false},
        {"sz_closed.dbf", 2, true, 20261217, 150300, true},  // flag 1: closed
        {"sz_flag12.dbf", 2, false, 0, 0, false},            // flag 12: not a valid file
        {"sz_0935.dbf", 1, false, 0, 0, false},              // the wrong exchange's rows
        {"sh_0935.dbf", 3, false, 0, 0, false},              // no such market
    };
    for (const auto& c : cases) {
        const auto s = ReadSnapshot(c.market, fixtureBytes(c.file));
        ASSERT_EQ(bool(s), c.valid) << c.file;
        if (!s) continue;
        EXPECT_EQ(s->Date, c.date) << c.file;
        EXPECT_EQ(s->Time, c.time) << c.file;
        EXPECT_EQ(s->IsClosed, c.closed) << c.file;
        EXPECT_EQ(DateTimeToIntDate(s->DateTime), c.date);
        EXPECT_EQ(DateTimeToIntTime(s->DateTime), c.time);
    }
}

TEST(DbfConvert, ShanghaiRowsBecomeRecordsInFileOrder) {
    const auto r = ConvertQuoteFile(1, fixtureBytes("sh_0935.dbf"), {}, {});
    ASSERT_EQ(r.Details.size(), 3u);
    ASSERT_EQ(r.CodeNames.size(), 3u);
    ASSERT_EQ(r.Bulk.size(), 4u);  // the snapshot row too
    EXPECT_EQ(r.Details[0].Code.View(), "000001");
    EXPECT_EQ(r.Details[1].Code.View(), "600000");
    EXPECT_EQ(r.Details[2].Code.View(), "600004");
    // The code field is the code and NULs.
    EXPECT_EQ(std::string(r.Details[1].Code.Data, 10), std::string("600000\0\0\0\0", 10));

    const auto& s = r.Details[1];
    EXPECT_FLOAT_EQ(s.YClose, 10.2f);
    EXPECT_FLOAT_EQ(s.Open, 10.25f);
    EXPECT_FLOAT_EQ(s.High, 10.6f);
    EXPECT_FLOAT_EQ(s.Low, 10.1f);
    EXPECT_FLOAT_EQ(s.Close, 10.5f);
    EXPECT_FLOAT_EQ(s.Volume, 5000.0f);  // shares / 100
    EXPECT_FLOAT_EQ(s.Amount, 5150000.0f);
    EXPECT_NEAR(float(s.B1), 10.49f, 1e-3);
    EXPECT_NEAR(float(s.S1), 10.51f, 1e-3);
    EXPECT_NEAR(float(s.B5), 10.45f, 1e-3);
    EXPECT_NEAR(float(s.S5), 10.55f, 1e-3);
    const float bookVol[] = {s.B1Vol, s.B2Vol, s.B3Vol, s.B4Vol, s.B5Vol,
                             s.S1Vol, s.S2Vol, s.S3Vol, s.S4Vol, s.S5Vol};
    const float want[] = {11, 12, 13, 14, 15, 21, 22, 23, 24, 25};
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(bookVol[i], want[i]) << i;
    EXPECT_EQ(s.InnerMarket, 0.0f);
    EXPECT_EQ(s.OuterMarket, 0.0f);

    // An index row (tag 000) keeps its volume as it is.
    EXPECT_FLOAT_EQ(r.Details[0].Volume, 123456789.0f);
    EXPECT_FLOAT_EQ(r.Details[0].Close, 3055.75f);

    // Code table: code and name bytes as written (GBK), pinyin initials of the name.
    EXPECT_EQ(r.CodeNames[1].Code.ToString(), "600000");
    EXPECT_EQ(platform::gbkToUtf8(r.CodeNames[1].Name.ToString()), "浦发银行");
    EXPECT_EQ(std::string(r.CodeNames[1].SimpCode.Data, 5), std::string("PFYH\0", 5));
    EXPECT_EQ(std::string(r.CodeNames[0].SimpCode.Data, 5), std::string("SZZS\0", 5));
}

TEST(DbfConvert, BulkLinesHoldTheColumnsAsTexts) {
    const auto sh = ConvertQuoteFile(1, fixtureBytes("sh_0935.dbf"), {}, {});
    auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        size_t a = 0;
        for (;;) {
            const size_t b = line.find('\t', a);
            f.push_back(line.substr(a, b - a));
            if (b == std::string::npos) return f;
            a = b + 1;
        }
    };
    const auto f = fields(sh.Bulk[2]);
    ASSERT_EQ(f.size(), 32u);
    EXPECT_EQ(f[0], "600000");
    EXPECT_EQ(platform::gbkToUtf8(f[1]), "浦发银行");
    EXPECT_EQ(f[2], "10.25");   // open
    EXPECT_EQ(f[5], "10.5");    // latest
    EXPECT_EQ(f[7], "500000");  // volume as written
    EXPECT_EQ(f[29], "600");    // the code tag
    EXPECT_EQ(f[30], "12.5");   // S13
    EXPECT_EQ(f[31], "500000");
    // Zero fields are empty texts; a zero volume is "0" in the last field.
    const auto z = fields(sh.Bulk[3]);
    EXPECT_EQ(z[2], "");
    EXPECT_EQ(z[31], "0");
    EXPECT_EQ(fields(sh.Bulk[0])[0], "000000");

    const auto sz = ConvertQuoteFile(2, fixtureBytes("sz_0935.dbf"), {}, {});
    ASSERT_EQ(sz.Bulk.size(), 10u);
    const auto g = fields(sz.Bulk[1]);
    ASSERT_EQ(g.size(), 36u);
    EXPECT_EQ(g[0], "000001");
    EXPECT_EQ(g[29], "00");
    EXPECT_EQ(g[35], "321");  // HQCJBS
}

// Short parts that lie in the file are copied 16 bytes at a time: the copies never read past the
// file's bytes (a vector of exactly their size, for the address checker) nor show in the text.
TEST(DbfBulkLines, JoinsPartsByTabsAndEndsEachLineWithCrLf) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    const std::vector<uint8_t> file(letters.begin(), letters.end());
    const std::vector<uint8_t> small(file.begin(), file.begin() + 5);
    auto in = [](const std::vector<uint8_t>& f, size_t from, size_t n) {
        return std::string_view(reinterpret_cast<const char*>(f.data()) + from, n);
    };
    const std::string outside = "a text that lies in no file at all";
    struct Case {
        const char* name;
        std::vector<std::string_view> parts;
        const std::vector<uint8_t>* source;
        const char* line;
    };
    const Case cases[] = {
        {"short parts in the file", {in(file, 0, 3), in(file, 10, 2)}, &file, "ABC\tKL"},
        {"a part starting 16 bytes before the end", {in(file, 24, 4)}, &file, "YZab"},
        {"a part ending the file", {in(file, 35, 5), in(file, 39, 1)}, &file, "jklmn\tn"},
        {"a part longer than a block", {in(file, 1, 20)}, &file, "BCDEFGHIJKLMNOPQRSTU"},
        {"parts outside the file", {outside, "x"}, &file, "a text that lies in no file at all\tx"},
        {"empty parts", {"", in(file, 2, 1), ""}, &file, "\tC\t"},
        {"a file shorter than a block", {in(small, 0, 2), in(small, 3, 2)}, &small, "AB\tDE"},
        {"no parts", {}, &file, ""},
    };
    TBulkLines lines;
    std::string text;
    for (const auto& c : cases) {
        lines.Append(c.parts, *c.source);
        text += std::string(c.line) + "\r\n";
        EXPECT_EQ(lines.Line(lines.size() - 1), c.line) << c.name;
    }
    ASSERT_EQ(lines.size(), std::size(cases));
    EXPECT_EQ(lines.Text(), text);
    EXPECT_EQ(BulkText(lines), text);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line) << cases[i].name;

    // A copy is its own text; a cleared one holds no line until lines come again.
    const TBulkLines copy = lines;
    EXPECT_TRUE(copy == lines);
    EXPECT_NE(copy.Text().data(), lines.Text().data());
    lines.Clear(0);
    EXPECT_EQ(lines.size(), 0u);
    EXPECT_EQ(lines.Text(), "");
    EXPECT_EQ(copy.Text(), text);
    for (const auto& c : cases) lines.Append(c.parts, *c.source);
    EXPECT_TRUE(copy == lines);
}

TEST(DbfConvert, ShenzhenIndexFactorAndCompositeVolumes) {
    const auto r = ConvertQuoteFile(2, fixtureBytes("sz_0935.dbf"), {}, {});
    ASSERT_EQ(r.Details.size(), 9u);
    // A stock row is not scaled; an index row's prices are multiplied by row 0's factor (1.5).
    EXPECT_FLOAT_EQ(byCode(r, "000001").Close, 11.8f);
    EXPECT_FLOAT_EQ(byCode(r, "000001").Volume, 3000.0f);
    EXPECT_NEAR(float(byCode(r, "000001").Amount), 3540000.5f, 0.5);
    EXPECT_FLOAT_EQ(byCode(r, "399001").Close, 6520.0f * 1.5f);
    EXPECT_FLOAT_EQ(byCode(r, "399001").YClose, 6500.0f * 1.5f);
    EXPECT_FLOAT_EQ(byCode(r, "399001").High, 6550.0f * 1.5f);
    // 399002 <- 395001 + 395003 + 395004; 399003 <- 395002; 399001 <- 395099.
    EXPECT_FLOAT_EQ(byCode(r, "399002").Volume, (1000000.0f + 3000000.0f + 4000000.0f) / 100);
    EXPECT_NEAR(double(byCode(r, "399002").Amount), 11000000.25 + 33000000.5 + 44000000.25, 8);
    EXPECT_FLOAT_EQ(byCode(r, "399003").Volume, 2000.0f);
    EXPECT_FLOAT_EQ(byCode(r, "399003").Amount, 2200000.0f);
    EXPECT_FLOAT_EQ(byCode(r, "399001").Volume, 99000.0f);
    EXPECT_FLOAT_EQ(byCode(r, "399001").Amount, 99000000.0f);

    // Without 395003 the 399002 record keeps its own row's figures.
    const auto m = ConvertQuoteFile(2, fixtureBytes("sz_no395003.dbf"), {}, {});
    EXPECT_FLOAT_EQ(byCode(m, "399002").Volume, 3.0f);
    EXPECT_FLOAT_EQ(byCode(m, "399002").Amount, 400.0f);
    EXPECT_FLOAT_EQ(byCode(m, "399003").Volume, 2000.0f);
}

TEST(DbfConvert, InnerAndOuterVolumeAdvanceFromTheStoredQuotes) {
    const auto first = ConvertQuoteFile(1, fixtureBytes("sh_0935.dbf"), {}, {});
    std::vector<TstkDetailRec> prev = first.Details;
    prev[1].InnerMarket = 1000;
    prev[1].OuterMarket = 1500;  // 2500 of 5000 lots counted

    struct Case {
        const char* name;
        TConvertFlags flags;
        float inner, outer;
    };
    // The 09:36 file trades at 10.55 with the ask at 10.56: below the ask, so the new 2500 lots
    // are inner volume.
    const Case cases[] = {
        {"counting", {false, true, false}, 3500, 1500},
        {"not counting keeps the stored figures", {false, false, false}, 1000, 1500},
    };
    for (const auto& c : cases) {
        const auto r = ConvertQuoteFile(1, fixtureBytes("sh_0936.dbf"), c.flags, prev);
        EXPECT_FLOAT_EQ(r.Details[1].InnerMarket, c.inner) << c.name;
        EXPECT_FLOAT_EQ(r.Details[1].OuterMarket, c.outer) << c.name;
        EXPECT_TRUE(r.CodeNames.empty()) << c.name;
    }
    // A trade at the ask goes to the outer side: the 09:36 row with its ask (S10, byte 75 of the
    // row) set to the price.
    auto bytes = fixtureBytes("sh_0936.dbf");
    const size_t ask = 32 + 30 * 32 + 2 + 2 * 265 + 75;
    std::memcpy(bytes.data() + ask, "  10.550", 8);
    const auto out = ConvertQuoteFile(1, bytes, {false, true, false}, prev);
    EXPECT_FLOAT_EQ(out.Details[1].OuterMarket, 4000);
    EXPECT_FLOAT_EQ(out.Details[1].InnerMarket, 1000);
    // A volume below the counted one changes nothing.
    std::vector<TstkDetailRec> over = prev;
    over[1].InnerMarket = 4000;
    over[1].OuterMarket = 3000;  // more than the 5000 traded
    const auto back = ConvertQuoteFile(1, fixtureBytes("sh_0936.dbf"), {false, true, false}, over);
    EXPECT_FLOAT_EQ(back.Details[1].InnerMarket, 4000);
    EXPECT_FLOAT_EQ(back.Details[1].OuterMarket, 3000);
}

TEST(DbfConvert, OnlyTheSnapshotRowGivesNoRecordsAndOneBulkLine) {
    const auto r = ConvertQuoteFile(1, fixtureBytes("sh_snapshot_only.dbf"), {}, {});
    EXPECT_TRUE(r.Details.empty());
    EXPECT_TRUE(r.CodeNames.empty());
    EXPECT_EQ(r.Bulk.size(), 1u);
}

TEST(DbfConvert, InvalidFilesRaise) {
    for (const char* f : {"sh_saturday.dbf", "sh_wide.dbf", "sh_badtime.dbf"})
        EXPECT_THROW(ConvertQuoteFile(1, fixtureBytes(f), {}, {}), EConvertError) << f;
    EXPECT_THROW(ConvertQuoteFile(2, fixtureBytes("sz_flag12.dbf"), {}, {}), EConvertError);
}

// The conversion reads the number fields in place; every row's texts and values agree with the
// rows' own readers.
TEST(DbfConvert, FieldsReadAsTheRowReadersReadThem) {
    auto split = [](const std::string& line) {
        std::vector<std::string> f;
        size_t a = 0;
        for (size_t b; (b = line.find('\t', a)) != std::string::npos; a = b + 1)
            f.push_back(line.substr(a, b - a));
        f.push_back(line.substr(a));
        return f;
    };
    for (const char* file : {"sh_0935.dbf", "sh_prevday.dbf"}) {
        const auto bytes = fixtureBytes(file);
        const auto L = *ReadDbfLayout(bytes, 265);
        const auto r = ConvertQuoteFile(1, bytes, {}, {});
        for (uint32_t i = 1; i < L.RecordCount; ++i) {
            Tshow2003Rec row;
            std::memcpy(&row, bytes.data() + L.HeaderLength + i * 265, sizeof row);
            const auto f = split(r.Bulk[i]);
            const std::string want[] = {
                row.S4_Open.ToString(),   row.S6_High.ToString(),   row.S7_Low.ToString(),
                row.S8_Price.ToString(),  row.S3_YClose.ToString(), row.S11_Volume.ToString(),
                row.S5_Amount.ToString(), row.S9_B1.ToString(),     row.S15_B1Vol.ToString()};
            for (size_t k = 0; k < std::size(want); ++k) EXPECT_EQ(f[2 + k], want[k]) << file << " row " << i;
            const auto& d = r.Details[i - 1];
            EXPECT_EQ(float(d.Close), float(row.S8_Price.ToFloat())) << file << " row " << i;
            EXPECT_EQ(float(d.Amount), float(row.S5_Amount.ToInt())) << file << " row " << i;
            EXPECT_EQ(float(d.B2Vol), float(double(row.S17_B2Vol.ToInt()) / 100)) << file << " row " << i;
        }
    }
    const auto bytes = fixtureBytes("sz_0935.dbf");
    const auto L = *ReadDbfLayout(bytes, 352);
    const auto r = ConvertQuoteFile(2, bytes, {}, {});
    for (uint32_t i = 1; i < L.RecordCount; ++i) {
        TsjshqRec row;
        std::memcpy(&row, bytes.data() + L.HeaderLength + i * 352, sizeof row);
        const auto f = split(r.Bulk[i]);
        EXPECT_EQ(f[8], row.HQCJJE_Amount.ToString()) << i;
        EXPECT_EQ(f[35], row.HQCJBS.ToString()) << i;
        EXPECT_EQ(f[31], row.HQSYL2.ToString()) << i;
        EXPECT_EQ(float(r.Details[i - 1].S3Vol), float(double(row.HQSSL3_S3Vol.ToInt()) / 100)) << i;
    }
}

// The feed worker converts each file into the result of the one before: whatever that held
// (more rows, fewer, the other market, code names or not, counted volumes), the result is the
// one a fresh conversion gives.
TEST(DbfConvert, AKeptResultGivesWhatAFreshOneGives) {
    auto recordBytes = [](const auto& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof v[0]);
    };
    const auto first = ConvertQuoteFile(1, fixtureBytes("sh_0935.dbf"), {}, {});
    std::vector<TstkDetailRec> counted = first.Details;
    counted[1].InnerMarket = 1000;
    counted[1].OuterMarket = 1500;
    struct Step {
        uint8_t market;
        const char* file;
        TConvertFlags flags;
        std::span<const TstkDetailRec> previous;
    };
    const Step steps[] = {
        {2, "sz_0935.dbf", {true, false, true}, {}},
        {1, "sh_0935.dbf", {true, true, true}, counted},
        {1, "sh_snapshot_only.dbf", {true, false, true}, {}},
        {1, "sh_0936.dbf", {false, true, false}, counted},
        {2, "sz_no395003.dbf", {true, true, false}, {}},
        {1, "sh_0936.dbf", {true, false, false}, {}},
    };
    TConvertResult kept;
    for (const auto& s : steps) {
        const auto bytes = fixtureBytes(s.file);
        const auto fresh = ConvertQuoteFile(s.market, bytes, s.flags, s.previous);
        const auto file = OpenQuoteFile(s.market, bytes);
        ASSERT_TRUE(file) << s.file;
        ConvertQuoteFile(*file, s.flags, s.previous, kept);
        EXPECT_EQ(recordBytes(kept.Details), recordBytes(fresh.Details)) << s.file;
        EXPECT_EQ(recordBytes(kept.CodeNames), recordBytes(fresh.CodeNames)) << s.file;
        EXPECT_EQ(kept.Bulk.Text(), fresh.Bulk.Text()) << s.file;
        EXPECT_TRUE(kept.Bulk == fresh.Bulk) << s.file;
        EXPECT_EQ(kept.Snapshot.Time, fresh.Snapshot.Time) << s.file;
    }
}

TEST(DbfConvert, OpeningAFileReadsItsLayoutAndSnapshotOnce) {
    std::string why;
    const auto sh = fixtureBytes("sh_0935.dbf");
    const auto f = OpenQuoteFile(1, sh, &why);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->RecordCount(), 3);
    EXPECT_EQ(f->Layout.HeaderLength, 32 + 30 * 32 + 2);
    EXPECT_EQ(f->Snapshot.Time, 93500u);
    EXPECT_EQ(f->Bytes.data(), sh.data());
    // A refused layout says why; a file without a valid snapshot says nothing.
    EXPECT_FALSE(OpenQuoteFile(1, fixtureBytes("sh_wide.dbf"), &why));
    EXPECT_EQ(why, "row length 266, expected 265");
    why.clear();
    EXPECT_FALSE(OpenQuoteFile(1, fixtureBytes("sh_saturday.dbf"), &why));
    EXPECT_EQ(why, "");
}

// The two markets' workers convert at the same time and share what the text reader learns of
// each GBK character; each gets what it gets alone.
TEST(DbfConvert, TwoMarketsConvertAtOnce) {
    const auto sh = fixtureBytes("sh_0935.dbf");
    const auto sz = fixtureBytes("sz_0935.dbf");
    std::vector<std::string> bulks(4);
    {
        std::vector<std::thread> workers;
        for (size_t w = 0; w < bulks.size(); ++w)
            workers.emplace_back([&, w] {
                for (int i = 0; i < 50; ++i)
                    bulks[w] = BulkText(ConvertQuoteFile(w % 2 ? 2 : 1, w % 2 ? sz : sh, {}, {}).Bulk);
            });
        for (auto& t : workers) t.join();
    }
    const auto shAlone = ConvertQuoteFile(1, sh, {}, {});
    const auto szAlone = ConvertQuoteFile(2, sz, {}, {});
    for (size_t w = 0; w < bulks.size(); ++w)
        EXPECT_EQ(bulks[w], BulkText(w % 2 ? szAlone.Bulk : shAlone.Bulk)) << w;
}

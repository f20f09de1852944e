// The picker's core over a store held in memory: the record bytes, the five reply layouts, the
// pool commands, both hand-overs, the recheck, the index filter, the criteria filters and the
// user's pool additions.
#include <gtest/gtest.h>

#include <cstring>

#include "DruneFakeStore.h"
#include "DrunePools.h"
#include "JMW_Protocol_V2.h"

namespace {

// Builds one reply row from readable text. An empty field still gets its end mark, so "600000||7"
// becomes "600000ГГ7ГΕ" and the fields after the gap keep their positions.
std::u16string Row(std::u16string_view AFields) {
    // Fields separated by '|' in the test text; every field ends with "Г", the row with "Ε".
    std::u16string out;
    size_t start = 0;
    while (true) {
        const size_t bar = AFields.find(u'|', start);
        out +=
            AFields.substr(start, bar == std::u16string_view::npos ? std::u16string_view::npos : bar - start);
        out += u'\u0413';
        // Tested after the end mark is written, so the last field is closed like the others before
        // the loop ends.
        if (bar == std::u16string_view::npos) break;
        start = bar + 1;
    }
    return out + u'\u0395';
}

// Copies the object as it lies in memory, for comparison with a byte table. T must be trivially
// copyable, and bytes the test does not set must be zero, which is why the records compared here
// start out value-initialised.
template <class T>
std::vector<uint8_t> Bytes(const T& ARec) {
    std::vector<uint8_t> b(sizeof ARec);
    std::memcpy(b.data(), &ARec, sizeof ARec);
    return b;
}

// The last two arguments are the gain in percent since the pick and the pick date as yyyymmdd. The
// name, the criteria flags and the other levels stay zero.
TDruneListRec ListRow(const char* ACode, uint8_t AMarket, float ALastPrice, float ALJRise = 0,
                      int ADate = 0) {
    TDruneListRec r{};
    DruneSetText(r.Code, ACode);
    r.Market = AMarket;
    r.LastPrice = ALastPrice;
    r.LJRise = ALJRise;
    r.TDate = DruneIntToDate(ADate);
    return r;
}

// Two overloads, because the record types hold the code differently: a plain character array read
// through DruneText here, a string type with View() in the one below.
std::vector<std::string> Codes(const std::vector<TDruneListRec>& AList) {
    std::vector<std::string> out;
    for (const auto& r : AList) out.emplace_back(DruneText(r.Code));
    return out;
}

std::vector<std::string> Codes(const std::vector<TDruneList2Rec>& AList) {
    std::vector<std::string> out;
    for (const auto& r : AList) out.emplace_back(r.Code.View());
    return out;
}

}  // namespace

// The bytes were written independently with Python's struct module (see the pack formats).
TEST(DruneRecords, PoolAndPickerRowsHaveTheirByteLayout) {
    // '<10s8sBIiffffffi6?6s21s'
    const std::vector<uint8_t> poolBytes = {
        0x36, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00, 0xc6, 0xd6, 0xb7, 0xa2, 0xd2,
        0xf8, 0xd0, 0xd0, 0x01, 0x5f, 0x29, 0x35, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28,
        0x41, 0x00, 0x00, 0xc8, 0x40, 0x00, 0x00, 0x30, 0x41, 0x00, 0x00, 0x18, 0x41, 0x00, 0x00,
        0x20, 0x41, 0x00, 0x00, 0xc0, 0x3f, 0x21, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x30, 0x39, 0x3a, 0x33, 0x35, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Value-initialised so that the rest of each text field is zero: the six characters of the
    // code stand in ten bytes, and the four after them are compared too.
    TDrunePoolRec p{};
    p.Code.Assign("600000");
    p.Name.Assign(kGbkPufa);
    p.Market = 1;
    // The pool row keeps its date as a yyyymmdd integer: 20261215 is 0x0135295F, stored low byte
    // first as 5f 29 35 01.
    p.TDate = 20261215;
    p.PoolNo = 5;
    p.LastPrice = 10.5f;
    p.LJRise = 6.25f;
    p.ZLW = 11.0f;
    p.ZSW = 9.5f;
    p.ZLCB = 10.0f;
    p.NowRise = 1.5f;
    // The mask and the separate flags are both stored. 0x21 has bits 0 and 5 set, which agrees
    // with Sort1 and Sort6 below.
    p.Sort = 0x21;
    p.Sort1 = true;
    p.Sort6 = true;
    DruneSetText(p.Time, "09:35");
    DruneSetText(p.UserType, "A");
    EXPECT_EQ(Bytes(p), poolBytes);

    // '<7s9sBdi5?ffffi?f'
    const std::vector<uint8_t> listBytes = {
        0x30, 0x30, 0x30, 0x30, 0x30, 0x31, 0x00, 0xc6, 0xbd, 0xb0, 0xb2, 0xd2, 0xf8, 0xd0, 0xd0,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x60, 0xa4, 0xe6, 0x40, 0x09, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0xc0, 0xc0, 0x00, 0x00, 0x50,
        0x41, 0x00, 0x00, 0x30, 0x41, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x41};
    TDruneListRec l{};
    DruneSetText(l.Code, "000001");
    DruneSetText(l.Name, kGbkPingan);
    l.Market = 2;
    // The picker row keeps the same day as a double that counts days: 46371 is 15 December 2026
    // counted from 30 December 1899.
    l.TDate = 46371.0;
    l.Sort1 = l.Sort4 = true;
    // Taken from the flags set so far, so it has to follow them: Sort1 gives 1 and Sort4 gives 8,
    // and the bytes hold 9. Sort6 is set afterwards and is not part of that number.
    l.SortText = DruneSortText(l, false);
    l.LastPrice = 12.5f;
    l.LJRise = -6.0f;
    l.YLW = 13.0f;
    l.ZCW = 11.0f;
    l.Sort6 = true;
    l.ZLCB = 12.0f;
    EXPECT_EQ(Bytes(l), listBytes);
}

TEST(DruneRecords, LayoutsReadTheirFieldsAndNameFromTheRowsMarket) {
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    store.SetName(2, "000001", kGbkPingan);

    struct Case {
        std::u16string row;
        const char* code;
        uint8_t market;
        std::string name;
    };
    // The fields are code, market, date, criteria mask and price. An unknown code or market costs
    // the row just its name. The ten-character code of the last row is cut to six, which leaves
    // room for the terminator in the seven-byte field, and its name is still found.
    const Case cases[] = {
        {Row(u"600000|1|20261215|19|10.5"), "600000", 1, kGbkPufa},
        {Row(u"000001|2|20261215|19|10.5"), "000001", 2, kGbkPingan},
        {Row(u"600000|2|20261215|19|10.5"), "600000", 2, ""},  // the code is not in that market's table
        {Row(u"000001|3|20261215|19|10.5"), "000001", 3, ""},  // no such market
        {Row(u"6000001234|1|20261215|19|10.5"), "600000", 1, kGbkPufa},
    };
    for (const Case& c : cases) {
        TDruneListRec a{};
        DruneParseA(&store, &a, c.row);
        EXPECT_EQ(DruneText(a.Code), c.code);
        EXPECT_EQ(a.Market, c.market);
        EXPECT_EQ(std::string(DruneText(a.Name)), c.name) << c.code << " " << int(c.market);
        // The unary plus makes a temporary copy of the field. The record is packed, and the gtest
        // macros take their arguments by reference, which cannot bind to a packed member.
        EXPECT_EQ(DateTimeToIntDate(+a.TDate), 20261215u);
        EXPECT_FLOAT_EQ(+a.LastPrice, 10.5f);
        // 19 = bits 0, 1 and 4.
        EXPECT_TRUE(a.Sort1 && a.Sort2 && !a.Sort3 && !a.Sort4 && a.Sort5);
        EXPECT_EQ(+a.SortText, 19);
    }

    TDruneZSBGRec b;
    // This layout carries two numbers and a title but no stock, so the parser takes no store. The
    // blanks around the title are trimmed.
    DruneParseB(&b, Row(u"2|4711| 深度研究：一季报点评 "));
    EXPECT_EQ(+b.Tbl1, 2);
    EXPECT_EQ(+b.ID1, 4711);
    EXPECT_EQ(b.Title1, u"深度研究：一季报点评");

    TDruneSYRec c{};
    DruneParseC(&store, &c, Row(u"000001|2|3.25|-1.5|20261210"));
    EXPECT_EQ(c.Code.View(), "000001");
    EXPECT_EQ(c.Name.ToString(), kGbkPingan);
    EXPECT_FLOAT_EQ(+c.D3, 3.25f);
    EXPECT_FLOAT_EQ(+c.D5, -1.5f);
    EXPECT_EQ(DateTimeToIntDate(+c.Date), 20261210u);

    TDruneYXBRec d;
    // Score and limits arrive as two numbers each and are turned into finished display text: 11.76
    // and 9.77 become "11.8/9.8".
    DruneParseD(&store, &d, Row(u"600000||20261217|71.5|-2.25|11.76|9.77|强势持有，关注量能"));
    EXPECT_EQ(d.Mkt, 1) << "an empty market field is Shanghai";
    EXPECT_EQ(d.Name, kGbkPufa);
    EXPECT_EQ(d.ScoreText, u"72(-2.2)");  // %.0f and %.1f round half to even on these binary values
    EXPECT_EQ(d.LimitText, u"11.8/9.8");
    EXPECT_EQ(d.Remark, u"强势持有，关注量能");

    TDruneYXBRec e;
    // The same record type filled from another layout: here the limits are kept as numbers, from
    // the sixth and seventh fields, and no score text is made.
    DruneParseE(&store, &e, Row(u"000001|2|20261217|40|1|5|4|走势偏弱，注意止损"));
    EXPECT_EQ(e.Mkt, 2);
    EXPECT_EQ(e.Name, kGbkPingan);
    EXPECT_FLOAT_EQ(+e.Uplimit, 5);
    EXPECT_FLOAT_EQ(+e.DownLimit, 4);
    EXPECT_TRUE(e.ScoreText.empty());

    TDrunePanelRow panel;
    // The panel row keeps its date as a yyyymmdd integer, which IntDateMonthDay turns into
    // "12-03". Its code is UTF-16 text, unlike the codes of the packed records.
    DruneParsePanelRow(&store, &panel, Row(u"000001|3|20261203|热点|12.34"));
    EXPECT_EQ(panel.Code, u"000001");
    EXPECT_TRUE(panel.Name.empty()) << "market 3 has no code table";
    EXPECT_EQ(IntDateMonthDay(panel.Date), "12-03");
    EXPECT_EQ(panel.PoolText, u"热点");
    EXPECT_DOUBLE_EQ(panel.Rise, 12.34);
}

// The bytes were written with Python's struct module from the row's fields:
// '<10s8sBIiffffffi6?6s21s' of (b'600000', '浦发银行' in GBK, 1, 20261216, 5, 10.5, 0, 11.76, 9.77,
// 10.08, 0, 35, flags of 35, b'09:45', '智能选股' in GBK).
TEST(DruneRecords, PoolsReplyRowBecomesThePoolRowByteForByte) {
    // The two zero floats are LJRise and NowRise, which the reply does not carry. The mask 35 is
    // 32 + 2 + 1, so the first, second and sixth of the flag bytes after it are 1.
    const std::vector<uint8_t> want = {
        0x36, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00, 0xc6, 0xd6, 0xb7, 0xa2, 0xd2,
        0xf8, 0xd0, 0xd0, 0x01, 0x60, 0x29, 0x35, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28,
        0x41, 0x00, 0x00, 0x00, 0x00, 0xf6, 0x28, 0x3c, 0x41, 0xec, 0x51, 0x1c, 0x41, 0xae, 0x47,
        0x21, 0x41, 0x00, 0x00, 0x00, 0x00, 0x23, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x30, 0x39, 0x3a, 0x34, 0x35, 0x00, 0xd6, 0xc7, 0xc4, 0xdc, 0xd1, 0xa1, 0xb9, 0xc9,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    TDrunePoolReplyRow r;
    // The first three fields, pool number, caption and pool date, describe the pool and stay
    // outside Rec. The stock's own fields start at the code, so the date appears twice: once for
    // the pool and once for the row.
    DruneParsePoolRow(&store, &r,
                      Row(u"2|周三|20261216|600000|1|20261216|5|10.5|11.76|9.77|10.08|35|09:45|智能选股"));
    EXPECT_EQ(r.Pool, 2);
    EXPECT_EQ(r.Caption, u"周三");
    EXPECT_EQ(r.PoolDate, 20261216);
    EXPECT_EQ(Bytes(r.Rec), want);
}

// A field that cannot be read falls back to its own default and leaves its neighbours alone: the
// row with pool "x" gets pool -1 but keeps its code, date and time.
TEST(DruneRecords, PoolsReplyRowsWithOddFields) {
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    struct Case {
        std::u16string row;
        int pool;
        const char* code;
        uint8_t market;
        std::string name;
        uint32_t date;
        const char* time;
        std::string userType;  // GBK
    };
    const Case cases[] = {
        // Not a pool number: no pool.
        {Row(u"x|周一|20261214|600000|1|20261214|1|10|11|9|9.5|1|10:30|"), -1, "600000", 1, kGbkPufa,
         20261214, "10:30", ""},
        // A market without a code table: no name.
        {Row(u"0|周一|20261214|600000|3|20261214|1|10|11|9|9.5|1|10:30|"), 0, "600000", 3, "", 20261214,
         "10:30", ""},
        // A time longer than the field keeps its first five characters; a day that is no number is 0.
        {Row(u"4|周五|20261218|600000|1|-|1|10|11|9|9.5|1|10:30:15|"), 4, "600000", 1, kGbkPufa, 0, "10:30",
         ""},
        // Eleven characters of kind: ten fit (20 bytes), none is cut in half.
        {Row(u"4|周五|20261218|600000|1|20261218|1|10|11|9|9.5|1|14:20|一二三四五六七八九十甲"), 4, "600000",
         1, kGbkPufa, 20261218, "14:20",
         "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE"},
        // A row with too few fields: what is there is read, the rest is 0.
        {Row(u"1|周二|20261215|600000"), 1, "600000", 0, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        TDrunePoolReplyRow r;
        DruneParsePoolRow(&store, &r, c.row);
        const std::string what(c.code);
        EXPECT_EQ(r.Pool, c.pool) << what;
        EXPECT_EQ(r.Rec.Code.View(), c.code);
        EXPECT_EQ(+r.Rec.Market, c.market) << what;
        EXPECT_EQ(r.Rec.Name.ToString(), c.name) << what;
        EXPECT_EQ(+r.Rec.TDate, c.date) << what;
        EXPECT_EQ(DruneText(r.Rec.Time), c.time) << what;
        EXPECT_EQ(DruneText(r.Rec.UserType), c.userType) << what;
        // The reply has no gain field, so the gain is 0 after parsing. DruneRecompute is what
        // fills it from the quotes.
        EXPECT_FLOAT_EQ(+r.Rec.LJRise, 0);
    }
}

// A fill replaces the whole contents of the five pools, captions and dates included, and reports
// how many rows it placed and how many it skipped. A malformed reply also sets the refusal text.
TEST(DrunePools, PoolsReplyReplacesEveryPoolFromItsRows) {
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    // The pool number also becomes the last digit of the pool date, so pool 4 gets 20261214. That
    // works for one-digit pool numbers and gives the loop below a different date to expect for
    // each pool.
    const auto row = [](const char16_t* APool, const char16_t* ACaption, const char16_t* ACode) {
        return Row(std::u16string(APool) + u"|" + ACaption + u"|2026121" + APool + u"|" + ACode +
                   u"|1|20261210|1|10|11|9|9.5|1|09:45|");
    };
    struct Case {
        const char* what;
        std::u16string reply;
        std::array<std::vector<std::string>, 5> codes;
        std::array<std::u16string, 5> captions;
        int skipped;
        bool refused;
    };
    // In the malformed row the last field runs into the row mark without an end mark of its own.
    // Reading stops there, so the well-formed row for pool 4 behind it is not placed either. That
    // differs from a row naming no pool, which is skipped while the rows after it are still read.
    const Case cases[] = {
        {"rows of three pools, in reply order; a pool's caption from its first row",
         row(u"4", u"周五", u"600000") + row(u"0", u"周一", u"600036") + row(u"4", u"别的", u"600519") +
             row(u"2", u"周三", u"000001"),
         {{{"600036"}, {}, {"000001"}, {}, {"600000", "600519"}}},
         {u"周一", u"", u"周三", u"", u"周五"},
         0,
         false},
        {"rows naming no pool are left out and counted",
         row(u"5", u"周六", u"600000") + row(u"1", u"周二", u"600036") + Row(u"-1|周日|0|000002"),
         {{{}, {"600036"}, {}, {}, {}}},
         {u"", u"周二", u"", u"", u""},
         2,
         false},
        {"an empty reply empties every pool", u"", {}, {}, 0, false},
        {"a malformed row keeps the rows before it",
         row(u"3", u"周四", u"600000") + u"4Г周五Ε" + row(u"4", u"周五", u"600036"),
         {{{}, {}, {}, {"600000"}, {}}},
         {u"", u"", u"", u"周四", u""},
         0,
         true},
    };
    for (const Case& c : cases) {
        TDrunePools pools;
        for (auto& p : pools.DS) p.push_back(PoolRow("999999", 1, 1));  // what a fill replaces
        // Old captions and dates are planted as well, since a pool without rows in the reply has
        // to end with an empty caption and date 0, not with what it showed before.
        pools.Captions.fill(u"旧");
        pools.Dates.fill(20200101);
        std::string refusal;
        const TDrunePoolFill fill = DruneFillPools(pools, c.reply, &store, &refusal);
        // Counted from the pools themselves, so the reported number is checked against the rows
        // that really arrived.
        int placed = 0;
        for (size_t i = 0; i < 5; ++i) {
            std::vector<std::string> got;
            for (const TDrunePoolRec& r : pools.DS[i]) got.emplace_back(r.Code.View());
            EXPECT_EQ(got, c.codes[i]) << c.what << ", pool " << i;
            EXPECT_EQ(pools.Captions[i], c.captions[i]) << c.what << ", pool " << i;
            EXPECT_EQ(pools.Dates[i], c.codes[i].empty() ? 0 : 20261210 + int(i)) << c.what << ", pool " << i;
            placed += int(got.size());
        }
        EXPECT_EQ(fill.Placed, placed) << c.what;
        EXPECT_EQ(fill.Skipped, c.skipped) << c.what;
        EXPECT_EQ(!refusal.empty(), c.refused) << c.what << ": " << refusal;
    }
    // Names come from the code table of each row's market.
    TDrunePools pools;
    DruneFillPools(pools, row(u"4", u"周五", u"600000"), &store);
    EXPECT_EQ(pools.DS[4][0].Name.ToString(), kGbkPufa);
}

// The request body written by hand from its layout: Word count, then per entry the market byte
// and the code in 10 bytes, then one pad byte.
TEST(DrunePools, PoolQuoteRequestHasOneEntryPerStockOfEitherMarket) {
    // Markets 0 and 3 belong to neither exchange, so two of these four rows get no entry and do
    // not count.
    const std::vector<TDrunePoolRec> pool = {PoolRow("600000", 1, 10), PoolRow("000002", 0, 10),
                                             PoolRow("000001", 2, 10), PoolRow("600036", 3, 10)};
    std::vector<uint8_t> buff(C_DRUNE_HQ_BUFFER);
    const uint32_t n = DrunePoolQuotePacket(pool, buff);
    // 15 bytes of head, 2 of count, two entries of 11 and 1 pad byte: 40 in all.
    ASSERT_EQ(n, 15u + 2 + 2 * 11 + 1);
    EXPECT_EQ(buff[6], 3) << "sent compressed and enciphered (a request is only enciphered)";
    std::vector<uint8_t> plain;
    DecodePackage(buff.data(), n, plain);
    TjmwFullHead head;
    // Copied out and not cast, because the byte vector does not hold a head object that could be
    // accessed in place. The body compared below starts right after these 15 bytes.
    std::memcpy(&head, plain.data(), sizeof head);
    EXPECT_EQ(head.CmdID, 202);
    EXPECT_EQ(head.CmdType, TCmdType::FromClient);
    EXPECT_TRUE(head.ValidPackage());
    const std::vector<uint8_t> body(plain.begin() + 15, plain.end());
    const std::vector<uint8_t> want = {0x02, 0x00,                                       // count
                                       0x01, '6',  '0', '0', '0', '0', '0', 0, 0, 0, 0,  // SH600000
                                       0x02, '0',  '0', '0', '0', '0', '1', 0, 0, 0, 0,  // SZ000001
                                       0x00};                                            // pad
    EXPECT_EQ(body, want);

    // Nothing to ask: no packet. A buffer for two entries takes the first two of three.
    EXPECT_EQ(DrunePoolQuotePacket({PoolRow("000002", 0, 10)}, buff), 0u);
    EXPECT_EQ(DrunePoolQuotePacket({}, buff), 0u);
    // Exactly the 40 bytes that two entries need. The third stock is dropped without an error, and
    // the count in the packet has to say 2, in line with the entries written.
    std::vector<uint8_t> small(15 + 2 + 2 * 11 + 1);
    const std::vector<TDrunePoolRec> three = {PoolRow("600000", 1, 10), PoolRow("000001", 2, 10),
                                              PoolRow("600036", 1, 10)};
    ASSERT_EQ(DrunePoolQuotePacket(three, small), small.size());
    DecodePackage(small.data(), uint32_t(small.size()), plain);
    EXPECT_EQ(plain[15], 2);
}

// The same lookup finds a code in DS[4] and misses one in DS[0]. The code is compared up to its
// first zero byte, so the junk behind it does not matter, while a shorter code is no match for a
// longer one that starts with it.
TEST(DrunePools, QueryLooksOnlyInTheLastPool) {
    TDrunePools pools;
    pools.DS[0].push_back(PoolRow("600000", 1, 10));
    pools.DS[4].push_back(PoolRow("000001", 2, 10));
    EXPECT_FALSE(DrunePoolHas(pools, "600000"));
    EXPECT_TRUE(DrunePoolHas(pools, std::string_view("000001\0junk", 11)));
    EXPECT_FALSE(DrunePoolHas(pools, "00000"));
    EXPECT_FALSE(DrunePoolHas(pools, ""));
}

// The numbers are indexes, so DS[0] is passed over and 600036 does not turn up. 600000 is in the
// list already, 000002 has no market to take a prefix from, and 000001 stands in two pools but is
// added once.
TEST(DrunePools, CodesOfPoolsOneToFourAreAddedOnce) {
    TDrunePools pools;
    pools.DS[0].push_back(PoolRow("600036", 1, 10));
    pools.DS[1].push_back(PoolRow("600000", 1, 10));
    pools.DS[2].push_back(PoolRow("000002", 0, 10));
    pools.DS[3].push_back(PoolRow("000001", 2, 10));
    pools.DS[4].push_back(PoolRow("000001", 2, 10));
    std::vector<std::string> list = {"SH600000"};
    DrunePoolCodes(pools, list);
    EXPECT_EQ(list, (std::vector<std::string>{"SH600000", "SZ000001"}));
}

// Two gains per row: LJRise compares the last price with the pick price, NowRise with the previous
// close. For 600000 both are (11 - 10) / 10, or 10 %.
TEST(DrunePools, RecomputeSetsGainsFromQuotesAndSortsEachPool) {
    TFakeDruneStore store;
    store.SetQuote(1, "600000", 11, 10);  // +10 % since picked at 10
    store.SetQuote(1, "600036", 0, 10);   // no close yet
    store.SetQuote(2, "000001", 9, 10);   // -10 %
    store.SetQuote(2, "000002", 12, 10);  // picked at price 0
    TDrunePools pools;
    // The starting gain of 99 must not survive where no gain can be worked out: no last price, a
    // pick price of 0, no quote, or an unknown market. Such rows get 0, which places them between
    // the winner and the loser.
    pools.DS[2] = {PoolRow("000001", 2, 10, 99), PoolRow("600036", 1, 10, 99), PoolRow("600000", 1, 10),
                   PoolRow("000002", 2, 0, 99),  PoolRow("600999", 1, 10, 99), PoolRow("300001", 3, 10, 99)};
    std::vector<int> told;
    // The callback gets the index of each pool once, empty pools included. The null pointer means
    // there is no stop flag to watch.
    DruneRecompute(pools, &store, nullptr, [&](int i) { told.push_back(i); });
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4}));
    const auto& p = pools.DS[2];
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].Code.View(), "600000");
    EXPECT_FLOAT_EQ(+p[0].LJRise, 10);
    EXPECT_FLOAT_EQ(+p[0].NowRise, 10);
    EXPECT_EQ(p[5].Code.View(), "000001");
    EXPECT_FLOAT_EQ(+p[5].LJRise, -10);
    EXPECT_FLOAT_EQ(+p[5].NowRise, -10);
    // The four rows in the middle tie at a gain of 0, so the test does not rely on their order and
    // tells them apart by code.
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_FLOAT_EQ(+p[i].LJRise, 0) << p[i].Code.View();
        if (p[i].Code.View() == "000002")
            EXPECT_FLOAT_EQ(+p[i].NowRise, 20) << "a pick price of 0 gives no gain, today's change stays";
        else
            EXPECT_FLOAT_EQ(+p[i].NowRise, 0) << p[i].Code.View();
    }

    std::atomic<bool> term{true};
    told.clear();
    DruneRecompute(pools, &store, &term, [&](int i) { told.push_back(i); });
    EXPECT_TRUE(told.empty()) << "a closing program recomputes nothing";
}

// The gain runs from the picked price to the previous close. At 5 % or more a row goes to DS_LH,
// at -5 % or less to DS_Remove, with both bounds included: 10 to 10.5 is in, 10 to 10.49 is 4.9 %
// and in neither. A picked price of 0 gives no gain to judge.
TEST(DrunePools, RecheckSortsThePickedPoolByThePreviousClose) {
    TFakeDruneStore store;
    struct Case {
        const char* code;
        float last, yclose;
        const char* list;  // "LH", "Remove" or ""
    };
    const Case cases[] = {
        {"600001", 10, 10.5f, "LH"}, {"600002", 10, 9.5f, "Remove"}, {"600003", 10, 10.49f, ""},
        {"600004", 10, 9.51f, ""},   {"600005", 0, 12, ""},          {"600006", 10, 20, "LH"},
        {"600007", 10, 0, "Remove"},
    };
    TDrunePickerLists lists;
    for (const Case& c : cases) {
        store.SetQuote(1, c.code, c.yclose, c.yclose);
        lists.DS1.push_back(ListRow(c.code, 1, c.last));
    }
    lists.DS1.push_back(ListRow("600008", 1, 10));  // no quote
    // The same code does have a quote in market 1 that would give +5 %. DS_LH must hold 600001
    // just once, so the lookup has to go by market as well as code.
    lists.DS1.push_back(ListRow("600001", 3, 10));  // no market
    // Left over from an earlier check; the recheck has to clear the list before it fills it.
    lists.DS_LH.push_back(ListRow("999999", 1, 1));
    // A quote record whose previous close is 0 is -100 %: with a zero close the row is left out.
    DruneRecheck(lists, &store);
    std::vector<std::string> lh, remove;
    for (const Case& c : cases) {
        if (std::string(c.list) == "LH") lh.push_back(c.code);
        // 600007 is marked "Remove" for its -100 %, but a close of 0 keeps it out of the expected
        // list.
        if (std::string(c.list) == "Remove" && c.yclose != 0) remove.push_back(c.code);
    }
    EXPECT_EQ(Codes(lists.DS_LH), lh);
    EXPECT_EQ(Codes(lists.DS_Remove), remove);
    EXPECT_FLOAT_EQ(+lists.DS_LH[0].LJRise, 5);
    EXPECT_EQ(lists.DS1.size(), 9u) << "the picked pool itself is not changed";
}

// The first index of the lists follows the bits of the pool number: 5 is 1 + 4, so 600000 and
// 600001 go to lists 0 and 2, while 2 sends 600002 to list 1 and 0 sends 600003 nowhere. The
// second index is 0 for all rows, 1 for gains above 5 % and 2 for losses beyond -5 %; 600001 at
// exactly 5 stays out of the winners.
TEST(DrunePools, ThreePoolHandOverCopiesByPoolBitsAndGain) {
    TFakeDruneStore store;
    store.SetName(1, "600000", kGbkPufa);
    TDrunePools pools;
    TDrunePoolRec up = PoolRow("600000", 1, 10, 6, 5, 8);
    DruneSetText(up.Time, "14:35:10");
    up.ZLW = 11.2f;
    up.ZSW = 9.3f;
    pools.DS[3] = {up, PoolRow("600001", 1, 10, 5, 5), PoolRow("600002", 1, 10, -5.5f, 2),
                   PoolRow("600003", 1, 10, 1, 0)};
    TDruneThreePools lists;
    // A stale row that a successful hand-over has to remove.
    lists[1][0].push_back({});
    ASSERT_TRUE(DruneHandOverThreePools(pools, 3, &store, lists));
    using V = std::vector<std::string>;
    EXPECT_EQ(Codes(lists[0][0]), (V{"600000", "600001"}));
    EXPECT_EQ(Codes(lists[0][1]), (V{"600000"}));
    EXPECT_EQ(Codes(lists[0][2]), V{});
    EXPECT_EQ(Codes(lists[1][0]), (V{"600002"}));
    EXPECT_EQ(Codes(lists[1][1]), V{});
    EXPECT_EQ(Codes(lists[1][2]), (V{"600002"}));
    EXPECT_EQ(Codes(lists[2][0]), (V{"600000", "600001"}));
    EXPECT_EQ(Codes(lists[2][1]), (V{"600000"}));
    const TDruneList2Rec& r = lists[0][0][0];
    EXPECT_EQ(r.Name.ToString(), kGbkPufa);
    EXPECT_EQ(std::string(DruneText(r.Time)), "14:35");
    EXPECT_FLOAT_EQ(+r.ZLW, 11.2f);
    EXPECT_FLOAT_EQ(+r.ZSW, 9.3f);
    EXPECT_TRUE(r.Sort4);

    // An empty pool, or one that does not exist, leaves the lists as they were.
    for (int index : {0, 5, -1}) {
        EXPECT_FALSE(DruneHandOverThreePools(pools, index, &store, lists));
        EXPECT_EQ(lists[0][0].size(), 2u);
    }
}

// Each ticked box lets in the rows carrying its criterion. Criteria 1 and 3 lead to DS_Select, 2,
// 4 and 6 to DS1. Rows that were let in also go to DS_LH or DS_Remove by their gain, here 6 and
// -7.
TEST(DrunePools, PickerHandOverKeepsRowsOfTickedCriteria) {
    TFakeDruneStore store;
    TDrunePools pools;
    TDrunePoolRec a = PoolRow("600000", 1, 10, 6, 0, 1 | 32);  // Ilvo and reports
    a.ZLW = 11.5f;
    a.ZSW = 9.2f;
    pools.DS[1] = {a, PoolRow("600001", 1, 10, -7, 0, 2), PoolRow("600002", 1, 10, 0, 0, 4),
                   PoolRow("6000031234", 1, 10, 0, 0, 8)};
    pools.Dates[1] = 20261214;

    struct Case {
        TDrunePickerChecks checks;
        std::vector<std::string> ds1, select, lh, remove;
    };
    // With no box ticked nothing is handed over, yet the call still succeeds because the pool has
    // rows. 600000 carries criteria 1 and 6, and the ticked box decides which list it joins. The
    // long code of the last row is cut to six characters.
    const Case cases[] = {
        {{}, {}, {}, {}, {}},
        {{.Chk1 = true}, {}, {"600000"}, {"600000"}, {}},
        {{.Chk6 = true}, {"600000"}, {}, {"600000"}, {}},
        {{.Chk2 = true, .Chk3 = true}, {"600001"}, {"600002"}, {}, {"600001"}},
        {{.Chk4 = true}, {"600003"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        TDrunePickerLists lists;
        const bool filled = DruneHandOverPicker(pools, 1, c.checks, &store, lists);
        EXPECT_TRUE(filled);
        EXPECT_EQ(Codes(lists.DS1), c.ds1);
        EXPECT_EQ(Codes(lists.DS_Select), c.select);
        EXPECT_EQ(Codes(lists.DS_LH), c.lh);
        EXPECT_EQ(Codes(lists.DS_Remove), c.remove);
    }
    TDrunePickerLists lists;
    DruneHandOverPicker(pools, 1, {.Chk6 = true}, &store, lists);
    const TDruneListRec& r = lists.DS1.at(0);
    // The mask keeps all criteria of the row, 1 + 32, and not just the one whose box let it in.
    EXPECT_EQ(+r.SortText, 33);
    EXPECT_TRUE(r.Sort6);
    EXPECT_FLOAT_EQ(+r.YLW, 11.5f) << "take-profit level";
    EXPECT_FLOAT_EQ(+r.ZCW, 9.2f) << "stop-loss level";
    EXPECT_EQ(DateTimeToIntDate(+r.TDate), 20261214u) << "the pool's pick date";

    lists.DS1.push_back({});
    EXPECT_FALSE(DruneHandOverPicker(pools, 5, {.Chk1 = true}, &store, lists));
    // One row from the hand-over before and the blank one just added: a refused call neither
    // clears nor fills.
    EXPECT_EQ(lists.DS1.size(), 2u) << "no pool 5: the lists stay";
}

// The index's gain is its quote against the close seven bars from the end: (105 - 100) / 100, or 5
// %. Of the five rows just 12 and 6.5 are greater, and they keep their order behind the index row.
TEST(DrunePools, IndexFilterKeepsRowsBeatingTheIndexAndPutsItFirst) {
    auto rows = [] {
        std::vector<TDruneSYRec> out;
        for (float d5 : {12.0f, 4.0f, 5.0f, -3.0f, 6.5f}) {
            TDruneSYRec r{};
            r.Code.Assign("600000");
            r.D5 = d5;
            out.push_back(r);
        }
        return out;
    };
    const float closes[] = {90, 91, 92, 100, 95, 104, 96, 97, 98, 99};
    std::vector<std::pair<uint32_t, float>> bars;
    for (int i = 0; i < 10; ++i) bars.push_back({uint32_t(20261201 + i), closes[i]});
    // N = 10: bar N-7 (index 3) closes at 100, bar N-5 (index 5) at 104; the index quote is 105.
    TFakeDruneStore store;
    // 000001 in market 1 is the index here; in market 2 the same code is a stock, so the market
    // has to go with it.
    store.SetDayCloses(1, "000001", bars);

    std::vector<TDruneSYRec> none = rows();
    EXPECT_FALSE(DruneIndexFilter(none, &store)) << "without the index quote";
    EXPECT_EQ(none.size(), 5u);

    store.SetQuote(1, "000001", 105, 104.5f);
    std::vector<TDruneSYRec> got = rows();
    ASSERT_TRUE(DruneIndexFilter(got, &store));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Code.View(), "000001");
    EXPECT_EQ(got[0].Mkt, 1);
    EXPECT_EQ(got[0].Name.ToString(), "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD");
    // The index row is dated by the bar its gain starts from: index 3, which is 20261201 + 3.
    EXPECT_EQ(DateTimeToIntDate(+got[0].Date), 20261204u);
    EXPECT_FLOAT_EQ(+got[0].D5, 5.0f);
    // D3 of the index row is the close of bar N-7 divided by that of bar N-5, a plain ratio and
    // not a percentage.
    EXPECT_FLOAT_EQ(+got[0].D3, float(100.0 / 104));
    EXPECT_FLOAT_EQ(+got[1].D5, 12.0f);
    EXPECT_FLOAT_EQ(+got[2].D5, 6.5f) << "5.0 equals the index's gain and is not greater";

    // With six bars N-7 would be -1, before the start of the data. The filter then returns false
    // and leaves the rows alone, as it does without the quote.
    store.SetDayCloses(1, "000001", {bars.begin(), bars.begin() + 6});
    std::vector<TDruneSYRec> shortFile = rows();
    EXPECT_FALSE(DruneIndexFilter(shortFile, &store)) << "six bars: nothing to compare with";
    EXPECT_EQ(shortFile.size(), 5u);
}

// The picker wants a row to meet all ticked boxes, the three-pool window is content with one of
// them. With nothing ticked, both let the row through.
TEST(DruneFilters, PickerCombinesBoxesWithAnd_ThreePoolsWithOr) {
    TDruneListRec both{}, trend{};
    both.Sort2 = both.Sort4 = true;
    trend.Sort2 = true;
    const TDrunePickerChecks trendAndNotices{.Chk2 = true, .Chk4 = true};
    EXPECT_TRUE(DrunePickerMainPasses(both, trendAndNotices));
    EXPECT_FALSE(DrunePickerMainPasses(trend, trendAndNotices));
    EXPECT_TRUE(DrunePickerMainPasses(trend, {}));
    EXPECT_TRUE(DrunePickerMainPasses(trend, {.Chk1 = true}));  // Ilvo filters the decision pool only
    EXPECT_FALSE(DrunePickerSelectPasses(trend, {.Chk1 = true}));

    TDruneList2Rec hot{}, notices{}, plain{};
    hot.Sort4 = true;
    notices.Sort5 = true;
    // Bit n - 1 stands for Sort n, so this mask of 8 + 16 asks for Sort4 or Sort5.
    const int hotOrNotices = (1 << 3) | (1 << 4);
    EXPECT_TRUE(DruneThreePoolPasses(hot, hotOrNotices));
    EXPECT_TRUE(DruneThreePoolPasses(notices, hotOrNotices));
    EXPECT_FALSE(DruneThreePoolPasses(plain, hotOrNotices));
    EXPECT_TRUE(DruneThreePoolPasses(plain, 0));
}

// The result says whether the pool changed, AAdded whether a new entry was made. A replacement
// therefore returns true with added false, and a repeat with the same date returns false.
TEST(DruneMyPoolAdd, SameStockAddsOnce_AnotherDateReplaces_GainsAboveFivePercentGoToLists) {
    std::vector<TDruneListRec> ds2, lhb2, remove2;
    bool added = false;
    EXPECT_TRUE(DruneAddToMyPool(ds2, lhb2, remove2, ListRow("600000", 1, 10, 5, 20261201), &added));
    EXPECT_TRUE(added);
    EXPECT_TRUE(lhb2.empty() && remove2.empty()) << "5 % exactly is neither";
    EXPECT_FALSE(DruneAddToMyPool(ds2, lhb2, remove2, ListRow("600000", 1, 11, 9, 20261201), &added));
    EXPECT_FALSE(added);
    EXPECT_FLOAT_EQ(+ds2[0].LastPrice, 10) << "the same pick date changes nothing";
    EXPECT_TRUE(DruneAddToMyPool(ds2, lhb2, remove2, ListRow("600000", 1, 11, 9, 20261202), &added));
    EXPECT_FALSE(added);
    EXPECT_FLOAT_EQ(+ds2[0].LastPrice, 11) << "another pick date replaces the entry";
    EXPECT_TRUE(lhb2.empty()) << "a replaced entry joins no list";
    // The same code in another market is another stock, so it becomes a new entry and can join a
    // list. The last argument may be left out when the caller does not need to know.
    EXPECT_TRUE(DruneAddToMyPool(ds2, lhb2, remove2, ListRow("600000", 2, 10, 5.01f, 20261201)));
    EXPECT_TRUE(DruneAddToMyPool(ds2, lhb2, remove2, ListRow("600001", 1, 10, -5.01f, 20261201)));
    EXPECT_EQ(ds2.size(), 3u);
    EXPECT_EQ(Codes(lhb2), std::vector<std::string>{"600000"});
    EXPECT_EQ(lhb2[0].Market, 2);
    EXPECT_EQ(Codes(remove2), std::vector<std::string>{"600001"});
}

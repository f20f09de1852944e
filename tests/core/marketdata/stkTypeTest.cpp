/*
 * Pins the packed byte layout of the market data records, then the behaviour of their text, market
 * and number fields. The layout tests fill a record through its C++ field names, dump it with
 * bytesOf and compare the dump with hex produced independently, so a moved, resized or reordered
 * field shows as a byte difference. The large arrays are compared through sparse, which names only
 * the offsets where data is expected. The later tests assign or copy raw bytes into fixed-width
 * fields and read them back, covering trimming, cutting, alignment and conversion. The last two
 * tests classify exchange codes and read a whole Shanghai row by column.
 */
#include "stkType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "testUtil.h"

using testutil::bytesOf;
using testutil::fromHex;
using testutil::sparse;

// Fixture bytes come from recordFixtures.py (Python struct, '<', packed): every field written
// here through its C++ name must land on the bytes Python put at that field's offset.

namespace {
// Gives consecutive fields the values 1.5, 2.5, 3.5 and so on. They differ from one another, so
// two swapped fields cannot cancel out, and they are exact in binary: f(0) is always the bytes
// 0000c03f.
float f(int i) {
    return 1.5f + i;
}
}  // namespace

// The braces zero the record first, which matters because four bytes between Code and YClose are
// not written here and the hex expects zeros there. Integers are little-endian: 20240105 is
// 0x0134D6E9 and appears as e9d63401.
TEST(stkTypeLayout, QuoteRecordsMatchIndependentPacking) {
    TstkDetailClientRec c{};
    c.Date = 20240105u;
    c.Time = 93015u;
    c.MarketClosed = true;
    c.Code = "600000";
    // The list must stay in record order, since the expected bytes rise from 1.5 at YClose to 27.5
    // at S5Vol. Price and volume alternate within the B and S levels.
    SingleEx* q[] = {&c.YClose, &c.Open,  &c.High,  &c.Low,   &c.Close, &c.Volume, &c.Amount,
                     &c.B1,     &c.B1Vol, &c.B2,    &c.B2Vol, &c.B3,    &c.B3Vol,  &c.B4,
                     &c.B4Vol,  &c.B5,    &c.B5Vol, &c.S1,    &c.S1Vol, &c.S2,     &c.S2Vol,
                     &c.S3,     &c.S3Vol, &c.S4,    &c.S4Vol, &c.S5,    &c.S5Vol};
    // The bound is the length of q: 7 summary fields plus 10 levels of two fields. A field added
    // to the list needs the bound and the hex changed with it.
    for (int i = 0; i < 27; ++i) *q[i] = f(i);
    c.InnerMarket = 100.25f;
    c.OuterMarket = 200.75f;
    EXPECT_EQ(
        bytesOf(c),
        fromHex("e9d63401576b010001363030303030000000000000c03f0000204000006040000090400000b0400000d0400000f0"
                "4000000841000018410000284100003841000048410000584100006841000078410000844100008c410000944100"
                "009c410000a4410000ac410000b4410000bc410000c4410000cc410000d4410000dc410080c84200c04843"));

    // This record carries the same 27 floats in the same order but starts directly with Code,
    // without the 9 bytes of date, time and closed flag that lead the client record.
    TstkDetailRec d{};
    d.Code = "000001";
    SingleEx* r[] = {&d.YClose, &d.Open,  &d.High,  &d.Low,   &d.Close, &d.Volume, &d.Amount,
                     &d.B1,     &d.B1Vol, &d.B2,    &d.B2Vol, &d.B3,    &d.B3Vol,  &d.B4,
                     &d.B4Vol,  &d.B5,    &d.B5Vol, &d.S1,    &d.S1Vol, &d.S2,     &d.S2Vol,
                     &d.S3,     &d.S3Vol, &d.S4,    &d.S4Vol, &d.S5,    &d.S5Vol};
    for (int i = 0; i < 27; ++i) *r[i] = f(i);
    d.InnerMarket = 3.5f;
    d.OuterMarket = 4.5f;
    EXPECT_EQ(bytesOf(d),
              fromHex("303030303031000000000000c03f0000204000006040000090400000b0400000d0400000f0400000084100"
                      "0018410000284100003841000048410000584100006841000078410000844100008c410000944100009c41"
                      "0000a4410000ac410000b4410000bc410000c4410000cc410000d4410000dc410000604000009040"));
}

// The fields before Reserve take 74 bytes and Reserve takes 75, which gives 149. DataPos holds
// that same number, so in this sample the data begins right after the header.
TEST(stkTypeLayout, HeaderMatchesIndependentPacking) {
    TstkDataHeaderFull h{};
    h.Version = 1;
    h.FileType = 3;
    h.Len = 270;
    h.DataPos = 149;
    h.MarketID = MARKET_SZ;
    // The three date-times use fractions of .5, .25 and .75, which a double holds exactly, so
    // their bytes do not depend on rounding. 45296.5 is noon on 2024-01-05.
    h.HQDateTime = 45296.5;
    h.Count = 2;
    h.HQIsClosed = true;
    h.Date = 20240105;
    h.Time = 150000;
    for (int i = 0; i < 16; ++i) h.DataEx[i] = static_cast<uint8_t>(i);
    h.CheckDateTime = 45296.25;
    h.CheckVal = 0xDEADBEEF;
    h.LastModifyDateTime = 45297.75;
    // Index 74 is the last byte of the record. Marking it shows that Reserve reaches exactly to
    // byte 148 and that nothing follows it.
    h.Reserve[74] = 0x7f;
    const auto expected = fromHex(
        "01000000030000000e010000950000000200000000101ee6400200000001e9d63401f0490200000102030405060708090a0b"
        "0c0d0e0f00000000081ee640efbeadde00000000381ee6400000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000007f");
    // An assertion that stops the test is needed here, because the memcpy below reads sizeof back
    // bytes out of this buffer and would run past the end of a shorter one.
    ASSERT_EQ(expected.size(), 149u);
    EXPECT_EQ(bytesOf(h), expected);

    // And read back from the bytes.
    TstkDataHeaderFull back;
    std::memcpy(&back, expected.data(), sizeof back);
    EXPECT_EQ(+back.Count, 2u);  // copies: a reference to a packed field would be misaligned
    EXPECT_EQ(+back.HQDateTime, 45296.5);
    EXPECT_EQ(+back.Time, 150000u);
    EXPECT_TRUE(back.HQIsClosed);
}

// Fills one sample of each small record, then compares them in a single table. Where two fields of
// a record have the same type, they get different values so that an exchange of the two is
// noticed.
TEST(stkTypeLayout, SmallRecordsMatchIndependentPacking) {
    // Pairs the dumped bytes with the expected hex. The name is there only for the failure
    // message, since the loop at the end runs many records through the same EXPECT_EQ.
    struct Case {
        const char* name;
        std::vector<uint8_t> ours;
        const char* hex;
    };
    TstkIlvoRealtime ir{};
    ir.Date = 20240105u;
    ir.Time = 142959u;
    ir.Code = "300750";
    ir.BigBuy = 1.5f;
    ir.BigSell = 2.5f;
    ir.AllBuy = 3.5f;
    ir.AllSell = 4.5f;
    TstkIlvoDataMinuteDetail im{};
    // The time of day is two bytes here: 1500 is 0x05DC and is stored as dc05, with the first
    // float following at offset 2.
    im.HourMinute = uint16_t(1500);
    im.BigBuy = 1.5f;
    im.BigSell = 2.5f;
    im.AllBuy = 3.5f;
    im.AllSell = 4.5f;
    im.Price = 5.5f;
    TstkPlateDetail pd{};
    pd.Code = "880001";
    pd.Open = f(0);
    pd.High = f(1);
    pd.Low = f(2);
    pd.Close = f(3);
    // YClose comes after Close in this record, whereas the quote records put it before Open. The
    // ascending values f(0) to f(6) follow that order.
    pd.YClose = f(4);
    pd.Volume = f(5);
    pd.Amount = f(6);
    // Differs from TstkCQRec only in its head: six bytes of code and one of market replace the
    // four-byte date, so it takes 27 bytes instead of 24. The five floats keep their order.
    TstkCQRec2 cq2{};
    cq2.Code = "600519";
    cq2.Market = MARKET_SH;
    cq2.Dividend = 0.5f;
    cq2.Bonus = 0.25f;
    cq2.Extension = 0.125f;
    cq2.Issue = 0.3f;
    cq2.IssuePrice = 8.5f;
    // Four bytes between Code and Market are left at zero by the braces. Train and YTrain are two
    // bytes wide, so the float YScore starts at offset 17, which is not a multiple of four.
    TstkScore sc{};
    sc.Code = "000002";
    sc.Market = MARKET_SZ;
    sc.Score = 87.5f;
    sc.Train = 3;
    sc.YScore = 80.25f;
    sc.YTrain = 2;
    TstkStockInfo si{};
    si.Code = "600036";
    si.ReportDate = 20231231u;
    si.UpdateDate = 20240110u;
    si.SSDate = 20020409u;
    si.GDRS = f(0);
    si.MGSY = f(1);
    si.ZGB = f(2);
    si.AG = f(3);
    si.BG = f(4);
    si.HG = f(5);
    si.XSG = f(6);
    TstkUpdateInfo ui{};
    ui.RebuildTime = 45296.5;
    ui.StockCount = 5000;
    ui.HQDate = 45296.25;
    ui.HQLen = 675000;
    ui.CodeNameUpdateTime = 45295.0;
    ui.HQIsClosed = true;
    // MinutesIndex takes two bytes, fe00, while the lengths around it take four. Widening it would
    // shift MinutesLen.
    ui.MinutesIndex = 254;
    ui.MinutesLen = 1700000;
    TstkDragData dd{};
    dd.FDragState = true;
    dd.FDragCurrentIndex = 10;
    dd.FDragBeginIndex = 20;
    dd.FDragEndIndex = 30;
    // A negative offset checks the sign: -5 is stored in two's complement as fbffffff.
    dd.FDragOffset = -5;
    dd.FDragBeginPoint = {640, 480};
    dd.DragMaxValue = 12.5f;
    dd.DragMinValue = 8.25f;
    TstkChannelRec ch{};
    ch.BDate = 20230101;
    ch.EDate = 20231231;
    ch.UpDate = 20230301;
    ch.UpLong = 55;
    ch.UpBPrice = 10.5f;
    ch.UpEPrice = 12.5f;
    ch.DownDate = 20230601;
    ch.DownLong = 40;
    ch.DownBPrice = 9.5f;
    ch.DownEPrice = 8.5f;
    TstkBuySellPointRec2 bs{};
    bs.Code = "002594";
    bs.Market = MARKET_SZ;
    bs.ZType = 7;
    TstkPERec pe{};
    pe.Date = 20240105u;
    // The bytes run PBDown, PB, PBUp, so the lower value comes before the middle one.
    pe.PBDown = 1.25f;
    pe.PB = 1.5f;
    pe.PBUp = 1.75f;
    TstkMActRec ma{};
    ma.Date = 20240105u;
    ma.Buy1 = f(0);
    ma.Buy2 = f(1);
    ma.Buy3 = f(2);
    ma.Sell1 = f(3);
    ma.Sell2 = f(4);
    ma.Sell3 = f(5);
    ma.All = f(6);
    TstkScoreDayRec sd{};
    sd.Date = 20240105;
    sd.Score = 66.5f;
    sd.Train = 9;
    TstkExtMinute em{};
    // Dt is an eight-byte double, and the 26 floats follow it without padding. There is no YClose
    // here, hence one float fewer than in the quote records.
    em.Dt = 45296.5;
    SingleEx* e[] = {&em.Open,  &em.High,  &em.Low,   &em.Close, &em.Vol,   &em.Sum,   &em.B1,
                     &em.B1Vol, &em.B2,    &em.B2Vol, &em.B3,    &em.B3Vol, &em.B4,    &em.B4Vol,
                     &em.B5,    &em.B5Vol, &em.S1,    &em.S1Vol, &em.S2,    &em.S2Vol, &em.S3,
                     &em.S3Vol, &em.S4,    &em.S4Vol, &em.S5,    &em.S5Vol};
    for (int i = 0; i < 26; ++i) *e[i] = f(i);
    TstkRealtimeRec rt{};
    rt.Time = 1130;
    rt.Price = 10.5f;
    rt.Volume = 200.0f;
    rt.Amount = 2100.0f;
    TstkMinuteDetail md{};
    md.HourMinute = 931;
    md.Open = 10.5f;
    md.High = 11.0f;
    md.Low = 10.25f;
    md.Close = 10.75f;
    md.Volume = 300.0f;
    md.Amount = 3225.0f;

    // The arguments of the Create calls run in the order of the bytes. For TstkDayRec, 10.5 gives
    // 00002841 directly after the date, then 11.25, 9.75 and 10.0 follow.
    const Case cases[] = {
        {"TstkDayRec",
         bytesOf(TstkDayRec::Create(20240105, 10.5f, 11.25f, 9.75f, 10.0f, 12345.0f, 678900.0f)),
         "e9d63401000028410000344100001c410000204100e4404640bf2549"},
        {"TstkIlvoDataDay", bytesOf(TstkIlvoDataDay::Create(20240105, 1.5f, 2.5f, 3.5f, 4.5f)),
         "e9d634010000c03f000020400000604000009040"},
        {"TstkMinuteDetail", bytesOf(md), "a30300002841000030410000244100002c410000964300904945"},
        {"TstkIlvoRealtime", bytesOf(ir),
         "e9d634016f2e0200333030373530000000000000c03f000020400000604000009040"},
        {"TstkIlvoDataMinuteDetail", bytesOf(im), "dc050000c03f0000204000006040000090400000b040"},
        {"TstkPlateDetail", bytesOf(pd),
         "3838303030310000c03f0000204000006040000090400000b0400000d0400000f040"},
        {"TstkCQRec", bytesOf(TstkCQRec{20230612, 0.5f, 0.25f, 0.125f, 0.3f, 8.5f}),
         "d4b134010000003f0000803e0000003e9a99993e00000841"},
        {"TstkCQRec2", bytesOf(cq2), "363030353139010000003f0000803e0000003e9a99993e00000841"},
        {"TstkScore", bytesOf(sc), "30303030303200000000020000af4203000080a0420200"},
        {"TstkStockInfo", bytesOf(si),
         "363030303336000000003fb43401eed63401b97c31010000c03f0000204000006040000090400000b0400000d0400000f04"
         "0"},
        {"TstkUpdateInfo", bytesOf(ui),
         "00000000101ee6408813000000000000081ee640b84c0a0000000000e01de64001fe00a0f01900"},
        {"TstkDragData", bytesOf(dd), "010a000000140000001e000000fbffffff80020000e00100000000484100000441"},
        {"TstkChannelRec", bytesOf(ch),
         "d5af34013fb434019db0340137000000284100004841c9b1340128000000184100000841"},
        {"TstkBuySellPointRec2", bytesOf(bs), "3030323539340207"},
        {"TstkPERec", bytesOf(pe), "e9d634010000a03f0000c03f0000e03f"},
        {"TstkMActRec", bytesOf(ma), "e9d634010000c03f0000204000006040000090400000b0400000d0400000f040"},
        {"TstkScoreDayRec", bytesOf(sd), "e9d63401000085420900"},
        {"TstkExtMinute", bytesOf(em),
         "00000000101ee6400000c03f0000204000006040000090400000b0400000d0400000f040000008410000184100002841000"
         "03841000048410000584100006841000078410000844100008c410000944100009c410000a4410000ac410000b4410000bc"
         "410000c4410000cc410000d441"},
        {"TstkRealtimeRec", bytesOf(rt), "6a04000028410000484300400345"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each record that has
    // moved.
    for (const auto& c : cases) EXPECT_EQ(c.ours, fromHex(c.hex)) << c.name;
}

// Checks records that hold arrays of slots. Writing a slot deep inside an array fixes both the
// start of the array and the size of a slot, since an error of one byte per slot grows with the
// index.
TEST(stkTypeLayout, SlotArraysMatchIndependentPacking) {
    auto minute = std::make_unique<TstkMinuteDatas>();
    // The unwritten slots need known bytes, because the whole record is compared and not just the
    // slots filled below.
    std::memset(minute.get(), 0, sizeof *minute);
    minute->Code = "600000";
    // A slot is 26 bytes and the array starts at offset 10, so slot 134 lies at 10 + 134 * 26 =
    // 3494.
    auto& m134 = minute->Data[134];
    m134.HourMinute = 1130;
    m134.Open = 1.5f;
    m134.High = 2.5f;
    m134.Low = 0.5f;
    m134.Close = 2.0f;
    m134.Volume = 10.0f;
    m134.Amount = 20.0f;
    // This is the last slot: 10 + 256 * 26 = 6666, and 26 more bytes end the record at 6692. The
    // array therefore has 257 slots.
    auto& m256 = minute->Data[256];
    m256.HourMinute = 1500;
    m256.Open = 3.5f;
    m256.High = 4.5f;
    m256.Low = 2.5f;
    m256.Close = 4.0f;
    m256.Volume = 30.0f;
    m256.Amount = 40.0f;
    EXPECT_EQ(bytesOf(*minute),
              sparse(6692, {{0, "363030303030"},
                            {3494, "6a040000c03f000020400000003f00000040000020410000a041"},
                            {6666, "dc05000060400000904000002040000080400000f04100002042"}}));

    auto ilvo = std::make_unique<TstkIlvoDataMinuteDatas>();
    std::memset(ilvo.get(), 0, sizeof *ilvo);
    ilvo->Code = "000001";
    ilvo->BigBuy = 1.5f;
    ilvo->BigSell = 2.5f;
    ilvo->AllBuy = 3.5f;
    ilvo->AllSell = 4.5f;
    // The head is 26 bytes and a slot is 22, so slot 254 lies at 26 + 254 * 22 = 5614. The size of
    // 5680 leaves room for two more slots after it.
    auto& s = ilvo->Data[254];
    s.HourMinute = uint16_t(1500);
    s.BigBuy = 5.5f;
    s.BigSell = 6.5f;
    s.AllBuy = 7.5f;
    s.AllSell = 8.5f;
    s.Price = 9.5f;
    EXPECT_EQ(bytesOf(*ilvo), sparse(5680, {{0, "303030303031000000000000c03f000020400000604000009040"},
                                            {5614, "dc050000b0400000d0400000f0400000084100001841"}}));

    auto plate = std::make_unique<TstkPlateStock>();
    std::memset(plate.get(), 0, sizeof *plate);
    plate->Code = "880001";
    plate->Count = 2;
    // Market precedes Code in these seven-byte entries, the reverse of TstkCQRec2. Entry 499 lies
    // at 10 + 499 * 7 = 3503 and ends the record at 3510.
    plate->StockCodes[0].Market = MARKET_SH;
    plate->StockCodes[0].Code = "600000";
    plate->StockCodes[499].Market = MARKET_SZ;
    plate->StockCodes[499].Code = "000001";
    EXPECT_EQ(bytesOf(*plate),
              sparse(3510, {{0, "3838303030310200000001363030303030"}, {3503, "02303030303031"}}));
    EXPECT_EQ(plate->StockCodes[0].ToString(), "SH600000");

    auto cq = std::make_unique<TstkCQRec2_Data>();
    std::memset(cq.get(), 0, sizeof *cq);
    cq->Date = 20230612;
    cq->Count = 1;
    // The last of 50 slots is written although Count is 1, because only the position matters here:
    // 5 + 49 * 27 = 1328. Direct access to Datas does not look at Count.
    auto& ev = cq->Datas[49];
    ev.Code = "600519";
    ev.Market = MARKET_SH;
    ev.Dividend = 0.5f;
    ev.Bonus = 0.25f;
    ev.Extension = 0.125f;
    ev.Issue = 0.3f;
    ev.IssuePrice = 8.5f;
    EXPECT_EQ(bytesOf(*cq), sparse(1355, {{0, "d4b1340101"},
                                          {1328, "363030353139010000003f0000803e0000003e9a99993e00000841"}}));

    auto bsp = std::make_unique<TstkBuySellPointRec2_Data>();
    std::memset(bsp.get(), 0, sizeof *bsp);
    bsp->Date = 20240105u;
    bsp->Count = 2;
    // Slots are eight bytes after a five-byte head, so the last one lies at 5 + 1023 * 8 = 8189.
    bsp->Datas[1023].Code = "300750";
    bsp->Datas[1023].Market = MARKET_SZ;
    bsp->Datas[1023].ZType = 4;
    EXPECT_EQ(bytesOf(*bsp), sparse(8197, {{0, "e9d6340102"}, {8189, "3330303735300204"}}));
}

TEST(stkTypeText, CodeAndNameFieldsReadTrimmedAndWriteWithinTheirWidth) {
    TstkCode c;
    // Filling with x makes written bytes visible. Assigning five characters must turn the sixth x
    // into a NUL, or the old byte would be read as part of the code.
    std::memset(c.Data, 'x', sizeof c.Data);
    c = "60000";  // five characters and a NUL; the sixth byte is left as it was
    EXPECT_EQ(std::string(c.Data, 6), std::string("60000\0", 6));
    c = "600000";
    EXPECT_EQ(std::string(c.Data, 6), "600000");
    // The seventh character is dropped and no NUL is stored, so a full field has no terminator and
    // readers must stop at the width.
    c = "6000001";
    EXPECT_EQ(std::string(c.Data, 6), "600000");
    // Reading skips the leading blanks and stops at the NUL.
    std::memcpy(c.Data, "  60\0\0", 6);
    EXPECT_EQ(c.ToString(), "60");

    TstkName n{};
    // Data holds GBK, two bytes for each of these characters, while the caller passes and receives
    // UTF-8. Length checks must therefore count the converted bytes.
    n.AssignUtf8("浦发银行");  // four characters fill the eight bytes, no NUL
    EXPECT_EQ(std::string(n.Data, 8), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
    EXPECT_EQ(n.ToUtf8(), "浦发银行");
    // Nine bytes: the cut would split the last character, which is left out instead.
    n = TstkName{};
    n.AssignUtf8("A浦发银行");
    EXPECT_EQ(std::string(n.Data, 8), std::string("A\xC6\xD6\xB7\xA2\xD2\xF8\0", 8));
    EXPECT_EQ(n.ToUtf8(), "A浦发银");
    // ToString trims blanks on both sides but returns the stored GBK bytes. Only ToUtf8 converts
    // them.
    std::memcpy(n.Data, " \xC6\xD6\xB7\xA2 \0\0", 8);
    EXPECT_EQ(n.ToString(), "\xC6\xD6\xB7\xA2");
}

TEST(stkTypeText, LongCodeKeepsBlanksAndComparesExactly) {
    TstkLCode a{};
    // Unlike TstkCode, this type keeps blanks when read, and they count in comparisons, so a code
    // padded with two blanks differs from the bare code.
    std::memcpy(a.Data, "600000  \0\0", 10);
    EXPECT_EQ(a.ToString(), "600000  ");
    EXPECT_FALSE(a == "600000");
    EXPECT_TRUE(a != "600000");
    TstkLCode b{};
    b = "600000";
    EXPECT_TRUE(b == "600000");
    EXPECT_TRUE("600000" == b);
    EXPECT_FALSE(a == b);
    // Thirteen characters are cut to ten, which fills the field without a NUL. ToString must then
    // end at the width.
    b = "6000001234567";
    EXPECT_EQ(std::string(b.Data, 10), "6000001234");
    EXPECT_EQ(b.ToString(), "6000001234");

    // Seven characters are stored and read back, so the 6 in the type's name is not its capacity.
    TstkStr_6 s6;
    std::memcpy(s6.Data, "ABCDEFG", 7);
    EXPECT_EQ(s6.ToString(), "ABCDEFG");
}

TEST(stkTypeMarket, ParsesAndPrints) {
    struct Case {
        const char* text;
        uint8_t market;
    };
    // Parse looks at the first two characters, in either case, and ignores what follows, as in
    // sZ600000. Both must match: S is too short, and XH fails on its first letter. 0 stands for no
    // market.
    const Case cases[] = {{"sh", 1}, {"SH", 1}, {"sZ600000", 2}, {"SZ", 2},
                          {"S", 0},  {"", 0},   {"HK", 0},       {"XH", 0}};
    for (const auto& c : cases) EXPECT_EQ(TstkMarket::Parse(c.text), c.market) << c.text;
    TstkMarket m{};
    EXPECT_TRUE(m.ParseFrom("sz"));
    EXPECT_EQ(m.ToInt(), 2);
    // A failed parse still writes: the 2 stored just before becomes 0, so callers cannot count on
    // keeping the old market.
    EXPECT_FALSE(m.ParseFrom("x"));
    EXPECT_EQ(m.Data, 0);
    EXPECT_EQ(TstkMarket(1).ToString(), "SH");
    EXPECT_EQ(TstkMarket(3).ToString(), "");
}

TEST(stkTypeRecords, OperationsOfRecords) {
    TstkDetailClientRec q{};
    q.YClose = 10.0f;
    q.Close = 11.0f;
    // The range is a percentage of the previous close, (11 - 10) / 10 * 100 = 10, while GetRise is
    // the plain difference.
    EXPECT_FLOAT_EQ(q.GetRiseRange(), 10.0f);
    EXPECT_FLOAT_EQ(q.GetRise(), 1.0f);

    // Date 0 means no date and gives 0.0, but a nonzero date that is not in the calendar, such as
    // 30 February, throws.
    EXPECT_EQ(TstkDayRec::Create(0, 1, 1, 1, 1, 1, 1).GetDate(), 0.0);
    EXPECT_EQ(TstkDayRec::Create(20240105, 1, 1, 1, 1, 1, 1).GetDate(), 45296.0);
    EXPECT_THROW(TstkDayRec::Create(20240230, 1, 1, 1, 1, 1, 1).GetDate(), EConvertError);

    // A 13-byte head and three events.
    std::vector<uint8_t> buf(13 + 3 * 24, 0);
    // Lays the record over a raw buffer, so the vector owns the memory and must outlive recs.
    // Count has to be set before GetRecords is called, as it is the upper limit for the index.
    auto* recs = reinterpret_cast<TstkCQRecords*>(buf.data());
    recs->Count = 3;
    // The length covers the events only, 3 * 24, without the 13-byte head.
    EXPECT_EQ(recs->GetDataLength(), 72);
    // Event 2 starts at 13 + 2 * 24 = 61, and the check below finds the low byte of 20240105
    // there.
    recs->GetRecords(2)->Date = 20240105;
    EXPECT_EQ(buf[13 + 48], 0xe9);
    EXPECT_THROW(recs->GetRecords(3), std::out_of_range);
    EXPECT_THROW(recs->GetRecords(-1), std::out_of_range);
    // EXPECT_THROW checks only the type, so the call is repeated to compare the message. A call
    // that did not throw would already have failed above.
    try {
        recs->GetRecords(3);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TstkCQRecords 超出索引");
    }

    TstkDragData d{};
    d.FDragBeginIndex = 10;
    d.FDragCurrentIndex = 15;
    d.FDragEndIndex = 20;
    d.FDragOffset = -3;
    // The accessors add the drag offset to the stored indexes, 10 - 3 = 7, and the stored fields
    // stay as they were set.
    EXPECT_EQ(d.BeginIndex(), 7);
    EXPECT_EQ(d.CurrentIndex(), 12);
    EXPECT_EQ(d.EndIndex(), 17);

    EXPECT_STREQ(C_DayDataType[dtDay], "日线");
    EXPECT_STREQ(C_DayDataType[dtMin30], "半小时线");
    EXPECT_STREQ(C_DayDataType[dtMin60], "小时线");
}

TEST(stkTypeNumberText, ReadsRightAlignedNumbers) {
    // Copies exactly eight bytes without a terminator, so a text passed in must be eight
    // characters long, blanks included. memcpy also carries an embedded NUL across, which the last
    // case needs.
    auto n83 = [](const char* text) {
        TstkN8_3 v;
        std::memcpy(v.Data, text, 8);
        return v;
    };
    EXPECT_EQ(n83("  10.500").ToString(), "10.500");
    EXPECT_DOUBLE_EQ(n83("  10.500").ToFloat(), 10.5);
    EXPECT_FLOAT_EQ(SingleEx(n83("  10.500")), 10.5f);
    // Zero reads as an empty text but as the number 0.0. Blank and malformed texts give 0.0 too,
    // so ToFloat alone cannot tell them apart.
    EXPECT_EQ(n83("   0.000").ToString(), "");
    EXPECT_EQ(n83("   0.000").ToFloat(), 0.0);
    EXPECT_EQ(n83("        ").ToString(), "");
    EXPECT_EQ(n83("  1x.500").ToFloat(), 0.0);
    EXPECT_EQ(n83("  -1.250").ToFloat(), -1.25);
    EXPECT_EQ(n83("1\0 2.500").ToString(), "1");  // stops at the NUL

    TstkN12 n12;
    std::memcpy(n12.Data, "     123.000", 12);
    EXPECT_EQ(n12.ToInt(), 0);  // a text with decimals is no integer
    std::memcpy(n12.Data, "  5000000000", 12);
    EXPECT_EQ(n12.ToInt(), 5000000000);
    // Int64Ex keeps the low 32 bits: 5000000000 - 4294967296 = 705032704. ToInt returns the full
    // value.
    EXPECT_EQ(Int64Ex(n12).Data, 705032704);
    EXPECT_FLOAT_EQ(SingleEx(n12), 5e9f);

    TstkN17_3 n17;
    // Thirteen significant digits are more than a float can hold, which is why this width is read
    // through DoubleEx.
    std::memcpy(n17.Data, "   1234567890.125", 17);
    EXPECT_DOUBLE_EQ(DoubleEx(n17), 1234567890.125);
}

TEST(stkTypeNumberText, WritesEachKindInItsAlignment) {
    TstkN8_3 p;
    std::memset(p.Data, '#', 8);
    p = SingleEx(10.5f);
    EXPECT_EQ(std::string(p.Data, 8), "##10.500");  // bytes before the text keep what they held
    // The text would be 123456.500, ten characters. The first eight are kept, so decimals are lost
    // before leading digits.
    p = SingleEx(123456.5f);
    EXPECT_EQ(std::string(p.Data, 8), "123456.5");  // cut to the width

    TstkN10 v;
    std::memset(v.Data, '#', 10);
    // This type writes from the left and ends with a NUL. The four bytes after it keep their old
    // content.
    v = Int64Ex(int64_t(12345));
    EXPECT_EQ(std::string(v.Data, 10), std::string("12345\0####", 10));

    TstkN12 a;
    std::memset(a.Data, ' ', 12);
    // An integer is written here with three decimals and right-aligned. ToInt would read such a
    // text as 0, as with 123.000 in the test above.
    a = Int64Ex(int64_t(42));
    EXPECT_EQ(std::string(a.Data, 12), "      42.000");

    TstkN7_2 s;
    std::memset(s.Data, ' ', 7);
    // Two decimals are kept. The float nearest to 12.345 lies slightly above it, so it rounds up
    // to 12.35.
    s = SingleEx(12.345f);
    EXPECT_EQ(std::string(s.Data, 7), "  12.35");
}

TEST(stkTypeExchangeRows, CodeTagsAndCategories) {
    Tshow2003Rec sh;
    std::memset(&sh, ' ', sizeof sh);
    // Captures the row by reference and overwrites its code, so sh keeps the last code tried.
    auto shType = [&](const char* code) {
        sh.S1_Code = code;
        return sh.StockType();
    };
    // The tag is the first three characters, except for 000000, which is returned whole and so
    // stays apart from the other codes starting with 000.
    sh.S1_Code = "600000";
    EXPECT_EQ(sh.CodeTag(), "600");
    sh.S1_Code = "000300";
    EXPECT_EQ(sh.CodeTag(), "000");
    sh.S1_Code = "000000";
    EXPECT_EQ(sh.CodeTag(), "000000");
    sh.S1_Code = "601398";
    // TagID folds related prefixes together: 601 is reported as 600. It converts the tag to a
    // number, so ABC123 below throws.
    EXPECT_EQ(sh.TagID(), 600);
    EXPECT_EQ(shType("603000"), 1);
    EXPECT_EQ(shType("000001"), 0);
    EXPECT_EQ(shType("010107"), 5);
    EXPECT_EQ(shType("900901"), 2);
    // Some prefixes are returned as their own category, such as 510 and 745. 999 is the result for
    // a prefix without one, here 747.
    EXPECT_EQ(shType("510050"), 510);
    EXPECT_EQ(shType("745001"), 745);
    EXPECT_EQ(shType("747001"), 999);
    sh.S1_Code = "ABC123";
    EXPECT_THROW(sh.TagID(), EConvertError);

    TsjshqRec sz;
    std::memset(&sz, ' ', sizeof sz);
    // Shenzhen has its own prefix table with the same category numbers. 000001 is category 1 here
    // but 0 in Shanghai, so a code must be classified by the row type of its exchange.
    auto szType = [&](const char* code) {
        sz.HQZQDM_Code = code;
        return sz.StockType();
    };
    EXPECT_EQ(szType("399001"), 0);
    EXPECT_EQ(szType("000001"), 1);
    EXPECT_EQ(szType("300750"), 7);
    EXPECT_EQ(szType("159915"), 3);
    EXPECT_EQ(szType("200002"), 2);
    EXPECT_EQ(szType("990001"), 999);
    sz.HQZQDM_Code = "000000";
    EXPECT_EQ(sz.CodeTag(), "000000");

    // The texts can be finer than the categories of a row, and the same code depends on the
    // exchange: 000001 is a share in Shenzhen and an index in Shanghai. A short or unlisted code
    // gives an empty text.
    EXPECT_EQ(SZCodeToTypeText("002594"), "中小板");
    EXPECT_EQ(SZCodeToTypeText("000001"), "A股");
    EXPECT_EQ(SZCodeToTypeText("300750"), "创业板");
    EXPECT_EQ(SZCodeToTypeText("399001"), "指数");
    EXPECT_EQ(SZCodeToTypeText("ab"), "");
    EXPECT_EQ(SHCodeToTypeText("510050"), "");
    EXPECT_EQ(SHCodeToTypeText("600000"), "A股");
    EXPECT_EQ(SHCodeToTypeText("000001"), "指数");
    EXPECT_EQ(SHCodeToTypeText("500001"), "封闭式基金");
    EXPECT_EQ(SHCodeToTypeText("900901"), "B股");
}

TEST(stkTypeExchangeRows, RowBytesReadAtTheirColumns) {
    // A Shanghai row as the exchange writes it: flag, code, name, right-aligned numbers.
    std::string row = " 600000\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";
    // Prices are 8 columns wide, the amount 12 and the volume 10. The blanks inside the quotes are
    // part of the widths, and dropping one would shift the fields after it.
    row +=
        "  10.100"
        "  10.200"
        "   123456789"
        "  10.500"
        "   9.900"
        "  10.300"
        "  10.290"
        "  10.310"
        "    123456";
    // Pads the row to the size of the record, so memcpy stays inside the string and the columns
    // not given, such as S13_SYL, read as blank.
    row.resize(sizeof(Tshow2003Rec), ' ');
    Tshow2003Rec sh;
    std::memcpy(&sh, row.data(), sizeof sh);
    EXPECT_EQ(sh.S1_Code.ToString(), "600000");
    EXPECT_EQ(sh.S2_Name.ToUtf8(), "浦发银行");
    EXPECT_FLOAT_EQ(SingleEx(sh.S3_YClose), 10.1f);
    EXPECT_FLOAT_EQ(SingleEx(sh.S4_Open), 10.2f);
    EXPECT_EQ(sh.S5_Amount.ToInt(), 123456789);
    EXPECT_FLOAT_EQ(SingleEx(sh.S6_High), 10.5f);
    EXPECT_FLOAT_EQ(SingleEx(sh.S8_Price), 10.3f);
    EXPECT_EQ(sh.S11_Volume.ToInt(), 123456);
    EXPECT_EQ(sh.S13_SYL.ToString(), "");
}

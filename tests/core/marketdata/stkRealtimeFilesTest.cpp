// The realtime record files of a market: each kind's code position, FileType and quick-index
// pointer, the minute slots, and a market's five files written and read minute by minute.
#include "stkRealtimeFiles.h"

#include <gtest/gtest.h>

#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// Brings a file object up on its path and fills the given index from whatever records are there.
// BuildIndex(false) is the cautious form: on an empty index it enters the code of a quote file,
// but a minute file's record cannot be read by code until BuildIndex(true) has run or another kind
// has entered the stock.
template <class F>
void initFile(F& f, TstkQuickIndex& index) {
    // The index is attached first because BuildIndex has to have somewhere to put its record
    // pointers.
    f.SetIndex(&index);
    f.Init(0);
    f.BuildIndex(false);
}

// Copies one record out under a read lock, so the caller may examine it after the lock is gone. A
// test that already holds the write lock calls ReadRecordBufferByCode directly and does not take a
// second lock here.
template <class F>
bool readByCode(F& f, std::string_view code, typename F::TRecord& out) {
    TReadLock<F> lock(f);
    return f.ReadRecordBufferByCode(code, &out, sizeof out);
}

// The braces zero all the slots, so a test sees nonzero data just where it has put some.
TstkMinuteDatas minuteCode(const char* code) {
    TstkMinuteDatas m{};
    m.Code = code;
    return m;
}

}  // namespace

// A slot is counted in minutes from 09:15, and its HourMinute is the end of that minute, so
// 09:25:00 is slot 10 and is labelled 926. The morning fills slots 0 to 134, the afternoon goes on
// at 135 for 13:00, and 14:59 is the last at 135 + 119 = 254. A record therefore needs 255 slots.
TEST(MinuteSlots, TimesMapToSlotsFrom0915) {
    struct Case {
        uint32_t time;
        int slot;
        uint16_t hm;
    };
    // The edges matter most. A time before 09:15, zero included, gives -1. From 11:30 to 12:59:59
    // the slot stays 134, and from 15:00 on it stays 254, so late trades land in the closing
    // minute of their session and not past the end of the array.
    const Case cases[] = {
        {91459, -1, 0},      {91500, 0, 916},     {91559, 0, 916},     {92500, 10, 926},
        {95900, 44, 1000},   {112900, 134, 1130}, {112959, 134, 1130}, {113000, 134, 1130},
        {120000, 134, 1130}, {125959, 134, 1130}, {130000, 135, 1301}, {130100, 136, 1302},
        {145900, 254, 1500}, {145959, 254, 1500}, {150000, 254, 1500}, {150300, 254, 1500},
        {160000, 254, 1500}, {0, -1, 0},
    };
    for (const auto& c : cases) {
        // Both minute kinds must give the same answer, because one slot number is meant to name
        // the same minute in either file.
        EXPECT_EQ(TBufferFile_MinuteKData::DateTimeToIndex(c.time), c.slot) << c.time;
        EXPECT_EQ(TBufferFile_IlvoDataMinute::DateTimeToIndex(c.time), c.slot) << c.time;
        // There is no slot to label at -1, so the label is checked from 0 up.
        if (c.slot >= 0) {
            EXPECT_EQ(MinuteSlotHourMinute(c.slot, c.time), c.hm) << c.time;
        }
    }
}

TEST(MinuteFile, PricesFoldIntoTheirMinute) {
    testutil::TempDir dir;
    TBufferFile_MinuteKData f(1, dir.file("Minute.dat"));
    // The buffer exists from here on without Init, an index or a lock, since this test works in
    // memory and writes nothing to the file.
    f.SetRecordCount(2);
    // Two prices in one minute: the first opens it, the second widens it.
    f.UpdateMinuteData(0, 20240105, 93010, 9.0f, 0, 0, 10.0f, 100, 1000, false);
    f.UpdateMinuteData(0, 20240105, 93050, 9.0f, 0, 0, 10.5f, 150, 1500, false);
    f.UpdateMinuteData(0, 20240105, 93055, 9.0f, 0, 0, 9.5f, 180, 1800, false);
    // 09:30 is 15 minutes after 09:15, hence slot 15. Open keeps the first price 10.0 and ignores
    // the 9.0 passed before it, while High and Low follow the extremes 10.5 and 9.5. Volume and
    // Amount are replaced, not summed: the three calls leave 180, the last figure, and not 430.
    const TstkMinuteDetail& s = f.Buff(0).Data[15];
    EXPECT_EQ(s.HourMinute, 931);
    EXPECT_EQ(float(s.Open), 10.0f);
    EXPECT_EQ(float(s.High), 10.5f);
    EXPECT_EQ(float(s.Low), 9.5f);
    EXPECT_EQ(float(s.Close), 9.5f);
    EXPECT_EQ(float(s.Volume), 180.0f);
    EXPECT_EQ(float(s.Amount), 1800.0f);

    // The 09:25 call auction opens at AOpen.
    f.UpdateMinuteData(0, 20240105, 92500, 9.75f, 0, 0, 9.9f, 10, 99, false);
    // Slot 10 is 09:25. Its Open is the 9.75 passed as the opening price and not the trade price
    // 9.9, which goes to Close. In slot 15 the same argument had no effect.
    EXPECT_EQ(float(f.Buff(0).Data[10].Open), 9.75f);
    EXPECT_EQ(float(f.Buff(0).Data[10].Close), 9.9f);

    // 14:59 and 15:03 are one slot ending 15:00.
    f.UpdateMinuteData(1, 20240105, 145930, 0, 0, 0, 20.0f, 1, 1, false);
    f.UpdateMinuteData(1, 20240105, 150300, 0, 0, 0, 21.0f, 2, 2, true);
    // Both times come out as slot 254, so the second call widens the first one's minute: Open
    // stays 20.0 while High and Close move to 21.0.
    const TstkMinuteDetail& last = f.Buff(1).Data[254];
    EXPECT_EQ(+last.HourMinute, 1500);
    EXPECT_EQ(float(last.Open), 20.0f);
    EXPECT_EQ(float(last.High), 21.0f);
    EXPECT_EQ(float(last.Close), 21.0f);

    // Before 09:15 and records that are not buffered: nothing happens.
    const std::vector<TstkMinuteDatas> copy(f.Buff().begin(), f.Buff().end());
    f.UpdateMinuteData(0, 20240105, 91000, 1, 1, 1, 1, 1, 1, false);
    f.UpdateMinuteData(2, 20240105, 93000, 1, 1, 1, 1, 1, 1, false);
    f.UpdateMinuteData(-1, 20240105, 93000, 1, 1, 1, 1, 1, 1, false);
    EXPECT_EQ(hexOf(f.Buff().data(), 2 * sizeof(TstkMinuteDatas)),
              hexOf(copy.data(), 2 * sizeof(TstkMinuteDatas)));
}

// Unlike prices, big-order figures are increments: each call is added to its slot and to the
// totals at the head of the record. Price is the exception and is overwritten by the latest call.
TEST(MinuteFile, BigOrderMinutesAddUpAndCarryTheDayTotals) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_IlvoDataMinute f(2, dir.file("IlvoMinute.dat"));
    initFile(f, index);
    // The lock is held to the end of the test, which covers the buffer changes, the writes and the
    // read by code alike.
    TWriteLock<TBufferFile_IlvoDataMinute> lock(f);
    f.SetRecordCount(1);
    f.Buff(0).Code = "000001";
    f.WriteCode();
    TstkIlvoDataMinuteDetail d{};
    d.BigBuy = 1;
    d.BigSell = 2;
    d.AllBuy = 3;
    d.AllSell = 4;
    d.Price = 10.5f;
    f.UpdateMinuteData(0, 93010, "000001", d);
    d.Price = 10.75f;
    f.UpdateMinuteData(0, 93050, "000001", d);
    f.UpdateMinuteData(0, 93100, "000001", d);
    const auto& r = f.Buff(0);
    // The same increments came three times, so the day totals are 3 × 1 = 3 for BigBuy and 3 × 4 =
    // 12 for AllSell. Two of the calls fall in slot 15, giving BigSell 2 × 2 = 4 there, and the
    // 09:31 call alone makes up slot 16.
    EXPECT_EQ(float(r.BigBuy), 3.0f);
    EXPECT_EQ(float(r.AllSell), 12.0f);
    EXPECT_EQ(+r.Data[15].HourMinute, 931);
    EXPECT_EQ(float(r.Data[15].BigSell), 4.0f);
    EXPECT_EQ(float(r.Data[15].Price), 10.75f);
    EXPECT_EQ(float(r.Data[16].AllBuy), 3.0f);

    // Writing a slot also writes the day totals, and nothing else of the record.
    f.WriteBuffer(15);
    f.WriteHead(20240105, 93100, 0, false);
    TstkIlvoDataMinuteDatas m;
    ASSERT_TRUE(f.ReadRecordBufferByCode("000001", &m, sizeof m));
    // The total on disk is already 3 although slot 16, which supplied the third part, still reads
    // as zero. A reader can thus find totals that are ahead of the sum of the stored slots.
    EXPECT_EQ(float(m.BigBuy), 3.0f);
    EXPECT_EQ(float(m.Data[15].BigSell), 4.0f);
    EXPECT_EQ(+m.Data[16].HourMinute, 0) << "slot 16 is not written yet";
    // 16 is the slot of 09:31:00, the time given to the header and to the latest update.
    EXPECT_EQ(f.GetCurrentIndex(), 16);
    // The price minute file carries FileType 4 as well, so that number does not tell the two
    // minute kinds apart; their quick-index fields do.
    EXPECT_EQ(+f.Head()->FileType, 4u);
}

TEST(MinuteFile, WriteCodeKeepsTheSlotsOfTheSameCountAndDropsThemOnAnother) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_MinuteKData f(1, dir.file("Minute.dat"));
    initFile(f, index);
    // The steps a new day's code list goes through. The count comes first because Buff(i) must
    // exist before a code is put in it, and the index is rebuilt last, when codes and header are
    // in the file.
    auto writeDay = [&](std::initializer_list<const char*> codes, uint32_t date) {
        TWriteLock<TBufferFile_MinuteKData> lock(f);
        f.SetRecordCount(int(codes.size()));
        f.ResetBuffer(date);
        int i = 0;
        for (const char* c : codes) f.Buff(i++).Code = c;
        f.WriteCode();
        f.WriteHead(date, 0, 0, false);
        f.BuildIndex(true);
    };
    writeDay({"600000", "600004"}, 20240104);
    {
        TWriteLock<TBufferFile_MinuteKData> lock(f);
        f.UpdateMinuteData(1, 20240104, 100000, 0, 0, 0, 8.0f, 1, 1, false);
        // 10:00 is 45 minutes after 09:15, so this puts slot 45 of the records into the file and
        // leaves the other slots alone.
        f.WriteBuffer(45);
    }
    writeDay({"600000", "600004"}, 20240105);  // next day, same count
    TstkMinuteDatas m;
    // WriteCode writes the codes and leaves stored slots in place when the record count is
    // unchanged. Old minutes thus stay readable after a day change until WriteBuffer replaces them
    // slot by slot.
    ASSERT_TRUE(readByCode(f, "600004", m));
    EXPECT_EQ(float(m.Data[45].Close), 8.0f) << "the previous day's slot stays in the file";

    // Going from two records to three takes the other path: slots from the old layout are dropped
    // and all of them read as zero, for stocks that were there before as well.
    writeDay({"600000", "600004", "600006"}, 20240108);
    ASSERT_TRUE(readByCode(f, "600004", m));
    EXPECT_EQ(+m.Data[45].HourMinute, 0);
    EXPECT_TRUE(allZero(m.Data, sizeof m.Data));
    EXPECT_TRUE(readByCode(f, "600006", m));
    EXPECT_EQ(fs::file_size(f.FileName()), 149 + 3 * sizeof(TstkMinuteDatas));
}

TEST(MinuteFile, OpeningLoadsTheRecordsWhateverLenSays) {
    testutil::TempDir dir;
    TstkMinuteDatas a = minuteCode("600000");
    a.Data[3].Close = 7.5f;
    TstkDataHeaderFull h = header(4, 1, sizeof a);
    // Twelve bytes would not hold even one record. The load still brings slot 3 with its 7.5, so
    // it cannot be going by Len; the count of 1 in the header is what RecordCount reports.
    h.Len = 12;  // wrong
    writeBytes(dir.path() / "Minute.dat", concat(h, a));
    TstkQuickIndex index;
    TBufferFile_MinuteKData f(1, dir.file("Minute.dat"));
    initFile(f, index);
    ASSERT_EQ(f.RecordCount(), 1);
    EXPECT_EQ(float(f.Buff(0).Data[3].Close), 7.5f);
    TstkMinuteDatas m;
    EXPECT_FALSE(readByCode(f, "600000", m)) << "not indexed until BuildIndex(True)";
    f.BuildIndex(true);
    EXPECT_TRUE(readByCode(f, "600000", m));
    // The record read back by position.
    TstkMinuteDatas byPos{};
    // Reading by position needs no index entry, just a position from 0 to RecordCount - 1. Outside
    // that range it returns false.
    EXPECT_TRUE(f.ReadBuffer(0, byPos));
    EXPECT_EQ(float(byPos.Data[3].Close), 7.5f);
    EXPECT_FALSE(f.ReadBuffer(1, byPos));
    EXPECT_FALSE(f.ReadBuffer(-1, byPos));
}

// Each kind finds its code at its own place in raw file bytes and writes its own FileType.
TEST(RealtimeFiles, EachKindReadsItsCodeAndWritesItsFileType) {
    testutil::TempDir dir;
    TstkQuickIndex index, serverIndex;  // declared before the files: an index outlives its files
    // Builds a record from bare bytes, so the place of the code is given by the test and not by
    // the record type under test.
    auto raw = [](size_t recSize, size_t codeAt) {
        std::vector<uint8_t> r(recSize, 0x20);  // blanks everywhere but the code field
        // The literal supplies the six digits and four zero bytes. A 22-byte record that starts
        // with its code gets the digits alone, so the code is followed by blanks there, and
        // GetCodeByIndex must give 300750 in either case.
        std::memcpy(r.data() + codeAt, "300750\0\0\0\0", codeAt == 0 && recSize == 22 ? 6 : 10);
        return r;
    };
    // Puts a file with one handmade record on disk, opens it and checks that the code is found at
    // codeAt, that the index points to the record, and that WriteHead leaves the right FileType.
    auto run = [&](auto& f, size_t codeAt, uint32_t fileType, int field) {
        using F = std::remove_reference_t<decltype(f)>;
        const size_t rs = sizeof(typename F::TRecord);
        std::vector<uint8_t> bytes(149, 0);
        TstkDataHeaderFull h = header(fileType, 1, uint32_t(rs));
        std::memcpy(bytes.data(), &h, 149);
        const auto rec = raw(rs, codeAt);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        writeBytes(f.FileName(), bytes);
        initFile(f, index);
        EXPECT_EQ(f.GetCodeByIndex(0), "300750") << f.FileName();
        // One record is stored, so 1 is just past the end; positions outside the file give an
        // empty code and not an error.
        EXPECT_EQ(f.GetCodeByIndex(1), "");
        EXPECT_EQ(f.GetCodeByIndex(-1), "");
        EXPECT_EQ(f.GetIndexPointer(), field);
        if (field >= 0) {
            // The index holds the address of the record inside the file object, the same one
            // GetRecords returns, and not a copy. Such a pointer is good only while the records
            // stay where they are.
            EXPECT_EQ(index.Slot(300750)->Get(TQuickIndexField(field)), f.GetRecords(0)) << f.FileName();
        }
        TWriteLock<F> lock(f);
        f.WriteBuffer();
        f.WriteHead(20240105, 0, 0, false);
        EXPECT_EQ(+f.Head()->FileType, fileType) << f.FileName();
    };
    TBufferFile_CodeNameEx names(1, dir.file("CodeNameEx.dat"));
    TBufferFile_ClientDetail client(1, dir.file("Detail.dat"));
    TBufferFile_Detail server(1, dir.file("ServerDetail.dat"));
    TBufferFile_MinuteKData minutes(1, dir.file("Minute.dat"));
    TBufferFile_IlvoDetail ilvo(1, dir.file("IlvoDetail.dat"));
    TBufferFile_IlvoDataMinute ilvoMin(1, dir.file("IlvoMinute.dat"));
    TBufferFile_StockInfo info(1, dir.file("StockInfo.dat"));
    // The code table goes first and enters 300750 in the shared index. The minute kinds depend on
    // that, since BuildIndex(false) does not make their records readable by code on an empty
    // index.
    run(names, 0, 2, qiCodeName);
    run(client, 9, 3, qiDetail);
    run(minutes, 0, 4, qiMinute);
    run(ilvo, 8, 22, qiIlvoDetail);
    run(ilvoMin, 0, 4, qiIlvoDataMinute);
    {
        // The server's quote file gets an index of its own, so it cannot disturb the pointers
        // already placed in the shared one. Its code sits at byte 0, against byte 9 in the
        // client's quote record.
        std::vector<uint8_t> bytes = concat(header(3, 1, sizeof(TstkDetailRec)));
        const auto rec = raw(sizeof(TstkDetailRec), 0);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        writeBytes(server.FileName(), bytes);
        initFile(server, serverIndex);
        EXPECT_EQ(server.GetCodeByIndex(0), "300750");
        EXPECT_NE(serverIndex.Slot(300750), nullptr);
    }
    run(info, 0, 10, TBufferFile_StockInfo::NoIndexField);
    // This kind has no field in the index, so even a forced build reports false and adds nothing.
    EXPECT_FALSE(info.BuildIndex(true));
    EXPECT_EQ(index.EntryCount(), 1) << "one entry shared by every kind";
}

TEST(CodeTable, IndexOfAndWholeReads) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_CodeNameEx f(1, dir.file("CodeNameEx.dat"));
    initFile(f, index);
    EXPECT_EQ(f.IndexOf("600000"), -1) << "empty file";
    {
        TWriteLock<TBufferFile_CodeNameEx> lock(f);
        f.SetRecordCount(4);
        const char* codes[] = {"600004", "600006", "600000", "600000"};
        // 600000 is entered twice on purpose, at positions 2 and 3, to settle which one a search
        // gives.
        for (int i = 0; i < 4; ++i) f.Buff(i) = codeName(codes[i]);
        f.WriteBuffer();
        f.WriteHead(20240105, 93000, 45296.375, false);
        f.BuildIndex(true);
    }
    // WriteHead(20240105, 93000, 45296.375, False) of a Shanghai code table of four records
    // (storeFixtures.py).
    const auto bytes = readBytes(f.FileName());
    EXPECT_EQ(hexOf(bytes, 0, 149),
              "0100000002000000580000009500000001000000000c1ee6400400000000e9d63401486b0100000000000000000000"
              "0000000000000000"
              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000000000000000"
              "000000000000000000000000000000000000000000000000000000000000000000000000000000");
    // The write lock ended with the block above, so the read lock is not nested in it.
    TReadLock<TBufferFile_CodeNameEx> lock(f);
    // The first of the two equal codes is returned. The search wants the full code: the five
    // digits of 60000 match nothing although three stored codes begin with them.
    EXPECT_EQ(f.IndexOf("600000"), 2);
    EXPECT_EQ(f.IndexOf("600006"), 1);
    EXPECT_EQ(f.IndexOf("60000"), -1);
    std::vector<TstkCodeNameEx> all;
    ASSERT_TRUE(f.ReadBuffer(all));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].Code.ToString(), "600006");
}

TEST(QuoteFile, BackupBufferKeepsThePreviousQuotes) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_Detail f(1, dir.file("Detail.dat"));
    initFile(f, index);
    TWriteLock<TBufferFile_Detail> lock(f);
    f.SetRecordCount(2);
    // SetRecordCount sizes the backup array along with the main one, so the two can be compared
    // record by record.
    EXPECT_EQ(f.PrevBuff().size(), 2u);
    f.Buff(0).Code = "600000";
    f.Buff(0).Close = 5.5f;
    f.Buff(1).Code = "600004";
    f.WriteBuffer();
    // The header has to be written before the backup, because BackupBuffer takes the number of
    // bytes to copy from its Len.
    f.WriteHead(20240105, 93000, 0, false);
    f.BackupBuffer();
    EXPECT_EQ(f.PrevBuff()[0].Code.ToString(), "600000");
    EXPECT_EQ(float(f.PrevBuff()[0].Close), 5.5f);
    f.ResetBackupBuffer();
    EXPECT_TRUE(allZero(f.PrevBuff().data(), 2 * sizeof(TstkDetailRec)));
    // A header claiming more bytes than the array or the view holds copies only what fits.
    f.Head()->Len = 100000;
    f.BackupBuffer();
    // The backup was zeroed just before, so this code can only come from the second copy, which
    // was cut to size and not refused.
    EXPECT_EQ(f.PrevBuff()[1].Code.ToString(), "600004");
    f.SetRecordCount(5);
    EXPECT_EQ(f.PrevBuff().size(), 5u);
}

// A market's files through a trading day, the way the protocol writer and the chart use them:
// the code list arrives, the other files take it, quotes and big-order totals are written by
// code, minutes slot by slot; everything reads back by code.
TEST(RealtimeFiles, AMarketThroughADayMinuteByMinute) {
    testutil::TempDir dir;
    TstkQuickIndex index;
    TBufferFile_CodeNameEx names(1, dir.file("data/sh/CodeNameEx.dat"));
    TBufferFile_ClientDetail quotes(1, dir.file("data/sh/Detail.dat"));
    TBufferFile_MinuteKData minutes(1, dir.file("data/sh/Minute.dat"));
    TBufferFile_IlvoDetail ilvo(1, dir.file("data/sh/IlvoDetail.dat"));
    TBufferFile_IlvoDataMinute ilvoMin(1, dir.file("data/sh/IlvoMinute.dat"));
    initFile(names, index);
    initFile(quotes, index);
    initFile(minutes, index);
    initFile(ilvo, index);
    initFile(ilvoMin, index);

    const std::vector<std::string> codes = {"600000", "600004", "600006", "600007", "600008"};
    const uint32_t date = 20240105;
    {
        TWriteLock<TBufferFile_CodeNameEx> lock(names);
        names.SetRecordCount(int(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i) names.Buff(int(i)) = codeName(codes[i].c_str());
        names.WriteBuffer();
        names.WriteHead(date, 91500, 0, false);
        names.BuildIndex(true);
    }
    // Gives a file the day's code list once. A header that already bears the date means the list
    // was taken, and the function returns before any buffer is touched, which protects quotes
    // written since. Head() is tested first because it may be null.
    auto putCodes = [&](auto& f, auto setCode, bool minuteKind) {
        using F = std::remove_reference_t<decltype(f)>;
        TWriteLock<F> lock(f);
        if (f.Head() && f.Head()->Date == date) return;
        f.SetRecordCount(int(codes.size()));
        f.ResetBuffer(date);
        for (size_t i = 0; i < codes.size(); ++i) setCode(f.Buff(int(i)), codes[i]);
        // Chosen at compile time by what the file type offers. The minute kinds have WriteCode and
        // put out codes without their slots; the quote and big-order files have no such method and
        // write whole records.
        if constexpr (requires { f.WriteCode(); }) {
            f.WriteCode();
        } else {
            f.WriteBuffer();
        }
        f.WriteHead(date, 0, 0, false);
        // Despite its name the flag is true for the quote file too; what it decides is whether the
        // index is rebuilt here. The two big-order files go without, and their records are still
        // reached by code further down.
        if (minuteKind) f.BuildIndex(true);
    };
    putCodes(
        quotes, [](auto& r, const std::string& c) { r.Code = c; }, true);
    putCodes(
        minutes, [](auto& r, const std::string& c) { r.Code = c; }, true);
    putCodes(
        ilvo, [](auto& r, const std::string& c) { r.Code = c; }, false);
    putCodes(
        ilvoMin, [](auto& r, const std::string& c) { r.Code = c; }, false);

    for (uint32_t t : {93000u, 93100u, 93200u}) {
        for (size_t i = 0; i < codes.size(); ++i) {
            // The remainder turns the minute into a price step: 93000, 93100 and 93200 give 0, 1
            // and 2. For the fifth stock at 09:32 that is 10 + 4 + 2 = 16, the value looked for at
            // the end.
            const float price = 10.0f + float(i) + float(t % 1000) / 100.0f;
            {
                TWriteLock<TBufferFile_ClientDetail> lock(quotes);
                TstkDetailClientRec q = quote(codes[i].c_str(), price, date);
                q.Time = t;
                ASSERT_TRUE(quotes.WriteRecordBufferByCode(codes[i], &q, sizeof q));
            }
            {
                TWriteLock<TBufferFile_IlvoDetail> lock(ilvo);
                TstkIlvoRealtime r{};
                r.Date = date;
                r.Time = t;
                r.Code = codes[i];
                r.BigBuy = price;
                ASSERT_TRUE(ilvo.WriteRecordBufferByCode(codes[i], &r, sizeof r));
            }
            TWriteLock<TBufferFile_MinuteKData> lock(minutes);
            // Adding 30 means thirty seconds past the minute, so the three rounds fall in slots
            // 15, 16 and 17.
            minutes.UpdateMinuteData(int(i), date, t + 30, 0, 0, 0, price, float(t), float(t) * price, false);
        }
        // The lock of the inner loop is released after each stock, so this one is not nested. One
        // call then writes the finished slot for all the stocks, after each has been updated in
        // memory.
        TWriteLock<TBufferFile_MinuteKData> lock(minutes);
        minutes.WriteBuffer(TBufferFile_MinuteKData::DateTimeToIndex(t + 30));
        minutes.WriteHead(date, t, 0, false);
    }

    for (size_t i = 0; i < codes.size(); ++i) {
        TstkCodeNameEx n;
        ASSERT_TRUE(readByCode(names, codes[i], n));
        TstkDetailClientRec q;
        ASSERT_TRUE(readByCode(quotes, codes[i], q));
        EXPECT_EQ(+q.Time, 93200u);
        EXPECT_EQ(float(q.Close), 10.0f + float(i) + 2.0f);
        TstkIlvoRealtime r;
        ASSERT_TRUE(readByCode(ilvo, codes[i], r));
        EXPECT_EQ(float(r.BigBuy), float(q.Close));
        TstkMinuteDatas m;
        ASSERT_TRUE(readByCode(minutes, codes[i], m));
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(+m.Data[15 + s].HourMinute, 931 + s);
            EXPECT_EQ(float(m.Data[15 + s].Close), 10.0f + float(i) + float(s));
        }
        // No price came for 09:33, so slot 18 must be empty; a slot written one place too far
        // would show here.
        EXPECT_EQ(+m.Data[18].HourMinute, 0);
        TstkIlvoDataMinuteDatas im;
        // No big-order minutes were added during the day. The record is found and holds its code
        // through WriteCode alone.
        ASSERT_TRUE(readByCode(ilvoMin, codes[i], im));
        EXPECT_EQ(im.Code.ToString(), codes[i]);
    }
    // Five files share the index, yet there is one entry for each stock and not for each file and
    // stock.
    EXPECT_EQ(index.EntryCount(), int(codes.size()));

    // The same day's code reply again: every file keeps what it holds.
    putCodes(
        quotes, [](auto& r, const std::string&) { r.Code = "999999"; }, true);
    TstkDetailClientRec q;
    ASSERT_TRUE(readByCode(quotes, "600008", q));
    EXPECT_EQ(float(q.Close), 16.0f);
}

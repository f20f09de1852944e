// The whole local store from an empty program folder: both markets, the sector store and the
// ex-rights and buy/sell-point stores, written the way the reply dispatcher writes them, then
// reopened and read back. Also the diagnosis history file.
#include "stkFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "stkVoskHisFile.h"
#include "storeTestUtil.h"
#include "testUtil.h"

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// Derives a whole quote from one price: with close 11 it gives yesterday's close 10, open 10.5,
// high 11.5 and low 10.3. It carries no date or time, because WriteDetail takes those as separate
// arguments.
TstkDetailRec wireQuote(const char* code, float close) {
    TstkDetailRec q{};
    q.Code = code;
    q.YClose = close - 1;
    q.Open = close - 0.5f;
    q.High = close + 0.5f;
    q.Low = close - 0.7f;
    q.Close = close;
    q.Volume = 1000;
    q.Amount = 1e6f;
    return q;
}

// The code-list reply: code table and the quote file take the day's codes.
void applyCodeTable(TClientFileManater& m, const std::vector<const char*>& codes, uint32_t date) {
    {
        // The code table is filled in its own block so that its write lock is released before the
        // quote file is locked.
        auto* f = m.CodeName();
        TWriteLock<TBufferFile_CodeNameEx> lock(*f);
        // The record count is set first, because the loop then writes into record slots by
        // position.
        f->SetRecordCount(int(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i) f->Buff(int(i)) = codeName(codes[i]);
        f->WriteBuffer();
        // The header follows the records, and the index is built last, so that lookups by code
        // work as soon as the function returns.
        f->WriteHead(date, 150000, 45000.0, true);
        f->BuildIndex(true);
    }
    auto* d = m.Detail();
    TWriteLock<TBufferFile_ClientDetail> lock(*d);
    d->SetRecordCount(int(codes.size()));
    // Stored quotes are dated the day before the table: 20240105 gives 20240104. This is plain
    // integer subtraction, so the date passed in must not be the first of a month.
    for (size_t i = 0; i < codes.size(); ++i) d->Buff(int(i)) = quote(codes[i], 10, date - 1);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The closed mark makes the next quote for this code turn the stored one into a day bar.
        // QuotesBecomeBarsOnlyAfterAClose clears it on one code to show the other path.
        d->Buff(int(i)).MarketClosed = true;  // yesterday's close
        d->Buff(int(i)).High = 10.5f;
        d->Buff(int(i)).Low = 9.2f;
    }
    d->WriteBuffer();
    d->WriteHead(date, 150000, 45000.0, true);
    d->BuildIndex(true);
}

}  // namespace

// Opening the store is enough to make its folders and files. The files stay at zero bytes, without
// even a header, until a reply is written.
TEST(ClientStore, OpensFromAnEmptyFolderWithItsFoldersAndEmptyFiles) {
    testutil::TempDir dir;
    // The base path ends with a slash in these tests, and the store's own folders are looked for
    // directly below it.
    const std::string base = dir.path().string() + "/";
    TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));
    for (const char* d : {"data/sh", "data/sh/Day", "data/sh/IlvoDay", "data/sh/Score"})
        EXPECT_TRUE(fs::is_directory(dir.path() / d)) << d;
    for (const char* f : {"CodeNameEx.dat", "Detail.dat", "Minute.dat", "IlvoDetail.dat", "IlvoMinute.dat"}) {
        ASSERT_TRUE(fs::exists(dir.path() / "data/sh" / f)) << f;
        EXPECT_EQ(fs::file_size(dir.path() / "data/sh" / f), 0u) << f;
    }
    EXPECT_EQ(sh.Index()->EntryCount(), 0);
    EXPECT_EQ(sh.CQManager(), nullptr);
    EXPECT_EQ(sh.CQTable(), nullptr);
    // No code table has been written, so the index has no entry for the code and the quote is
    // refused.
    EXPECT_FALSE(sh.WriteDetail(false, 20240105, 93000, wireQuote("600000", 10)));
    // Market 0 is refused with an exception while the paths are built, before any store object
    // exists.
    EXPECT_THROW(TClientStorePaths::ForMarket(0, base), std::invalid_argument);
}

// Two listed codes get the same treatment except for the closed mark. The first quote of the new
// day must produce a bar for one and none for the other, while both quotes are accepted.
TEST(ClientStore, QuotesBecomeBarsOnlyAfterAClose) {
    testutil::TempDir dir;
    const std::string base = dir.path().string() + "/";
    TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));
    applyCodeTable(sh, {"600000", "600001"}, 20240105);
    // 600001's stored quote is not a close: no bar.
    {
        // The record is changed in place through the index pointer, so the write lock is held for
        // it. It ends with this block, before WriteDetail runs.
        TWriteLock<TBufferFile_ClientDetail> lock(*sh.Detail());
        // Lookup returns an untyped pointer, so the cast must match the kind asked for, here the
        // quote record.
        auto* rec = static_cast<TstkDetailClientRec*>(sh.Index()->Lookup("600001", qiDetail));
        ASSERT_NE(rec, nullptr);
        rec->MarketClosed = false;
    }
    // The stored quote of 20240104 is a close, so it goes to the day file before the quote of
    // 20240105 takes its place.
    EXPECT_TRUE(sh.WriteDetail(false, 20240105, 93100, wireQuote("600000", 11)));
    EXPECT_TRUE(sh.WriteDetail(false, 20240105, 93100, wireQuote("600001", 12)));
    // A second quote with the same date and time is refused even though its price differs. The
    // read at the end therefore finds 11 and not 13.
    EXPECT_FALSE(sh.WriteDetail(false, 20240105, 93100, wireQuote("600000", 13)));  // same time
    EXPECT_FALSE(sh.WriteDetail(false, 20240105, 93200, wireQuote("600009", 13)));  // not listed

    uint32_t date = 0, count = 0;
    ASSERT_TRUE(sh.Day()->GetLastDate("600000", date, count));
    // The bar carries the date of the stored close, 20240104, not that of the quote which
    // triggered it.
    EXPECT_EQ(date, 20240104u);
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(sh.Day()->Exists("600001"));

    TstkDetailClientRec got{};
    TReadLock<TBufferFile_ClientDetail> lock(*sh.Detail());
    ASSERT_TRUE(sh.Detail()->ReadRecordBufferByCode("600000", &got, sizeof got));
    // The unary plus makes a plain value of the field, since the macro takes its arguments by
    // reference.
    EXPECT_EQ(+got.Date, 20240105u);
    EXPECT_EQ(+got.Time, 93100u);
    EXPECT_EQ(float(got.Close), 11.0f);
}

// A store whose companions of the code table (minutes, quotes, big-order totals and minutes) do
// not carry the table's day and count, whatever made them so, has them set up again from the
// table when it opens; one log line each. A companion that follows the table keeps its bytes.
TEST(ClientStore, CompanionsThatDoNotFollowTheCodeTableAreSetUpAgainWhenItOpens) {
    // Static storage lets the log lambda use the list without capturing it, and keeps the list
    // alive longer than the hook.
    static std::vector<std::string> lines;
    // Installs the log hook for this test and removes it on each way out, including an early
    // return from a failed ASSERT.
    struct Capture {
        Capture() {
            bufferfile::SetBuffFileLogProc([](std::string_view t) { lines.emplace_back(t); });
        }
        ~Capture() { bufferfile::SetBuffFileLogProc(nullptr); }
    } capture;
    constexpr uint32_t kDay = 20240105;
    const std::vector<const char*> codes = {"600000", "600004", "601318"};
    struct File {
        // The size of one record gives the expected length of each file: a 149-byte header plus
        // three records.
        const char* name;
        size_t record;
    } files[] = {{"Minute.dat", sizeof(TstkMinuteDatas)},
                 {"Detail.dat", sizeof(TstkDetailClientRec)},
                 {"IlvoDetail.dat", sizeof(TstkIlvoRealtime)},
                 {"IlvoMinute.dat", sizeof(TstkIlvoDataMinuteDatas)}};
    // What a companion may hold after a kill, a damage or an older program.
    using Damage = std::function<void(const fs::path&, size_t)>;
    // Changes header fields in the file and leaves the bytes after the header alone. The header is
    // copied out and back because the byte buffer is no header object. The file must already hold
    // a full header.
    auto setHead = [](const fs::path& p, auto change) {
        std::vector<uint8_t> b = readBytes(p);
        TstkDataHeaderFull h;
        std::memcpy(&h, b.data(), sizeof h);
        change(h);
        std::memcpy(b.data(), &h, sizeof h);
        writeBytes(p, b);
    };
    struct Case {
        const char* name;
        Damage damage;
        // The first flag expects the file to be built again with one log line. The second expects
        // the old file to be kept beside it with the suffix .bad, which only the cut-short case
        // does.
        bool setUp, setAside;
    } cases[] = {
        {"follows", [](const fs::path&, size_t) {}, false, false},
        {"missing", [](const fs::path& p, size_t) { fs::remove(p); }, true, false},
        {"empty", [](const fs::path& p, size_t) { writeBytes(p, {}); }, true, false},
        {"all-zero header",
         [](const fs::path& p, size_t rec) { writeBytes(p, std::vector<uint8_t>(149 + 3 * rec)); }, true,
         false},
        {"yesterday's list",
         [&](const fs::path& p, size_t) { setHead(p, [](TstkDataHeaderFull& h) { h.Date = kDay - 1; }); },
         true, false},
        {"another count",
         [](const fs::path& p, size_t rec) {
             // The day is right and the file is complete for two records, but the table lists
             // three. Resizing fills the two records with zeros.
             writeBytes(p, concat(header(1, 2, uint32_t(rec), 1, kDay)));
             std::vector<uint8_t> b = readBytes(p);
             b.resize(149 + 2 * rec);
             writeBytes(p, b);
         },
         true, false},
        {"cut short",
         [](const fs::path& p, size_t rec) {
             // The header still announces three records while only one is left, so the file
             // contradicts itself and is set aside before the rebuild.
             std::vector<uint8_t> b = readBytes(p);
             b.resize(149 + rec);
             writeBytes(p, b);
         },
         true, true},
    };
    // Four files times seven cases make 28 runs. Each has its own folder, so a .bad file or a
    // rebuilt file from one run can't affect the next.
    for (const File& f : files)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            testutil::TempDir dir;
            const std::string base = dir.path().string() + "/";
            {
                // This first store lives only in the inner block. It must be gone before the file
                // is damaged and the folder is opened again.
                TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));
                {
                    auto* t = sh.CodeName();
                    TWriteLock<TBufferFile_CodeNameEx> lock(*t);
                    t->SetRecordCount(int(codes.size()));
                    for (size_t i = 0; i < codes.size(); ++i) t->Buff(int(i)) = codeName(codes[i]);
                    t->WriteBuffer();
                    t->WriteHead(kDay, 91500, 45296.25, false);
                    t->BuildIndex(true);
                }
                // The result of 4 counts the companions set up, one for each entry in the file
                // list above.
                EXPECT_EQ(sh.SetUpCodeList(sh.CodeName()->Buff().data(), 3, kDay, 45296.25, "test"), 4);
                // Puts real data for the middle code into the quote file. Without it, a needless
                // rebuild in the untouched case could produce the same bytes and pass unnoticed.
                ASSERT_TRUE(sh.WriteDetail(false, kDay, 93000, [] {
                    TstkDetailRec q{};
                    q.Code = "600004";
                    q.Close = 7.5f;
                    return q;
                }()));
            }
            const fs::path file = dir.path() / "data/sh" / f.name;
            const std::vector<uint8_t> before = readBytes(file);
            c.damage(file, f.record);
            // Drops what the first store logged, since its own setup could otherwise be counted as
            // the rebuild under test.
            lines.clear();
            TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));

            int setUp = 0;
            for (const std::string& l : lines)
                if (l.find("set up for the code list") != std::string::npos) {
                    ++setUp;
                    // The line must name the damaged file, so rebuilding the wrong companion fails
                    // here even if the number of lines is right.
                    EXPECT_NE(l.find(f.name), std::string::npos) << l;
                }
            EXPECT_EQ(setUp, c.setUp ? 1 : 0);
            EXPECT_EQ(fs::exists(file.string() + ".bad"), c.setAside);
            // All four companions are checked, not just the damaged one, because repairing one
            // must leave the others in step with the table.
            for (const File& g : files) {
                const std::vector<uint8_t> b = readBytes(dir.path() / "data/sh" / g.name);
                // Must stop the test on a wrong size, as the copy below reads a whole header from
                // these bytes.
                ASSERT_EQ(b.size(), 149 + 3 * g.record) << g.name;
                TstkDataHeaderFull h;
                std::memcpy(&h, b.data(), sizeof h);
                EXPECT_EQ(+h.Date, kDay) << g.name;
                EXPECT_EQ(+h.Count, 3u) << g.name;
                EXPECT_EQ(+h.Len, 3 * g.record) << g.name;
            }
            // Only the untouched file can be compared byte by byte. A rebuilt quote file no longer
            // has the price written for 600004.
            if (!c.setUp) EXPECT_EQ(readBytes(file), before);
            // Every code of the day has its quote record again.
            TReadLock<TBufferFile_ClientDetail> lock(*sh.Detail());
            for (const char* code : codes) EXPECT_NE(sh.Index()->Lookup(code, qiDetail), nullptr) << code;
        }
}

TEST(SectorStore, OpensFromAnEmptyFolderAndTakesACodeNameReply) {
    testutil::TempDir dir;
    TPlateFileManater a(dir.file("other"));
    // The same folder with and without a trailing slash must lead to the same file name.
    TPlateFileManater b(dir.file("other") + "/");
    EXPECT_EQ(a.CodeName()->FileName(), b.CodeName()->FileName());
    for (const char* f : {"CodeNameEx.dat", "PlateStock.dat", "Detail.dat", "IlvoDetail.dat", "Minute.dat"})
        EXPECT_EQ(fs::file_size(dir.path() / "other" / f), 0u) << f;
    // With a file of zero bytes there is no header to point at, so Head gives null and callers
    // must check it before reading a field.
    EXPECT_EQ(a.CodeName()->Head(), nullptr);
    EXPECT_FALSE(a.WriteDetail(true, 1, 2, TstkDetailRec{}));

    const std::vector<const char*> codes{"880001", "880002", "880003"};
    {
        auto* f = a.CodeName();
        TWriteLock<TBufferFile_PlateCodeName> lock(*f);
        f->SetRecordCount(3);
        for (int i = 0; i < 3; ++i) f->Buff(i).Code = codes[size_t(i)];
        f->WriteBuffer();
        f->WriteHead(20240105, 150000, 45000.0, false);
        f->BuildIndex(true);
    }
    {
        // This block makes no BuildIndex call, yet the lookup of qiIlvoDetail at the end must find
        // the record.
        auto* f = a.IlvoDetail();
        TWriteLock<TBufferFile_PlateIlvoDetail> lock(*f);
        f->SetRecordCount(3);
        for (int i = 0; i < 3; ++i) f->Buff(i).Code = codes[size_t(i)];
        f->WriteBuffer();
        f->WriteHead(20240105, 150000, 45000.0, false);
    }
    // Fixes the record sizes on disk: 149 + 66 = 215 bytes for the code table and 149 + 42 = 191
    // for the other file.
    EXPECT_EQ(fs::file_size(dir.path() / "other/CodeNameEx.dat"), 149u + 22 * 3);
    EXPECT_EQ(fs::file_size(dir.path() / "other/IlvoDetail.dat"), 149u + 14 * 3);
    EXPECT_EQ(+a.CodeName()->Head()->FileType, 30u);
    EXPECT_EQ(+a.IlvoDetail()->Head()->FileType, 30u);
    // Sector files carry market 0, the number that ForMarket refuses for the two market stores.
    EXPECT_EQ(+a.CodeName()->Head()->MarketID, 0);
    EXPECT_NE(a.Index()->Lookup("880002", qiCodeName), nullptr);
    EXPECT_NE(a.Index()->Lookup("880002", qiIlvoDetail), nullptr);
}

TEST(LocalStore, WrittenAsTheDispatcherWritesAndReadBackAfterARestart) {
    testutil::TempDir dir;
    const std::string base = dir.path().string() + "/";
    const TstkCQRec ev{20240105, 0.5f, 0.3f, 0, 0, 0};
    const TstkBuySellPointRec pts[2] = {{20240103, 1}, {20240104, 2}};
    {
        // The writers live in this block and are destroyed at its end, so the later reads use new
        // objects. The ex-rights store is built first with the spelling "Data", which decides the
        // folder name checked at the end.
        auto cq = std::make_unique<TstkCQManager>(nullptr, "", base + "Data/sh/cq/", base + "Data/sz/cq/",
                                                  base + "Data/other/CQData.Dat");
        cq->RemapFile();
        auto bsp =
            std::make_unique<TstkBSPManager>(nullptr, "", base + "data/sh/bsp", base + "data/sz/bsp", "");
        bsp->RemapFile();
        TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));
        TClientFileManater sz(2, TClientStorePaths::ForMarket(2, base));
        TPlateFileManater plate(base + "data/other");

        // The code tables come first, because WriteDetail refuses a code that is not listed.
        applyCodeTable(sh, {"600000"}, 20240105);
        applyCodeTable(sz, {"000001", "300750"}, 20240105);
        ASSERT_TRUE(sz.WriteDetail(false, 20240105, 100000, wireQuote("000001", 9)));
        const TstkDayRec bars[2] = {TstkDayRec::Create(20240102, 1, 2, 0.5f, 1.5f, 100, 1000),
                                    TstkDayRec::Create(20240103, 1.5f, 2, 1, 1.8f, 100, 1000)};
        // The bars for 600000 come only from this call. No later quote is written for that code,
        // so its stored close adds no third bar.
        ASSERT_TRUE(sh.Day()->Append("600000", 1, bars, 0, 2));
        {
            cq->LockWrite();
            cq->AppendData("600000", 1, ev.Date, ev.Dividend, ev.Bonus, ev.Extension, ev.Issue,
                           ev.IssuePrice);
            // The second event has the same code and date but different numbers. The read after
            // the restart must give one event with the first values, 0.5 and 0.3.
            cq->AppendData("600000", 1, ev.Date, 9, 9, 9, 9, 9);  // listed twice in one reply
            cq->WriteHead(20240105, 0, 1, 0);
            cq->UnlockWrite();
        }
        {
            bsp->LockWrite();
            ASSERT_TRUE(bsp->AppendData("300750", 2, 0, 2, 20240104, 20240105, pts));
            bsp->UnlockWrite();
        }
        ASSERT_TRUE(sh.ScoreDay()->AppendData("600000", 20240105, 88, 1));
    }
    // A restart: everything mapped again from disk.
    TstkCQManager cq(nullptr, "", base + "Data/sh/cq/", base + "Data/sz/cq/", base + "Data/other/CQData.Dat");
    cq.RemapFile();
    TstkBSPManager bsp(nullptr, "", base + "data/sh/bsp", base + "data/sz/bsp", "");
    TClientFileManater sh(1, TClientStorePaths::ForMarket(1, base));
    TClientFileManater sz(2, TClientStorePaths::ForMarket(2, base));
    TPlateFileManater plate(base + "data/other");

    EXPECT_NE(sh.Index()->Lookup("600000", qiCodeName), nullptr);
    EXPECT_NE(sz.Index()->Lookup("300750", qiDetail), nullptr);
    // Each market has its own index, so a code listed only in the second market is not found in
    // the first.
    EXPECT_EQ(sh.Index()->Lookup("300750", qiDetail), nullptr);
    {
        TstkDetailClientRec q{};
        TReadLock<TBufferFile_ClientDetail> lock(*sz.Detail());
        ASSERT_TRUE(sz.Detail()->ReadRecordBufferByCode("000001", &q, sizeof q));
        EXPECT_EQ(+q.Time, 100000u);
        EXPECT_EQ(float(q.Close), 9.0f);
    }
    uint32_t date = 0, count = 0;
    ASSERT_TRUE(sz.Day()->GetLastDate("000001", date, count));  // yesterday's close became a bar
    EXPECT_EQ(date, 20240104u);
    TstkDataHeaderFull h;
    std::vector<TstkDayRec> bars;
    ASSERT_TRUE(sh.Day()->ReadFile("600000", h, bars));
    EXPECT_EQ(bars.size(), 2u);

    std::vector<TstkCQRec> evs;
    cq.ReadByCode("600000", 1, evs);
    ASSERT_EQ(evs.size(), 1u);
    // Comparing the hex text covers every byte of the record, and a mismatch shows which bytes
    // differ.
    EXPECT_EQ(hexOf(&evs[0], sizeof ev), hexOf(&ev, sizeof ev));
    ASSERT_NE(cq.GetHead(), nullptr);
    EXPECT_EQ(+cq.GetHead()->Date, 20240105u);
    const uint32_t check = cq.GetHead()->CheckVal, headDate = cq.GetHead()->Date;
    // After this WriteHead call, the check value in the header equals the header's date.
    EXPECT_EQ(check, headDate);

    std::vector<TstkBuySellPointRec> got;
    bsp.ReadByCode("300750", 2, got);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(hexOf(got.data(), sizeof pts), hexOf(pts, sizeof pts));

    std::vector<TstkScoreDayRec> sc;
    ASSERT_TRUE(sh.ScoreDay()->ReadByCode("600000", sc));
    ASSERT_EQ(sc.size(), 1u);
    EXPECT_EQ(+sc[0].Score, 88.0f);
    // data/ and Data/ are one folder: the first spelling made on disk is kept.
    EXPECT_TRUE(fs::exists(dir.path() / "Data/sh/Score/600000.sco"));
    // Needs a file system that tells upper from lower case; elsewhere "data" would be found as
    // "Data".
    EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

// ---- diagnosis history ---------------------------------------------------------------------

TEST(VoskHisFile, CreatedWithItsHeaderAndAShortFileRewritten) {
    testutil::TempDir dir;
    const std::string name = TVoskHisFile::UserFileName(dir.path().string(), "user_01");
    {
        TVoskHisFile v(name);
        EXPECT_TRUE(v.Data.empty());
    }
    // Everything not set below is zero, and the new file must consist of exactly this header.
    TstkDataHeaderFull h{};
    h.Version = 1;
    h.FileType = 100;
    h.DataPos = 149;
    EXPECT_EQ(hexOf(readBytes(name)), hexOf(&h, sizeof h));

    // Twenty bytes are less than a header, so the file can't hold records and opening it writes a
    // fresh header.
    writeBytes(name, std::vector<uint8_t>(20, 0xEE));
    { TVoskHisFile v(name); }
    EXPECT_EQ(hexOf(readBytes(name), 0, 149), hexOf(&h, sizeof h));

    // A user name becomes part of a path, so separators, dots that climb a folder, spaces and the
    // empty name raise an exception.
    for (const char* bad : {"../x", "", "a/b", "..", "a b"})
        EXPECT_THROW(TVoskHisFile::UserFileName(dir.path().string(), bad), std::invalid_argument) << bad;
}

TEST(VoskHisFile, RecordsReadBackAndDamagedHeadersRaise) {
    testutil::TempDir dir;
    const std::string name = dir.file("vosk.dat");
    TstkDataHeaderFull h{};
    h.Version = 1;
    h.FileType = 100;
    h.DataPos = 149;
    h.Count = 2;
    // The length counts the bytes of the records alone, without the header.
    h.Len = 2 * sizeof(TVoskDiskRecord);
    TVoskDiskRecord r[2]{};
    r[0].Code = "600000";
    r[0].Date = 45000.5;
    r[0].Score = 71;
    r[1].Code = "000001";
    writeBytes(name, concat(h, r));
    {
        TVoskHisFile v(name);
        ASSERT_EQ(v.Data.size(), 2u);
        EXPECT_EQ(v.Data[0].Code, "600000");
        EXPECT_EQ(v.Data[0].Score, 71.0f);
        // Another open may not write the file meanwhile.
        EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
    }
    // Both counts promise more than the two records present. The second also exceeds 32 bits once
    // multiplied by the record size, so a wrapped product must not let it pass.
    for (uint32_t count : {3u, 4000000000u}) {
        h.Count = count;
        const auto bytes = concat(h, r);
        writeBytes(name, bytes);
        EXPECT_THROW(TVoskHisFile v(name), EReadError) << count;
        // A full header with a wrong count is reported and the file stays as it was, unlike the
        // short file, which is rewritten.
        EXPECT_EQ(readBytes(name), bytes);
    }
}

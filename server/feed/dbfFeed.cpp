/*
 * Turns posted quote files into the stored code table, quotes and minute data of one market, and
 * tells the event handlers what changed. PostFileChange reads a file on the caller's thread and
 * queues its bytes; one worker thread takes them in order through ProcessFile, which converts into
 * memory buffers first and then writes each store under its own lock. FLock guards the queue, the
 * stop flag, the busy count and the last finished snapshot. The last quotes of a day must be
 * handed over, or kept on disk, before a new day's quotes replace them.
 */
#include "dbfFeed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "JMW_Protocol_V2.h"
#include "MREWSync.h"
#include "programPath.h"

namespace quotefeed {

namespace {

// Both integers carry their fields as decimal digits: 20240315 and 93005 give "2024-03-15
// 09:30:05".
std::string dateTimeText(TDateTime v) {
    char buf[32];
    const uint32_t d = DateTimeToIntDate(v), t = DateTimeToIntTime(v);
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", d / 10000, d / 100 % 100, d % 100,
                  t / 10000, t / 100 % 100, t % 100);
    return buf;
}

// An empty file counts as read and leaves AData empty. False means the file could not be opened,
// measured or read to its full length.
bool readFile(const std::string& AFile, std::vector<uint8_t>& AData) {
    std::ifstream in(AFile, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff n = in.tellg();
    if (n < 0) return false;
    in.seekg(0);
    AData.resize(size_t(n));
    return n == 0 || bool(in.read(reinterpret_cast<char*>(AData.data()), n));
}

// Replaces AFile whole with what AWrite writes: readers never see half a file.
template <class Write>
void writeFileAtomic(const std::string& AFile, Write&& AWrite) {
    const std::string tmp = AFile + ".tmp";
    {
        // The inner block ends the stream's life before the rename, so the file is flushed and
        // closed when it takes its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        AWrite(out);
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    std::filesystem::rename(tmp, AFile);
}

}  // namespace

TDBFThreadPool::TDBFThreadPool(uint8_t AMarket, const std::string& ADestPath) : FMarket(AMarket) {
    if (AMarket != MARKET_SH && AMarket != MARKET_SZ) throw std::invalid_argument("参数异常");
    FFileManager = std::make_unique<TServerFileManager>(AMarket, ADestPath);
}

TDBFThreadPool::~TDBFThreadPool() {
    Stop();
}

// The flag is set under the lock so that the worker cannot miss it between testing its condition
// and going to sleep. A file in progress is finished first, while files still queued are dropped.
// A second call finds nothing to join.
void TDBFThreadPool::Stop() {
    {
        std::lock_guard<std::mutex> g(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TDBFThreadPool::Start() {
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
}

TFeedSnapshot TDBFThreadPool::LastSnapshot() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDone;
}

// Counts the file being converted too: two queued and one in progress give 3. Zero therefore means
// that everything posted has been dealt with, successfully or not.
int TDBFThreadPool::Pending() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FQueue.size()) + FBusy;
}

// Exceptions from the log handler are swallowed because this is called inside catch blocks, where
// a second exception would replace the first or end the worker.
void TDBFThreadPool::Log(const std::string& AText) const {
    if (!FEvents.OnLog) return;
    try {
        FEvents.OnLog(AText);
    } catch (...) {
    }
}

// Calls an event handler if one is set, and turns its exceptions into log lines, so a failing
// handler cannot stop the file that raised the event.
template <class F, class... A>
void TDBFThreadPool::Fire(const char* AName, const F& AEvent, A&&... AArgs) const {
    if (!AEvent) return;
    try {
        AEvent(std::forward<A>(AArgs)...);
    } catch (const std::exception& e) {
        Log(std::string("error: ") + AName + ": " + e.what());
    } catch (...) {
        Log(std::string("error: ") + AName + " failed");
    }
}

// Unlike Fire, this reports the outcome, because the caller has to keep the message when it was
// not taken. True means the handler returned without throwing; having no handler counts as not
// handed over.
bool TDBFThreadPool::HandOverDay(const std::vector<uint8_t>& AMessage) {
    if (!FEvents.OnAppendDayData) return false;
    try {
        FEvents.OnAppendDayData(AMessage);
        return true;
    } catch (const std::exception& e) {
        Log(std::string("error: OnAppendDayData: ") + e.what());
    } catch (...) {
        Log("error: OnAppendDayData failed");
    }
    return false;
}

// Path() is joined without a separator, so it has to end in one. The date in the name makes a
// second message for the same day replace the first, and lets sorting by name give date order.
std::string TDBFThreadPool::PendingDayFile(uint32_t ADate) const {
    return FFileManager->Path() + kPendingDayPrefix + std::to_string(ADate) + kPendingDaySuffix;
}

void TDBFThreadPool::KeepPendingDay(const std::vector<uint8_t>& AMessage, uint32_t ADate) {
    const std::string file = PendingDayFile(ADate);
    try {
        writeFileAtomic(file, [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(AMessage.data()), std::streamsize(AMessage.size()));
        });
    } catch (const std::exception& e) {
        Log("error: the day-append message of " + std::to_string(ADate) + " cannot be kept: " + e.what());
        // Raised again so that ProcessFile stops before WriteQuotes, while the stored quotes still
        // hold the previous day.
        throw;
    }
    Log("the day-append message of " + std::to_string(ADate) + " is kept in \"" + file +
        "\" until it is handed over");
}

// A folder that cannot be listed gives an empty or shortened list instead of an exception, so
// conversion goes on.
std::vector<std::string> TDBFThreadPool::PendingDays() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FFileManager->Path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than prefix and suffix together, so the two cannot overlap and
        // something stands between them for the date.
        if (name.size() > std::strlen(kPendingDayPrefix) + std::strlen(kPendingDaySuffix) &&
            name.rfind(kPendingDayPrefix, 0) == 0 &&
            name.compare(name.size() - std::strlen(kPendingDaySuffix), std::string::npos,
                         kPendingDaySuffix) == 0)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());  // oldest day first
    return files;
}

void TDBFThreadPool::RetryPendingDays() {
    if (!FEvents.OnAppendDayData) return;
    for (const std::string& file : PendingDays()) {
        std::vector<uint8_t> message;
        if (!readFile(file, message)) {
            Log("error: cannot read " + file);
            continue;
        }
        // Our own whole messages only: length field at 2, command at 12, the body after them.
        uint32_t length = 0;
        uint16_t command = 0;
        // A file too short for the header leaves both fields at 0. Even an empty file, whose size
        // equals that length of 0, is then refused, because its command is not 5000.
        if (message.size() >= 25) {
            std::memcpy(&length, message.data() + 2, 4);
            std::memcpy(&command, message.data() + 12, 2);
        }
        if (length != message.size() || command != 5000) {
            std::error_code ec;
            const auto aside = platform::setAside(file, ".bad", ec);
            Log("error: " + file + " is no day-append message, set aside as \"" + aside.string() + "\"");
            // A file that is no message does not hold up the days after it, whereas a failed
            // hand-over below ends the loop to keep the days in order.
            continue;
        }
        if (!HandOverDay(message)) return;  // still failing: the rest waits with it
        std::error_code ec;
        // Removed only once the handler has returned, so a stop between the two steps repeats a
        // day rather than losing it.
        std::filesystem::remove(file, ec);
        Log("day-append message handed over after an earlier failure: " + file);
    }
}

// True means queued, not converted. The bytes are taken now, so later changes to the file on disk
// do not affect this entry, and posting the file again adds another one.
bool TDBFThreadPool::PostFileChange(const std::string& AFile) {
    std::vector<uint8_t> data;
    if (!std::filesystem::exists(AFile)) {
        Log("error: 文件不存在 " + AFile);
        return false;
    }
    if (!readFile(AFile, data)) {
        Log("error: cannot read " + AFile);
        return false;
    }
    {
        // The file was read before taking the lock, so a slow disk does not hold up the worker or
        // Pending().
        std::lock_guard<std::mutex> g(FLock);
        FQueue.emplace_back(AFile, std::move(data));
    }
    FWake.notify_one();
    return true;
}

void TDBFThreadPool::Run() {
    for (;;) {
        std::pair<std::string, std::vector<uint8_t>> item;
        {
            std::unique_lock<std::mutex> g(FLock);
            FWake.wait(g, [this] { return FStop || !FQueue.empty(); });
            // Tested before the queue, so a stop takes effect even when files are waiting.
            if (FStop) return;
            item = std::move(FQueue.front());
            FQueue.pop_front();
            // Raised under the same lock as the removal from the queue, so Pending() cannot show 0
            // between the two.
            ++FBusy;
        }
        // A failed file is logged and dropped, and the thread goes on with the next one.
        try {
            ProcessFile(item.first, item.second);
        } catch (const std::exception& e) {
            Log(std::string("error: ") + item.first + ": " + e.what());
        } catch (...) {
            Log("error: " + item.first + ": conversion failed");
        }
        std::lock_guard<std::mutex> g(FLock);
        --FBusy;
    }
}

// Runs one step of a file; a failure is logged with what failed and raised again, which leaves
// the snapshot not done.
template <class F>
auto TDBFThreadPool::Step(const char* AWhat, F&& AWork) const {
    try {
        return AWork();
    } catch (const std::exception& e) {
        // Names the step and the market; Run logs the same exception once more with the file name.
        Log(std::string("error: ") + AWhat + " Error! Market=" + std::to_string(FMarket) + ": " + e.what());
        throw;
    }
}

// Returns false for a file that is refused or already done, and throws when a step fails. Since
// FileDone comes last, a failed snapshot is not recorded and can be posted again. The flags are
// read before anything is written, because they depend on the headers of the previous snapshot.
bool TDBFThreadPool::ProcessFile(const std::string& AFileName, std::span<const uint8_t> AData) {
    const auto started = std::chrono::steady_clock::now();
    // Whatever this file turns out to be, days whose hand-over failed before go first.
    RetryPendingDays();
    const auto file = AcceptFile(AFileName, AData);
    if (!file) return false;
    Fire("OnBeforeConvert", FEvents.OnBeforeConvert, AFileName, AData);
    const TConvertFlags flags = ReadConvertFlags(*file);
    ResetBuffers(*file);
    // The detail buffer is passed as ResetBuffers left it; FillBuffers puts the converted quotes
    // into it only afterwards.
    Step("ConvertData",
         [&] { ConvertQuoteFile(*file, flags, FFileManager->GetDetail()->Buff(), FConverted); });
    FillBuffers(*file, flags, FConverted);
    Step("更新FBF_CodeNameEx", [&] { WriteCodeTable(*file); });
    Step("更新FBF_Detail", [&] {
        // Has to come before WriteQuotes, which overwrites the stored quotes and the header date
        // that this step reads.
        HandOverPreviousDay(*file);
        WriteQuotes(*file);
    });
    Step("更新FBF_Detail", [&] { WriteMinutes(*file); });
    WriteBulk(FConverted);
    FileDone(*file, started);
    return true;
}

std::optional<TQuoteFile> TDBFThreadPool::AcceptFile(const std::string& AFileName,
                                                     std::span<const uint8_t> AData) const {
    std::string why;
    auto file = OpenQuoteFile(FMarket, AData, &why);
    if (!file) {
        // An empty reason means the file is turned away without a log line.
        if (!why.empty()) Log("error: " + AFileName + " refused: " + why);
        return std::nullopt;
    }
    std::lock_guard<std::mutex> g(FLock);
    // Only a snapshot with both the date and the time of the last finished one is dropped as a
    // repeat: the 09:31:05 file posted twice is converted once.
    if (file->Snapshot.Date == FDone.Date && file->Snapshot.Time == FDone.Time) return std::nullopt;
    return file;
}

TConvertFlags TDBFThreadPool::ReadConvertFlags(const TQuoteFile& AFile) {
    // What the stored headers say, each read under its file's lock, one file at a time.
    const uint32_t date = AFile.Snapshot.Date, time = AFile.Snapshot.Time;
    const int n = AFile.RecordCount();
    TConvertFlags flags;
    bool newDay = false;
    {
        TBufferFile_CodeNameEx& codes = *FFileManager->CodeName();
        TReadLock<TBufferFile_CodeNameEx> l(codes);
        const TstkDataHeaderFull* h = codes.Head();
        // A missing header counts as a new day.
        newDay = !h || h->Date != date;
        // A changed number of records also calls for new codes: with 2000 stored and 2001 arriving
        // on the same date, the codes are rewritten but no new day is announced.
        flags.WriteCodeNames = !h || h->Date != date || int(h->Count) != n;
    }
    // Fired after the lock is released. The stored date moves on only in WriteCodeTable, so a file
    // that fails before that step makes the next one announce the day again.
    if (newDay) Fire("OnNewDayData", FEvents.OnNewDayData, FMarket, date);
    {
        TBufferFile_Detail& detail = *FFileManager->GetDetail();
        TReadLock<TBufferFile_Detail> l(detail);
        const TstkDataHeaderFull* h = detail.Head();
        // Needs an earlier snapshot of the same day, taken at 09:30:00 or later. With 93005 stored
        // and 93010 arriving it is true; with 92500 stored, or with equal times, it is false.
        flags.CountInnerOuter = h && h->Date == date && h->Time < time && h->Time >= 93000;
    }
    {
        TBufferFile_MinuteKData& minute = *FFileManager->GetMinute();
        TReadLock<TBufferFile_MinuteKData> l(minute);
        const TstkDataHeaderFull* h = minute.Head();
        flags.WriteMinuteCodes = !h || h->Date != date || int(h->Count) != n;
    }
    return flags;
}

void TDBFThreadPool::ResetBuffers(const TQuoteFile& AFile) {
    // Only this worker writes the buffers.
    const int n = AFile.RecordCount();
    const uint32_t date = AFile.Snapshot.Date;
    TServerFileManager& fm = *FFileManager;
    // Each buffer gets its record count before it is reset. FillBuffers relies on these sizes, as
    // its copies do not check bounds.
    fm.CodeName()->SetRecordCount(n);
    fm.CodeName()->ResetBuffer(date);
    fm.GetDetail()->SetRecordCount(n);
    fm.GetDetail()->ResetBuffer(date);
    fm.GetMinute()->SetRecordCount(n);
    fm.GetMinute()->ResetBuffer(date);
}

// Changes memory only; the stores are written by the later steps. Row i stands for the same
// security in the quotes and in the minute data, which is why the codes must be renewed when the
// count or the day changes.
void TDBFThreadPool::FillBuffers(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                                 const TConvertResult& AConverted) {
    TBufferFile_MinuteKData& minute = *FFileManager->GetMinute();
    auto details = FFileManager->GetDetail()->Buff();
    std::copy(AConverted.Details.begin(), AConverted.Details.end(), details.begin());
    if (AFlags.WriteCodeNames)
        std::copy(AConverted.CodeNames.begin(), AConverted.CodeNames.end(),
                  FFileManager->CodeName()->Buff().begin());
    auto mins = minute.Buff();
    const TFeedSnapshot& s = AFile.Snapshot;
    for (int i = 0; i < AFile.RecordCount(); ++i) {
        const TstkDetailRec& r = details[size_t(i)];
        if (AFlags.WriteMinuteCodes) mins[size_t(i)].Code = r.Code;
        // Fed from the converted quotes copied above, so that copy has to come first.
        minute.UpdateMinuteData(i, s.Date, s.Time, r.Open, r.High, r.Low, r.Close, r.Volume, r.Amount,
                                s.IsClosed);
    }
}

// AStoreFile names the store just written; FileDone passes an empty name once the whole snapshot
// is finished.
void TDBFThreadPool::Changed(const TQuoteFile& AFile, const std::string& AStoreFile) const {
    const TFeedSnapshot& s = AFile.Snapshot;
    Fire("OnDataChanged", FEvents.OnDataChanged, AStoreFile, FMarket, s.Date, s.Time, s.DateTime);
}

void TDBFThreadPool::WriteCodeTable(const TQuoteFile& AFile) {
    TBufferFile_CodeNameEx& codes = *FFileManager->CodeName();
    const TFeedSnapshot& s = AFile.Snapshot;
    const int n = AFile.RecordCount();
    TWriteLock<TBufferFile_CodeNameEx> l(codes);
    const TstkDataHeaderFull* h = codes.Head();
    // The same test that set WriteCodeNames, so the table is written exactly when FillBuffers has
    // filled it. Later snapshots of the day leave the table and its header as they are and fire no
    // event.
    if (h && h->Date == s.Date && int(h->Count) == n) return;
    codes.WriteBuffer();
    codes.WriteHead(s.Date, s.Time, s.DateTime, s.IsClosed);
    Changed(AFile, codes.FileName());
    Log("BuffFile is changed (Count=" + std::to_string(n) + ", Date=" + dateTimeText(s.DateTime) + ")=>\"" +
        codes.FileName() + "\"");
}

void TDBFThreadPool::HandOverPreviousDay(const TQuoteFile& AFile) {
    // The previous day's last quotes go out before the first snapshot of a new day replaces them.
    TBufferFile_Detail& detail = *FFileManager->GetDetail();
    std::vector<uint8_t> message;
    std::string note;
    uint32_t headDate = 0;
    {
        TReadLock<TBufferFile_Detail> l(detail);
        const TstkDataHeaderFull* h = detail.Head();
        // Nothing is due when there is no stored day or when the stored quotes belong to the day
        // of this file.
        if (!h || h->Date == 0 || h->Date == AFile.Snapshot.Date) return;
        headDate = h->Date;
        if (FEvents.OnAppendDayData) {
            std::vector<TstkDetailRec> last;
            detail.ReadBuffer(last);
            // Sized for all records plus 25 bytes, then cut to the length that AppendDay returns.
            message.resize(last.size() * sizeof(TstkDetailRec) + 25);
            message.resize(TjmwPackCommon::AppendDay(message, h->MarketID, h->Date, last));
        }
        note = "需要更新日文件 (DetailDate=" + dateTimeText(h->HQDateTime) +
               ", NewDate=" + dateTimeText(AFile.Snapshot.DateTime) + ")";
    }
    // Once the quotes are written, the message is the only copy of the previous day's bars: a
    // failed hand-over keeps it on disk for the next file to try again. When even that fails,
    // the file fails with the quote file unchanged, so the next copy of it builds the message
    // anew.
    if (!message.empty() && !HandOverDay(message)) KeepPendingDay(message, headDate);
    Log(note);
}

void TDBFThreadPool::WriteQuotes(const TQuoteFile& AFile) {
    TBufferFile_Detail& detail = *FFileManager->GetDetail();
    const TFeedSnapshot& s = AFile.Snapshot;
    bool compare = false;
    {
        TWriteLock<TBufferFile_Detail> l(detail);
        const TstkDataHeaderFull* h = detail.Head();
        // The backup is taken before WriteBuffer, so OnCompareData gets the quotes of the earlier
        // snapshot beside the new ones. After a change of day there is nothing to compare, and the
        // backup is reset instead. The same time again leaves the backup alone.
        if (h && h->Date == s.Date && h->Time != s.Time) {
            detail.BackupBuffer();
            compare = true;
        } else if (h && h->Date != s.Date) {
            detail.ResetBackupBuffer();
        }
        detail.WriteBuffer();
        detail.WriteHead(s.Date, s.Time, s.DateTime, s.IsClosed);
    }
    // Read without the lock, which is possible because this worker is the only writer of the
    // buffer.
    const std::span<const TstkDetailRec> quotes = detail.Buff();
    if (compare) Fire("OnCompareData", FEvents.OnCompareData, FMarket, s, detail.PrevBuff(), quotes);
    Changed(AFile, detail.FileName());
    Fire("OnAfterConvert", FEvents.OnAfterConvert, FMarket, s, quotes);
}

void TDBFThreadPool::WriteMinutes(const TQuoteFile& AFile) {
    TBufferFile_MinuteKData& minute = *FFileManager->GetMinute();
    const TFeedSnapshot& s = AFile.Snapshot;
    {
        TWriteLock<TBufferFile_MinuteKData> l(minute);
        const TstkDataHeaderFull* h = minute.Head();
        // Tested before WriteHead below replaces the date and count it compares. It matches
        // WriteMinuteCodes, so the codes written are those FillBuffers has just set.
        if (!h || h->Date != s.Date || int(h->Count) != AFile.RecordCount()) minute.WriteCode();
        // The index is derived from the time of the snapshot, so it tells WriteBuffer which minute
        // this file belongs to.
        minute.WriteBuffer(TBufferFile_MinuteKData::DateTimeToIndex(s.Time));
        minute.WriteHead(s.Date, s.Time, s.DateTime, s.IsClosed);
    }
    Changed(AFile, minute.FileName());
}

void TDBFThreadPool::WriteBulk(const TConvertResult& AConverted) {
    // The text export is a by-product: a failure to write it does not fail the file.
    try {
        writeFileAtomic(FFileManager->Path() + "Bulk.txt", [&](std::ostream& out) {
            const std::string_view text = AConverted.Bulk.Text();
            out.write(text.data(), std::streamsize(text.size()));
        });
    } catch (const std::exception& e) {
        Log(std::string("error: Bulk.txt: ") + e.what());
    }
}

void TDBFThreadPool::FileDone(const TQuoteFile& AFile, std::chrono::steady_clock::time_point AStarted) {
    {
        std::lock_guard<std::mutex> g(FLock);
        // Set only after the stores are written: from here on AcceptFile drops a repeat of this
        // snapshot, and LastSnapshot() returns it.
        FDone = AFile.Snapshot;
    }
    Changed(AFile, std::string());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AStarted)
            .count();
    Log("(" + std::to_string(ms) + ") 处理DBF完成 Market=" + std::to_string(FMarket));
}

}  // namespace quotefeed

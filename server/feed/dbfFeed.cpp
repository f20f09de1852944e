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

std::string dateTimeText(TDateTime v) {
    char buf[32];
    const uint32_t d = DateTimeToIntDate(v), t = DateTimeToIntTime(v);
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", d / 10000, d / 100 % 100, d % 100,
                  t / 10000, t / 100 % 100, t % 100);
    return buf;
}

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

// Replaces AFile whole: readers never see half a file.
void writeFileAtomic(const std::string& AFile, const std::string& AText) {
    const std::string tmp = AFile + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(AText.data(), std::streamsize(AText.size()));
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

int TDBFThreadPool::Pending() const {
    std::lock_guard<std::mutex> g(FLock);
    return int(FQueue.size()) + FBusy;
}

void TDBFThreadPool::Log(const std::string& AText) const {
    if (!FEvents.OnLog) return;
    try {
        FEvents.OnLog(AText);
    } catch (...) {
    }
}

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

std::string TDBFThreadPool::PendingDayFile(uint32_t ADate) const {
    return FFileManager->Path() + kPendingDayPrefix + std::to_string(ADate) + kPendingDaySuffix;
}

void TDBFThreadPool::KeepPendingDay(const std::vector<uint8_t>& AMessage, uint32_t ADate) {
    const std::string file = PendingDayFile(ADate);
    try {
        writeFileAtomic(file, std::string(AMessage.begin(), AMessage.end()));
    } catch (const std::exception& e) {
        Log("error: the day-append message of " + std::to_string(ADate) + " cannot be kept: " + e.what());
        throw;
    }
    Log("the day-append message of " + std::to_string(ADate) + " is kept in \"" + file +
        "\" until it is handed over");
}

std::vector<std::string> TDBFThreadPool::PendingDays() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FFileManager->Path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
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
        if (message.size() >= 25) {
            std::memcpy(&length, message.data() + 2, 4);
            std::memcpy(&command, message.data() + 12, 2);
        }
        if (length != message.size() || command != 5000) {
            std::error_code ec;
            const auto aside = platform::setAside(file, ".bad", ec);
            Log("error: " + file + " is no day-append message, set aside as \"" + aside.string() + "\"");
            continue;
        }
        if (!HandOverDay(message)) return;  // still failing: the rest waits with it
        std::error_code ec;
        std::filesystem::remove(file, ec);
        Log("day-append message handed over after an earlier failure: " + file);
    }
}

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
            if (FStop) return;
            item = std::move(FQueue.front());
            FQueue.pop_front();
            ++FBusy;
        }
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

bool TDBFThreadPool::ProcessFile(const std::string& AFileName, std::span<const uint8_t> AData) {
    const auto started = std::chrono::steady_clock::now();
    // Whatever this file turns out to be, days whose hand-over failed before go first.
    RetryPendingDays();
    std::string why;
    if (!ReadDbfLayout(AData, RowLengthOf(FMarket), &why)) {
        Log("error: " + AFileName + " refused: " + why);
        return false;
    }
    const auto snap = ReadSnapshot(FMarket, AData);
    if (!snap) return false;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (snap->Date == FDone.Date && snap->Time == FDone.Time) return false;
    }
    const std::string market = std::to_string(FMarket);
    Fire("OnBeforeConvert", FEvents.OnBeforeConvert, AFileName, AData);

    TServerFileManager& fm = *FFileManager;
    TBufferFile_CodeNameEx& codes = *fm.CodeName();
    TBufferFile_Detail& detail = *fm.GetDetail();
    TBufferFile_MinuteKData& minute = *fm.GetMinute();
    const uint32_t date = snap->Date, time = snap->Time;
    const int n = int(ReadDbfLayout(AData, RowLengthOf(FMarket))->RecordCount) - 1;

    // What the stored headers say, each read under its file's lock, one file at a time.
    TConvertFlags flags;
    bool newDay = false;
    {
        TReadLock<TBufferFile_CodeNameEx> l(codes);
        const TstkDataHeaderFull* h = codes.Head();
        newDay = !h || h->Date != date;
        flags.WriteCodeNames = !h || h->Date != date || int(h->Count) != n;
    }
    if (newDay) Fire("OnNewDayData", FEvents.OnNewDayData, FMarket, date);
    {
        TReadLock<TBufferFile_Detail> l(detail);
        const TstkDataHeaderFull* h = detail.Head();
        flags.CountInnerOuter = h && h->Date == date && h->Time < time && h->Time >= 93000;
    }
    {
        TReadLock<TBufferFile_MinuteKData> l(minute);
        const TstkDataHeaderFull* h = minute.Head();
        flags.WriteMinuteCodes = !h || h->Date != date || int(h->Count) != n;
    }
    // Only this worker writes the buffers.
    codes.SetRecordCount(n);
    codes.ResetBuffer(date);
    detail.SetRecordCount(n);
    detail.ResetBuffer(date);
    minute.SetRecordCount(n);
    minute.ResetBuffer(date);

    TConvertResult res;
    try {
        res = ConvertQuoteFile(FMarket, AData, flags, detail.Buff());
    } catch (const std::exception& e) {
        Log("error: ConvertData Error! Market=" + market + ": " + e.what());
        throw;
    }
    auto details = detail.Buff();
    std::copy(res.Details.begin(), res.Details.end(), details.begin());
    if (flags.WriteCodeNames) std::copy(res.CodeNames.begin(), res.CodeNames.end(), codes.Buff().begin());
    auto mins = minute.Buff();
    for (int i = 0; i < n; ++i) {
        const TstkDetailRec& r = details[size_t(i)];
        if (flags.WriteMinuteCodes) mins[size_t(i)].Code = r.Code;
        minute.UpdateMinuteData(i, date, time, r.Open, r.High, r.Low, r.Close, r.Volume, r.Amount,
                                snap->IsClosed);
    }

    auto changed = [&](const std::string& AFile) {
        Fire("OnDataChanged", FEvents.OnDataChanged, AFile, FMarket, date, time, snap->DateTime);
    };

    // Code table.
    try {
        TWriteLock<TBufferFile_CodeNameEx> l(codes);
        const TstkDataHeaderFull* h = codes.Head();
        if (!(h && h->Date == date && int(h->Count) == n)) {
            codes.WriteBuffer();
            codes.WriteHead(date, time, snap->DateTime, snap->IsClosed);
            changed(codes.FileName());
            Log("BuffFile is changed (Count=" + std::to_string(n) + ", Date=" + dateTimeText(snap->DateTime) +
                ")=>\"" + codes.FileName() + "\"");
        }
    } catch (const std::exception& e) {
        Log("error: 更新FBF_CodeNameEx Error! Market=" + market + ": " + e.what());
        throw;
    }

    // The previous day's last quotes go out before the first snapshot of a new day replaces them.
    try {
        std::vector<uint8_t> message;
        std::string note;
        uint32_t headDate = 0;
        {
            TReadLock<TBufferFile_Detail> l(detail);
            const TstkDataHeaderFull* h = detail.Head();
            if (h && h->Date != 0 && h->Date != date) {
                headDate = h->Date;
                if (FEvents.OnAppendDayData) {
                    std::vector<TstkDetailRec> last;
                    detail.ReadBuffer(last);
                    message.resize(last.size() * sizeof(TstkDetailRec) + 25);
                    message.resize(TjmwPackCommon::AppendDay(message, h->MarketID, h->Date, last));
                }
                note = "需要更新日文件 (DetailDate=" + dateTimeText(h->HQDateTime) +
                       ", NewDate=" + dateTimeText(snap->DateTime) + ")";
            }
        }
        // Once the quotes below are written, the message is the only copy of the previous day's
        // bars: a failed hand-over keeps it on disk for the next file to try again. When even
        // that fails, the file fails with the quote file unchanged, so the next copy of it
        // builds the message anew.
        if (!message.empty() && !HandOverDay(message)) KeepPendingDay(message, headDate);
        if (!note.empty()) Log(note);

        bool compare = false;
        {
            TWriteLock<TBufferFile_Detail> l(detail);
            const TstkDataHeaderFull* h = detail.Head();
            if (h && h->Date == date && h->Time != time) {
                detail.BackupBuffer();
                compare = true;
            } else if (h && h->Date != date) {
                detail.ResetBackupBuffer();
            }
            detail.WriteBuffer();
            detail.WriteHead(date, time, snap->DateTime, snap->IsClosed);
        }
        if (compare)
            Fire("OnCompareData", FEvents.OnCompareData, FMarket, *snap, detail.PrevBuff(),
                 std::span<const TstkDetailRec>(details));
        changed(detail.FileName());
        Fire("OnAfterConvert", FEvents.OnAfterConvert, FMarket, *snap,
             std::span<const TstkDetailRec>(details));
    } catch (const std::exception& e) {
        Log("error: 更新FBF_Detail Error! Market=" + market + ": " + e.what());
        throw;
    }

    // Minute bars.
    try {
        {
            TWriteLock<TBufferFile_MinuteKData> l(minute);
            const TstkDataHeaderFull* h = minute.Head();
            if (!h || h->Date != date || int(h->Count) != n) minute.WriteCode();
            minute.WriteBuffer(TBufferFile_MinuteKData::DateTimeToIndex(time));
            minute.WriteHead(date, time, snap->DateTime, snap->IsClosed);
        }
        changed(minute.FileName());
    } catch (const std::exception& e) {
        Log("error: 更新FBF_Detail Error! Market=" + market + ": " + e.what());
        throw;
    }

    try {
        writeFileAtomic(fm.Path() + "Bulk.txt", BulkText(res.Bulk));
    } catch (const std::exception& e) {
        Log(std::string("error: Bulk.txt: ") + e.what());
    }

    {
        std::lock_guard<std::mutex> g(FLock);
        FDone = *snap;
    }
    changed(std::string());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    Log("(" + std::to_string(ms) + ") 处理DBF完成 Market=" + market);
    return true;
}

}  // namespace quotefeed

#pragma once
// The quote-file feed of one market: a one-thread worker that takes each changed exchange file,
// converts it (dbfQuoteFile.h) and writes the market's store files (serverFileManager.h): code
// table, quotes, minute bars and the text export Bulk.txt. A file whose snapshot (row 0) was
// already converted is dropped. Everything the feed reports goes out through its events, which
// are set before Start; a failing event handler is logged and never stops a conversion.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dbfQuoteFile.h"
#include "serverFileManager.h"

namespace quotefeed {

struct TDBFFeedEvents {
    // A new day's first file, before it is converted (the code table is of another day).
    std::function<void(uint8_t AMarket, uint32_t ADate)> OnNewDayData;
    std::function<void(const std::string& AFileName, std::span<const uint8_t> AFileData)> OnBeforeConvert;
    // A later snapshot of the same day: the stored quotes before it and the new ones.
    std::function<void(uint8_t AMarket, const TFeedSnapshot& ASnap, std::span<const TstkDetailRec> APrev,
                       std::span<const TstkDetailRec> ARec)>
        OnCompareData;
    std::function<void(uint8_t AMarket, const TFeedSnapshot& ASnap, std::span<const TstkDetailRec> ARec)>
        OnAfterConvert;
    // The day-append message (command 5000) with the previous day's last quotes, handed over
    // before they are overwritten by the first snapshot of a new day. A handler that raises has
    // not taken it: the message is kept in the store folder (AppendDay.<date>.pending) and
    // handed over again at the start of every later file, until the handler returns.
    std::function<void(std::vector<uint8_t> AMessage)> OnAppendDayData;
    // A store file written (its name), or a conversion finished (empty name).
    std::function<void(const std::string& AFile, uint8_t AMarket, uint32_t ADate, uint32_t ATime,
                       TDateTime ADateTime)>
        OnDataChanged;
    // Diagnostics; errors start with "error: ".
    std::function<void(const std::string& AText)> OnLog;
};

class TDBFThreadPool {
public:
    // AMarket 1 (Shanghai show2003 files) or 2 (Shenzhen sjshq files), std::invalid_argument
    // otherwise; the store files go under ADestPath.
    TDBFThreadPool(uint8_t AMarket, const std::string& ADestPath);
    ~TDBFThreadPool();  // Stop
    TDBFThreadPool(const TDBFThreadPool&) = delete;
    TDBFThreadPool& operator=(const TDBFThreadPool&) = delete;

    void SetEvents(TDBFFeedEvents AEvents) { FEvents = std::move(AEvents); }
    void Start();
    // The worker ends after the file it is converting (its events are not fired again); the store
    // files stay open for whoever still reads them.
    void Stop();

    // Reads AFile now and queues its bytes for the worker. False (logged) when it cannot be read.
    bool PostFileChange(const std::string& AFile);
    // One file on the calling thread (what the worker does with a posted file). True when it was
    // converted and written; False when dropped (not new, not valid, refused layout). Exceptions
    // of the store files are raised; the snapshot then stays not done, so the next copy of the
    // same file is converted again.
    bool ProcessFile(const std::string& AFileName, std::span<const uint8_t> AData);

    TServerFileManager& FileManager() noexcept { return *FFileManager; }
    uint8_t Market() const noexcept { return FMarket; }
    const std::string& DestPath() const noexcept { return FFileManager->Path(); }
    // The last snapshot converted to the end (Date 0 before the first).
    TFeedSnapshot LastSnapshot() const;
    // Files posted and not yet finished by the worker.
    int Pending() const;
    // The kept day-append messages not yet handed over, oldest day first.
    std::vector<std::string> PendingDays() const;
    std::string PendingDayFile(uint32_t ADate) const;
    static constexpr const char* kPendingDayPrefix = "AppendDay.";
    static constexpr const char* kPendingDaySuffix = ".pending";

private:
    void Run();
    // The steps of ProcessFile, in their order.
    template <class F>
    auto Step(const char* AWhat, F&& AWork) const;
    // The file when its layout is sound (else logged), its snapshot valid and not done yet.
    std::optional<TQuoteFile> AcceptFile(const std::string& AFileName, std::span<const uint8_t> AData) const;
    TConvertFlags ReadConvertFlags(const TQuoteFile& AFile);
    void ResetBuffers(const TQuoteFile& AFile);
    void FillBuffers(const TQuoteFile& AFile, const TConvertFlags& AFlags, const TConvertResult& AConverted);
    void WriteCodeTable(const TQuoteFile& AFile);
    void HandOverPreviousDay(const TQuoteFile& AFile);
    void WriteQuotes(const TQuoteFile& AFile);
    void WriteMinutes(const TQuoteFile& AFile);
    void WriteBulk(const TConvertResult& AConverted);
    void FileDone(const TQuoteFile& AFile, std::chrono::steady_clock::time_point AStarted);
    void Changed(const TQuoteFile& AFile, const std::string& AStoreFile) const;
    // True when the handler took the message.
    bool HandOverDay(const std::vector<uint8_t>& AMessage);
    // Raises when the message cannot be kept.
    void KeepPendingDay(const std::vector<uint8_t>& AMessage, uint32_t ADate);
    void RetryPendingDays();
    void Log(const std::string& AText) const;
    template <class F, class... A>
    void Fire(const char* AName, const F& AEvent, A&&... AArgs) const;

    uint8_t FMarket;
    std::unique_ptr<TServerFileManager> FFileManager;
    TDBFFeedEvents FEvents;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::pair<std::string, std::vector<uint8_t>>> FQueue;
    int FBusy = 0;
    bool FStop = false;
    TFeedSnapshot FDone;
    // The worker's last conversion, its memory kept for the next file.
    TConvertResult FConverted;
    std::thread FThread;
};

}  // namespace quotefeed

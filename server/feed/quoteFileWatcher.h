#pragma once
// Watches a folder for the two exchange quote files (inotify): each time one of them is written
// and closed, or moved into the folder, its market and path go to the callback, on the watcher's
// own thread. The names are matched without regard to case.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace quotefeed {

// 1 for the Shanghai file name (show2003.dbf), 2 for the Shenzhen one (sjshq.dbf), else 0.
uint8_t MarketOfQuoteFile(std::string_view AName) noexcept;

class TQuoteFileWatcher {
public:
    using TCallback = std::function<void(uint8_t AMarket, const std::string& APath)>;
    // std::runtime_error when the folder cannot be watched.
    TQuoteFileWatcher(const std::string& AFolder, TCallback ACallback);
    ~TQuoteFileWatcher();
    TQuoteFileWatcher(const TQuoteFileWatcher&) = delete;
    TQuoteFileWatcher& operator=(const TQuoteFileWatcher&) = delete;

    // The quote files present now, through the callback (on the calling thread).
    void PostExisting();

private:
    void Run();

    std::string FFolder;
    TCallback FCallback;
    int FInotify = -1;
    int FStopFd = -1;
    std::thread FThread;
};

}  // namespace quotefeed

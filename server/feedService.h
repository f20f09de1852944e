#pragma once
// The live side of quote-server: the two markets' quote-file feeds over a watched folder. Each
// converted snapshot goes into the server's database (quotes and the market's trading date and
// time), so every reply reads it, and the quotes that changed are pushed to the terminals that
// registered them. After each snapshot the sector pass runs over both markets' store files (the
// member lists come from the database's sector table) and its sector quotes go into the
// database too. The previous day's last quotes, handed over by the first snapshot of a new
// day, become that day's bars in the database.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "dbConnection.h"
#include "dbfFeed.h"
#include "plateThread.h"
#include "quoteFileWatcher.h"

namespace quoteserver {

class FeedService {
public:
    // The codes of a market whose quotes changed.
    using TPushChanged = std::function<void(uint8_t AMarket, const std::set<std::string>& ACodes)>;

    // Store files go under AStorePath/sh/ and AStorePath/sz/. Throws when the folder cannot be
    // watched or the database opened.
    FeedService(const std::string& AFeedDir, const std::string& AStorePath, const std::string& ADbPath,
                TPushChanged APush);
    ~FeedService();

    // Starts the workers and the watch, and posts the quote files already in the folder.
    void start();
    quotefeed::TDBFThreadPool& feed(uint8_t AMarket) { return AMarket == 1 ? *FSH : *FSZ; }
    quotefeed::TPlateThreadPool& sectors() { return *FPlate; }

private:
    void converted(uint8_t AMarket, const quotefeed::TFeedSnapshot& ASnap,
                   std::span<const TstkDetailRec> ARec);
    void appendDays(const std::vector<uint8_t>& AMessage);
    void loadSectors();
    void sectorsDone(quotefeed::TPlateThreadPool& APlate);

    std::string FFeedDir;
    TPushChanged FPush;
    std::mutex FDbLock;
    TDBConnection FDb;
    std::unique_ptr<quotefeed::TDBFThreadPool> FSH, FSZ;
    std::unique_ptr<quotefeed::TPlateThreadPool> FPlate;
    std::unique_ptr<quotefeed::TQuoteFileWatcher> FWatcher;
    std::map<uint8_t, std::map<std::string, TstkDetailRec>> FLast;  // per market, what was pushed
};

}  // namespace quoteserver

#pragma once
// What the quote server reads from its database, as plain rows. Names come back in GBK, ready
// for the records; numbers as stored.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbConnection.h"

namespace quoteserver {

struct MarketInfo {
    int market = 0;
    uint32_t tradeDate = 0, tradeTime = 0;
    bool closed = false;
    uint32_t codesDate = 0, codesTime = 0;
};

struct StockRow {
    int market = 0;
    std::string code;
    std::string nameGbk;
    std::string simpCode;
    bool isIndex = false;
};

// The quote fields in record order: YClose, Open, High, Low, Close, Volume, Amount, B1, B1Vol ..
// B5Vol, S1, S1Vol .. S5Vol, InnerMarket, OuterMarket.
struct QuoteRow {
    int market = 0;
    std::string code;
    std::array<double, 29> v{};
};

struct BarRow {
    uint32_t date = 0;  // a day's yyyymmdd, or a minute's hhnn
    double open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

// One day of big-order sums (amounts).
struct IlvoDayRow {
    uint32_t date = 0;
    double bigBuy = 0, bigSell = 0, buys = 0, sells = 0;
};

struct ExRightRow {
    std::string code;
    int market = 0;
    double dividend = 0, bonus = 0, extension = 0, issue = 0, issuePrice = 0;
};

// One reply's worth of ex-rights events: the events of one date, at most 50.
struct ExRightBatch {
    uint32_t date = 0;
    std::vector<ExRightRow> rows;
};

struct PointRow {
    uint32_t date = 0;
    uint8_t ztype = 0;
};

struct ScoreRow {
    uint32_t date = 0;
    double score = 0;
    uint16_t train = 0;
};

struct SectorRow {
    std::string code;
    std::string nameGbk;
    std::string simpCode;
    std::array<double, 7> quote{};                     // Open, High, Low, Close, YClose, Volume, Amount
    std::vector<std::pair<int, std::string>> members;  // market, code
};

struct PoolRow {
    int market = 0;
    std::string code;
    uint32_t date = 0;
};

class QuoteStore {
public:
    explicit QuoteStore(TDBConnection& db) : FDb(db) {}

    std::optional<MarketInfo> market(int market);
    std::vector<StockRow> codeTable(int market);
    std::optional<StockRow> stock(int market, const std::string& code);
    std::optional<QuoteRow> quote(int market, const std::string& code);
    std::vector<QuoteRow> quotes(int market);
    std::vector<BarRow> dayBars(int market, const std::string& code);
    std::vector<BarRow> minutes(int market, const std::string& code);
    std::vector<IlvoDayRow> ilvoDays(int market, const std::string& code);
    // Batches in date order; a date with more than 50 events gives several batches.
    std::vector<ExRightBatch> exRightBatches();
    std::vector<PointRow> points(int market, const std::string& code);
    std::vector<ScoreRow> scores(int market, const std::string& code);
    std::vector<SectorRow> sectors(bool withMembers);
    std::vector<PoolRow> pool();

    TDBConnection& db() { return FDb; }

private:
    TDBConnection& FDb;
};

}  // namespace quoteserver

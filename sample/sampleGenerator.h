#pragma once
// Writes the quote server's sample database: Shanghai and Shenzhen stocks and indexes with Chinese
// short names and their pinyin initials, two years of day bars, today's minute bars and quotes,
// ex-rights events with the price gaps they cause, buy/sell points, daily scores, big-order day
// sums, sectors with members and a stock pool. The same seed and options give the same rows in every table;
// only the accounts' password salts are drawn afresh.
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

struct SampleUser {
    std::string id;
    std::string password;
    int level = 16;
};

struct SampleOptions {
    uint64_t seed = 20240614;
    int stocksPerMarket = 150;  // besides the indexes
    int tradingDays = 485;      // about two years
    uint32_t today = 20240614;  // yyyymmdd, a weekday; the last trading day of the history
    std::vector<SampleUser> users{{"demo", "demo", 16}};
    // Above 0: any account the database does not know is accepted at this level (for terminals
    // whose account is made from their network adapter's address). 0: unknown accounts are refused.
    int freeLoginLevel = 0;
};

// Creates (or replaces) the database at path. Throws std::runtime_error on failure.
void generateSample(const std::string& path, const SampleOptions& options);

// Trading days ending with today (weekdays outside the long holidays), oldest first.
std::vector<uint32_t> tradingCalendar(uint32_t today, int count);

}  // namespace sample

#pragma once
// A store of a few stocks held in memory, for the picker's core: names, quote records and day
// bars by market and code. Counts the reads, so a test can tell what was looked at.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DruneRecords.h"

class TFakeDruneStore : public IDruneStore {
public:
    using TKey = std::pair<uint8_t, std::string>;

    void SetName(uint8_t AMarket, const std::string& ACode, const std::string& AGbkName) {
        FNames[{AMarket, ACode}] = AGbkName;
    }
    void SetQuote(uint8_t AMarket, const std::string& ACode, float AClose, float AYClose) {
        TstkDetailClientRec q;
        std::memset(static_cast<void*>(&q), 0, sizeof q);
        q.Code.Assign(ACode);
        q.Close = AClose;
        q.YClose = AYClose;
        FQuotes[{AMarket, ACode}] = q;
    }
    void RemoveQuote(uint8_t AMarket, const std::string& ACode) { FQuotes.erase({AMarket, ACode}); }
    void SetDayCloses(uint8_t AMarket, const std::string& ACode,
                      const std::vector<std::pair<uint32_t, float>>& ABars) {
        std::vector<TstkDayRec> bars;
        for (const auto& [d, c] : ABars) bars.push_back(TstkDayRec::Create(d, c, c, c, c, 100, 1000));
        FDays[{AMarket, ACode}] = bars;
    }

    bool ReadName(uint8_t AMarket, std::string_view ACode, std::string& AName) override {
        auto it = FNames.find({AMarket, std::string(ACode)});
        if (it == FNames.end()) return false;
        AName = it->second;
        return true;
    }
    bool ReadQuote(uint8_t AMarket, std::string_view ACode, TstkDetailClientRec& AQuote) override {
        ++QuoteReads;
        auto it = FQuotes.find({AMarket, std::string(ACode)});
        if (it == FQuotes.end()) return false;
        AQuote = it->second;
        return true;
    }
    bool ReadDayBars(uint8_t AMarket, std::string_view ACode, std::vector<TstkDayRec>& ABars) override {
        auto it = FDays.find({AMarket, std::string(ACode)});
        if (it == FDays.end()) return false;
        ABars = it->second;
        return true;
    }

    int QuoteReads = 0;

private:
    std::map<TKey, std::string> FNames;
    std::map<TKey, TstkDetailClientRec> FQuotes;
    std::map<TKey, std::vector<TstkDayRec>> FDays;
};

// GBK spellings of the sample names the tests use.
inline const std::string kGbkPufa = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";    // 浦发银行
inline const std::string kGbkPingan = "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0";  // 平安银行

// A pool row: code, market and price, the rise since it entered, the pool number, and the
// six marks taken from the bits of ASort.
inline TDrunePoolRec PoolRow(const char* ACode, uint8_t AMarket, float ALastPrice, float ALJRise = 0,
                             int APoolNo = 0, int ASort = 0) {
    TDrunePoolRec r{};
    r.Code.Assign(ACode);
    r.Market = AMarket;
    r.LastPrice = ALastPrice;
    r.LJRise = ALJRise;
    r.PoolNo = APoolNo;
    r.Sort = ASort;
    r.Sort1 = ASort & 1;
    r.Sort2 = ASort & 2;
    r.Sort3 = ASort & 4;
    r.Sort4 = ASort & 8;
    r.Sort5 = ASort & 16;
    r.Sort6 = ASort & 32;
    return r;
}

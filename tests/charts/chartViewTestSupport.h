#pragma once
// The chart view tests' application, palette and fixture store: a stock's bars, name, quote and
// records handed to the chart through the store interface, without files.
#include "stkKLineStore.h"
#include "stkPaintStyles.h"

#include <QApplication>
#include <QDate>
#include "qtTestApp.h"

#include <cmath>
#include <string>
#include <vector>

namespace charttest {

inline QApplication* testApp() {
    return &testsupport::app();
}

inline TstkPaintTools& palette() {
    testApp();
    static TstkPaintTools* p = new TstkPaintTools;
    return *p;
}

// ACount trading days (weekdays) from 2023-01-03 on: a smooth wander with daily noise, each
// bar's high and low around its open and close. Deterministic.
inline std::vector<TstkDayRec> wanderingBars(int ACount, float AStart = 10.0f) {
    std::vector<TstkDayRec> out;
    QDate d(2023, 1, 3);
    float close = AStart;
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < ACount; ++i) {
        while (d.dayOfWeek() > 5) d = d.addDays(1);
        const float open = close * (1 + (rnd() - 0.5f) * 0.02f);
        close = std::max(1.0f, open * (1 + (rnd() - 0.5f) * 0.06f + 0.01f * std::sin(i / 15.0f)));
        const float high = std::max(open, close) * (1 + rnd() * 0.02f);
        const float low = std::min(open, close) * (1 - rnd() * 0.02f);
        const float vol = 100000 + rnd() * 900000;
        out.push_back(TstkDayRec::Create(uint32_t(d.year() * 10000 + d.month() * 100 + d.day()), open, high,
                                         low, close, vol, vol * close));
        d = d.addDays(1);
    }
    return out;
}

inline uint32_t yyyymmdd(const QDate& d) {
    return uint32_t(d.year() * 10000 + d.month() * 100 + d.day());
}

class TFixtureStore : public IKLineStore {
public:
    std::vector<TstkDayRec> Bars;
    std::string Name = "浦发银行";
    bool HasQuote = true;
    bool HasDayFile = true;
    TstkDetailClientRec Quote{};
    std::vector<TstkCQData> Events;
    std::vector<TstkBuySellPointRec> Points;
    int DayReads = 0;

    uint8_t Market() const override { return 1; }
    bool ReadDayBars(std::string_view, std::vector<TstkDayRec>& ABars) override {
        ++DayReads;
        if (!HasDayFile) return false;
        ABars = Bars;
        return true;
    }
    bool ReadName(std::string_view, std::string& AName) override {
        AName = Name;
        return true;
    }
    bool ReadQuote(std::string_view, TstkDetailClientRec& AQuote) override {
        AQuote = Quote;  // a zero quote: no live bar
        return HasQuote;
    }
    void ReadExRights(std::string_view, std::vector<TstkCQData>& AEvents) override { AEvents = Events; }
    bool ReadBuySellPoints(std::string_view, std::vector<TstkBuySellPointRec>& ARecs) override {
        ARecs = Points;
        return !Points.empty();
    }
    bool ReadScores(std::string_view, std::vector<TstkScoreDayRec>&) override { return false; }
    bool ReadPE(std::string_view, TstkDataHeaderFull&, std::vector<TstkPERec>&) override { return false; }
    bool ReadMAct(std::string_view, TstkDataHeaderFull&, std::vector<TstkMActRec>&) override { return false; }
    bool ReadIlvoDays(std::string_view, TstkDataHeaderFull&, std::vector<TstkIlvoDataDay>&) override {
        return false;
    }
};

}  // namespace charttest

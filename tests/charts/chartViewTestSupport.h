/*
 * Gives the chart view tests repeatable input and a comparable form of their output. wanderingBars
 * makes a price history, a TFixtureStore carries it in Bars, and FillStoreRecords derives the
 * other record lists from those bars, so Bars must be filled first. The chart reads the store
 * through IKLineStore and receives copies of the fields. What was drawn goes through writeListing
 * into a text file. Fixed seeds keep the data the same from run to run, which a line-by-line
 * comparison relies on.
 */
#pragma once
// The chart view tests' application, palette and fixture store: a stock's bars, name, quote and
// records handed to the chart through the store interface, without files.
#include "stkCanvas.h"
#include "stkKLineStore.h"
#include "stkPaintStyles.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTextStream>
#include "qtTestApp.h"

#include <cmath>
#include <string>
#include <vector>

namespace charttest {

inline QApplication* testApp() {
    return &testsupport::app();
}

// The application is created before the tools. The one instance is shared by all callers and never
// deleted, so a change made by one test is seen by the next.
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
    // A linear congruential generator on wrapping 32-bit arithmetic; bits 16 to 30 become a float
    // from 0 to 1, both included. Each bar draws five numbers in a fixed order, so an extra draw
    // would change every bar after it.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < ACount; ++i) {
        while (d.dayOfWeek() > 5) d = d.addDays(1);
        // Opens within 1% of the previous close: from 10.0, between 9.9 and 10.1.
        const float open = close * (1 + (rnd() - 0.5f) * 0.02f);
        // Up to 3% of noise either way plus a sine drift of up to 1% that repeats about every 94
        // bars. The floor of 1 keeps prices positive.
        close = std::max(1.0f, open * (1 + (rnd() - 0.5f) * 0.06f + 0.01f * std::sin(i / 15.0f)));
        const float high = std::max(open, close) * (1 + rnd() * 0.02f);
        const float low = std::min(open, close) * (1 - rnd() * 0.02f);
        const float vol = 100000 + rnd() * 900000;
        out.push_back(TstkDayRec::Create(uint32_t(d.year() * 10000 + d.month() * 100 + d.day()), open, high,
                                         low, close, vol, vol * close));
        // May land on a Saturday; the loop at the top of the next round moves it to Monday. The
        // bars start on Tuesday the 3rd, so the fifth is dated 20230109.
        d = d.addDays(1);
    }
    return out;
}

inline uint32_t yyyymmdd(const QDate& d) {
    return uint32_t(d.year() * 10000 + d.month() * 100 + d.day());
}

// Ignores the stock code: every code gets the same data. Tests set the public fields directly,
// before the chart reads them.
class TFixtureStore : public IKLineStore {
public:
    std::vector<TstkDayRec> Bars;
    std::string Name = "浦发银行";
    bool HasQuote = true;
    bool HasDayFile = true;
    TstkDetailClientRec Quote{};
    std::vector<TstkCQData> Events;
    std::vector<TstkBuySellPointRec> Points;
    std::vector<TstkScoreDayRec> Scores;
    std::vector<TstkPERec> PE;
    std::vector<TstkMActRec> MAct;
    std::vector<TstkIlvoDataDay> Ilvo;
    // Counts each call of ReadDayBars, also those that answer false, so a test can tell whether
    // the bars were read again.
    int DayReads = 0;

    uint8_t Market() const override { return 1; }
    bool ReadDayBars(std::string_view, std::vector<TstkDayRec>& ABars) override {
        ++DayReads;
        // Leaves ABars as the caller passed it.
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
        // An empty list still replaces the caller's records, so false goes with an emptied ARecs.
        // The other list readers with a bool result do the same, and those that take a header
        // leave it untouched.
        ARecs = Points;
        return !Points.empty();
    }
    bool ReadScores(std::string_view, std::vector<TstkScoreDayRec>& ARecs) override {
        ARecs = Scores;
        return !Scores.empty();
    }
    bool ReadPE(std::string_view, TstkDataHeaderFull&, std::vector<TstkPERec>& ARecs) override {
        ARecs = PE;
        return !PE.empty();
    }
    bool ReadMAct(std::string_view, TstkDataHeaderFull&, std::vector<TstkMActRec>& ARecs) override {
        ARecs = MAct;
        return !MAct.empty();
    }
    bool ReadIlvoDays(std::string_view, TstkDataHeaderFull&, std::vector<TstkIlvoDataDay>& ARecs) override {
        ARecs = Ilvo;
        return !Ilvo.empty();
    }

    // Records of every store-fed band on the days of Bars: scores, a valuation band, activity
    // and big-order flow on most days, buy and sell points now and then. Deterministic.
    void FillStoreRecords() {
        uint32_t seed = 777;
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 16) & 0x7FFF) / 32767.0f;
        };
        // Cleared first, so the method can run again after Bars has changed without doubling
        // records.
        Scores.clear();
        PE.clear();
        MAct.clear();
        Ilvo.clear();
        Points.clear();
        for (size_t i = 0; i < Bars.size(); ++i) {
            const TstkDayRec& b = Bars[i];
            // Skips bars 3, 10, 17 and so on, before any number is drawn, so that gaps in the
            // records get drawn too.
            if (i % 7 == 3) continue;  // days without records
            Scores.push_back({b.FDate, 40 + rnd() * 55, uint16_t(i % 3)});
            // The middle value lies within 10% of the close, the outer ones at fixed ratios: 10
            // gives 8, 10 and 12.5.
            const float pb = float(b.Close) * (0.9f + rnd() * 0.2f);
            PE.push_back({b.FDate, pb * 0.8f, pb, pb * 1.25f});
            const float a = float(b.Amount);
            MAct.push_back({b.FDate, a * 0.05f * rnd(), a * 0.04f * rnd(), a * 0.2f * rnd(),
                            a * 0.05f * rnd(), a * 0.04f * rnd(), a * 0.2f * rnd(), 0});
            // Buys and sells are drawn apart, each 30% to 60% of the day's amount, so they need
            // not add up to it.
            const float buys = a * (0.3f + 0.3f * rnd()), sells = a * (0.3f + 0.3f * rnd());
            Ilvo.push_back(TstkIlvoDataDay::Create(b.FDate, buys * 0.3f, sells * 0.3f, buys, sells));
            // Bars 5, 16 and 27 get the values 2, 1 and 4. Bar 38 would be next, but the gap rule
            // above has already skipped it.
            if (i % 11 == 5) Points.push_back({b.FDate, uint8_t(1 + i % 4)});
        }
    }
};

// The recorded primitives one a line (kind, style, colour, geometry, text), so that two runs of
// the same picture can be compared line by line.
inline bool writeListing(const QString& APath, const std::vector<TstkCanvasOp>& AOps) {
    // Indexed by op.Kind, so the names must keep the order of that enumeration, and a new kind
    // needs an entry here.
    static const char* kinds[] = {"fillrect",    "rect",    "line",     "polyline", "ellipse",
                                  "fillellipse", "polygon", "gradient", "text",     "image"};
    QFile f(APath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&f);
    // Nine significant digits tell any two 32-bit floats apart.
    auto num = [](double v) { return QString::number(v, 'g', 9); };
    for (const TstkCanvasOp& op : AOps) {
        // An empty style is written as "-", so the fields after it keep their place in the line.
        out << kinds[op.Kind] << ' ' << (op.Style.isEmpty() ? QStringLiteral("-") : op.Style) << ' '
            << op.Color.name(QColor::HexArgb) << " rect(" << num(op.Rect.x()) << ',' << num(op.Rect.y())
            << ',' << num(op.Rect.width()) << ',' << num(op.Rect.height()) << ") p(" << num(op.P1.x()) << ','
            << num(op.P1.y()) << ' ' << num(op.P2.x()) << ',' << num(op.P2.y()) << ')';
        if (!op.Points.isEmpty()) {
            out << " pts";
            for (const QPointF& p : op.Points) out << ' ' << num(p.x()) << ',' << num(p.y());
        }
        if (!op.Text.isEmpty()) out << " text \"" << op.Text << '"';
        out << '\n';
    }
    return out.status() == QTextStream::Ok;
}

}  // namespace charttest

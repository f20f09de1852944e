// The chart core's arithmetic at the sizes a user meets.
//
// (a) One stock of 5,000 day bars: a new quote arrives and every series the chart offers is
//     recomputed (bars, volume and price averages, ARBR, BOLL, CCI, KDJ, SAR, the Gold series
//     and the store-fed series from records already read), beside a loop that only sums the
//     5,000 closes.
// (b) A market of 5,000 stocks x 2,400 day bars (12 million bars) in a scratch store under the
//     temporary folder: every day file read through the store and MA5/10/20 computed, beside a
//     raw read (open/pread) of the same files that only sums the closes.
//
// Items are bars; items_per_second is bars per second on one core. The outside figure is a C++
// quant library summing 19.13 million bars in 166 ms (115 million bars per second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "stkCalcFunc.h"
#include "stkFiles.h"
#include "stkGoldSeries.h"
#include "stkIndicators.h"
#include "stkKLineDataSource.h"
#include "stkStoreSeries.h"

namespace {

constexpr int kBars = 5000;

// Index 0 gives 20000103, 4 gives 20000107 (Friday) and 5 gives 20000110, the weekend being
// skipped. The table is built on the first call and holds 20,000 days; i must lie from 0 to 19999,
// as it is not checked.
uint32_t tradingDate(int i) {
    // Consecutive weekdays from 2000-01-03, as yyyymmdd (a fixed calendar is enough here).
    static std::vector<uint32_t> dates = [] {
        std::vector<uint32_t> d;
        int y = 2000, m = 1, day = 3, wd = 1;  // Monday
        auto dim = [](int yy, int mm) {
            static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // The conditional covers the whole test: 29 for February of a leap year, the table's
            // value otherwise. 2000 is a leap year through the 400 rule.
            return mm == 2 && (yy % 4 == 0 && (yy % 100 != 0 || yy % 400 == 0)) ? 29 : n[mm - 1];
        };
        while (d.size() < 20000) {
            if (wd <= 5) d.push_back(uint32_t(y * 10000 + m * 100 + day));
            // Runs 1 to 7 and back to 1, with 6 and 7 the weekend. It advances on skipped days
            // too, or the weekdays would drift from the dates.
            wd = wd % 7 + 1;
            if (++day > dim(y, m)) {
                day = 1;
                if (++m > 12) m = 1, ++y;
            }
        }
        return d;
    }();
    return dates[size_t(i)];
}

// A random walk from 10 that depends on n and seed alone, so two calls with the same arguments
// give identical bars. Each bar opens at the close before it.
std::vector<TstkDayRec> makeBars(int n, uint32_t seed) {
    std::vector<TstkDayRec> b;
    b.reserve(size_t(n));
    float c = 10;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is defined and is what this generator
        // relies on.
        seed = seed * 1103515245u + 12345u;
        // Uses bits 8 to 23, as the lowest bits of such a generator repeat quickly. r lies between
        // -0.5 and 0.5, so a close moves by at most 2%.
        const float r = float((seed >> 8) & 0xFFFF) / 65535.0f - 0.5f;
        const float o = c, nc = std::max(1.0f, c * (1 + r * 0.04f));
        // High and low lie 1% outside the open and close, so they always enclose both: open 10 and
        // r = 0.5 give close 10.2, high 10.302 and low 9.9.
        b.push_back(TstkDayRec::Create(tradingDate(i), o, std::max(o, nc) * 1.01f, std::min(o, nc) * 0.99f,
                                       nc, 100000 + float(seed % 50000), 1e7f + float(seed % 100000)));
        c = nc;
    }
    return b;
}

// One stock with all the inputs of the series. The side lists take their dates from the stored
// bars, so each of their records falls on a bar.
struct OneStock {
    TstkKLineDataSource source;
    std::vector<TstkDayRec> stored = makeBars(kBars, 7);
    std::vector<TstkBuySellPointRec> bsp;
    std::vector<TstkIlvoDataDay> ivd;
    std::vector<TstkScoreDayRec> sco;
    std::vector<TstkPERec> pe;
    std::vector<TstkMActRec> mact;
    std::vector<TstkCQData> events;

    OneStock() {
        for (int i = 0; i < kBars; ++i) {
            const TstkDayRec& b = stored[size_t(i)];
            if (i % 40 == 0) bsp.push_back({b.FDate, uint8_t(1 + i % 4)});
            ivd.push_back(
                TstkIlvoDataDay::Create(b.FDate, 1, 1, b.Amount.Data * 0.3f, b.Amount.Data * 0.25f));
            sco.push_back({b.FDate, float(i % 100), 1});
            pe.push_back({b.FDate, 8, 10, 12});
            mact.push_back({b.FDate, 1, 2, 3, 1, 2, 2.5f, 0});
        }
        // Ex-rights events on every 250th bar from 250 to 4750, 19 in all, so adjusting prices has
        // real work to do.
        for (int i = 250; i < kBars; i += 250) events.push_back({tradingDate(i), 0.1f, 0.1f, 0, 0});
        source.SetFQType(fqtForward);
        const TstkDayRec& l = stored.back();
        // The first 4,999 bars go in as history and the 5,000th by itself, since that is the bar
        // each new quote replaces.
        source.SetDayRecords(std::span(stored.data(), kBars - 1), l, events);
    }
};

void BM_AllSeries_AfterOneQuote_5000Bars(benchmark::State& state) {
    OneStock s;
    const TstkDayRec& l = s.stored.back();
    float price = l.Close.Data;
    for (auto _ : state) {
        // The price changes every round, so a result kept from the round before would not fit the
        // new input.
        price += 0.01f;
        // The high is raised along with the price, otherwise the close would soon stand above it;
        // date, open, low, volume and amount stay.
        s.source.SetLastRec(TstkDayRec::Create(l.FDate, l.Open.Data, std::max(l.High.Data, price), l.Low.Data,
                                               price, l.Volume.Data, l.Amount.Data));
        // Fetched after SetLastRec so that the series see the new close; twelve of the thirteen
        // calculations below share this one result.
        const auto bars = s.source.Bars();
        benchmark::DoNotOptimize(TstkVolSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkAvgLineSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkARBRSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkBOLLSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkCCISeries::Calc(bars));
        benchmark::DoNotOptimize(TstkKDSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkSARSeries::Calc(bars));
        benchmark::DoNotOptimize(TstkBuySellPointSeries::Calc(bars, s.bsp));
        benchmark::DoNotOptimize(TstkIlvoDaySeries::Calc(bars, s.ivd));
        benchmark::DoNotOptimize(TstkScoreHisSeries::Calc(bars, s.sco));
        benchmark::DoNotOptimize(TstkPELineSeries::Calc(bars, s.pe));
        benchmark::DoNotOptimize(TstkMActDaySeries::Calc(bars, s.mact));
        // Unlike the others, this one takes the raw day bars and the FQ data separately.
        benchmark::DoNotOptimize(TstkGoldSeries::Calc(s.source.RawDayBars(), s.source.FQData()));
    }
    // Each bar counts once per round, although thirteen series are computed from it.
    state.SetItemsProcessed(int64_t(state.iterations()) * kBars);
}
BENCHMARK(BM_AllSeries_AfterOneQuote_5000Bars)->Unit(benchmark::kMicrosecond);

void BM_Reference_SumCloses_5000Bars(benchmark::State& state) {
    // The same count and seed as OneStock, hence the same closes.
    const auto bars = makeBars(kBars, 7);
    for (auto _ : state) {
        double sum = 0;
        for (const TstkDayRec& b : bars) sum += b.Close.Data;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBars);
}
BENCHMARK(BM_Reference_SumCloses_5000Bars)->Unit(benchmark::kMicrosecond);

// ---- a whole market ----------------------------------------------------------------------------

constexpr int kStocks = 5000;
constexpr int kMarketBars = 2400;

// The scratch store stays on disk between runs, so only the first run pays for writing 5,000
// files. The user id in the folder name keeps users of one machine apart.
struct Market {
    std::string base;
    std::unique_ptr<TClientFileManater> files;
    std::vector<std::string> codes;

    Market() {
        base =
            (std::filesystem::temp_directory_path() / ("velmora-bench-market-" + std::to_string(::getuid())))
                .string() +
            "/";
        // The sizes are part of the marker's name, so changing either constant leads to a new
        // marker and the files are written again.
        const std::string stamp =
            base + "complete-" + std::to_string(kStocks) + "x" + std::to_string(kMarketBars);
        files =
            std::make_unique<TClientFileManater>(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, base));
        // Filled before the early return, since the benchmarks walk the codes also when the files
        // are already there.
        for (int i = 0; i < kStocks; ++i) codes.push_back(std::to_string(600000 + i));
        if (std::filesystem::exists(stamp)) return;
        // Written once as the store writes day files: the 149-byte header and the bars.
        const std::string dayDir = files->Day()->CachePath();
        for (int i = 0; i < kStocks; ++i) {
            // A seed per stock gives each file its own prices; the dates are the same in all of
            // them.
            const auto bars = makeBars(kMarketBars, uint32_t(i + 1));
            TstkDataHeaderFull h{};
            h.Version = 1;
            h.FileType = 4;
            // Len is in bytes and Count in bars. The raw reader sizes its buffer by Len and loops
            // to Count, so the two must describe the same data.
            h.Len = uint32_t(bars.size() * sizeof(TstkDayRec));
            h.DataPos = DATA_HEADER_SIZE;
            h.MarketID = MARKET_SH;
            h.Count = uint32_t(bars.size());
            h.Date = bars.back().FDate;
            std::ofstream out(dayDir + codes[size_t(i)] + ".day", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(&h), sizeof h);
            out.write(reinterpret_cast<const char*>(bars.data()), std::streamsize(h.Len));
        }
        // Written last, so a run stopped halfway leaves no marker and the next one fills the store
        // again.
        std::ofstream(stamp) << "ok\n";
    }
};

// Built on first use and shared by the market benchmarks. It is deliberately never deleted, so no
// destructor runs at exit. Callers fetch it ahead of their timed loop, which keeps the file
// writing out of the figures.
Market& market() {
    static Market& m = *new Market;
    return m;
}

void BM_Market_ReadAllDayFiles_MA5_10_20(benchmark::State& state) {
    Market& m = market();
    // One vector serves all files, so its memory need not be allocated anew for each stock.
    std::vector<TstkDayRec> bars;
    int64_t total = 0;
    for (auto _ : state) {
        // Starts again each pass, so it ends as the bars of one pass, which are multiplied by the
        // passes below: 3 * 12,000,000 = 36 million.
        total = 0;
        for (const std::string& code : m.codes) {
            TstkDataHeaderFull h;
            // Stops the program on a failed read, because skipping a file would make the store
            // look faster than it is.
            if (!m.files->Day()->ReadFile(code, h, bars)) std::abort();
            const auto closes = TstkCalcFunc::Field(bars, fnClose);
            benchmark::DoNotOptimize(TstkCalcFunc::MAs(closes, {5, 10, 20}));
            total += int64_t(bars.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
    state.counters["bars"] = double(total);
}
// The passes are fixed at three, as each one goes through all 5,000 files. Later passes can be
// served from the system's file cache.
BENCHMARK(BM_Market_ReadAllDayFiles_MA5_10_20)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store's read alone, to show what the averages add.
void BM_Market_ReadAllDayFilesOnly(benchmark::State& state) {
    Market& m = market();
    std::vector<TstkDayRec> bars;
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const std::string& code : m.codes) {
            TstkDataHeaderFull h;
            if (!m.files->Day()->ReadFile(code, h, bars)) std::abort();
            // Takes the place of the averages, so the gap between this benchmark and the one
            // before is their cost.
            benchmark::DoNotOptimize(bars.data());
            total += int64_t(bars.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
    state.counters["bars"] = double(total);
}
BENCHMARK(BM_Market_ReadAllDayFilesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Market_Reference_RawReadSumCloses(benchmark::State& state) {
    Market& m = market();
    const std::string dayDir = m.files->Day()->CachePath();
    std::vector<uint8_t> buf;
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        double sum = 0;
        for (const std::string& code : m.codes) {
            const int fd = ::open((dayDir + code + ".day").c_str(), O_RDONLY);
            if (fd < 0) std::abort();
            TstkDataHeaderFull h;
            // pread takes its own offset, so no seek is needed; a short read counts as a failure.
            if (::pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h)) std::abort();
            buf.resize(h.Len);
            // The bars are read to the start of the buffer, not behind the header, where they
            // would begin at the odd offset 149.
            if (::pread(fd, buf.data(), h.Len, DATA_HEADER_SIZE) != ssize_t(h.Len)) std::abort();
            ::close(fd);
            // Reads the bars where they lie, without a copy. This holds only while Count bars fit
            // in Len bytes, as they do in the files Market writes.
            const auto* b = reinterpret_cast<const TstkDayRec*>(buf.data());
            for (uint32_t i = 0; i < h.Count; ++i) sum += b[i].Close.Data;
            total += h.Count;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
    state.counters["bars"] = double(total);
}
BENCHMARK(BM_Market_Reference_RawReadSumCloses)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A pushed quote reply (command 102) for the stock the chart window shows, handed to the
// protocol plug-in as the reassembler does: decoded, written into the store, the K-line chart
// and the quote panel reloaded from the store and drawn into their back buffers. Beside it the
// same reply decoded only (deciphered and its records read). The window is 1112 x 707 with 480
// day bars; each reply carries a later time, so the store takes every one.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Caddow.Plugin.h"
#include "Global.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "ReplyDispatcher.h"
#include "stkInfoPanel.h"
#include "stkKLineView.h"
#include "ufmKLine.h"

namespace fs = std::filesystem;

namespace {

using NullSink = TNullReplySink;

constexpr uint32_t kDate = 20240614;

TstkDetailRec quote(float close) {
    TstkDetailRec r;
    std::memset(&r, 0, sizeof r);
    r.Code = "600000";
    r.YClose = 10.0f;
    r.Open = 10.0f;
    r.High = 11.0f;
    r.Low = 9.5f;
    r.Close = close;
    r.Volume = 12000.0f;
    r.Amount = 12000.0f * 100 * close;
    r.S1 = close + 0.01f, r.S1Vol = 30;
    r.B1 = close - 0.01f, r.B1Vol = 40;
    return r;
}

// Replies with times 10:00:00, 10:00:01, ... so that each one is newer than the stored quote.
std::vector<std::vector<uint8_t>> replies(int n) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> b(4096);
    for (int i = 0; i < n; ++i) {
        const int s = 10 * 3600 + i;
        const uint32_t time = uint32_t(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
        const TstkDetailRec q[] = {quote(10.0f + 0.01f * float(i % 90))};
        const uint32_t len = TjmwPackToClient::SingleHQ(b, 1, false, kDate, time, q, 3);
        out.emplace_back(b.begin(), b.begin() + len);
    }
    return out;
}

struct Fixture {
    Fixture() {
        static int argc = 1;
        static char name[] = "bench_chartwindow";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
        dir = fs::temp_directory_path() / ("velmora-bench-chart-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        store = std::make_unique<TClientFileManater>(
            MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, dir.string() + "/"));
        NullSink sink;
        TReplyDispatcher d({store.get(), nullptr, nullptr, nullptr, nullptr}, sink);
        std::vector<uint8_t> b(1 << 16);
        std::vector<TstkCodeNameEx> codes(1);
        std::memset(codes.data(), 0, sizeof(TstkCodeNameEx));
        codes[0].Code = "600000";
        d.Dispatch(b.data(), TjmwPackToClient::CodeName2(b, 1, kDate, 90000, codes, 3));
        std::vector<TstkDayRec> days;
        for (int i = 0; i < 480; ++i) {
            const float c = 10.0f + 2.0f * float(std::sin(i / 20.0));
            days.push_back(TstkDayRec{
                uint32_t(20220000 + (i / 28 % 12 + 1) * 100 + i % 28 + 1) + uint32_t(i / 336) * 10000, c,
                c + 0.3f, c - 0.3f, c + 0.1f, 1000.0f + float(i), 1e6f});
        }
        d.Dispatch(b.data(), TjmwPackToClient::DayData(b, 0, 1, "600000", days.back(), 0, days, 3));
        const TstkDetailRec q[] = {quote(10.0f)};
        d.Dispatch(b.data(), TjmwPackToClient::SingleHQ(b, 1, false, kDate, 93000, q, 3));

        Global().G_FileManager_SH = store.get();
        window = std::make_unique<TfmKLine>();
        window->SetChartCommand([](int, const std::string&, int) {});
        window->resize(1112, 707);
        window->show();
        window->ShowStock(store.get(), "600000");
        packets = replies(18000);
    }
    ~Fixture() {
        window.reset();
        Global().G_FileManager_SH = nullptr;
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<TClientFileManater> store;
    std::unique_ptr<TfmKLine> window;
    std::vector<std::vector<uint8_t>> packets;
};

Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

void BM_QuoteReplyToRepaintedChart(benchmark::State& state) {
    Fixture& f = fixture();
    TPluginCaddow caddow;
    size_t i = 0;
    const int paintsBefore = f.window->pPaint->PaintCount() + f.window->G_InfoPanel->PaintCount();
    for (auto _ : state) {
        const auto& p = f.packets[i++ % f.packets.size()];
        caddow.FinishPackEvent(nullptr, p.data(), uint32_t(p.size()), nullptr);
    }
    const int paints = f.window->pPaint->PaintCount() + f.window->G_InfoPanel->PaintCount() - paintsBefore;
    state.counters["paints_per_reply"] = double(paints) / double(state.iterations());
}
BENCHMARK(BM_QuoteReplyToRepaintedChart)->Unit(benchmark::kMicrosecond);

void BM_QuoteReplyDecodedOnly(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> decoded;
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = f.packets[i++ % f.packets.size()];
        DecodePackage(p.data(), uint32_t(p.size()), decoded);
        const auto& r = ReadReply<TjmwResponse_FullHQ>(decoded.data() + 15, uint32_t(decoded.size() - 15));
        for (int k = 0; k < r.StockCount; ++k) benchmark::DoNotOptimize(r.GetStockDetail(k)->Close.Data);
    }
}
BENCHMARK(BM_QuoteReplyDecodedOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

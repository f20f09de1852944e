// A pushed quote reply (command 102, 200 quotes) dispatched into a market store of 5,000 stocks
// and applied to the picker's five pools of 500 stocks each: every quote broadcast only marks
// the pools, and one recompute and sort runs after the reply. Beside it the reference: the same
// reply decoded and written into the store only; and, for scale, a recompute after every quote.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DrunePools.h"
#include "ReplyDispatcher.h"
#include "stkFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStocks = 5000, kQuotes = 200, kPoolRows = 500;

std::string codeOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%06d", 600000 + i);
    return b;
}

std::vector<uint8_t> packetOf(uint16_t cmd, uint8_t tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> p(15 + body.size());
    const uint32_t len = uint32_t(p.size()), check = 2u + cmd + tag;
    p[0] = p[1] = 0xF0;
    std::memcpy(&p[2], &len, 4);
    std::memcpy(&p[7], &check, 4);
    p[11] = 2;
    std::memcpy(&p[12], &cmd, 2);
    p[14] = tag;
    std::memcpy(p.data() + 15, body.data(), body.size());
    return p;
}

// What the picker hears of a reply: each quote broadcast, and then the reply is over.
class PickerSink : public TNullReplySink {
public:
    enum class Mode { DecodeOnly, OncePerReply, EveryQuote };
    PickerSink(Mode AMode, TDrunePools* APools, IDruneStore* AStore)
        : FMode(AMode), FPools(APools), FStore(AStore) {}
    void DetailChanged(const TstkDetailRec& ARec, uint8_t) override {
        benchmark::DoNotOptimize(ARec.Code.Data[0]);
        if (FMode == Mode::EveryQuote)
            DruneRecompute(*FPools, FStore, nullptr, nullptr);
        else
            FPending = true;
    }
    void ReplyDone() {
        if (FMode == Mode::OncePerReply && FPending) DruneRecompute(*FPools, FStore, nullptr, nullptr);
        FPending = false;
    }

private:
    Mode FMode;
    TDrunePools* FPools;
    IDruneStore* FStore;
    bool FPending = false;
};

struct Store {
    Store() : dir(fs::temp_directory_path() / ("velmora-bench-drune-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        sh = std::make_unique<TClientFileManater>(
            MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, dir.string() + "/"));
        TNullReplySink sink;
        TReplyStores stores{sh.get(), nullptr, nullptr, nullptr, nullptr};
        std::vector<uint8_t> body(11 + kStocks * sizeof(TstkCodeNameEx));
        body[0] = MARKET_SH;
        const uint32_t date = 20240105, time = 90000;
        const uint16_t count = kStocks;
        std::memcpy(&body[1], &date, 4);
        std::memcpy(&body[5], &time, 4);
        std::memcpy(&body[9], &count, 2);
        for (int i = 0; i < kStocks; ++i) std::memcpy(&body[11 + i * 22], codeOf(i).data(), 6);
        const auto p = packetOf(108, 0, body);
        TReplyDispatcher(stores, sink).Dispatch(p.data(), uint32_t(p.size()));
    }
    ~Store() {
        sh.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<TClientFileManater> sh;
};

std::vector<uint8_t> quoteReply(uint32_t time) {
    std::vector<uint8_t> body(12 + kQuotes * sizeof(TstkDetailRec));
    body[0] = MARKET_SH;
    const uint32_t date = 20240105;
    const uint16_t count = kQuotes;
    std::memcpy(&body[2], &date, 4);
    std::memcpy(&body[6], &time, 4);
    std::memcpy(&body[10], &count, 2);
    for (int i = 0; i < kQuotes; ++i) {
        TstkDetailRec q{};
        q.Code = codeOf(i * (kStocks / kQuotes));
        q.YClose = float(10 + i);
        q.Close = float(10 + i) * (1.0f + float(time % 7) / 100.0f);
        std::memcpy(&body[12 + i * sizeof q], &q, sizeof q);
    }
    return packetOf(102, 0, body);
}

// Five pools of 500 stocks each, spread over the store.
TDrunePools pools() {
    TDrunePools p;
    for (int k = 0; k < C_DRUNE_POOLS; ++k)
        for (int i = 0; i < kPoolRows; ++i) {
            TDrunePoolRec r{};
            r.Code.Assign(codeOf((i * 10 + k) % kStocks));
            r.Market = MARKET_SH;
            r.LastPrice = float(5 + i % 50);
            p.DS[size_t(k)].push_back(r);
        }
    return p;
}

void run(benchmark::State& state, PickerSink::Mode AMode) {
    Store store;
    TDrunePools p = pools();
    TDruneStoreReader reader(store.sh.get(), nullptr);
    PickerSink sink(AMode, &p, &reader);
    TReplyDispatcher dispatcher({store.sh.get(), nullptr, nullptr, nullptr, nullptr}, sink);
    // Each round a new time, so every record is really written.
    std::vector<std::vector<uint8_t>> replies;
    for (uint32_t t = 0; t < 64; ++t) replies.push_back(quoteReply(93000 + t));
    size_t n = 0;
    for (auto _ : state) {
        const auto& r = replies[n++ % replies.size()];
        benchmark::DoNotOptimize(dispatcher.Dispatch(r.data(), uint32_t(r.size())));
        sink.ReplyDone();
    }
    benchmark::DoNotOptimize(p.DS[0][0].LJRise);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuotes);
}

void BM_QuoteReply_DecodedOnly(benchmark::State& state) {
    run(state, PickerSink::Mode::DecodeOnly);
}
void BM_QuoteReply_AppliedToPools(benchmark::State& state) {
    run(state, PickerSink::Mode::OncePerReply);
}
void BM_QuoteReply_PoolsPerQuote(benchmark::State& state) {
    run(state, PickerSink::Mode::EveryQuote);
}

}  // namespace

BENCHMARK(BM_QuoteReply_DecodedOnly);
BENCHMARK(BM_QuoteReply_AppliedToPools);
BENCHMARK(BM_QuoteReply_PoolsPerQuote);

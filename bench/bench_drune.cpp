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
#include "quoteReplyBench.h"
#include "stkFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace benchquotes;

constexpr int kPoolRows = 500;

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

std::vector<uint8_t> quoteReply(uint32_t time) {
    return benchquotes::quoteReply(time, [time](TstkDetailRec& q, int i) {
        q.YClose = float(10 + i);
        q.Close = float(10 + i) * (1.0f + float(time % 7) / 100.0f);
    });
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
    Store store("velmora-bench-drune-");
    TDrunePools p = pools();
    TDruneStoreReader reader(store.sh.get(), nullptr);
    PickerSink sink(AMode, &p, &reader);
    TReplyDispatcher dispatcher({store.sh.get(), nullptr, nullptr, nullptr, nullptr}, sink);
    const auto replies = successiveReplies([](uint32_t time) { return quoteReply(time); });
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

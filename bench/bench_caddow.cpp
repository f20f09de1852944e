// A pushed quote reply (command 102, 200 quotes) dispatched into a market store of 5,000 stocks,
// against the bare work: the packet copied once and each record copied to its stock's place in
// a mapped file found through std::unordered_map. An SQL2 reply's way to the plug-in and the
// cache beside a plain copy of the packet.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ReplyDispatcher.h"
#include "quoteReplyBench.h"

namespace fs = std::filesystem;

namespace {

using namespace benchquotes;

// Touches what it is handed, so the work that feeds it is not optimised away.
class NullSink : public TNullReplySink {
public:
    void DeliverReply(int32_t, int32_t, const char* AText, int ALen) override {
        benchmark::DoNotOptimize(AText[ALen]);
    }
    void WriteReplyCache(const std::string&, const uint8_t* APacket, uint32_t) override {
        benchmark::DoNotOptimize(APacket[0]);
    }
    void DetailChanged(const TstkDetailRec& ARec, uint8_t) override {
        benchmark::DoNotOptimize(ARec.Code.Data[0]);
    }
};

std::vector<uint8_t> quoteReply(uint32_t time) {
    return benchquotes::quoteReply(time, [](TstkDetailRec& q, int i) { q.Close = float(10 + i); });
}

void BM_QuoteReply_Dispatcher(benchmark::State& state) {
    Store store("velmora-bench-caddow-");
    NullSink sink;
    TReplyDispatcher dispatcher({store.sh.get(), nullptr, nullptr, nullptr, nullptr}, sink);
    const auto replies = successiveReplies([](uint32_t time) { return quoteReply(time); });
    size_t n = 0;
    for (auto _ : state) {
        const auto& p = replies[n++ % replies.size()];
        benchmark::DoNotOptimize(dispatcher.Dispatch(p.data(), uint32_t(p.size())));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuotes);
}

void BM_QuoteReply_BareCopy(benchmark::State& state) {
    // The same records, a mapped file of 135-byte records and a hash map from code to record.
    const size_t size = 149 + size_t(kStocks) * sizeof(TstkDetailClientRec);
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* recs = reinterpret_cast<TstkDetailClientRec*>(static_cast<uint8_t*>(map) + 149);
    std::unordered_map<std::string, TstkDetailClientRec*> index;
    for (int i = 0; i < kStocks; ++i) index[codeOf(i)] = &recs[i];
    const auto p = quoteReply(93000);
    std::vector<uint8_t> copy(p.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), p.data(), p.size());
        const uint8_t* q = copy.data() + 15 + 12;
        for (int i = 0; i < kQuotes; ++i, q += sizeof(TstkDetailRec)) {
            TstkDetailClientRec* r = index.find(std::string(reinterpret_cast<const char*>(q), 6))->second;
            std::memcpy(reinterpret_cast<uint8_t*>(r) + 9, q, sizeof(TstkDetailRec));
        }
        benchmark::ClobberMemory();
    }
    ::munmap(map, size);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuotes);
}

std::vector<uint8_t> sqlReply() {
    const std::string text(4000, 'x');
    std::vector<uint8_t> body(53 + text.size() + 1);
    const int32_t w = 1, l = 2, len = int32_t(text.size() + 1);
    std::memcpy(&body[0], &w, 4);
    std::memcpy(&body[4], &l, 4);
    std::memcpy(&body[8], "0123456789abcdef0123456789abcdef", 32);
    std::memcpy(&body[49], &len, 4);
    std::memcpy(&body[53], text.data(), text.size());
    return packetOf(93, 1, body);
}

void BM_SqlReply_Dispatcher(benchmark::State& state) {
    NullSink sink;
    TReplyDispatcher dispatcher({}, sink);
    const auto p = sqlReply();
    for (auto _ : state) benchmark::DoNotOptimize(dispatcher.Dispatch(p.data(), uint32_t(p.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

void BM_SqlReply_BareCopy(benchmark::State& state) {
    const auto p = sqlReply();
    std::vector<uint8_t> copy(p.size());
    std::string text;
    for (auto _ : state) {
        std::memcpy(copy.data(), p.data(), p.size());
        text.assign(reinterpret_cast<const char*>(copy.data()) + 68);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

}  // namespace

BENCHMARK(BM_QuoteReply_Dispatcher);
BENCHMARK(BM_QuoteReply_BareCopy);
BENCHMARK(BM_SqlReply_Dispatcher);
BENCHMARK(BM_SqlReply_BareCopy);

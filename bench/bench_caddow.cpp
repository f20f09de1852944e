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

namespace fs = std::filesystem;

namespace {

constexpr int kStocks = 5000, kQuotes = 200;

std::string codeOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%06d", 600000 + i);
    return b;
}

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

struct Store {
    Store() : dir(fs::temp_directory_path() / ("velmora-bench-caddow-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        sh = std::make_unique<TClientFileManater>(
            MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, dir.string() + "/"));
        NullSink sink;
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
        q.Close = float(10 + i);
        std::memcpy(&body[12 + i * sizeof q], &q, sizeof q);
    }
    return packetOf(102, 0, body);
}

void BM_QuoteReply_Dispatcher(benchmark::State& state) {
    Store store;
    NullSink sink;
    TReplyDispatcher dispatcher({store.sh.get(), nullptr, nullptr, nullptr, nullptr}, sink);
    // Each round a new time, so every record is really written.
    std::vector<std::vector<uint8_t>> replies;
    for (uint32_t t = 0; t < 64; ++t) replies.push_back(quoteReply(93000 + t));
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

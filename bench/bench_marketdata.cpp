// The store's hot paths beside their nearest outside reference, in the same run:
// - reading quote records out of a mapped store file vs memcpy of the same bytes from the heap;
// - by-code lookups through the quick index vs std::unordered_map keyed by the code text and by int;
// - the trading-minute index and date conversions, per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "MemMap.h"
#include "stkQuickIndex.h"
#include "stkType.h"
#include "stkUtils.h"

namespace {

constexpr int kStocks = 5000;  // about one market's code list

std::vector<uint8_t> quoteFileBytes() {
    std::vector<uint8_t> bytes(DATA_HEADER_SIZE + kStocks * sizeof(TstkDetailClientRec), 0);
    for (int i = 0; i < kStocks; ++i) {
        TstkDetailClientRec r{};
        r.Code = std::to_string(600000 + i);
        r.Close = 10.0f + i * 0.01f;
        r.Volume = 1000.0f + i;
        std::memcpy(bytes.data() + DATA_HEADER_SIZE + i * sizeof r, &r, sizeof r);
    }
    return bytes;
}

// One mapped quote file shared by the benchmarks.
struct MappedQuotes {
    std::string path;
    std::vector<uint8_t> heap;
    std::unique_ptr<TMemMapFile> file;
    MappedQuotes() {
        heap = quoteFileBytes();
        path =
            (std::filesystem::temp_directory_path() / ("bench-quotes-" + std::to_string(::getpid()) + ".dat"))
                .string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(heap.data()), heap.size());
        file = std::make_unique<TMemMapFile>(path, fmOpenReadWrite | fmShareDenyWrite, "");
        if (!file->OpenMapFile(0)) std::abort();
    }
    ~MappedQuotes() {
        file.reset();
        std::filesystem::remove(path);
    }
};

MappedQuotes& quotes() {
    static MappedQuotes q;
    return q;
}

// Copies every record out of `base` and sums a field, as a reader of the quote file does.
float readRecords(const uint8_t* base) {
    float sum = 0;
    for (int i = 0; i < kStocks; ++i) {
        TstkDetailClientRec r;
        std::memcpy(&r, base + DATA_HEADER_SIZE + i * sizeof r, sizeof r);
        benchmark::DoNotOptimize(r);  // the whole record is copied, not just the field summed
        sum += r.Close;
    }
    return sum;
}

void BM_ReadRecords_MappedFile(benchmark::State& state) {
    const uint8_t* base = quotes().file->Data();
    for (auto _ : state) benchmark::DoNotOptimize(readRecords(base));
    state.SetBytesProcessed(int64_t(state.iterations()) * kStocks * sizeof(TstkDetailClientRec));
}
BENCHMARK(BM_ReadRecords_MappedFile);

void BM_ReadRecords_HeapMemcpy(benchmark::State& state) {
    const uint8_t* base = quotes().heap.data();
    for (auto _ : state) benchmark::DoNotOptimize(readRecords(base));
    state.SetBytesProcessed(int64_t(state.iterations()) * kStocks * sizeof(TstkDetailClientRec));
}
BENCHMARK(BM_ReadRecords_HeapMemcpy);

void BM_WholeFile_FromMappedView(benchmark::State& state) {
    auto& q = quotes();
    std::vector<uint8_t> out(q.heap.size());
    for (auto _ : state) {
        std::memcpy(out.data(), q.file->Data(), q.file->Size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * q.heap.size());
}
BENCHMARK(BM_WholeFile_FromMappedView);

void BM_WholeFile_MemcpyReference(benchmark::State& state) {
    auto& q = quotes();
    std::vector<uint8_t> out(q.heap.size());
    for (auto _ : state) {
        std::memcpy(out.data(), q.heap.data(), q.heap.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * q.heap.size());
}
BENCHMARK(BM_WholeFile_MemcpyReference);

// ---- lookups -------------------------------------------------------------------------------
// One pass looks up every code once, in an order fixed by the program itself (std::shuffle and the
// standard distributions may differ between library versions), so that every run times the same
// work. Each lookup benchmark runs several repetitions and reports their median: single runs of a
// few nanoseconds a lookup moved with the machine's load by a factor of two.

constexpr int kLookupRepetitions = 9;

// A fixed permutation of 0..n-1: Fisher-Yates driven by a 64-bit LCG with a pinned seed.
std::vector<int> pinnedOrder(int n, uint64_t seed) {
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    uint64_t x = seed;
    for (int i = n - 1; i > 0; --i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const int j = static_cast<int>((x >> 33) % static_cast<uint64_t>(i + 1));
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    return order;
}

struct Lookups {
    TstkQuickIndex index;
    std::unordered_map<int, TstkQuickIndex::TQuickIndexRec> map;
    std::unordered_map<std::string, int> byText;  // the everyday alternative: code text -> row
    std::vector<std::string> codes;               // the texts looked up, in the pinned order
    std::vector<uint32_t> keys;                   // the same codes as keys, in another pinned order
    Lookups() {
        std::vector<TstkDetailClientRec> dummy(1);
        std::vector<int> all;
        for (int i = 0; i < kStocks; ++i) {
            const int key = i < kStocks / 2 ? 600000 + i : i;  // Shanghai and Shenzhen codes
            index.SlotOrAdd(key)->Detail = dummy.data();
            map[key].Detail = dummy.data();
            char text[8];
            std::snprintf(text, sizeof text, "%06d", key);
            byText.emplace(text, i);
            all.push_back(key);
        }
        for (int i : pinnedOrder(kStocks, 42)) {
            char text[8];
            std::snprintf(text, sizeof text, "%06d", all[static_cast<size_t>(i)]);
            codes.emplace_back(text);
        }
        for (int i : pinnedOrder(kStocks, 4242))
            keys.push_back(static_cast<uint32_t>(all[static_cast<size_t>(i)]));
    }
};

Lookups& lookups() {
    static Lookups l;
    return l;
}

// Runs `lookup` over every code of `l` per pass; the figure is per lookup.
template <class Codes, class F>
void lookupPasses(benchmark::State& state, const Codes& codes, F lookup) {
    for (auto _ : state)
        for (const auto& c : codes) benchmark::DoNotOptimize(lookup(c));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}

void BM_Lookup_QuickIndex_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    lookupPasses(state, l.codes, [&](const std::string& c) { return l.index.Lookup(c, qiDetail); });
}

void BM_Lookup_UnorderedMap_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    lookupPasses(state, l.codes, [&](const std::string& c) {
        uint32_t key = 0;
        TstkQuickIndex::CodeToKey(c, key);  // the same text-to-key step
        auto it = l.map.find(static_cast<int>(key));
        return it != l.map.end() ? it->second.Detail.load() : nullptr;
    });
}

void BM_Lookup_UnorderedStringMap_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    lookupPasses(state, l.codes, [&](const std::string& c) {
        auto it = l.byText.find(c);
        return it != l.byText.end() ? it->second : -1;
    });
}

void BM_Lookup_QuickIndex_ByKey(benchmark::State& state) {
    auto& l = lookups();
    lookupPasses(state, l.keys, [&](uint32_t k) {
        auto* e = l.index.Slot(k);
        return e ? e->Detail.load() : nullptr;
    });
}

void BM_Lookup_UnorderedMap_ByKey(benchmark::State& state) {
    auto& l = lookups();
    lookupPasses(state, l.keys, [&](uint32_t k) {
        auto it = l.map.find(static_cast<int>(k));
        return it != l.map.end() ? it->second.Detail.load() : nullptr;
    });
}

// The two by-text lookups in turns within one benchmark, pass by pass: both see the same load at
// the same time, so the "speed_up" counter (string map time / quick index time) holds still
// where the two separate medians drift with what else the machine runs.
void BM_Lookup_QuickIndexSpeedUp_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    using clock = std::chrono::steady_clock;
    clock::duration quick{}, map{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (const auto& c : l.codes) benchmark::DoNotOptimize(l.index.Lookup(c, qiDetail));
        const auto t1 = clock::now();
        for (const auto& c : l.codes) {
            auto it = l.byText.find(c);
            benchmark::DoNotOptimize(it != l.byText.end() ? it->second : -1);
        }
        const auto t2 = clock::now();
        quick += t1 - t0;
        map += t2 - t1;
    }
    state.counters["speed_up"] = quick.count() > 0 ? double(map.count()) / double(quick.count()) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * int64_t(l.codes.size()));
}

// The same repetitions for each; read the "_median" rows side by side.
#define VELMORA_LOOKUP_BENCH(fn) \
    BENCHMARK(fn)->Repetitions(kLookupRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)
VELMORA_LOOKUP_BENCH(BM_Lookup_QuickIndex_ByCodeText);
VELMORA_LOOKUP_BENCH(BM_Lookup_UnorderedMap_ByCodeText);
VELMORA_LOOKUP_BENCH(BM_Lookup_UnorderedStringMap_ByCodeText);
VELMORA_LOOKUP_BENCH(BM_Lookup_QuickIndex_ByKey);
VELMORA_LOOKUP_BENCH(BM_Lookup_UnorderedMap_ByKey);
VELMORA_LOOKUP_BENCH(BM_Lookup_QuickIndexSpeedUp_ByCodeText);
#undef VELMORA_LOOKUP_BENCH

// ---- conversions -----------------------------------------------------------------------------

void BM_HourMinuteToIndex(benchmark::State& state) {
    uint16_t hm = 930;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HourMinuteToIndex(hm));
        hm = hm == 1500 ? 930 : static_cast<uint16_t>(hm % 100 == 59 ? hm + 41 : hm + 1);
    }
}
BENCHMARK(BM_HourMinuteToIndex);

void BM_IndexToHourMinute(benchmark::State& state) {
    uint16_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IndexToHourMinute(i));
        i = i == 240 ? 0 : i + 1;
    }
}
BENCHMARK(BM_IndexToHourMinute);

void BM_IntToDate(benchmark::State& state) {
    uint32_t d = 20240101;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntToDate(d));
        d = d == 20241228 ? 20240101 : d + 1;
        if (d % 100 > 28) d = d - d % 100 + 101;
    }
}
BENCHMARK(BM_IntToDate);

}  // namespace

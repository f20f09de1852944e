// The store's hot paths beside their nearest outside reference, in the same run:
// - reading quote records out of a mapped store file vs memcpy of the same bytes from the heap;
// - by-code lookups through the quick index vs std::unordered_map keyed by the code text and by int;
// - the trading-minute index and date conversions, per call.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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

struct Lookups {
    TstkQuickIndex index;
    std::unordered_map<int, TstkQuickIndex::TQuickIndexRec> map;
    std::unordered_map<std::string, int> byText;  // the everyday alternative: code text -> row
    std::vector<std::string> codes;               // the texts looked up, in a random order
    std::vector<uint32_t> keys;
    Lookups() {
        std::vector<TstkDetailClientRec> dummy(1);
        for (int i = 0; i < kStocks; ++i) {
            const int key = i < kStocks / 2 ? 600000 + i : i;  // Shanghai and Shenzhen codes
            index.SlotOrAdd(key)->Detail = dummy.data();
            map[key].Detail = dummy.data();
            char text[8];
            std::snprintf(text, sizeof text, "%06d", key);
            codes.emplace_back(text);
            byText.emplace(text, i);
            keys.push_back(key);
        }
        std::mt19937 rng(42);
        std::shuffle(codes.begin(), codes.end(), rng);
        std::shuffle(keys.begin(), keys.end(), rng);
    }
};

Lookups& lookups() {
    static Lookups l;
    return l;
}

void BM_Lookup_QuickIndex_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.index.Lookup(l.codes[i], qiDetail));
        if (++i == l.codes.size()) i = 0;
    }
}
BENCHMARK(BM_Lookup_QuickIndex_ByCodeText);

void BM_Lookup_UnorderedMap_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    size_t i = 0;
    for (auto _ : state) {
        uint32_t key = 0;
        TstkQuickIndex::CodeToKey(l.codes[i], key);  // the same text-to-key step
        auto it = l.map.find(static_cast<int>(key));
        benchmark::DoNotOptimize(it != l.map.end() ? it->second.Detail.load() : nullptr);
        if (++i == l.codes.size()) i = 0;
    }
}
BENCHMARK(BM_Lookup_UnorderedMap_ByCodeText);

void BM_Lookup_UnorderedStringMap_ByCodeText(benchmark::State& state) {
    auto& l = lookups();
    size_t i = 0;
    for (auto _ : state) {
        auto it = l.byText.find(l.codes[i]);
        benchmark::DoNotOptimize(it != l.byText.end() ? it->second : -1);
        if (++i == l.codes.size()) i = 0;
    }
}
BENCHMARK(BM_Lookup_UnorderedStringMap_ByCodeText);

void BM_Lookup_QuickIndex_ByKey(benchmark::State& state) {
    auto& l = lookups();
    size_t i = 0;
    for (auto _ : state) {
        auto* e = l.index.Slot(l.keys[i]);
        benchmark::DoNotOptimize(e ? e->Detail.load() : nullptr);
        if (++i == l.keys.size()) i = 0;
    }
}
BENCHMARK(BM_Lookup_QuickIndex_ByKey);

void BM_Lookup_UnorderedMap_ByKey(benchmark::State& state) {
    auto& l = lookups();
    size_t i = 0;
    for (auto _ : state) {
        auto it = l.map.find(static_cast<int>(l.keys[i]));
        benchmark::DoNotOptimize(it != l.map.end() ? it->second.Detail.load() : nullptr);
        if (++i == l.keys.size()) i = 0;
    }
}
BENCHMARK(BM_Lookup_UnorderedMap_ByKey);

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

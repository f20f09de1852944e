// The local store's files beside their nearest outside reference, in the same run:
// - every quote of a 5,000-stock quote file read by code vs a memcpy loop of the same bytes;
// - a whole quote file written under its lock (absolute time; goal under 1 ms);
// - a day bar appended to each of 2,000 day files, and 5,000 bars of one stock read, vs raw
//   open/pread/pwrite/close of the same bytes (what any per-call file access has to do).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "stkDayFiles.h"
#include "stkRealtimeFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStocks = 5000;
constexpr int kDayFiles = 2000;
constexpr int kBars = 5000;
constexpr uint32_t kHead = sizeof(TstkDataHeaderFull);

std::string codeOf(int i) {
    char c[8];
    std::snprintf(c, sizeof c, "%06d", 600000 + i);
    return c;
}

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bench-store-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("bench-store-" + std::to_string(::getpid())));
        });
        return d;
    }();
    return dir;
}

// ---- quote file ------------------------------------------------------------------------------

struct QuoteFile {
    TstkQuickIndex index;
    TBufferFile_ClientDetail file{2, (benchDir() / "Detail.dat").string()};
    std::vector<std::string> codes;
    std::vector<uint8_t> heap;  // the same records on the heap, for the reference

    QuoteFile() {
        file.SetIndex(&index);
        file.Init(0);
        TWriteLock<TBufferFile_ClientDetail> lock(file);
        file.SetRecordCount(kStocks);
        for (int i = 0; i < kStocks; ++i) {
            codes.push_back(codeOf(i));
            TstkDetailClientRec& r = file.Buff(i);
            r.Code = codes.back();
            r.Close = 10.0f + float(i) * 0.01f;
        }
        file.WriteBuffer();
        file.WriteHead(20240105, 150000, 45296.625, true);
        file.BuildIndex(true);
        heap.assign(file.Data() + kHead, file.Data() + kHead + kStocks * sizeof(TstkDetailClientRec));
    }
};

// Store objects live for the whole run and are not torn down at exit (as in the program,
// which frees them before it ends).
QuoteFile& quoteFile() {
    static QuoteFile& q = *new QuoteFile;
    return q;
}

void BM_QuoteFile_ReadByCode_AllCodes(benchmark::State& state) {
    QuoteFile& q = quoteFile();
    for (auto _ : state) {
        TReadLock<TBufferFile_ClientDetail> lock(q.file);
        float sum = 0;
        for (const std::string& code : q.codes) {
            TstkDetailClientRec r;
            if (!q.file.ReadRecordBufferByCode(code, &r, sizeof r)) std::abort();
            benchmark::DoNotOptimize(r);
            sum += r.Close;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
}
BENCHMARK(BM_QuoteFile_ReadByCode_AllCodes);

void BM_QuoteFile_Reference_MemcpyLoop(benchmark::State& state) {
    QuoteFile& q = quoteFile();
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kStocks; ++i) {
            TstkDetailClientRec r;
            std::memcpy(&r, q.heap.data() + size_t(i) * sizeof r, sizeof r);
            benchmark::DoNotOptimize(r);
            sum += r.Close;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
}
BENCHMARK(BM_QuoteFile_Reference_MemcpyLoop);

// The writer's whole-file cycle for a quote reply of the market: fill, write, header.
void BM_QuoteFile_WriteWhole5000UnderLock(benchmark::State& state) {
    QuoteFile& q = quoteFile();
    float tick = 0;
    for (auto _ : state) {
        TWriteLock<TBufferFile_ClientDetail> lock(q.file);
        q.file.SetRecordCount(kStocks);
        tick += 0.01f;
        for (int i = 0; i < kStocks; i += 97) q.file.Buff(i).Close = tick;
        q.file.WriteBuffer();
        q.file.WriteHead(20240105, 150000, 45296.625, false);
        if (state.range(0)) q.file.BuildIndex(true);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStocks * sizeof(TstkDetailClientRec));
}
BENCHMARK(BM_QuoteFile_WriteWhole5000UnderLock)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("BuildIndex")
    ->Unit(benchmark::kMicrosecond);

// ---- day files -------------------------------------------------------------------------------

struct DayFiles {
    TstkQuickIndex index;
    fs::path ours = benchDir() / "ours/Day";
    fs::path raw = benchDir() / "raw/Day";
    std::unique_ptr<TCachedFile_DayData> day;
    std::vector<std::string> codes;
    uint32_t nextDate = 20000000;  // the next bar's date, ours
    uint32_t rawNextDate = 0;      // and of the reference's copies

    DayFiles() {
        day = std::make_unique<TCachedFile_DayData>(1, "", "", (benchDir() / "ours/Minute.dat").string(),
                                                    ours.string(), &index);
        fs::create_directories(raw);
        for (int i = 0; i < kDayFiles; ++i) codes.push_back(codeOf(i));
        // Files of a year of bars each, and one stock with kBars bars.
        std::vector<TstkDayRec> bars;
        for (int i = 0; i < 250; ++i) bars.push_back(bar(nextDate++));
        for (const auto& c : codes) {
            day->Append(c, 1, bars.data(), -1, int(bars.size()));
            fs::copy_file(ours / (c + ".day"), raw / (c + ".day"));
        }
        bars.clear();
        for (int i = 0; i < kBars; ++i) bars.push_back(bar(19000000 + uint32_t(i)));
        day->Append("000001", 1, bars.data(), -1, kBars);
        fs::copy_file(ours / "000001.day", raw / "000001.day");
        rawNextDate = nextDate;
    }
    static TstkDayRec bar(uint32_t d) { return TstkDayRec::Create(d, 10, 11, 9, 10.5f, 1000, 10500); }
};

DayFiles& dayFiles() {
    static DayFiles& d = *new DayFiles;
    return d;
}

void BM_DayFile_AppendOneBarTo2000Files(benchmark::State& state) {
    DayFiles& d = dayFiles();
    for (auto _ : state) {
        const TstkDayRec b = DayFiles::bar(d.nextDate++);
        for (const auto& c : d.codes)
            if (!d.day->Append(c, 1, &b, -1, 1)) std::abort();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDayFiles);
}

// What an append has to do with the bare system calls: open, read the header and the last bar,
// write the bar and the header, close.
void BM_DayFile_Reference_RawAppendTo2000Files(benchmark::State& state) {
    DayFiles& d = dayFiles();
    std::vector<std::string> paths;
    for (const auto& c : d.codes) paths.push_back((d.raw / (c + ".day")).string());
    for (auto _ : state) {
        const TstkDayRec b = DayFiles::bar(d.rawNextDate++);
        for (const auto& p : paths) {
            const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
            TstkDataHeaderFull h;
            TstkDayRec last;
            if (fd < 0 || ::pread(fd, &h, kHead, 0) != kHead) std::abort();
            if (::pread(fd, &last, sizeof last, kHead + off_t(h.Count - 1) * 28) != 28) std::abort();
            if (b.FDate < last.FDate) std::abort();
            if (::pwrite(fd, &b, sizeof b, kHead + off_t(h.Count) * 28) != 28) std::abort();
            h.Count += 1;
            h.Len = h.Count * 28;
            h.Date = b.FDate;
            if (::pwrite(fd, &h, kHead, 0) != kHead) std::abort();
            ::close(fd);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDayFiles);
}
BENCHMARK(BM_DayFile_AppendOneBarTo2000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayFile_Reference_RawAppendTo2000Files)->Unit(benchmark::kMillisecond);

void BM_DayFile_Read5000Bars(benchmark::State& state) {
    DayFiles& d = dayFiles();
    for (auto _ : state) {
        TstkDataHeaderFull h;
        std::vector<TstkDayRec> v;
        if (!d.day->ReadFile("000001", h, v) || v.size() != size_t(kBars)) std::abort();
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBars * 28);
}
BENCHMARK(BM_DayFile_Read5000Bars)->Unit(benchmark::kMicrosecond);

void BM_DayFile_Reference_RawRead5000Bars(benchmark::State& state) {
    DayFiles& d = dayFiles();
    const std::string path = (d.raw / "000001.day").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        TstkDataHeaderFull h;
        if (fd < 0 || ::pread(fd, &h, kHead, 0) != kHead) std::abort();
        std::vector<TstkDayRec> v(h.Count);
        if (::pread(fd, v.data(), h.Len, kHead) != ssize_t(h.Len)) std::abort();
        ::close(fd);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBars * 28);
}
BENCHMARK(BM_DayFile_Reference_RawRead5000Bars)->Unit(benchmark::kMicrosecond);

}  // namespace

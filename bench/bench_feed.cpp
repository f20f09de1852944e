// The quote-file feed beside reading the same bytes, in the same run:
// - a full Shanghai file (1,500 rows) and a full Shenzhen file (2,000 rows) converted into store
//   records (the pure conversion, pinyin codes of every name included), vs fread of the file
//   and a memcpy of its bytes: what any reader of the file has to do at least;
// - the sector pass over 100 sectors of 50 members, vs summing the same member quotes by a
//   plain loop over an array.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbfQuoteFile.h"
#include "gbkText.h"
#include "plateThread.h"

namespace fs = std::filesystem;

namespace {

// A dBASE file of nRows quote rows after the snapshot row, rows made by fill(row, i).
template <class TRow, class Fill>
std::vector<uint8_t> dbfFile(int nRows, int nFields, Fill fill) {
    const uint16_t headLen = uint16_t(32 + 32 * nFields + 1);
    std::vector<uint8_t> f(headLen + size_t(nRows + 1) * sizeof(TRow), ' ');
    std::memset(f.data(), 0, headLen);
    f[0] = 3;
    const uint32_t count = uint32_t(nRows + 1);
    const uint16_t rowLen = sizeof(TRow);
    std::memcpy(&f[4], &count, 4);
    std::memcpy(&f[8], &headLen, 2);
    std::memcpy(&f[10], &rowLen, 2);
    f[headLen - 1] = 0x0d;
    for (int i = 0; i <= nRows; ++i)
        fill(*reinterpret_cast<TRow*>(&f[headLen + size_t(i) * sizeof(TRow)]), i);
    return f;
}

const std::string& name() {
    static const std::string n = platform::utf8ToGbk("浦发银行");
    return n;
}

std::vector<uint8_t> shFile() {
    return dbfFile<Tshow2003Rec>(1500, 30, [](Tshow2003Rec& r, int i) {
        if (i == 0) {
            r.S1_Code.Assign("000000");
            r.S2_Name.Assign("93500");
            r.S6_High.AssignInt(20261217);
            r.S11_Volume.AssignInt(0);
            return;
        }
        char code[8];
        std::snprintf(code, sizeof code, "%06d", 600000 + i);
        r.S1_Code.Assign(code);
        r.S2_Name.Assign(name());
        const double p = 10 + i % 100 * 0.01;
        for (auto* f :
             {&r.S3_YClose, &r.S4_Open, &r.S6_High, &r.S7_Low, &r.S8_Price, &r.S9_B1, &r.S10_S1, &r.S16_B2,
              &r.S18_B3, &r.S21_B4, &r.S23_B5, &r.S26_S2, &r.S28_S3, &r.S30_S4, &r.S32_S5})
            f->AssignFloat(p);
        for (auto* f : {&r.S11_Volume, &r.S15_B1Vol, &r.S17_B2Vol, &r.S19_B3Vol, &r.S22_B4Vol, &r.S24_B5Vol,
                        &r.S25_S1Vol, &r.S27_S2Vol, &r.S29_S3Vol, &r.S31_S4Vol, &r.S33_S5Vol})
            f->AssignInt(100000 + i);
        r.S5_Amount.AssignInt(1000000 + i);
    });
}

std::vector<uint8_t> szFile() {
    return dbfFile<TsjshqRec>(2000, 36, [](TsjshqRec& r, int i) {
        if (i == 0) {
            r.HQZQDM_Code.Assign("000000");
            r.HQZQJC_Name.Assign("20261217");
            r.HQZRSP_YClose.AssignFloat(1.0);
            r.HQCJSL_Volume.AssignInt(0);
            r.HQCJBS.AssignInt(93500);
            return;
        }
        char code[8];
        std::snprintf(code, sizeof code, "%06d", i);
        r.HQZQDM_Code.Assign(code);
        r.HQZQJC_Name.Assign(name());
        const double p = 10 + i % 100 * 0.01;
        for (auto* f : {&r.HQZRSP_YClose, &r.HQJRKP_Open, &r.HQZJCJ_Price, &r.HQZGCJ_High, &r.HQZDCJ_Low,
                        &r.HQSJW1_S1, &r.HQSJW2_S2, &r.HQSJW3_S3, &r.HQSJW4_S4, &r.HQSJW5_S5, &r.HQBJW1_B1,
                        &r.HQBJW2_B2, &r.HQBJW3_B3, &r.HQBJW4_B4, &r.HQBJW5_B5})
            f->AssignFloat(p);
        for (auto* f : {&r.HQCJSL_Volume, &r.HQSSL1_S1Vol, &r.HQSSL2_S2Vol, &r.HQSSL3_S3Vol, &r.HQSSL4_S4Vol,
                        &r.HQSSL5_S5Vol, &r.HQBSL1_B1Vol, &r.HQBSL2_B2Vol, &r.HQBSL3_B3Vol, &r.HQBSL4_B4Vol,
                        &r.HQBSL5_B5Vol})
            f->AssignInt(100000 + i);
        r.HQCJJE_Amount.AssignFloat(1000000 + i);
        r.HQCJBS.AssignInt(i);
    });
}

fs::path onDisk(const std::vector<uint8_t>& bytes, const char* name) {
    const fs::path p =
        fs::temp_directory_path() / (std::string("bench-feed-") + std::to_string(::getpid()) + name);
    if (!fs::exists(p)) {
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return p;
}

void convert(benchmark::State& state, uint8_t market, const std::vector<uint8_t>& file) {
    std::vector<TstkDetailRec> prev;
    for (auto _ : state) {
        auto r = quotefeed::ConvertQuoteFile(market, file, {true, true, true}, prev);
        benchmark::DoNotOptimize(r.Details.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void freadSame(benchmark::State& state, const std::vector<uint8_t>& file, const char* name) {
    const fs::path p = onDisk(file, name);
    std::vector<uint8_t> buf(file.size());
    for (auto _ : state) {
        FILE* f = std::fopen(p.c_str(), "rb");
        const size_t n = std::fread(buf.data(), 1, buf.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    fs::remove(p);
}

void memcpySame(benchmark::State& state, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> buf(file.size());
    for (auto _ : state) {
        std::memcpy(buf.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_ConvertShanghai1500(benchmark::State& s) {
    static const auto f = shFile();
    convert(s, 1, f);
}
void BM_ConvertShenzhen2000(benchmark::State& s) {
    static const auto f = szFile();
    convert(s, 2, f);
}
void BM_Reference_FreadShanghai(benchmark::State& s) {
    static const auto f = shFile();
    freadSame(s, f, "sh.dbf");
}
void BM_Reference_FreadShenzhen(benchmark::State& s) {
    static const auto f = szFile();
    freadSame(s, f, "sz.dbf");
}
void BM_Reference_MemcpyShanghai(benchmark::State& s) {
    static const auto f = shFile();
    memcpySame(s, f);
}
void BM_Reference_MemcpyShenzhen(benchmark::State& s) {
    static const auto f = szFile();
    memcpySame(s, f);
}

// 100 sectors of 50 members over 2,500 quotes per market.
struct SectorInput {
    quotefeed::TSectorMarketSnapshot sh, sz;
    std::vector<TstkPlateStock> lists;
    SectorInput() {
        for (auto* m : {&sh, &sz}) {
            m->Date = 20261217;
            m->Time = 100000;
            m->Details.resize(2500);
            m->IlvoMinutes.resize(2500);
            for (int i = 0; i < 2500; ++i) {
                char code[8];
                std::snprintf(code, sizeof code, "%06d", (m == &sh ? 600000 : 0) + i);
                m->Details[size_t(i)].Code.Assign(code);
                m->Details[size_t(i)].Open = 10.0f + float(i % 7);
                m->Details[size_t(i)].Close = 10.5f + float(i % 5);
                m->Details[size_t(i)].Volume = float(i);
                m->IlvoMinutes[size_t(i)].Code.Assign(code);
            }
            m->BuildPositions();
        }
        lists.resize(100);
        for (int s = 0; s < 100; ++s) {
            lists[size_t(s)].Count = 50;
            for (int j = 0; j < 50; ++j) {
                const int k = (s * 50 + j) % 2500;
                char code[8];
                const bool shMember = j % 2 == 0;
                std::snprintf(code, sizeof code, "%06d", (shMember ? 600000 : 0) + k);
                lists[size_t(s)].StockCodes[j].Market = shMember ? 1 : 2;
                lists[size_t(s)].StockCodes[j].Code.Assign(code);
            }
        }
    }
};

void BM_SectorPass100x50(benchmark::State& state) {
    static const SectorInput in;
    std::vector<TstkPlateDetail> details;
    std::vector<TstkPlateIlvoDetail> ilvo;
    for (auto _ : state) {
        details.clear();
        quotefeed::ComputeSectors(in.sh, in.sz, in.lists, details, ilvo);
        benchmark::DoNotOptimize(details.data());
    }
}

// The same 5,000 member quotes summed from an array by position: the floor of any pass.
void BM_Reference_SumMemberQuotes(benchmark::State& state) {
    static const SectorInput in;
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 100; ++s)
            for (int j = 0; j < 50; ++j) {
                const auto& m = (j % 2 == 0 ? in.sh : in.sz).Details[size_t((s * 50 + j) % 2500)];
                total += float(m.Open) + float(m.Close) + float(m.Volume);
            }
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_SectorPass100x50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_SumMemberQuotes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertShanghai1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FreadShanghai)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_MemcpyShanghai)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertShenzhen2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FreadShenzhen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_MemcpyShenzhen)->Unit(benchmark::kMicrosecond);

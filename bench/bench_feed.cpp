// The quote-file feed beside reading the same bytes, in the same run:
// - a full Shanghai file (1,500 rows) and a full Shenzhen file (2,000 rows) converted into store
//   records (the pure conversion: records, code table with the pinyin codes of every name, and
//   the Bulk.txt lines), vs
//   - the same number fields of the same rows read with std::from_chars straight from the
//     file's bytes into the same records: the floor of any reader of these fields;
//   - fread of the file and a memcpy of its bytes: what any reader of the file has to do at least;
// - the sector pass over 100 sectors of 50 members, vs summing the same member quotes by a
//   plain loop over an array.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstddef>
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

// Names of real stocks (GBK), a different one on each of eight rows.
const std::string& name(int i) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const char* n :
             {"浦发银行", "白云机场", "平安银行", "万科Ａ", "中国平安", "贵州茅台", "招商银行", "五粮液"})
            v.push_back(platform::utf8ToGbk(n));
        return v;
    }();
    return names[size_t(i) % names.size()];
}

// A number as a dBASE writer puts it into a numeric column: right-aligned after blanks.
template <size_t W, int D>
void put(TstkNumText<W, D>& f, double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%*.*f", int(W), decimals, v);
    std::memcpy(f.Data, text, W);
}

std::vector<uint8_t> shFile() {
    return dbfFile<Tshow2003Rec>(1500, 30, [](Tshow2003Rec& r, int i) {
        if (i == 0) {
            r.S1_Code.Assign("000000");
            r.S2_Name.Assign("93500");
            put(r.S6_High, 20261217, 0);
            put(r.S11_Volume, 0, 0);
            return;
        }
        char code[12];
        std::snprintf(code, sizeof code, "%06d", 600000 + i);
        r.S1_Code.Assign(code);
        r.S2_Name.Assign(name(i));
        const double p = 10 + i % 100 * 0.01;
        int k = 0;
        for (auto* f :
             {&r.S3_YClose, &r.S4_Open, &r.S6_High, &r.S7_Low, &r.S8_Price, &r.S9_B1, &r.S10_S1, &r.S16_B2,
              &r.S18_B3, &r.S21_B4, &r.S23_B5, &r.S26_S2, &r.S28_S3, &r.S30_S4, &r.S32_S5, &r.S13_SYL})
            put(*f, p + 0.01 * k++, 3);
        for (auto* f : {&r.S11_Volume, &r.S15_B1Vol, &r.S17_B2Vol, &r.S19_B3Vol, &r.S22_B4Vol, &r.S24_B5Vol,
                        &r.S25_S1Vol, &r.S27_S2Vol, &r.S29_S3Vol, &r.S31_S4Vol, &r.S33_S5Vol})
            put(*f, 100000 + i + 100 * k++, 0);
        put(r.S5_Amount, 1000000 + i, 0);
    });
}

std::vector<uint8_t> szFile() {
    return dbfFile<TsjshqRec>(2000, 36, [](TsjshqRec& r, int i) {
        if (i == 0) {
            r.HQZQDM_Code.Assign("000000");
            r.HQZQJC_Name.Assign("20261217");
            put(r.HQZRSP_YClose, 1.0, 3);
            put(r.HQCJSL_Volume, 0, 0);
            put(r.HQCJBS, 93500, 0);
            return;
        }
        char code[12];
        std::snprintf(code, sizeof code, "%06d", i);
        r.HQZQDM_Code.Assign(code);
        r.HQZQJC_Name.Assign(name(i));
        const double p = 10 + i % 100 * 0.01;
        int k = 0;
        for (auto* f : {&r.HQZRSP_YClose, &r.HQJRKP_Open, &r.HQZJCJ_Price, &r.HQZGCJ_High, &r.HQZDCJ_Low,
                        &r.HQSJW1_S1, &r.HQSJW2_S2, &r.HQSJW3_S3, &r.HQSJW4_S4, &r.HQSJW5_S5, &r.HQBJW1_B1,
                        &r.HQBJW2_B2, &r.HQBJW3_B3, &r.HQBJW4_B4, &r.HQBJW5_B5, &r.HQJSD1, &r.HQJSD2})
            put(*f, p + 0.01 * k++, 3);
        for (auto* f : {&r.HQCJSL_Volume, &r.HQSSL1_S1Vol, &r.HQSSL2_S2Vol, &r.HQSSL3_S3Vol, &r.HQSSL4_S4Vol,
                        &r.HQSSL5_S5Vol, &r.HQBSL1_B1Vol, &r.HQBSL2_B2Vol, &r.HQBSL3_B3Vol, &r.HQBSL4_B4Vol,
                        &r.HQBSL5_B5Vol, &r.HQHYCC})
            put(*f, 100000 + i + 100 * k++, 0);
        put(r.HQSYL1, 15.5 + i % 10, 2);
        put(r.HQSYL2, 16.25 + i % 10, 2);
        put(r.HQCJJE_Amount, 1000000.125 + i, 3);
        put(r.HQCJBS, i, 0);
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

// The conversion as the feed worker runs it: the file opened (header and snapshot row read),
// then converted into the result it keeps from file to file.
void convert(benchmark::State& state, uint8_t market, const std::vector<uint8_t>& file) {
    std::vector<TstkDetailRec> prev;
    quotefeed::TConvertResult r;
    for (auto _ : state) {
        const auto f = quotefeed::OpenQuoteFile(market, file);
        quotefeed::ConvertQuoteFile(*f, {true, true, true}, prev, r);
        benchmark::DoNotOptimize(r.Details.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// The same into a new result each time, as a caller that keeps none: the records and lines then
// come on fresh memory every file.
void convertNew(benchmark::State& state, uint8_t market, const std::vector<uint8_t>& file) {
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

// The reference reader: each number field read with std::from_chars from the file's bytes after
// its leading blanks, prices as doubles and volumes as integers, into the records the conversion
// fills; the fields no record holds (earnings ratios and the like) are read too and summed.
template <size_t W, int D>
double fcValue(const TstkNumText<W, D>& f) {
    const char* b = f.Data;
    const char* e = b + W;
    while (b < e && *b == ' ') ++b;
    double v = 0;
    std::from_chars(b, e, v);
    return v;
}
template <size_t W, int D>
float fcPrice(const TstkNumText<W, D>& f) {
    return float(fcValue(f));
}
template <size_t W, int D>
int64_t fcInt(const TstkNumText<W, D>& f) {
    const char* b = f.Data;
    const char* e = b + W;
    while (b < e && *b == ' ') ++b;
    int64_t v = 0;
    std::from_chars(b, e, v);
    return v;
}
template <size_t W, int D>
float fcLots(const TstkNumText<W, D>& f) {
    return float(double(fcInt(f)) / 100.0);
}

template <class TRow>
const TRow& rowOf(const std::vector<uint8_t>& file, uint32_t i) {
    uint16_t headLen, rowLen;
    std::memcpy(&headLen, &file[8], 2);
    std::memcpy(&rowLen, &file[10], 2);
    return *reinterpret_cast<const TRow*>(file.data() + headLen + size_t(i) * rowLen);
}

uint32_t rowCount(const std::vector<uint8_t>& file) {
    uint32_t n;
    std::memcpy(&n, &file[4], 4);
    return n;
}

// Out of line, so that a profile (callgrind --toggle-collect) can count each reader alone.
[[gnu::noinline]] double fromCharsShanghai(const std::vector<uint8_t>& file,
                                           std::vector<TstkDetailRec>& out) {
    const uint32_t n = rowCount(file);
    out.assign(n - 1, TstkDetailRec{});
    double others = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const auto& r = rowOf<Tshow2003Rec>(file, i);
        TstkDetailRec& R = out[i - 1];
        std::memcpy(R.Code.Data, r.S1_Code.Data, sizeof r.S1_Code.Data);
        R.YClose = fcPrice(r.S3_YClose);
        R.Open = fcPrice(r.S4_Open);
        R.High = fcPrice(r.S6_High);
        R.Low = fcPrice(r.S7_Low);
        R.Close = fcPrice(r.S8_Price);
        R.Volume = fcLots(r.S11_Volume);
        R.Amount = float(fcInt(r.S5_Amount));
        R.B1 = fcPrice(r.S9_B1);
        R.B2 = fcPrice(r.S16_B2);
        R.B3 = fcPrice(r.S18_B3);
        R.B4 = fcPrice(r.S21_B4);
        R.B5 = fcPrice(r.S23_B5);
        R.B1Vol = fcLots(r.S15_B1Vol);
        R.B2Vol = fcLots(r.S17_B2Vol);
        R.B3Vol = fcLots(r.S19_B3Vol);
        R.B4Vol = fcLots(r.S22_B4Vol);
        R.B5Vol = fcLots(r.S24_B5Vol);
        R.S1 = fcPrice(r.S10_S1);
        R.S2 = fcPrice(r.S26_S2);
        R.S3 = fcPrice(r.S28_S3);
        R.S4 = fcPrice(r.S30_S4);
        R.S5 = fcPrice(r.S32_S5);
        R.S1Vol = fcLots(r.S25_S1Vol);
        R.S2Vol = fcLots(r.S27_S2Vol);
        R.S3Vol = fcLots(r.S29_S3Vol);
        R.S4Vol = fcLots(r.S31_S4Vol);
        R.S5Vol = fcLots(r.S33_S5Vol);
        others += fcValue(r.S13_SYL);
    }
    return others;
}

[[gnu::noinline]] double fromCharsShenzhen(const std::vector<uint8_t>& file,
                                           std::vector<TstkDetailRec>& out) {
    const uint32_t n = rowCount(file);
    out.assign(n - 1, TstkDetailRec{});
    double others = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const auto& r = rowOf<TsjshqRec>(file, i);
        TstkDetailRec& R = out[i - 1];
        std::memcpy(R.Code.Data, r.HQZQDM_Code.Data, sizeof r.HQZQDM_Code.Data);
        R.YClose = fcPrice(r.HQZRSP_YClose);
        R.Open = fcPrice(r.HQJRKP_Open);
        R.High = fcPrice(r.HQZGCJ_High);
        R.Low = fcPrice(r.HQZDCJ_Low);
        R.Close = fcPrice(r.HQZJCJ_Price);
        R.Volume = fcLots(r.HQCJSL_Volume);
        R.Amount = fcPrice(r.HQCJJE_Amount);
        R.B1 = fcPrice(r.HQBJW1_B1);
        R.B2 = fcPrice(r.HQBJW2_B2);
        R.B3 = fcPrice(r.HQBJW3_B3);
        R.B4 = fcPrice(r.HQBJW4_B4);
        R.B5 = fcPrice(r.HQBJW5_B5);
        R.B1Vol = fcLots(r.HQBSL1_B1Vol);
        R.B2Vol = fcLots(r.HQBSL2_B2Vol);
        R.B3Vol = fcLots(r.HQBSL3_B3Vol);
        R.B4Vol = fcLots(r.HQBSL4_B4Vol);
        R.B5Vol = fcLots(r.HQBSL5_B5Vol);
        R.S1 = fcPrice(r.HQSJW1_S1);
        R.S2 = fcPrice(r.HQSJW2_S2);
        R.S3 = fcPrice(r.HQSJW3_S3);
        R.S4 = fcPrice(r.HQSJW4_S4);
        R.S5 = fcPrice(r.HQSJW5_S5);
        R.S1Vol = fcLots(r.HQSSL1_S1Vol);
        R.S2Vol = fcLots(r.HQSSL2_S2Vol);
        R.S3Vol = fcLots(r.HQSSL3_S3Vol);
        R.S4Vol = fcLots(r.HQSSL4_S4Vol);
        R.S5Vol = fcLots(r.HQSSL5_S5Vol);
        others += fcValue(r.HQSYL1) + fcValue(r.HQSYL2) + fcValue(r.HQJSD1) + fcValue(r.HQJSD2) +
                  double(fcInt(r.HQHYCC)) + double(fcInt(r.HQCJBS));
    }
    return others;
}

template <class Read>
void fromCharsSame(benchmark::State& state, uint8_t market, const std::vector<uint8_t>& file, Read read) {
    std::vector<TstkDetailRec> out;
    // The same records as the conversion's, up to the inner and outer volume it counts besides.
    read(file, out);
    const auto converted = quotefeed::ConvertQuoteFile(market, file, {true, true, true}, {});
    for (size_t i = 0; i < out.size(); ++i)
        if (std::memcmp(&out[i], &converted.Details[i], offsetof(TstkDetailRec, InnerMarket)) != 0) {
            state.SkipWithError(("record " + std::to_string(i) + " differs from the conversion's").c_str());
            return;
        }
    for (auto _ : state) {
        const double others = read(file, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(others);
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
void BM_ConvertShanghai1500NewResult(benchmark::State& s) {
    static const auto f = shFile();
    convertNew(s, 1, f);
}
void BM_ConvertShenzhen2000NewResult(benchmark::State& s) {
    static const auto f = szFile();
    convertNew(s, 2, f);
}
void BM_Reference_FromCharsShanghai(benchmark::State& s) {
    static const auto f = shFile();
    fromCharsSame(s, 1, f, fromCharsShanghai);
}
void BM_Reference_FromCharsShenzhen(benchmark::State& s) {
    static const auto f = szFile();
    fromCharsSame(s, 2, f, fromCharsShenzhen);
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
BENCHMARK(BM_ConvertShanghai1500NewResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FromCharsShanghai)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FreadShanghai)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_MemcpyShanghai)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertShenzhen2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertShenzhen2000NewResult)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FromCharsShenzhen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_FreadShenzhen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_MemcpyShenzhen)->Unit(benchmark::kMicrosecond);

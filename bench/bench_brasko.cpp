// Reply text: a 3,000-row reply of ten fields a row, decoded from GBK and read row by row.
// References in the same run: glibc iconv for the decoding, QString::split for the cutting.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <QString>
#include <QStringList>
#include <string>

#include "JMWProtocol_V1.h"

namespace {

// Built once on first use and shared by the decode and row benchmarks, so both sides of each
// comparison get the same rows.
const std::u16string& replyText() {
    static const std::u16string text = [] {
        std::u16string t;
        for (int i = 0; i < 3000; ++i) {
            const std::string code = std::to_string(600000 + i);
            // Widening char by char is enough because the codes, 600000 to 602999, are ASCII
            // digits.
            t += std::u16string(code.begin(), code.end());
            t += u"\u0413浦发银行\u0413PFYH\u041312.34\u0413-0.56\u04131234567\u04132011-05-03\u0413"
                 u"上证A股\u04131\u0413备注文字\u0413\u0395";
        }
        return t;
    }();
    return text;
}

const std::string& replyGbk() {
    // Callers fetch this before their timed loop, which keeps the encoding out of the measurement.
    static const std::string gbk = Utf16ToAnsi(replyText());
    return gbk;
}

void BM_Decode_Ours(benchmark::State& state) {
    const std::string& gbk = replyGbk();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeReplyText(gbk));
    // Counts GBK input bytes, as the iconv run does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gbk.size()));
}
BENCHMARK(BM_Decode_Ours);

void BM_Decode_IconvReference(benchmark::State& state) {
    const std::string& gbk = replyGbk();
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    // A GBK character of one or two bytes becomes one two-byte UTF-16 unit here, so twice the
    // input is enough.
    std::string out(gbk.size() * 2 + 16, '\0');
    for (auto _ : state) {
        // Returns the descriptor to its initial state, since it is reused for every pass.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances both pointers and lowers both counts, so all four are set afresh each
        // pass.
        char* src = const_cast<char*>(gbk.data());
        size_t srcLeft = gbk.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gbk.size()));
}
BENCHMARK(BM_Decode_IconvReference);

// Every field of every row through GetDataByIndex, as a row parser reads them.
void BM_Rows_Ours(benchmark::State& state) {
    const QString text = ReplyString(replyText());
    for (auto _ : state) {
        // Next consumes the reader, so each pass needs a new one.
        TReplyRowReader reader(ReplyView(text));
        std::u16string_view row;
        int64_t sum = 0;
        while (reader.Next(row))
            for (int i = 0; i < 10; ++i) sum += static_cast<int64_t>(GetDataByIndex(row, i).size());
        benchmark::DoNotOptimize(sum);
    }
    // Must match the row count in replyText.
    state.SetItemsProcessed(int64_t(state.iterations()) * 3000);
}
BENCHMARK(BM_Rows_Ours);

void BM_Rows_QStringSplitReference(benchmark::State& state) {
    const QString text = ReplyString(replyText());
    for (auto _ : state) {
        int64_t sum = 0;
        // Each row ends with U+0395; skipping empty parts drops the piece after the last one.
        const QStringList rows = text.split(QChar(0x0395), Qt::SkipEmptyParts);
        for (const QString& row : rows) {
            const QStringList fields = row.split(QChar(0x0413));
            // A separator also follows the tenth field, so split yields eleven parts and the limit
            // of 10 leaves out the empty last one.
            for (int i = 0; i < 10 && i < fields.size(); ++i) sum += fields[i].trimmed().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 3000);
}
BENCHMARK(BM_Rows_QStringSplitReference);

}  // namespace

// The feed's readers of the exchanges' dBASE quote files: any bytes, read as either exchange's
// file, give a layout, a snapshot and a conversion, or a refusal; never a read outside the bytes.
// Besides, the bytes cut into columns of every width are read by the in-place column readers
// exactly as by the rows' own readers, and a conversion into the result of the previous input
// equals a fresh one: a difference stops the run.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "dateTime.h"
#include "dbfFieldReader.h"
#include "dbfQuoteFile.h"

namespace {

void check(bool AHolds) {
    if (!AHolds) __builtin_trap();
}

template <size_t W, int D>
void numberColumns(std::span<const uint8_t> ABytes) {
    for (size_t at = 0; at + W <= ABytes.size(); at += W) {
        TstkNumText<W, D> f;
        std::memcpy(f.Data, ABytes.data() + at, W);
        for (const quotefeed::TNumberField& n :
             {quotefeed::ReadNumberField(f), quotefeed::ReadNumberField(f.Data, W)}) {
            check(n.Text == f.ToString());
            check(std::bit_cast<uint64_t>(n.Value) == std::bit_cast<uint64_t>(f.ToFloat()));
            check(n.Integer == f.ToInt());
        }
    }
}

void textColumns(std::span<const uint8_t> ABytes) {
    std::string scratch;
    for (size_t at = 0; at + sizeof(TstkName) <= ABytes.size(); at += sizeof(TstkName)) {
        TstkName name;
        std::memcpy(name.Data, ABytes.data() + at, sizeof name.Data);
        check(quotefeed::ReadTextField(name.Data, sizeof name.Data, scratch) == name.ToString());
    }
}

bool sameResult(const quotefeed::TConvertResult& a, const quotefeed::TConvertResult& b) {
    auto bytes = [](const auto& v) {
        return std::span(reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof v[0]);
    };
    auto equal = [&](const auto& x, const auto& y) {
        const auto p = bytes(x), q = bytes(y);
        return p.size() == q.size() && (p.empty() || std::memcmp(p.data(), q.data(), p.size()) == 0);
    };
    return equal(a.Details, b.Details) && equal(a.CodeNames, b.CodeNames) && a.Bulk == b.Bulk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    numberColumns<7, 2>(bytes);
    numberColumns<8, 3>(bytes);
    numberColumns<9, 3>(bytes);
    numberColumns<10, -1>(bytes);
    numberColumns<12, -3>(bytes);
    numberColumns<17, 3>(bytes);
    textColumns(bytes);

    static quotefeed::TConvertResult previous;  // the feed worker keeps its result from file to file
    for (uint8_t market : {uint8_t(1), uint8_t(2)}) {
        (void)quotefeed::ReadDbfLayout(bytes, quotefeed::RowLengthOf(market));
        if (!quotefeed::ReadSnapshot(market, bytes)) continue;
        try {
            const auto r = quotefeed::ConvertQuoteFile(market, bytes, {true, true, true}, {});
            (void)quotefeed::BulkText(r.Bulk);
            const auto file = quotefeed::OpenQuoteFile(market, bytes);
            check(file.has_value());
            quotefeed::ConvertQuoteFile(*file, {true, true, true}, {}, previous);
            check(sameResult(r, previous));
        } catch (const EConvertError&) {
        }
    }
    return 0;
}

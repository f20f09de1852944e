// Outside bytes read as the market records that carry them: exchange quote-file rows, text
// fields, ex-rights record lists, store file headers, and number and code texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ExtTypes.h"
#include "stkQuickIndex.h"
#include "stkType.h"
#include "stkUtils.h"

namespace {

// Copies from the start of the input, so each record type below views the same leading bytes.
// memcpy avoids reading through a misaligned pointer. On a short input it returns false and leaves
// out untouched.
template <class T>
bool take(const uint8_t* data, size_t size, T& out) {
    if (size < sizeof(T)) return false;
    std::memcpy(&out, data, sizeof(T));
    return true;
}

// Called outside any try block, so all three conversions have to cope with arbitrary bytes without
// raising.
template <class N>
void readNumber(const N& n) {
    (void)n.ToString();
    (void)n.ToFloat();
    (void)n.ToInt();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Tshow2003Rec sh;
    if (take(data, size, sh)) {
        (void)sh.S1_Code.ToString();
        (void)sh.S2_Name.ToUtf8();
        readNumber(sh.S3_YClose);
        readNumber(sh.S5_Amount);
        readNumber(sh.S11_Volume);
        readNumber(sh.S33_S5Vol);
        (void)Int64Ex(sh.S11_Volume);
        (void)SingleEx(sh.S8_Price);
        (void)sh.CodeTag();
        // An unknown code may raise EConvertError here; the field reads above have no such
        // allowance.
        try {
            (void)sh.StockType();
        } catch (const EConvertError&) {
        }
    }
    TsjshqRec sz;
    if (take(data, size, sz)) {
        (void)sz.HQZQJC_Name.ToString();
        readNumber(sz.HQCJJE_Amount);
        readNumber(sz.HQCJBS);
        readNumber(sz.HQSYL1);
        (void)DoubleEx(sz.HQCJJE_Amount);
        try {
            (void)sz.StockType();
        } catch (const EConvertError&) {
        }
    }

    TstkCodeNameEx cn;
    if (take(data, size, cn)) {
        (void)cn.Code.ToString();
        (void)cn.Name.ToUtf8();
        (void)cn.SimpCode.ToString();
        // Takes the name through UTF-8 and back into a fixed field. The result is not compared,
        // only the conversions are exercised.
        TstkName n{};
        n.AssignUtf8(cn.Name.ToUtf8());
    }
    TstkName name{};
    // The raw input may be invalid UTF-8 and longer than the field, so this exercises the cutting
    // as well as the conversion.
    name.AssignUtf8(text);
    name.Assign(text);

    // An ex-rights list: only the events the bytes hold are read.
    TstkCQRecords head;
    if (size >= TstkCQRecords::HeadSize && take(data, size, head)) {
        // The copy is writable and exactly size bytes long, so a read past the input leaves the
        // heap block, where AddressSanitizer can see it.
        std::vector<uint8_t> buf(data, data + size);
        auto* recs = reinterpret_cast<TstkCQRecords*>(buf.data());
        // Count comes from the input, so the records are walked only when the length it implies
        // fits in the buffer.
        if (recs->TotalLength() <= size)
            for (int i = 0; i < recs->Count; ++i) (void)recs->GetRecords(i)->Date;
        // Count is one past the last valid index, so out_of_range is an accepted answer. This runs
        // even when the list claims more than the buffer holds, and the returned record is not
        // read.
        try {
            recs->GetRecords(recs->Count);
        } catch (const std::out_of_range&) {
        }
    }

    TstkDataHeaderFull h;
    if (take(data, size, h)) {
        TDateTime v;
        (void)TryIntToDateTime(h.Date, h.Time, v);
        (void)DateTimeToIntDate(h.HQDateTime);
        (void)DayOfWeek(h.CheckDateTime);
        // The Try form above reports a bad date by its result, while this one raises, so only this
        // one needs the catch.
        try {
            (void)IntToDateTime(h.Date, h.Time);
        } catch (const EConvertError&) {
        }
        (void)CardinalEx(h.Count).ToDateTime();
        (void)SingleEx(static_cast<float>(h.HQDateTime)).ToString(2);
        (void)DoubleEx(h.CheckDateTime).ToStrF(ffGeneral, 15, 0);
        (void)DoubleEx(h.LastModifyDateTime).ToFormat("#,##0.00");
        (void)HourMinuteToIndex(static_cast<uint16_t>(h.Version));
        (void)IndexToHourMinute(static_cast<uint16_t>(h.FileType));
        (void)IntToHourMinute(h.Time);
    }

    // Texts: numbers, codes, markets, patterns.
    (void)GetValidFloatStr(text, "");
    int64_t i64;
    (void)stkUtils::TryStrToInt64(text, i64);
    TDateTime v;
    (void)TryStrIntToDate(text, v);
    uint32_t key;
    (void)TstkQuickIndex::CodeToKey(text, key);
    (void)TstkMarket::Parse(text);
    (void)SHCodeToTypeText(text);
    (void)SZCodeToTypeText(text);
    // Any bit pattern can arrive as the double, including NaN and infinities. With exactly 8
    // bytes, substr(8, 64) starts at the end and gives an empty format instead of throwing. The
    // first two bytes also serve as format choice and precision: 23 as the first byte picks format
    // 3.
    if (size >= 8) {
        double d;
        std::memcpy(&d, data, 8);
        (void)FormatFloat(text.substr(8, 64), d, TFormatSettings{});
        (void)FloatToStrF(d, static_cast<TFloatFormat>(data[0] % 5), data[1] % 20, data[2] % 20,
                          TFormatSettings{});
    }
    return 0;
}

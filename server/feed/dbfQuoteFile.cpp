#include "dbfQuoteFile.h"

#include <cstring>
#include <string_view>

#include "IMCode.h"
#include "dateTime.h"
#include "stkUtils.h"

namespace quotefeed {

namespace {

constexpr size_t kDbfHeadMin = 32;  // the fixed part of a dBASE header
constexpr int kClosedMarkerSH = 1111111111;

template <class T>
T le(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string_view trimmed(const char* data, size_t n) {
    std::string_view t = stktext::untilNul(data, n);
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
}

// A field read "as an integer": its whole trimmed text, or nullopt.
template <size_t N>
std::optional<uint32_t> intField(const char (&data)[N]) {
    int64_t v = 0;
    if (!stkUtils::TryStrToInt64(trimmed(data, N), v) || v < 0 || v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
}

template <class TRow>
const TRow& rowAt(std::span<const uint8_t> AFile, const TDbfLayout& L, uint32_t AIndex) {
    // ReadDbfLayout has checked that every row lies in the file; rows are byte records, so a copy
    // is not needed for alignment (the packed row has alignment 1).
    return *reinterpret_cast<const TRow*>(AFile.data() + L.HeaderLength + size_t(AIndex) * L.RowLength);
}

// A number field as its ToString text (trimmed; empty unless a number other than zero) and its
// ToFloat value, read in place: the conversion reads some 60 fields a row.
struct TNum {
    std::string_view Text;
    double Value = 0;
};
template <size_t W, int D>
TNum num(const TstkNumText<W, D>& f) {
    const std::string_view t = trimmed(f.Data, W);
    double v = 0;
    if (stkUtils::TryTextToFloat(t, v, '.') && v != 0) return {t, v};
    return {};
}
template <size_t W, int D>
float flt(const TstkNumText<W, D>& f) {
    return float(num(f).Value);
}
// ToInt: the text as an integer, 0 when it is none ("123.000" included).
template <size_t W, int D>
int64_t integer(const TstkNumText<W, D>& f) {
    const TNum n = num(f);
    int64_t v = 0;
    return !n.Text.empty() && stkUtils::TryStrToInt64(n.Text, v) ? v : 0;
}

float vol100(int64_t v) {
    return float(double(v) / 100.0);
}

// The code table row: code and name bytes as the file holds them, the pinyin initials of the name.
TstkCodeNameEx codeName(const TstkCode& ACode, const TstkName& AName) {
    TstkCodeNameEx c{};
    c.Code = ACode;
    c.Name = AName;
    const std::string spell = MakeSpellCode(stktext::untilNul(AName.Data, sizeof AName.Data), 4, 255);
    if (spell.size() < sizeof c.SimpCode.Data)
        std::memcpy(c.SimpCode.Data, spell.c_str(), spell.size() + 1);
    else
        std::memcpy(c.SimpCode.Data, spell.data(), sizeof c.SimpCode.Data);
    return c;
}

void setCode(TstkDetailRec& R, const TstkCode& ACode) {
    std::memset(R.Code.Data, 0, sizeof R.Code.Data);
    const std::string_view c = stktext::untilNul(ACode.Data, sizeof ACode.Data);
    std::memcpy(R.Code.Data, c.data(), c.size());
}

// Inner and outer volume: what traded since the stored quote goes to the outer side when the
// price reached the ask.
void countInnerOuter(TstkDetailRec& R) {
    const float d = float(R.Volume) - (R.InnerMarket + R.OuterMarket);
    if (d < 0) return;
    if (float(R.Close) >= float(R.S1)) R.OuterMarket += d;
    R.InnerMarket = float(R.Volume) - R.OuterMarket;
}

// One Bulk line: fields joined by tabs, built in one string.
class TLine {
public:
    TLine() { FText.reserve(320); }
    TLine& operator<<(std::string_view v) {
        if (FAny) FText += '\t';
        FAny = true;
        FText += v;
        return *this;
    }
    template <size_t W, int D>
    TLine& operator<<(const TstkNumText<W, D>& f) {
        return *this << num(f).Text;
    }
    std::string Take() { return std::move(FText); }

private:
    std::string FText;
    bool FAny = false;
};

std::string bulkLine(const Tshow2003Rec& r) {
    TLine l;
    l << r.S1_Code.ToString() << r.S2_Name.ToString() << r.S4_Open << r.S6_High << r.S7_Low << r.S8_Price
      << r.S3_YClose << r.S11_Volume << r.S5_Amount << r.S9_B1 << r.S15_B1Vol << r.S16_B2 << r.S17_B2Vol
      << r.S18_B3 << r.S19_B3Vol << r.S21_B4 << r.S22_B4Vol << r.S23_B5 << r.S24_B5Vol << r.S10_S1
      << r.S25_S1Vol << r.S26_S2 << r.S27_S2Vol << r.S28_S3 << r.S29_S3Vol << r.S30_S4 << r.S31_S4Vol
      << r.S32_S5 << r.S33_S5Vol << r.CodeTag() << r.S13_SYL << std::to_string(integer(r.S11_Volume));
    return l.Take();
}

std::string bulkLine(const TsjshqRec& r) {
    TLine l;
    l << r.HQZQDM_Code.ToString() << r.HQZQJC_Name.ToString() << r.HQJRKP_Open << r.HQZGCJ_High
      << r.HQZDCJ_Low << r.HQZJCJ_Price << r.HQZRSP_YClose << r.HQCJSL_Volume << r.HQCJJE_Amount
      << r.HQBJW1_B1 << r.HQBSL1_B1Vol << r.HQBJW2_B2 << r.HQBSL2_B2Vol << r.HQBJW3_B3 << r.HQBSL3_B3Vol
      << r.HQBJW4_B4 << r.HQBSL4_B4Vol << r.HQBJW5_B5 << r.HQBSL5_B5Vol << r.HQSJW1_S1 << r.HQSSL1_S1Vol
      << r.HQSJW2_S2 << r.HQSSL2_S2Vol << r.HQSJW3_S3 << r.HQSSL3_S3Vol << r.HQSJW4_S4 << r.HQSSL4_S4Vol
      << r.HQSJW5_S5 << r.HQSSL5_S5Vol << r.CodeTag() << r.HQSYL1 << r.HQSYL2 << r.HQJSD1 << r.HQJSD2
      << r.HQHYCC << r.HQCJBS;
    return l.Take();
}

void fill(TstkDetailRec& R, const Tshow2003Rec& r) {
    setCode(R, r.S1_Code);
    R.YClose = flt(r.S3_YClose);
    R.Open = flt(r.S4_Open);
    R.High = flt(r.S6_High);
    R.Low = flt(r.S7_Low);
    R.Close = flt(r.S8_Price);
    // Index rows count their volume in lots already.
    R.Volume = r.CodeTag() == "000" ? float(integer(r.S11_Volume)) : vol100(integer(r.S11_Volume));
    R.Amount = float(integer(r.S5_Amount));
    R.B1 = flt(r.S9_B1);
    R.B2 = flt(r.S16_B2);
    R.B3 = flt(r.S18_B3);
    R.B4 = flt(r.S21_B4);
    R.B5 = flt(r.S23_B5);
    R.B1Vol = vol100(integer(r.S15_B1Vol));
    R.B2Vol = vol100(integer(r.S17_B2Vol));
    R.B3Vol = vol100(integer(r.S19_B3Vol));
    R.B4Vol = vol100(integer(r.S22_B4Vol));
    R.B5Vol = vol100(integer(r.S24_B5Vol));
    R.S1 = flt(r.S10_S1);
    R.S2 = flt(r.S26_S2);
    R.S3 = flt(r.S28_S3);
    R.S4 = flt(r.S30_S4);
    R.S5 = flt(r.S32_S5);
    R.S1Vol = vol100(integer(r.S25_S1Vol));
    R.S2Vol = vol100(integer(r.S27_S2Vol));
    R.S3Vol = vol100(integer(r.S29_S3Vol));
    R.S4Vol = vol100(integer(r.S31_S4Vol));
    R.S5Vol = vol100(integer(r.S33_S5Vol));
}

void fill(TstkDetailRec& R, const TsjshqRec& r, float AIndexFactor) {
    setCode(R, r.HQZQDM_Code);
    const bool index = r.CodeTag() == "39";
    const float f = index ? AIndexFactor : 1.0f;
    R.YClose = flt(r.HQZRSP_YClose) * f;
    R.Open = flt(r.HQJRKP_Open) * f;
    R.High = flt(r.HQZGCJ_High) * f;
    R.Low = flt(r.HQZDCJ_Low) * f;
    R.Close = flt(r.HQZJCJ_Price) * f;
    R.Volume = vol100(integer(r.HQCJSL_Volume));
    R.Amount = flt(r.HQCJJE_Amount);
    R.B1 = flt(r.HQBJW1_B1);
    R.B2 = flt(r.HQBJW2_B2);
    R.B3 = flt(r.HQBJW3_B3);
    R.B4 = flt(r.HQBJW4_B4);
    R.B5 = flt(r.HQBJW5_B5);
    R.B1Vol = vol100(integer(r.HQBSL1_B1Vol));
    R.B2Vol = vol100(integer(r.HQBSL2_B2Vol));
    R.B3Vol = vol100(integer(r.HQBSL3_B3Vol));
    R.B4Vol = vol100(integer(r.HQBSL4_B4Vol));
    R.B5Vol = vol100(integer(r.HQBSL5_B5Vol));
    R.S1 = flt(r.HQSJW1_S1);
    R.S2 = flt(r.HQSJW2_S2);
    R.S3 = flt(r.HQSJW3_S3);
    R.S4 = flt(r.HQSJW4_S4);
    R.S5 = flt(r.HQSJW5_S5);
    R.S1Vol = vol100(integer(r.HQSSL1_S1Vol));
    R.S2Vol = vol100(integer(r.HQSSL2_S2Vol));
    R.S3Vol = vol100(integer(r.HQSSL3_S3Vol));
    R.S4Vol = vol100(integer(r.HQSSL4_S4Vol));
    R.S5Vol = vol100(integer(r.HQSSL5_S5Vol));
}

// Shenzhen publishes the volume and amount of three composite indexes on separate rows; they
// are moved onto the index records.
void fixSzIndexes(std::span<const uint8_t> AFile, const TDbfLayout& L, std::vector<TstkDetailRec>& D) {
    struct Pos {
        const char* code;
        int row = -1;
    };
    Pos p[] = {{"395001"}, {"395002"}, {"395003"}, {"395004"},
               {"395099"}, {"399001"}, {"399002"}, {"399003"}};
    for (uint32_t i = 1; i < L.RecordCount; ++i) {
        const auto& r = rowAt<TsjshqRec>(AFile, L, i);
        const std::string_view c = stktext::untilNul(r.HQZQDM_Code.Data, sizeof r.HQZQDM_Code.Data);
        for (auto& x : p)
            if (c == x.code) x.row = int(i);
    }
    auto row = [&](int k) -> const TsjshqRec& { return rowAt<TsjshqRec>(AFile, L, uint32_t(p[k].row)); };
    auto rec = [&](int k) -> TstkDetailRec& { return D[size_t(p[k].row - 1)]; };
    auto volOf = [&](int k) { return double(integer(row(k).HQCJSL_Volume)); };
    auto amtOf = [&](int k) { return num(row(k).HQCJJE_Amount).Value; };
    if (p[6].row > 0 && p[0].row > 0 && p[2].row > 0 && p[3].row > 0) {
        rec(6).Volume = float((volOf(0) + volOf(2) + volOf(3)) / 100.0);
        rec(6).Amount = float(amtOf(0) + amtOf(2) + amtOf(3));
    }
    if (p[7].row > 0 && p[1].row > 0) {
        rec(7).Volume = float(volOf(1) / 100.0);
        rec(7).Amount = float(amtOf(1));
    }
    if (p[5].row > 0 && p[4].row > 0) {
        rec(5).Volume = float(volOf(4) / 100.0);
        rec(5).Amount = float(amtOf(4));
    }
}

}  // namespace

uint16_t RowLengthOf(uint8_t AMarket) noexcept {
    return AMarket == MARKET_SH   ? uint16_t(sizeof(Tshow2003Rec))
           : AMarket == MARKET_SZ ? uint16_t(sizeof(TsjshqRec))
                                  : uint16_t(0);
}

std::optional<TDbfLayout> ReadDbfLayout(std::span<const uint8_t> AFile, uint16_t ARowLength,
                                        std::string* AError) {
    auto fail = [&](std::string why) -> std::optional<TDbfLayout> {
        if (AError) *AError = std::move(why);
        return std::nullopt;
    };
    if (AFile.size() < kDbfHeadMin) return fail("shorter than a dBASE header");
    TDbfLayout L;
    L.RecordCount = le<uint32_t>(AFile.data() + 4);
    L.HeaderLength = le<uint16_t>(AFile.data() + 8);
    L.RowLength = le<uint16_t>(AFile.data() + 10);
    if (L.HeaderLength < kDbfHeadMin) return fail("header length " + std::to_string(L.HeaderLength));
    if (L.RowLength != ARowLength)
        return fail("row length " + std::to_string(L.RowLength) + ", expected " + std::to_string(ARowLength));
    const uint64_t need = uint64_t(L.HeaderLength) + uint64_t(L.RecordCount) * L.RowLength;
    if (need > AFile.size())
        return fail(std::to_string(L.RecordCount) + " rows need " + std::to_string(need) +
                    " bytes, the file has " + std::to_string(AFile.size()));
    return L;
}

std::optional<TFeedSnapshot> ReadSnapshot(uint8_t AMarket, std::span<const uint8_t> AFile) {
    const auto L = ReadDbfLayout(AFile, RowLengthOf(AMarket));
    if (!L || L->RecordCount == 0) return std::nullopt;
    TFeedSnapshot s;
    std::optional<uint32_t> date, time;
    if (AMarket == MARKET_SH) {
        const auto& r = rowAt<Tshow2003Rec>(AFile, *L, 0);
        date = intField(r.S6_High.Data);
        time = intField(r.S2_Name.Data);
        s.IsClosed = r.S11_Volume.ToInt() == kClosedMarkerSH;
    } else {
        const auto& r = rowAt<TsjshqRec>(AFile, *L, 0);
        date = intField(r.HQZQJC_Name.Data);
        time = static_cast<uint32_t>(r.HQCJBS.ToInt());
        const int64_t flag = r.HQCJSL_Volume.ToInt();
        if (flag < 0 || flag / 10 != 0) return std::nullopt;
        s.IsClosed = flag % 10 == 1;
    }
    if (!date || !time || *date == 0) return std::nullopt;
    s.Date = *date;
    s.Time = *time;
    if (!stkUtils::TryIntToDateTime(s.Date, s.Time, s.DateTime)) return std::nullopt;
    if (AMarket == MARKET_SH) {
        const int dow = DayOfWeek(s.DateTime);
        if (dow == 1 || dow == 7) return std::nullopt;
    }
    return s;
}

TConvertResult ConvertQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious) {
    const auto snap = ReadSnapshot(AMarket, AFile);
    if (!snap) throw EConvertError("not a valid quote file of market " + std::to_string(AMarket));
    const TDbfLayout L = *ReadDbfLayout(AFile, RowLengthOf(AMarket));
    TConvertResult out;
    out.Snapshot = *snap;
    const size_t n = L.RecordCount - 1;
    out.Details.resize(n);
    if (AFlags.WriteCodeNames) out.CodeNames.resize(n);
    out.Bulk.reserve(L.RecordCount);
    float szFactor = 0;
    if (AMarket == MARKET_SZ) szFactor = float(rowAt<TsjshqRec>(AFile, L, 0).HQZRSP_YClose.ToFloat());
    for (uint32_t i = 0; i < L.RecordCount; ++i) {
        TstkDetailRec* R = i ? &out.Details[i - 1] : nullptr;
        if (R && i - 1 < APrevious.size()) {
            R->InnerMarket = APrevious[i - 1].InnerMarket;
            R->OuterMarket = APrevious[i - 1].OuterMarket;
        }
        if (AMarket == MARKET_SH) {
            const auto& r = rowAt<Tshow2003Rec>(AFile, L, i);
            out.Bulk.push_back(bulkLine(r));
            if (!R) continue;
            if (AFlags.WriteCodeNames) out.CodeNames[i - 1] = codeName(r.S1_Code, r.S2_Name);
            fill(*R, r);
        } else {
            const auto& r = rowAt<TsjshqRec>(AFile, L, i);
            out.Bulk.push_back(bulkLine(r));
            if (!R) continue;
            if (AFlags.WriteCodeNames) out.CodeNames[i - 1] = codeName(r.HQZQDM_Code, r.HQZQJC_Name);
            fill(*R, r, szFactor);
        }
        if (AFlags.CountInnerOuter) countInnerOuter(*R);
    }
    if (AMarket == MARKET_SZ) fixSzIndexes(AFile, L, out.Details);
    return out;
}

std::string BulkText(const std::vector<std::string>& ALines) {
    std::string s;
    for (const auto& l : ALines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

}  // namespace quotefeed

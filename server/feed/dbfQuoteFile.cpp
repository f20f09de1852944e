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

template <class N>
std::string txt(const N& n) {
    return n.ToString();
}

std::string join(const std::vector<std::string>& f) {
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) {
        if (i) s += '\t';
        s += f[i];
    }
    return s;
}

std::string bulkLine(const Tshow2003Rec& r) {
    return join(
        {r.S1_Code.ToString(), r.S2_Name.ToString(), txt(r.S4_Open),   txt(r.S6_High),
         txt(r.S7_Low),        txt(r.S8_Price),      txt(r.S3_YClose), txt(r.S11_Volume),
         txt(r.S5_Amount),     txt(r.S9_B1),         txt(r.S15_B1Vol), txt(r.S16_B2),
         txt(r.S17_B2Vol),     txt(r.S18_B3),        txt(r.S19_B3Vol), txt(r.S21_B4),
         txt(r.S22_B4Vol),     txt(r.S23_B5),        txt(r.S24_B5Vol), txt(r.S10_S1),
         txt(r.S25_S1Vol),     txt(r.S26_S2),        txt(r.S27_S2Vol), txt(r.S28_S3),
         txt(r.S29_S3Vol),     txt(r.S30_S4),        txt(r.S31_S4Vol), txt(r.S32_S5),
         txt(r.S33_S5Vol),     r.CodeTag(),          txt(r.S13_SYL),   std::to_string(r.S11_Volume.ToInt())});
}

std::string bulkLine(const TsjshqRec& r) {
    return join({r.HQZQDM_Code.ToString(),
                 r.HQZQJC_Name.ToString(),
                 txt(r.HQJRKP_Open),
                 txt(r.HQZGCJ_High),
                 txt(r.HQZDCJ_Low),
                 txt(r.HQZJCJ_Price),
                 txt(r.HQZRSP_YClose),
                 txt(r.HQCJSL_Volume),
                 txt(r.HQCJJE_Amount),
                 txt(r.HQBJW1_B1),
                 txt(r.HQBSL1_B1Vol),
                 txt(r.HQBJW2_B2),
                 txt(r.HQBSL2_B2Vol),
                 txt(r.HQBJW3_B3),
                 txt(r.HQBSL3_B3Vol),
                 txt(r.HQBJW4_B4),
                 txt(r.HQBSL4_B4Vol),
                 txt(r.HQBJW5_B5),
                 txt(r.HQBSL5_B5Vol),
                 txt(r.HQSJW1_S1),
                 txt(r.HQSSL1_S1Vol),
                 txt(r.HQSJW2_S2),
                 txt(r.HQSSL2_S2Vol),
                 txt(r.HQSJW3_S3),
                 txt(r.HQSSL3_S3Vol),
                 txt(r.HQSJW4_S4),
                 txt(r.HQSSL4_S4Vol),
                 txt(r.HQSJW5_S5),
                 txt(r.HQSSL5_S5Vol),
                 r.CodeTag(),
                 txt(r.HQSYL1),
                 txt(r.HQSYL2),
                 txt(r.HQJSD1),
                 txt(r.HQJSD2),
                 txt(r.HQHYCC),
                 txt(r.HQCJBS)});
}

void fill(TstkDetailRec& R, const Tshow2003Rec& r) {
    setCode(R, r.S1_Code);
    R.YClose = float(r.S3_YClose.ToFloat());
    R.Open = float(r.S4_Open.ToFloat());
    R.High = float(r.S6_High.ToFloat());
    R.Low = float(r.S7_Low.ToFloat());
    R.Close = float(r.S8_Price.ToFloat());
    // Index rows count their volume in lots already.
    R.Volume = r.CodeTag() == "000" ? float(r.S11_Volume.ToInt()) : vol100(r.S11_Volume.ToInt());
    R.Amount = float(r.S5_Amount.ToInt());
    R.B1 = float(r.S9_B1.ToFloat());
    R.B2 = float(r.S16_B2.ToFloat());
    R.B3 = float(r.S18_B3.ToFloat());
    R.B4 = float(r.S21_B4.ToFloat());
    R.B5 = float(r.S23_B5.ToFloat());
    R.B1Vol = vol100(r.S15_B1Vol.ToInt());
    R.B2Vol = vol100(r.S17_B2Vol.ToInt());
    R.B3Vol = vol100(r.S19_B3Vol.ToInt());
    R.B4Vol = vol100(r.S22_B4Vol.ToInt());
    R.B5Vol = vol100(r.S24_B5Vol.ToInt());
    R.S1 = float(r.S10_S1.ToFloat());
    R.S2 = float(r.S26_S2.ToFloat());
    R.S3 = float(r.S28_S3.ToFloat());
    R.S4 = float(r.S30_S4.ToFloat());
    R.S5 = float(r.S32_S5.ToFloat());
    R.S1Vol = vol100(r.S25_S1Vol.ToInt());
    R.S2Vol = vol100(r.S27_S2Vol.ToInt());
    R.S3Vol = vol100(r.S29_S3Vol.ToInt());
    R.S4Vol = vol100(r.S31_S4Vol.ToInt());
    R.S5Vol = vol100(r.S33_S5Vol.ToInt());
}

void fill(TstkDetailRec& R, const TsjshqRec& r, float AIndexFactor) {
    setCode(R, r.HQZQDM_Code);
    const bool index = r.CodeTag() == "39";
    const float f = index ? AIndexFactor : 1.0f;
    R.YClose = float(r.HQZRSP_YClose.ToFloat()) * f;
    R.Open = float(r.HQJRKP_Open.ToFloat()) * f;
    R.High = float(r.HQZGCJ_High.ToFloat()) * f;
    R.Low = float(r.HQZDCJ_Low.ToFloat()) * f;
    R.Close = float(r.HQZJCJ_Price.ToFloat()) * f;
    R.Volume = vol100(r.HQCJSL_Volume.ToInt());
    R.Amount = float(r.HQCJJE_Amount.ToFloat());
    R.B1 = float(r.HQBJW1_B1.ToFloat());
    R.B2 = float(r.HQBJW2_B2.ToFloat());
    R.B3 = float(r.HQBJW3_B3.ToFloat());
    R.B4 = float(r.HQBJW4_B4.ToFloat());
    R.B5 = float(r.HQBJW5_B5.ToFloat());
    R.B1Vol = vol100(r.HQBSL1_B1Vol.ToInt());
    R.B2Vol = vol100(r.HQBSL2_B2Vol.ToInt());
    R.B3Vol = vol100(r.HQBSL3_B3Vol.ToInt());
    R.B4Vol = vol100(r.HQBSL4_B4Vol.ToInt());
    R.B5Vol = vol100(r.HQBSL5_B5Vol.ToInt());
    R.S1 = float(r.HQSJW1_S1.ToFloat());
    R.S2 = float(r.HQSJW2_S2.ToFloat());
    R.S3 = float(r.HQSJW3_S3.ToFloat());
    R.S4 = float(r.HQSJW4_S4.ToFloat());
    R.S5 = float(r.HQSJW5_S5.ToFloat());
    R.S1Vol = vol100(r.HQSSL1_S1Vol.ToInt());
    R.S2Vol = vol100(r.HQSSL2_S2Vol.ToInt());
    R.S3Vol = vol100(r.HQSSL3_S3Vol.ToInt());
    R.S4Vol = vol100(r.HQSSL4_S4Vol.ToInt());
    R.S5Vol = vol100(r.HQSSL5_S5Vol.ToInt());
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
    auto volOf = [&](int k) { return double(row(k).HQCJSL_Volume.ToInt()); };
    auto amtOf = [&](int k) { return row(k).HQCJJE_Amount.ToFloat(); };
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

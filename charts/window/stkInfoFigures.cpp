/*
 * Turns a stock's quote record into the order-book levels and captioned figures of the quote
 * panel, each with its text and colour rule. SetCode empties the entries for a new stock, Reload
 * fills them from a record, and the text methods read them back by row and column. The latest
 * price in FData steers the display: while it is 0, the figures read as "-". The total volume is
 * remembered between reloads to derive the current volume, so the calls for one stock must come in
 * time order.
 */
#include "stkInfoFigures.h"

#include <cmath>
#include <cstring>

#include "ExtTypes.h"

namespace {

// The position is the entry index that Reload writes to, and entries 2i and 2i+1 share row i.
// Moving a caption means moving its set call too.
const std::array<const char*, TstkInfoFigures::C_FigureCount> kCaptions = {
    "最新", "均价", "涨跌", "换手", "涨幅", "今开", "总手", "最高", "现手",
    "最低", "总额", "量比", "涨停", "跌停", "总笔", "每笔", "内盘", "外盘"};

std::string noDecimals(float V) {
    return FloatToFixed(V, 0, FormatSettings());
}

}  // namespace

std::string TInfoSecData::GetFormatStr() const {
    if (Format.empty()) return noDecimals(Data);
    return FormatFloat(Format, Data, FormatSettings());
}

// Exact comparison without tolerance; a NaN on either side fails both tests and gives Equal.
TInfoShade CompareShade(float AValue, float ACompare) noexcept {
    if (AValue > ACompare) return TInfoShade::Rise;
    if (AValue < ACompare) return TInfoShade::Fall;
    return TInfoShade::Equal;
}

// The fixed styles ignore the value; only Compare looks at Data and CompVal.
TInfoShade TInfoSecData::Shade() const {
    switch (Colour) {
        case TInfoColour::Name:
            return TInfoShade::Name;
        case TInfoColour::FallInfo:
            return TInfoShade::FallInfo;
        case TInfoColour::RiseInfo:
            return TInfoShade::RiseInfo;
        case TInfoColour::Compare:
            break;
    }
    return CompareShade(Data, CompVal);
}

// For example 2.5 is shown as "2.500", 12.3 as "12.30" and 1500 as "1500".
std::string PricePattern(float AClose) {
    if (AClose < 3) return "0.000";
    if (AClose < 1000) return "0.00";
    return "0";
}

// The entries must exist before InitCaptions, which writes only into those already there.
TstkInfoFigures::TstkInfoFigures() {
    SetBuySellMarketType(bsmt5Level);
    FBuyMarket.resize(5);
    FSellMarket.resize(5);
    SetInfoSectionCount(9);
    InitCaptions();
}

void TstkInfoFigures::SetBuySellMarketType(TBuySellMarketType AType) {
    // The same type keeps the levels already read. The test for empty lets the constructor's call
    // through, since FType already starts as five levels.
    if (AType == FType && !FBuyMarket.empty()) return;
    FType = AType;
    FBuyMarket.assign(size_t(LevelCount()), {});
    FSellMarket.assign(size_t(LevelCount()), {});
}

// Two entries a row, so 9 rows give 18. Entries that remain keep their contents; added ones have
// no caption until InitCaptions runs.
void TstkInfoFigures::SetInfoSectionCount(int N) {
    if (N == FInfoSectionCount || N < 0) return;
    FInfoSectionCount = N;
    FInfoSecDatas.resize(size_t(2 * N));
}

void TstkInfoFigures::InitCaptions() {
    for (size_t i = 0; i < kCaptions.size() && i < FInfoSecDatas.size(); ++i)
        FInfoSecDatas[i].Caption = kCaptions[i];
    // The last two figures have fixed colours whatever their values. Resetting an entry loses this
    // along with its caption, which is why SetCode calls InitCaptions after emptying them.
    if (FInfoSecDatas.size() > 17) {
        FInfoSecDatas[16].Colour = TInfoColour::FallInfo;
        FInfoSecDatas[17].Colour = TInfoColour::RiseInfo;
    }
}

void TstkInfoFigures::SetCode(const std::string& ACode) {
    FCode = ACode;
    for (auto& e : FInfoSecDatas) e = TInfoSecData{};
    FData.Close = 0.0f;
    FLastVolume = 0;
    InitCaptions();
}

void TstkInfoFigures::Reload(const TstkDetailClientRec* ARec) {
    if (!ARec) {
        for (auto& e : FInfoSecDatas) e = TInfoSecData{};
        return;
    }
    // The quote part of the client record, from the code on.
    static_assert(sizeof(TstkDetailClientRec) - offsetof(TstkDetailClientRec, Code) == sizeof(TstkDetailRec));
    // Copied before any early return, so that the close and previous close used by the text
    // methods belong to this record even when no figure is filled.
    std::memcpy(&FData, reinterpret_cast<const uint8_t*>(ARec) + offsetof(TstkDetailClientRec, Code),
                sizeof FData);
    if (FInfoSecDatas.size() < size_t(C_FigureCount)) return;
    // A record without a latest price leaves the levels and the remembered volume as they were.
    if (FData.Close == 0.0f) {
        FInfoSecDatas[0].Data = 0;
        return;
    }
    const TstkDetailRec& d = FData;
    const float sells[5][2] = {
        {d.S1, d.S1Vol}, {d.S2, d.S2Vol}, {d.S3, d.S3Vol}, {d.S4, d.S4Vol}, {d.S5, d.S5Vol}};
    const float buys[5][2] = {
        {d.B1, d.B1Vol}, {d.B2, d.B2Vol}, {d.B3, d.B3Vol}, {d.B4, d.B4Vol}, {d.B5, d.B5Vol}};
    for (int i = 0; i < 5; ++i) {
        FSellMarket[size_t(i)].Price = sells[i][0];
        FSellMarket[size_t(i)].Volume = sells[i][1];
        FBuyMarket[size_t(i)].Price = buys[i][0];
        FBuyMarket[size_t(i)].Volume = buys[i][1];
    }
    const float close = d.Close, prev = d.YClose, volume = d.Volume, amount = d.Amount;
    const std::string fmt = PricePattern(close);
    // Replaces value, pattern and comparison value but leaves caption and colour rule alone. The
    // size test above is what keeps indexes up to 17 in range.
    auto set = [&](int i, float v, const std::string& f, float cmp) {
        auto& e = FInfoSecDatas[size_t(i)];
        e.Data = v;
        e.Format = f;
        e.CompVal = cmp;
    };
    set(0, close, fmt, prev);
    set(1, volume != 0 ? float(double(amount) / volume / 100) : 0.0f, fmt, 0);
    set(2, close - prev, fmt, 0);
    set(3, 0, "", 0);
    // No change percent without a previous close (the division would give inf or NaN). A
    // percentage keeps two decimals whatever the price pattern: an index's prices have none.
    set(4, prev != 0 ? float((double(close) - prev) * 100 / prev) : 0.0f, "0.00%", 0);
    set(5, d.Open, fmt, prev);
    // The current volume before the total, so that it takes the total of the reload before.
    set(8, FLastVolume != 0 ? volume - FLastVolume : 0.0f, "0", prev);
    set(6, volume, "0", 0);
    // With the comparison rule, any volume above its CompVal of 0 would be coloured as a rise.
    FInfoSecDatas[6].Colour = TInfoColour::Name;
    // With totals of 1000 and then 1250, entry 8 shows 0 at the first reload and 250 at the
    // second.
    FLastVolume = volume;
    set(7, d.High, fmt, prev);
    set(9, d.Low, fmt, prev);
    set(10, float(double(amount) / 10000), "0", 0);
    set(11, 0, "", 0);
    set(12, float(double(prev) * 1.1), fmt, prev);
    set(13, float(double(prev) * 0.9), fmt, prev);
    set(14, 0, "", 0);
    set(15, 0, "", 0);
    set(16, d.InnerMarket, "0", 0);
    set(17, d.OuterMarket, "0", 0);
}

const TBuySellData* TstkInfoFigures::GetBuyMarket(int I) const {
    return I >= 0 && I < LevelCount() && size_t(I) < FBuyMarket.size() ? &FBuyMarket[size_t(I)] : nullptr;
}

const TBuySellData* TstkInfoFigures::GetSellMarket(int I) const {
    return I >= 0 && I < LevelCount() && size_t(I) < FSellMarket.size() ? &FSellMarket[size_t(I)] : nullptr;
}

const TInfoSecData* TstkInfoFigures::GetInfoSectionData(int I) const {
    return I >= 0 && size_t(I) < FInfoSecDatas.size() ? &FInfoSecDatas[size_t(I)] : nullptr;
}

// A price of 0 marks an empty level: price and volume both become "-", while the level number
// stays.
TInfoText TstkInfoFigures::LevelText(const TBuySellData& ALevel, int ALevelNo, int AColumn) const {
    switch (AColumn) {
        case 0:
            return {std::to_string(ALevelNo), TInfoShade::GridTitle};
        case 1:
            if (ALevel.Price == 0) return {"-", CompareShade(0, FData.YClose)};
            return {FloatToFixed(ALevel.Price, 2, FormatSettings()),
                    CompareShade(ALevel.Price, FData.YClose)};
        default:
            if (ALevel.Price == 0) return {"-", TInfoShade::Name};
            return {noDecimals(ALevel.Volume), TInfoShade::Name};
    }
}

TInfoText TstkInfoFigures::SellText(int ARow, int AColumn) const {
    // With five levels, row 0 is level 5 at index 4 and row 4 is level 1 at index 0. A row past
    // the end gives a negative index, hence a null level and an empty text.
    const int level = LevelCount() - ARow;
    const TBuySellData* l = GetSellMarket(level - 1);
    return l ? LevelText(*l, level, AColumn) : TInfoText{};
}

TInfoText TstkInfoFigures::BuyText(int ARow, int AColumn) const {
    const TBuySellData* l = GetBuyMarket(ARow);
    return l ? LevelText(*l, ARow + 1, AColumn) : TInfoText{};
}

TInfoText TstkInfoFigures::FigureText(int I) const {
    const TInfoSecData* e = GetInfoSectionData(I);
    if (!e) return {};
    // The quote's close decides, not the entry's own value, so a figure that is really 0 still
    // shows as a number.
    if (FData.Close == 0.0f) return {"-", e->Shade()};
    return {e->GetFormatStr(), e->Shade()};
}

// The quote panel's figures: values, texts and colours from a quote record.
#include "stkInfoFigures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The record is zeroed before its fields are set, so the order book levels and market volumes a
// test leaves alone read as 0. Amount counts one unit of Volume as 100 shares, which makes the
// average price equal to close.
TstkDetailClientRec quote(float prev, float close) {
    TstkDetailClientRec r;
    std::memset(&r, 0, sizeof r);
    r.Code = "600000";
    r.YClose = prev;
    r.Open = prev;
    r.High = std::max(prev, close);
    r.Low = std::min(prev, close);
    r.Close = close;
    r.Volume = 1000.0f;
    r.Amount = 1000.0f * 100 * close;
    return r;
}

}  // namespace

TEST(InfoFigures, PricePatternFollowsTheLatestPrice) {
    struct Case {
        float prev, close;
        std::string latest, change, percent;
    } cases[] = {
        {2.40f, 2.50f, "2.500", "0.100", "4.17%"},
        {25.00f, 25.00f, "25.00", "0.00", "0.00%"},
        {2800.0f, 2834.56f, "2835", "35", "1.23%"},
        {10.00f, 9.50f, "9.50", "-0.50", "-5.00%"},
    };
    for (const auto& c : cases) {
        TstkInfoFigures f;
        f.SetCode("600000");
        const auto r = quote(c.prev, c.close);
        f.Reload(&r);
        EXPECT_EQ(f.FigureText(0).Text, c.latest) << c.close;
        EXPECT_EQ(f.FigureText(2).Text, c.change) << c.close;
        EXPECT_EQ(f.FigureText(4).Text, c.percent) << c.close;
    }
}

// An index's prices have no decimals; its change percent keeps two, and its colour follows the
// sign of the change even where the two decimals round it to zero.
TEST(InfoFigures, IndexChangePercentKeepsTwoDecimals) {
    // In the 2999.88 row the change is -0.12 and the percentage -0.004%. Both print as zero
    // without a minus sign, yet the shade is Fall, so it has to come from the unrounded change and
    // not from the text.
    struct Case {
        float prev, close;
        std::string latest, change, percent;
        TInfoShade shade;
    } cases[] = {
        {3000.0f, 3013.8f, "3014", "14", "0.46%", TInfoShade::Rise},
        {3000.0f, 2986.2f, "2986", "-14", "-0.46%", TInfoShade::Fall},
        {3000.0f, 2999.88f, "3000", "0", "0.00%", TInfoShade::Fall},
        {3000.0f, 3000.0f, "3000", "0", "0.00%", TInfoShade::Equal},
        {3000.0f, 3300.0f, "3300", "300", "10.00%", TInfoShade::Rise},
        {1000.0f, 1100.0f, "1100", "100", "10.00%", TInfoShade::Rise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close);
        TstkInfoFigures f;
        f.SetCode("000001");
        const auto r = quote(c.prev, c.close);
        f.Reload(&r);
        EXPECT_EQ(f.FigureText(0).Text, c.latest);
        EXPECT_EQ(f.FigureText(2).Text, c.change);
        EXPECT_EQ(f.FigureText(4).Text, c.percent);
        EXPECT_EQ(f.FigureText(4).Shade, c.shade);
        // The limits are prices: no decimals for an index either.
        EXPECT_EQ(f.FigureText(12).Text.find('.'), std::string::npos);
    }
}

TEST(InfoFigures, EveryFigureWithItsCaptionTextAndColour) {
    TstkInfoFigures f;
    f.SetCode("600000");
    auto r = quote(10.00f, 10.50f);
    r.Open = 9.90f;
    r.High = 10.60f;
    r.Low = 9.80f;
    r.Volume = 2000.0f;
    r.Amount = 2070000.0f;  // average 10.35
    r.InnerMarket = 800.0f;
    r.OuterMarket = 1200.0f;
    f.Reload(&r);
    // Prices are shaded against the previous close of 10.00, so an open of 9.90 is Fall. The
    // limits are that close plus and minus ten percent, and 总额 is in ten thousands: 2070000 /
    // 10000 = 207. A row's place here is the figure index the other tests use.
    struct Want {
        const char* caption;
        std::string text;
        TInfoShade shade;
    } want[] = {
        {"最新", "10.50", TInfoShade::Rise},   {"均价", "10.35", TInfoShade::Rise},
        {"涨跌", "0.50", TInfoShade::Rise},    {"换手", "0", TInfoShade::Equal},
        {"涨幅", "5.00%", TInfoShade::Rise},   {"今开", "9.90", TInfoShade::Fall},
        {"总手", "2000", TInfoShade::Name},    {"最高", "10.60", TInfoShade::Rise},
        {"现手", "0", TInfoShade::Fall},       {"最低", "9.80", TInfoShade::Fall},
        {"总额", "207", TInfoShade::Rise},     {"量比", "0", TInfoShade::Equal},
        {"涨停", "11.00", TInfoShade::Rise},   {"跌停", "9.00", TInfoShade::Fall},
        {"总笔", "0", TInfoShade::Equal},      {"每笔", "0", TInfoShade::Equal},
        {"内盘", "800", TInfoShade::FallInfo}, {"外盘", "1200", TInfoShade::RiseInfo},
    };
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.GetInfoSectionData(i)->Caption, want[i].caption);
        EXPECT_EQ(f.FigureText(i).Text, want[i].text);
        EXPECT_EQ(f.FigureText(i).Shade, want[i].shade);
    }
    // Valid indexes are 0 to 17; beyond them the result is null, so a caller must test the pointer
    // before reading a caption.
    EXPECT_EQ(f.GetInfoSectionData(18), nullptr);
    EXPECT_EQ(f.GetInfoSectionData(-1), nullptr);
}

TEST(InfoFigures, CurrentVolumeIsTheGrowthSinceTheReloadBefore) {
    TstkInfoFigures f;
    f.SetCode("600000");
    auto r = quote(10, 10.2f);
    const float volumes[] = {1000, 1250, 1300};
    // The first reload has no earlier volume to subtract, so it shows 0 and not 1000; then 1250 -
    // 1000 = 250.
    const char* want[] = {"0", "250", "50"};
    for (int i = 0; i < 3; ++i) {
        r.Volume = volumes[i];
        f.Reload(&r);
        EXPECT_EQ(f.FigureText(8).Text, want[i]) << i;
    }
    // A new stock starts over.
    f.SetCode("600001");
    // If SetCode kept the last volume, this would show 5000 - 1300 = 3700.
    r.Volume = 5000;
    f.Reload(&r);
    EXPECT_EQ(f.FigureText(8).Text, "0");
}

TEST(InfoFigures, OrderBookRowsAndEmptyLevels) {
    TstkInfoFigures f;
    f.SetCode("600000");
    auto r = quote(10, 10);
    r.S1 = 10.01f, r.S1Vol = 11;
    r.S2 = 10.02f, r.S2Vol = 22;
    r.S5 = 0, r.S5Vol = 55;  // no fifth seller
    r.B1 = 9.99f, r.B1Vol = 33;
    r.B5 = 9.95f, r.B5Vol = 44;
    f.Reload(&r);
    // Sell rows run from level 5 at the top down to level 1.
    EXPECT_EQ(f.SellText(0, 0).Text, "5");
    // The price of 0 decides that a level is empty: its volume of 55 must not appear either.
    EXPECT_EQ(f.SellText(0, 1).Text, "-");
    EXPECT_EQ(f.SellText(0, 2).Text, "-");
    // With five levels, sell row r is level 5 - r and buy row r is level r + 1. Columns 0, 1 and 2
    // hold level, price and volume.
    EXPECT_EQ(f.SellText(3, 0).Text, "2");
    EXPECT_EQ(f.SellText(3, 1).Text, "10.02");
    EXPECT_EQ(f.SellText(3, 1).Shade, TInfoShade::Rise);
    EXPECT_EQ(f.SellText(4, 2).Text, "11");
    EXPECT_EQ(f.SellText(4, 2).Shade, TInfoShade::Name);
    EXPECT_EQ(f.BuyText(0, 0).Text, "1");
    EXPECT_EQ(f.BuyText(0, 1).Text, "9.99");
    EXPECT_EQ(f.BuyText(0, 1).Shade, TInfoShade::Fall);
    EXPECT_EQ(f.BuyText(4, 2).Text, "44");
    EXPECT_EQ(f.GetSellMarket(5), nullptr);
    f.SetBuySellMarketType(bsmt10Level);
    EXPECT_NE(f.GetSellMarket(9), nullptr);
    EXPECT_EQ(f.GetSellMarket(10), nullptr);
}

TEST(InfoFigures, NoQuoteShowsDashesAndKeepsTheLevels) {
    TstkInfoFigures f;
    f.SetCode("600000");
    auto r = quote(10, 10.5f);
    r.B1 = 10.49f;
    r.B1Vol = 7;
    f.Reload(&r);
    // A Close of 0 counts as no quote. Such a record leaves the order book untouched: B1 is zeroed
    // too, but its row keeps the 10.49 of the reload before.
    r.Close = 0;
    r.B1 = 0;
    f.Reload(&r);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(f.FigureText(i).Text, "-") << i;
    EXPECT_EQ(f.BuyText(0, 1).Text, "10.49");
    // A code the store does not hold empties the figures, captions too, until the next SetCode.
    f.Reload(nullptr);
    for (int i = 0; i < 18; ++i) EXPECT_TRUE(f.GetInfoSectionData(i)->Caption.empty()) << i;
    f.SetCode("600001");
    EXPECT_EQ(f.GetInfoSectionData(0)->Caption, "最新");
    EXPECT_EQ(f.FigureText(0).Text, "-");
}

TEST(InfoFigures, NoPreviousCloseGivesNoPercentage) {
    TstkInfoFigures f;
    f.SetCode("600000");
    auto r = quote(0, 10);
    r.YClose = 0;
    f.Reload(&r);
    // The percentage divides by the previous close, so 0 needs an answer of its own. Close is 10,
    // so the record still counts as a quote and shows zeros rather than dashes.
    EXPECT_EQ(f.FigureText(4).Text, "0.00%");
    EXPECT_EQ(f.FigureText(12).Text, "0.00");
}

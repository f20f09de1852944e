// The bar-info window: its seventeen lines, the price colours against the previous close, the
// size texts and their room in the window.
#include "chartViewTestSupport.h"
#include "stkKLineInfoForm.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace charttest;

namespace {

TEST(BarInfo, SizeTexts) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {123456789, "1.23亿"}, {56789, "5.68万"},         {9999, "9999"},
        {10000, "10000"},      {100000000, "10000.00万"}, {0, "0"},
    };
    for (const Case& k : cases) EXPECT_EQ(SizeText(k.value), QString::fromUtf8(k.text)) << k.value;
}

TEST(BarInfo, LinesAndPriceColours) {
    testApp();
    TstkPaintTools& pts = palette();
    TstkKLineInfoFormBase form(nullptr, &pts);
    TDataRec d;
    d.Date = QDate(2024, 3, 8);
    d.Open = 10.0;  // equal to the previous close
    d.High = 10.5;
    d.Low = 9.8;
    d.Close = 10.2;
    d.Volume = 123456789;
    d.Amount = 56789;
    d.PrvClose = 10.0;
    d.index = 5;
    TstkRecordingCanvas c(pts);
    form.PaintBuffer(c, d);
    const auto texts = c.Texts();
    ASSERT_EQ(texts.size(), 17u);
    const char* expected[17] = {"时  间", "2024",   "03-08",  "数值  ", "0.00",  "开盘价",
                                "10.00",  "最高价", "10.50",  "最低价", "9.80",  "收盘价",
                                "10.20",  "成交量", "1.23亿", "成交额", "5.68万"};
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[size_t(i)].Text, QString::fromUtf8(expected[i]));
        EXPECT_EQ(texts[size_t(i)].P1.y(), 2 + 14 * i);
        const bool caption = i == 0 || (i >= 3 && i % 2 == 1);
        EXPECT_EQ(texts[size_t(i)].P1.x(), caption ? 2 : 63);
        EXPECT_EQ(texts[size_t(i)].Align & Qt::AlignHorizontal_Mask,
                  caption ? Qt::AlignLeft : Qt::AlignRight);
    }
    EXPECT_EQ(texts[6].Color, pts.KColInfoEqu.Brush.color());    // open = previous close
    EXPECT_EQ(texts[8].Color, pts.KColInfoRise.Brush.color());   // high above it
    EXPECT_EQ(texts[10].Color, pts.KColInfoFall.Brush.color());  // low below it
    EXPECT_EQ(texts[0].Color, pts.KColInfoTitle.Brush.color());
    // The first bar has no previous close: every price in the equal colour.
    d.index = 0;
    d.PrvClose = 0;
    c.Clear();
    form.PaintBuffer(c, d);
    for (int i : {6, 8, 10, 12}) EXPECT_EQ(c.Texts()[size_t(i)].Color, pts.KColInfoEqu.Brush.color());
}

// The window is 65 pixels wide: every text stays inside it, also the ten-character amounts of
// an index.
TEST(BarInfo, TextsStayInsideTheWindow) {
    testApp();
    TstkPaintTools& pts = palette();
    TstkKLineInfoFormBase form(nullptr, &pts);
    struct Case {
        double price, volume, amount;
    } cases[] = {
        {10.2, 56789, 123456789},
        {3013.8, 3.2e10, 4.1e11},
        {12345.67, 9.87e11, 1.6e12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.amount);
        TDataRec d;
        d.Date = QDate(2024, 3, 8);
        d.Open = d.High = d.Low = d.Close = k.price;
        d.PrvClose = k.price * 0.99;
        d.index = 5;
        d.Volume = k.volume;
        d.Amount = k.amount;
        TstkRecordingCanvas c(pts);
        form.PaintBuffer(c, d);
        const auto texts = c.Texts();
        ASSERT_EQ(texts.size(), 17u);
        // One text a line: inside the frame is apart from the others.
        for (const TstkCanvasOp& t : texts) {
            EXPECT_GE(t.TextBox.left(), 1) << t.Text.toStdString();
            EXPECT_LE(t.TextBox.right(), TstkKLineInfoFormBase::C_Width - 1) << t.Text.toStdString();
        }
        EXPECT_EQ(texts[16].Text, SizeText(k.amount));
    }
}

TEST(BarInfo, SetInfoDataDrawsAndShows) {
    testApp();
    QWidget parent;
    TstkKLineInfoFormBase form(&parent, &palette());
    form.hide();
    TDataRec d;
    d.Date = QDate(2024, 3, 8);
    d.Close = 10;
    d.Open = 9.8;
    d.High = 10.4;
    d.Low = 9.7;
    d.PrvClose = 9.9;
    d.index = 3;
    d.Volume = 56789;
    d.Amount = 123456789;
    form.SetInfoData(d);
    EXPECT_FALSE(form.isHidden());
    QDir().mkpath(BRINDLE_ARTIFACTS);
    EXPECT_TRUE(form.BackBuffer().save(QStringLiteral(BRINDLE_ARTIFACTS "/bar_info.png")));
    EXPECT_EQ(form.BackBuffer().size(), QSize(65, 300));
    // Black background with its frame pen around it.
    EXPECT_EQ(QColor(form.BackBuffer().pixel(30, 290)), QColor(Qt::black));
}

}  // namespace

// The chart palette against its table, the text alignments, the weekday characters and the
// font mapping of "宋体".
#include "TestSupport.h"
#include "stkPaintStyles.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <map>

namespace {

// Qt lets fonts and text painting run only once a GUI application object exists, so SetUp calls
// testApp() ahead of each test body.
class PaintStylesTest : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
};

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// name, bold, pen, brush (a dash in the table: the constructor's white pen or black brush).
struct Row {
    const char* name;
    bool bold;
    // Both colours are laid out as 0xAARRGGBB, which is what QColor::rgba() returns, so they
    // compare directly with no conversion.
    uint32_t pen, brush;
};
// The rows stand in the order of TstkPaintTools::Styles(), because the palette test pairs the two
// lists by index. A style inserted in the middle shifts the rows after it, including the literal
// indexes 25 (TagArrow) and 33 (DeepRed) used below.
const Row kTable[] = {
    {"BackGround", false, kWhite, kBlack},
    {"Code", false, 0xFF00FFFF, 0xFF00FFFF},
    {"Name", false, 0xFFFFFF00, 0xFFFFFF00},
    {"RiseCol", false, 0xFFFF5454, 0xFFFF5454},
    {"FallCol", false, 0xFF00FFFF, 0xFF00FFFF},
    {"YellowCol", true, 0xFFFFFF00, 0xFFFFFF00},
    {"RiseInfo", true, 0xFFFF5454, 0xFFFF5454},
    {"FallInfo", true, 0xFF00FFFF, 0xFF00FFFF},
    {"EquInfo", true, 0xFF808080, 0xFF808080},
    {"GridHLine", false, kWhite, kBlack},
    {"GridVLine", false, kWhite, kBlack},
    {"GridSpLine", false, 0xFF540000, 0xFF540000},
    {"GridFrLine", false, 0xFF900000, 0xFF900000},
    {"GridTitle", false, kWhite, 0xFF808080},
    {"GridLeftAxisText", false, kWhite, 0xFF900000},
    {"GridRightAxisText", false, kWhite, 0xFF900000},
    {"GridBottomAxisText", false, kWhite, 0xFF900000},
    {"AxisLabelFont", false, 0xFFFFFFFF, 0xFFFFFFFF},
    {"AxisLabelBack", false, 0xFFFF0000, 0xFF0000FF},
    {"AvgLine5", false, 0xFFFFFFFF, 0xFFFFFFFF},
    {"AvgLine10", false, 0xFFFFFF00, 0xFFFFFF00},
    {"AvgLine20", false, 0xFFFF00FF, 0xFFFF00FF},
    {"AvgLine30", false, 0xFF008000, 0xFF008000},
    {"AvgLine60", false, 0xFF808080, 0xFF808080},
    {"AvgLine120", false, 0xFF0000FF, 0xFF0000FF},
    {"TagArrow", false, 0xFFFFFFFF, 0xFFFFFFFF},
    {"KColInfoBack", false, kWhite, 0xFF000000},
    {"KColInfoTitle", false, kWhite, 0xFFFFFFFF},
    {"KColInfoRise", false, kWhite, 0xFFFF5454},
    {"KColInfoFall", false, kWhite, 0xFF00FFFF},
    {"KColInfoEqu", false, kWhite, 0xFF808080},
    {"KColInfoOther", false, kWhite, 0xFF808080},
    {"DeepGreen", true, kWhite, 0xFF008000},
    {"DeepRed", true, kWhite, 0xFFFF0000},
};

// Counts the pixels darker than mid grey. Lightly covered edge pixels of antialiased text fall on
// the white side and are left out.
int inkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

QImage drawText(const QFont& font) {
    QImage img(200, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the white fill is needed before dark pixels can be
    // counted as ink.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("涨跌 12.34"));
    return img;
}

}  // namespace

TEST_F(PaintStylesTest, ThePaletteHoldsTheThirtyFourStylesOfTheTable) {
    TstkPaintTools tools;
    const auto& styles = TstkPaintTools::Styles();
    // This has to be a fatal check: the loop runs to styles.size() and would read past the end of
    // kTable if the palette grew.
    ASSERT_EQ(std::size(kTable), styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
        const Row& row = kTable[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(styles[i].Name, row.name);  // field order
        // Each entry holds a pointer to member, not an object, so the static list serves any
        // TstkPaintTools and .* picks the field of this one.
        const TstkPaintStyle& s = tools.*styles[i].Style;
        EXPECT_EQ(s.Pen.color().rgba(), row.pen);
        EXPECT_EQ(s.Brush.color().rgba(), row.brush);
        EXPECT_EQ(s.Brush.style(), Qt::SolidPattern);
        EXPECT_EQ(s.Pen.widthF(), 1.0);
        EXPECT_EQ(s.Font.bold(), row.bold);
        EXPECT_FALSE(s.Font.italic());
        EXPECT_EQ(s.FFontName, QString::fromUtf8("宋体"));
        EXPECT_EQ(s.Font.family(), QString::fromUtf8("宋体"));
        // QFont keeps either a pixel or a point size and returns -1 for the other, so this also
        // shows that the size was set in pixels.
        EXPECT_EQ(s.Font.pixelSize(), 12);
        EXPECT_EQ(s.Color, 0u);
        // Index 25 is TagArrow, the one style with an arrow at its start. The end cap is flat for
        // every row.
        EXPECT_EQ(s.StartCap, i == 25 ? TGPLineCap::LineCapArrowAnchor : TGPLineCap::LineCapFlat);
        EXPECT_EQ(s.EndCap, TGPLineCap::LineCapFlat);
    }
    // The named fields are the ones the table reaches.
    EXPECT_EQ(&(tools.*styles[25].Style), &tools.TagArrow);
    // Comparing addresses rather than contents shows that the list reaches this very field, even
    // where two styles hold equal colours.
    EXPECT_EQ(&(tools.*styles[33].Style), &tools.DeepRed);
}

TEST_F(PaintStylesTest, ABoldStyleDrawsBoldText) {
    TstkPaintStyle regular(QString::fromUtf8("宋体"), 12, FontStyleRegular, TGPUnit::UnitPixel);
    TstkPaintStyle bold(QString::fromUtf8("宋体"), 12, FontStyleBold, TGPUnit::UnitPixel);
    // The bold flag alone would not prove that the resolved font is drawn heavier, so the same
    // text is painted with both fonts and the ink compared.
    EXPECT_GT(inkPixels(drawText(bold.Font)), inkPixels(drawText(regular.Font)));
    TstkPaintStyle points(QStringLiteral("Sans"), 9, FontStyleItalic | FontStyleUnderline,
                          TGPUnit::UnitPoint);
    // UnitPoint has to reach the point size, where the two styles above used pixels. The style
    // flags combine with |, and a bit that is not given, here bold, stays off.
    EXPECT_EQ(points.Font.pointSize(), 9);
    EXPECT_TRUE(points.Font.italic());
    EXPECT_TRUE(points.Font.underline());
    EXPECT_FALSE(points.Font.bold());
}

TEST_F(PaintStylesTest, TheChartFontResolvesToAnInstalledChineseFont) {
    TstkPaintTools tools;
    // QFontInfo describes the font the system really matched, while QFont::family() only repeats
    // the requested name. That is why the installed families are searched with info and not with
    // the font itself.
    const QFontInfo info(tools.Name.Font);
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(info.family()))
        << info.family().toStdString();
    QFontMetrics metrics(tools.Name.Font);
    // The matched font must have glyphs for Chinese text and for digits, as chart labels mix both.
    EXPECT_TRUE(metrics.inFontUcs4(0x5B8B));  // 宋
    EXPECT_TRUE(metrics.inFontUcs4(U'5'));
    // The stored name is kept as given.
    EXPECT_EQ(tools.Name.Font.family(), QString::fromUtf8("宋体"));
}

TEST_F(PaintStylesTest, TheNineStringFormatsAlignAsNamed) {
    TstkPaintTools t;
    struct Case {
        const TstkStringFormat* format;
        Qt::Alignment flags;
    } const cases[] = {
        {&t.sfLeftTop, Qt::AlignLeft | Qt::AlignTop},
        {&t.sfLeftMiddle, Qt::AlignLeft | Qt::AlignVCenter},
        {&t.sfLeftBottom, Qt::AlignLeft | Qt::AlignBottom},
        {&t.sfMiddleTop, Qt::AlignHCenter | Qt::AlignTop},
        {&t.sfMiddle, Qt::AlignHCenter | Qt::AlignVCenter},
        {&t.sfMiddleBottom, Qt::AlignHCenter | Qt::AlignBottom},
        {&t.sfRightTop, Qt::AlignRight | Qt::AlignTop},
        {&t.sfRightMiddle, Qt::AlignRight | Qt::AlignVCenter},
        {&t.sfRightBottom, Qt::AlignRight | Qt::AlignBottom},
    };
    // The message is the zero-based row, so a failure marked 4 is sfMiddle.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].format->Flags(), cases[i].flags) << i;
    // Alignment is the horizontal part and LineAlignment the vertical one: Far with Center gives
    // right and vertically centred. Swapping the two would break this style.
    EXPECT_EQ(t.sfRightMiddle.Alignment, TStringAlignment::StringAlignmentFar);
    EXPECT_EQ(t.sfRightMiddle.LineAlignment, TStringAlignment::StringAlignmentCenter);
}

TEST_F(PaintStylesTest, WeekdayCharactersStartOnSunday) {
    // 7 January 2024 was a Sunday.
    const char* const expected[] = {"日", "一", "二", "三", "四", "五", "六"};
    // i runs over 7 to 13 January 2024, Sunday to Saturday, so one loop checks the array and the
    // function against the same character.
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(DayOfWeek_1[i], expected[i]);
        EXPECT_EQ(DayOfWeekChar(QDate(2024, 1, 7 + i)), QString::fromUtf8(expected[i])) << i;
    }
    EXPECT_EQ(DayOfWeekChar(QDate(1999, 12, 26)), QString::fromUtf8("日"));
    // QDate::dayOfWeek() gives 7 for Sunday and 0 for an invalid date. A bare remainder by 7 would
    // turn both into index 0, so the null date needs its own empty result.
    EXPECT_TRUE(DayOfWeekChar(QDate()).isEmpty());
}

TEST_F(PaintStylesTest, TheTagArrowShowsAHeadAtTheStartOfItsLine) {
    TstkPaintTools tools;
    QImage img(60, 30, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&img);
        // The .5 coordinates are pixel centres: y = 15.5 runs through the middle of row 15, so the
        // line lights that row and not two half-covered ones.
        DrawStyledLine(p, tools.TagArrow, QPointF(10.5, 15.5), QPointF(50.5, 15.5));
    }
    // The image is captured by reference, so the same lambda reads the second drawing after the
    // refill. The pen is white on black, and the limit of 100 also accepts partly covered pixels.
    auto lit = [&](int x, int y) { return qGray(img.pixel(x, y)) > 100; };
    EXPECT_TRUE(lit(30, 15));                  // the line
    EXPECT_TRUE(lit(13, 14) || lit(13, 16));   // the head spreads beside the line near the start
    EXPECT_FALSE(lit(40, 13) || lit(40, 17));  // but not further on
    EXPECT_FALSE(lit(5, 15));                  // nothing before the tip

    // Without caps only the line is drawn.
    img.fill(Qt::black);
    {
        QPainter p(&img);
        // AvgLine5 has the same white pen and width as TagArrow, so any difference beside the line
        // comes from the start cap.
        DrawStyledLine(p, tools.AvgLine5, QPointF(10.5, 15.5), QPointF(50.5, 15.5));
    }
    EXPECT_TRUE(lit(30, 15));
    EXPECT_FALSE(lit(13, 13) || lit(13, 17));
}

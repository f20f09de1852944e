/*
 * Defines the fonts, pens, brushes and text alignments used for painting charts, and draws lines
 * that may end in arrow heads. A table of rows gives each named style its weight and colours;
 * makeStyle turns a row into a style, and the TstkPaintTools constructor assigns the rows to its
 * fields by number. Styles() lists the same fields by name in the same order, so table,
 * constructor and list have to be changed together. DrawStyledLine takes a finished style and adds
 * the arrow heads that a Qt pen does not offer.
 */
#include "stkPaintStyles.h"

#include "cjkFonts.h"

#include <QDate>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

TstkPaintStyle::TstkPaintStyle(const QString& AFontName, int ASize, int AFontStyle, TGPUnit AUnit)
    : FFontName(AFontName), Font(AFontName) {
    // A pixel size is the same on every screen, while a point size grows with the screen's
    // resolution.
    if (AUnit == TGPUnit::UnitPixel)
        Font.setPixelSize(ASize);
    else
        Font.setPointSizeF(ASize);
    // AFontStyle is a set of bits, each tested on its own, so bold and italic can be combined.
    Font.setBold(AFontStyle & FontStyleBold);
    Font.setItalic(AFontStyle & FontStyleItalic);
    Font.setUnderline(AFontStyle & FontStyleUnderline);
    Font.setStrikeOut(AFontStyle & FontStyleStrikeout);
    // White pen and black brush are the starting colours that makeStyle leaves in place for kKeep.
    // fromRgba is used because the QColor constructor taking a number ignores alpha.
    Pen = QPen(QBrush(QColor::fromRgba(0xFFFFFFFF)), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    Brush = QBrush(QColor::fromRgba(0xFF000000), Qt::SolidPattern);
}

// Only the colour changes; width, line style and caps stay. The top byte is alpha, so 0xFF00FFFF
// is opaque cyan and 0x0000FFFF would be invisible.
void TstkPaintStyle::SetPenColor(uint32_t AArgb) {
    Pen.setColor(QColor::fromRgba(AArgb));
}

void TstkPaintStyle::SetBrushColor(uint32_t AArgb) {
    Brush.setColor(QColor::fromRgba(AArgb));
}

namespace {

// A filled arrow head with its tip on ATip, its base towards ABack. The head scales with the
// pen, with a floor so that hairline pens still show one.
void drawArrowAnchor(QPainter& p, const QPen& pen, const QPointF& tip, const QPointF& back) {
    QLineF axis(tip, back);
    // When both points coincide there is no direction to point in, so no head is drawn.
    if (axis.length() <= 0) return;
    // The side of an equilateral triangle whose height is twice the pen width. A pen of width 1 is
    // raised to 2, giving a side of about 4.6 and a height of 4; width 3 gives about 6.9 and 6.
    const double size = std::max(pen.widthF(), 2.0) * 4.0 / std::sqrt(3.0);
    // fromPolar starts at the origin, hence the shift to the tip. Turning 30 degrees to either
    // side of the axis makes the 60 degree angle at the tip.
    QLineF left = QLineF::fromPolar(size, axis.angle() + 30).translated(tip);
    QLineF right = QLineF::fromPolar(size, axis.angle() - 30).translated(tip);
    // The head is filled without an outline, which would make it larger; restore gives the
    // caller's pen and brush back.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    p.drawPolygon(QPolygonF({tip, left.p2(), right.p2()}));
    p.restore();
}

}  // namespace

void DrawStyledLine(QPainter& APainter, const TstkPaintStyle& AStyle, const QPointF& AFrom,
                    const QPointF& ATo) {
    APainter.save();
    APainter.setPen(AStyle.Pen);
    APainter.drawLine(AFrom, ATo);
    APainter.restore();
    // Heads are drawn after the line so that they cover its ends. The first point given is the
    // tip, so a start arrow points away from ATo and an end arrow away from AFrom.
    if (AStyle.StartCap == TGPLineCap::LineCapArrowAnchor) drawArrowAnchor(APainter, AStyle.Pen, AFrom, ATo);
    if (AStyle.EndCap == TGPLineCap::LineCapArrowAnchor) drawArrowAnchor(APainter, AStyle.Pen, ATo, AFrom);
}

Qt::Alignment TstkStringFormat::Flags() const {
    // Serves both directions, so the caller passes the flags for near, centre and far. Far with
    // Center, for example, gives AlignRight and AlignVCenter. A value that is neither Center nor
    // Far counts as near.
    auto pick = [](TStringAlignment a, Qt::Alignment nearFlag, Qt::Alignment centre, Qt::Alignment farFlag) {
        switch (a) {
            case TStringAlignment::StringAlignmentCenter:
                return centre;
            case TStringAlignment::StringAlignmentFar:
                return farFlag;
            default:
                return nearFlag;
        }
    };
    return pick(Alignment, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight) |
           pick(LineAlignment, Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom);
}

namespace {

// The constructor's white pen or black brush stays (ARGB 0 is no colour of the table).
constexpr uint32_t kKeep = 0;

// One line of the style table, with colours as 0xAARRGGBB. Pen and brush are separate because
// several text styles set only the brush.
struct TStyleRow {
    bool Bold;
    uint32_t PenArgb;
    uint32_t BrushArgb;
};

// In field order (TstkPaintTools::Styles()).
constexpr TStyleRow kRows[TstkPaintTools::StyleCount] = {
    {false, kKeep, kKeep},            // BackGround
    {false, 0xFF00FFFF, 0xFF00FFFF},  // Code
    {false, 0xFFFFFF00, 0xFFFFFF00},  // Name
    {false, 0xFFFF5454, 0xFFFF5454},  // RiseCol
    {false, 0xFF00FFFF, 0xFF00FFFF},  // FallCol
    {true, 0xFFFFFF00, 0xFFFFFF00},   // YellowCol
    {true, 0xFFFF5454, 0xFFFF5454},   // RiseInfo
    {true, 0xFF00FFFF, 0xFF00FFFF},   // FallInfo
    {true, 0xFF808080, 0xFF808080},   // EquInfo
    {false, kKeep, kKeep},            // GridHLine
    {false, kKeep, kKeep},            // GridVLine
    {false, 0xFF540000, 0xFF540000},  // GridSpLine
    {false, 0xFF900000, 0xFF900000},  // GridFrLine
    {false, kKeep, 0xFF808080},       // GridTitle
    {false, kKeep, 0xFF900000},       // GridLeftAxisText
    {false, kKeep, 0xFF900000},       // GridRightAxisText
    {false, kKeep, 0xFF900000},       // GridBottomAxisText
    {false, 0xFFFFFFFF, 0xFFFFFFFF},  // AxisLabelFont
    {false, 0xFFFF0000, 0xFF0000FF},  // AxisLabelBack
    {false, 0xFFFFFFFF, 0xFFFFFFFF},  // AvgLine5
    {false, 0xFFFFFF00, 0xFFFFFF00},  // AvgLine10
    {false, 0xFFFF00FF, 0xFFFF00FF},  // AvgLine20
    {false, 0xFF008000, 0xFF008000},  // AvgLine30
    {false, 0xFF808080, 0xFF808080},  // AvgLine60
    {false, 0xFF0000FF, 0xFF0000FF},  // AvgLine120
    {false, 0xFFFFFFFF, 0xFFFFFFFF},  // TagArrow
    {false, kKeep, 0xFF000000},       // KColInfoBack
    {false, kKeep, 0xFFFFFFFF},       // KColInfoTitle
    {false, kKeep, 0xFFFF5454},       // KColInfoRise
    {false, kKeep, 0xFF00FFFF},       // KColInfoFall
    {false, kKeep, 0xFF808080},       // KColInfoEqu
    {false, kKeep, 0xFF808080},       // KColInfoOther
    {true, kKeep, 0xFF008000},        // DeepGreen
    {true, kKeep, 0xFFFF0000},        // DeepRed
};

// Builds the style for one row of kRows. The index is not checked, so it must be a valid row
// number.
TstkPaintStyle makeStyle(int index) {
    // Set up the font mapping before the first font of the palette is resolved.
    InstallCjkFontSubstitutes();
    const TStyleRow& row = kRows[index];
    // Every style uses the same font at 12 pixels; the rows differ only in weight and colours.
    TstkPaintStyle style(QString::fromUtf8(C_PaintFontName), 12, row.Bold ? FontStyleBold : FontStyleRegular,
                         TGPUnit::UnitPixel);
    // Row 13, GridTitle, shows the difference: its pen is kKeep and stays white, while its brush
    // becomes grey 0xFF808080.
    if (row.PenArgb != kKeep) style.SetPenColor(row.PenArgb);
    if (row.BrushArgb != kKeep) style.SetBrushColor(row.BrushArgb);
    return style;
}

// Horizontal alignment comes first, then vertical, so format(kFar, kNear) means right and top.
constexpr TstkStringFormat format(TStringAlignment h, TStringAlignment v) {
    return {h, v};
}
constexpr auto kNear = TStringAlignment::StringAlignmentNear;
constexpr auto kCentre = TStringAlignment::StringAlignmentCenter;
constexpr auto kFar = TStringAlignment::StringAlignmentFar;

}  // namespace

// The numbers are row positions in kRows. A row inserted in the middle shifts all the later ones,
// so every number after it must be raised too, or fields silently take their neighbour's colours.
TstkPaintTools::TstkPaintTools()
    : BackGround(makeStyle(0)),
      Code(makeStyle(1)),
      Name(makeStyle(2)),
      RiseCol(makeStyle(3)),
      FallCol(makeStyle(4)),
      YellowCol(makeStyle(5)),
      RiseInfo(makeStyle(6)),
      FallInfo(makeStyle(7)),
      EquInfo(makeStyle(8)),
      GridHLine(makeStyle(9)),
      GridVLine(makeStyle(10)),
      GridSpLine(makeStyle(11)),
      GridFrLine(makeStyle(12)),
      GridTitle(makeStyle(13)),
      GridLeftAxisText(makeStyle(14)),
      GridRightAxisText(makeStyle(15)),
      GridBottomAxisText(makeStyle(16)),
      AxisLabelFont(makeStyle(17)),
      AxisLabelBack(makeStyle(18)),
      AvgLine5(makeStyle(19)),
      AvgLine10(makeStyle(20)),
      AvgLine20(makeStyle(21)),
      AvgLine30(makeStyle(22)),
      AvgLine60(makeStyle(23)),
      AvgLine120(makeStyle(24)),
      TagArrow(makeStyle(25)),
      KColInfoBack(makeStyle(26)),
      KColInfoTitle(makeStyle(27)),
      KColInfoRise(makeStyle(28)),
      KColInfoFall(makeStyle(29)),
      KColInfoEqu(makeStyle(30)),
      KColInfoOther(makeStyle(31)),
      DeepGreen(makeStyle(32)),
      DeepRed(makeStyle(33)),
      sfLeftTop(format(kNear, kNear)),
      sfLeftMiddle(format(kNear, kCentre)),
      sfLeftBottom(format(kNear, kFar)),
      sfMiddleTop(format(kCentre, kNear)),
      sfMiddle(format(kCentre, kCentre)),
      sfMiddleBottom(format(kCentre, kFar)),
      sfRightTop(format(kFar, kNear)),
      sfRightMiddle(format(kFar, kCentre)),
      sfRightBottom(format(kFar, kFar)) {
    // High and low tags: a line drawn outwards from the bar shows an arrow head at the bar.
    TagArrow.StartCap = TGPLineCap::LineCapArrowAnchor;
    // Only the start carries a head, so a caller of DrawStyledLine must pass the point at the bar
    // as AFrom; with the points swapped the head would sit at the outer end.
    TagArrow.EndCap = TGPLineCap::LineCapFlat;
    TagArrow.Pen.setCapStyle(Qt::FlatCap);
}

// The entries are pointers to members, not to objects, so this one table serves every
// TstkPaintTools: a caller applies an entry to the instance it wants to read or change.
const std::array<TstkPaintTools::TNamedStyle, TstkPaintTools::StyleCount>& TstkPaintTools::Styles() {
    using T = TstkPaintTools;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<TNamedStyle, StyleCount> styles = {{
        {"BackGround", &T::BackGround},
        {"Code", &T::Code},
        {"Name", &T::Name},
        {"RiseCol", &T::RiseCol},
        {"FallCol", &T::FallCol},
        {"YellowCol", &T::YellowCol},
        {"RiseInfo", &T::RiseInfo},
        {"FallInfo", &T::FallInfo},
        {"EquInfo", &T::EquInfo},
        {"GridHLine", &T::GridHLine},
        {"GridVLine", &T::GridVLine},
        {"GridSpLine", &T::GridSpLine},
        {"GridFrLine", &T::GridFrLine},
        {"GridTitle", &T::GridTitle},
        {"GridLeftAxisText", &T::GridLeftAxisText},
        {"GridRightAxisText", &T::GridRightAxisText},
        {"GridBottomAxisText", &T::GridBottomAxisText},
        {"AxisLabelFont", &T::AxisLabelFont},
        {"AxisLabelBack", &T::AxisLabelBack},
        {"AvgLine5", &T::AvgLine5},
        {"AvgLine10", &T::AvgLine10},
        {"AvgLine20", &T::AvgLine20},
        {"AvgLine30", &T::AvgLine30},
        {"AvgLine60", &T::AvgLine60},
        {"AvgLine120", &T::AvgLine120},
        {"TagArrow", &T::TagArrow},
        {"KColInfoBack", &T::KColInfoBack},
        {"KColInfoTitle", &T::KColInfoTitle},
        {"KColInfoRise", &T::KColInfoRise},
        {"KColInfoFall", &T::KColInfoFall},
        {"KColInfoEqu", &T::KColInfoEqu},
        {"KColInfoOther", &T::KColInfoOther},
        {"DeepGreen", &T::DeepGreen},
        {"DeepRed", &T::DeepRed},
    }};
    return styles;
}

// Starts at Sunday, and DayOfWeekChar relies on that order.
const char* const DayOfWeek_1[7] = {"日", "一", "二", "三", "四", "五", "六"};

QString DayOfWeekChar(const QDate& ADate) {
    // Without this test an invalid date, whose dayOfWeek is 0, would pass for a Sunday. For valid
    // dates the remainder moves only Sunday: 7 % 7 is 0 and gives "日", while Wednesday stays 3 and
    // gives "三".
    if (!ADate.isValid()) return {};
    // Qt counts Monday 1 .. Sunday 7; the table starts at Sunday.
    return QString::fromUtf8(DayOfWeek_1[ADate.dayOfWeek() % 7]);
}

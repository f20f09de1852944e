#pragma once
// The chart palette: one drawing style (font, pen, brush) and the fixed set of named styles and
// text alignments every chart view draws with. Colours are 32-bit ARGB values.
#include <QBrush>
#include <QFont>
#include <QPen>
#include <QString>
#include <Qt>

#include <array>
#include <cstdint>

class QDate;
class QPainter;
class QPointF;

// Font style flags, combinable (the values of the drawing library the palette was made for).
enum TGPFontStyle : int {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

// Units of a font size.
enum class TGPUnit { UnitPixel, UnitPoint };

// Line ends; ArrowAnchor puts a filled arrow head at that end of a line.
enum class TGPLineCap { LineCapFlat, LineCapArrowAnchor };

class TstkPaintStyle {
public:
    // A font of family AFontName at size ASize in the given unit and style, a white pen of
    // width 1 (centred on the line) and a black solid brush.
    TstkPaintStyle(const QString& AFontName, int ASize, int AFontStyle, TGPUnit AUnit);

    QString FFontName;
    uint32_t Color = 0;  // not set by the palette
    QFont Font;
    QPen Pen;
    QBrush Brush;
    // The pen's line caps (a pen alone cannot carry an arrow head).
    TGPLineCap StartCap = TGPLineCap::LineCapFlat;
    TGPLineCap EndCap = TGPLineCap::LineCapFlat;

    // Sets pen and brush colours (ARGB).
    void SetPenColor(uint32_t AArgb);
    void SetBrushColor(uint32_t AArgb);
};

// A line from AFrom to ATo with the style's pen and caps: an arrow anchor at either end is a
// filled triangle in the pen colour whose tip lies on that point.
void DrawStyledLine(QPainter& APainter, const TstkPaintStyle& AStyle, const QPointF& AFrom,
                    const QPointF& ATo);

enum class TStringAlignment : uint8_t { StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar };

// How text sits in its layout box: Alignment across (near = left), LineAlignment down
// (near = top).
struct TstkStringFormat {
    TStringAlignment Alignment = TStringAlignment::StringAlignmentNear;
    TStringAlignment LineAlignment = TStringAlignment::StringAlignmentNear;
    // The same as QPainter::drawText flags.
    Qt::Alignment Flags() const;
};

class TstkPaintTools {
public:
    TstkPaintTools();
    TstkPaintTools(const TstkPaintTools&) = delete;
    TstkPaintTools& operator=(const TstkPaintTools&) = delete;

    // The 34 styles, in this order.
    TstkPaintStyle BackGround, Code, Name, RiseCol, FallCol, YellowCol, RiseInfo, FallInfo, EquInfo,
        GridHLine, GridVLine, GridSpLine, GridFrLine, GridTitle, GridLeftAxisText, GridRightAxisText,
        GridBottomAxisText, AxisLabelFont, AxisLabelBack, AvgLine5, AvgLine10, AvgLine20, AvgLine30,
        AvgLine60, AvgLine120, TagArrow, KColInfoBack, KColInfoTitle, KColInfoRise, KColInfoFall, KColInfoEqu,
        KColInfoOther, DeepGreen, DeepRed;

    TstkStringFormat sfLeftTop, sfLeftMiddle, sfLeftBottom, sfMiddleTop, sfMiddle, sfMiddleBottom, sfRightTop,
        sfRightMiddle, sfRightBottom;

    static constexpr int StyleCount = 34;
    // Every style with its field name, in field order.
    struct TNamedStyle {
        const char* Name;
        TstkPaintStyle TstkPaintTools::*Style;
    };
    static const std::array<TNamedStyle, StyleCount>& Styles();
};

// The font every palette style is made with (size 12 pixels).
inline constexpr const char* C_PaintFontName = "宋体";

// Weekday characters by weekday number minus 1, Sunday being 1: "日", "一" .. "六" (UTF-8).
extern const char* const DayOfWeek_1[7];
// The weekday character of a date.
QString DayOfWeekChar(const QDate& ADate);

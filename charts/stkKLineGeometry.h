#pragma once
// The K-line chart's arithmetic: column positions, zoom steps, band stacking, the price scale
// and its buy/sell room, hit tests, date ticks and the candle colour. Pure functions over small
// records, so that the chart and its tests share one answer without painting anything.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TstkViewPainter;

// What a band of the K-line chart shows: the painter it makes, named after its class. The
// numbers are kept with the layout and passed between plug-ins, so each keeps its value; a number
// not listed here makes no painter (an empty band).
enum TstkViewType : int32_t {
    vtPlain = 0,  // the band painter itself: nothing drawn
    vtVol = 1,    // volume bars
    vtKDJ = 2,
    vtKD = 3,
    vtARBR = 4,
    vtAvgLine = 5,  // moving averages of the close
    vtBOLL = 6,
    vtCCI = 7,
    vtSAR = 8,
    vtIlvoDay = 20,        // big-order net flow of the day bars
    vtBuySell = 100,       // buy and sell marks where the SAR turns
    vtBuySellPoint = 101,  // the stored buy/sell points
    vtScoreHis = 202,      // diagnosis score history
    vtGold2 = 301,         // kept for its number: draws nothing
    vtPELine = 302,        // valuation band
    vtMActDay = 303,       // buy/sell activity
};

// One horizontal band of a view.
struct TstkViewProperty {
    TstkViewType ViewType = vtPlain;
    int Height = 0;  // title row included
    int Top = 0;
    int Bottom = 0;
    bool IsMainViewer = false;
    bool Visible = false;
    TstkViewPainter* Datas = nullptr;  // owned by the view

    float HeightPerUnit() const;  // the painter's, 1 without one
};
using PstkSubViewProp = TstkViewProperty*;

namespace KLineGeo {

inline constexpr int C_HeaderHeight = 16;
inline constexpr int C_AxisWidth = 65;
inline constexpr int C_BottomAxisHeight = 20;
inline constexpr int C_BandHeight = 120;
inline constexpr int C_ScaleViewStep = 200;
inline constexpr int C_MaxBands = 9;
inline constexpr int C_MaxColumnWidth = 25;
// Pixels between a band's lowest value and its lower edge.
inline constexpr int C_BottomGap = 5;
// Room kept above the highest high and below the lowest low for buy/sell marks.
inline constexpr int C_BuySellRoom = 24;

// The columns of the visible bars. InnerWidth is the inner area's width as the view reports it
// (right - left - 1).
struct TColumns {
    int InnerLeft = 0;
    int InnerWidth = 0;
    int BodyWidth = 0;
    int LeftSplitter = 4;
    int RightSplitter = 4;
    int BeginIndex = -1;
    int EndIndex = -1;

    int ColumnWidth() const { return BodyWidth + LeftSplitter + RightSplitter; }
    int CanShowColumnCount() const;
    int VisibleCount() const { return EndIndex - BeginIndex + 1; }
    bool operator==(const TColumns&) const = default;
    // A column's width in pixels; fractional when one-pixel columns are compressed.
    float KColumnWidth() const;
    int PosXLeft(int AIndex) const;
    int PosXMid(int AIndex) const;
    // The bar whose column holds AX (view coordinates, left and right of the inner area
    // excluded by the caller); always within BeginIndex .. EndIndex.
    int IndexAtX(int AX) const;
    // Bars between two date ticks: never 0, also for very wide columns.
    int TickSpacing() const;
};

// TColumns for loops over many bars: the column width worked out once.
struct TColumnMap {
    explicit TColumnMap(const TColumns& C)
        : K(C.KColumnWidth()),
          KTrunc(int(K)),
          Begin(C.BeginIndex),
          InnerLeft(C.InnerLeft),
          LeftSplitter(C.LeftSplitter),
          HalfBody(int(K - C.LeftSplitter - C.RightSplitter) / 2) {}
    // As TColumns::PosXMid and PosXLeft, term for term.
    int Mid(int AIndex) const { return int(InnerLeft + (AIndex - Begin) * K + LeftSplitter + HalfBody + 1); }
    int Left(int AIndex) const { return KTrunc * (AIndex - Begin) + InnerLeft + LeftSplitter + 1; }

    float K;
    int KTrunc, Begin, InnerLeft, LeftSplitter, HalfBody;
};

// The bars First .. Last that share the pixel column X.
struct TColumnRun {
    int X = 0, First = 0, Last = 0;
    bool operator==(const TColumnRun&) const = default;
};
// The visible bars grouped by the column they are drawn in (TColumnMap::Mid), left to right: one
// run a bar while columns are a pixel or wider, several bars a run once they are compressed.
std::vector<TColumnRun> ColumnRuns(const TColumns& ACols);

// Value to pixel within the price band: Max lands on InnerTop + 1, Min on InnerBottom - 5.
struct TValueScale {
    int InnerTop = 0;
    int InnerBottom = 0;
    float Max = 0;
    float Min = 0;

    int InnerHeight() const { return InnerBottom - InnerTop - 1; }
    float HeightPerUnit() const;  // 1 for an empty range
    float PosYExact(float AValue) const;
    int PosY(float AValue) const;  // rounded to the nearest pixel
    float ValueAtY(float AY) const;
};

// The price range of the visible bars and where its extremes are. Among equal extremes the
// newest bar wins.
struct TPriceRange {
    float Max = 0;
    float Min = 9999999;
    float Highest = 0;
    float Lowest = 9999999;
    int HighIndex = -1;
    int LowIndex = -1;

    // Feed bars from the newest to the oldest.
    void Add(int AIndex, float AHigh, float ALow);
    // Keeps C_BuySellRoom pixels above and below for buy/sell marks at inner height AInnerHeight:
    // the room above is taken first and the room below from the raised scale.
    void AddBuySellRoom(int AInnerHeight);
};

// The zoom: which bars are visible and how wide a column is. Scale < 0 counts the steps of
// C_ScaleViewStep bars by which one-pixel columns are compressed.
struct TZoom {
    int Count = 0;  // bars held
    int BeginIndex = -1;
    int EndIndex = -1;
    int BodyWidth = 9;
    int LeftSplitter = 4;
    int RightSplitter = 4;
    int Scale = 0;
    int Step = C_ScaleViewStep;

    TColumns Columns(int AInnerLeft, int AInnerWidth) const;
    void SetBeginIndex(int V);
    void SetEndIndex(int V);
    // Newest bar last, as many as fit (while the view is not compressed).
    void Anchor(int AInnerWidth);
};
// One step wider columns (fewer bars) or narrower (more bars); each leaves the range anchored
// as the chart's layout does afterwards.
void ScaleInc(TZoom& AZoom, int AInnerWidth);
void ScaleDec(TZoom& AZoom, int AInnerWidth);
// Every bar in view: one-pixel columns, compressed by as many steps as needed.
void ShowAll(TZoom& AZoom, int AInnerWidth);

// Stacks the visible bands 1 .. AMaxBands - 1 upwards from the bottom axis and gives band 0 the
// rest. Returns the lower edge of the price band's inner area.
int StackBands(TstkViewProperty* ABands, int ACount, int AWorkTop, int AWorkBottom, int ABottomAxisHeight,
               int AInnerTop, int AHeaderHeight);
// Band AIndex takes AHeight; the next shown band (the previous one for the last shown band)
// gives or takes the difference so that the total stays. False when nothing changes: an index
// outside the shown indicator bands, an equal height, or a height either band cannot take.
bool TransferBandHeight(TstkViewProperty* ABands, int AViewCount, int AIndex, int AHeight);

// Candle colours of the palette.
enum class TCandleColor : uint8_t { Rise, Fall, Yellow };
enum TKLineStyle : uint8_t { klsNormal, klsGold, klsAmerican };
struct TCandleInput {
    float Open = 0, Close = 0;
    bool HasPrev = false;
    float PrevClose = 0;
    // Gold and American styles.
    float Avg13 = 0, Avg6 = 0;
    bool Gold = false;
    float VarA = 0;
};
// A flat first bar (no previous close) counts as rising.
TCandleColor CandleColor(TKLineStyle AStyle, const TCandleInput& A);

// The body of one candle at column left AXLeft and width AWidth between the y of its open and
// its close.
struct TCandleBody {
    bool Flat = false;
    int X = 0, Y = 0, W = 0, H = 0;  // outline; flat: the line from (X, Y) to (X + W - 1, Y)
    int FillX = 0, FillY = 0, FillW = 0, FillH = 0;
};
TCandleBody CandleBody(int AXLeft, int AWidth, int AYOpen, int AYClose);

// Date texts of the bottom axis. A tick falls on bar AIndex when its month text "YYYY/MM"
// differs from the last tick's and it lies a whole tick spacing from the first visible bar.
bool IsDateTick(const TColumns& ACols, int AIndex, const std::string& AMonthText,
                const std::string& ALastTickText);
// "MM" within the year of the last label, "YYYY/MM" on a new year (and the first label,
// ALastLabelYear 0), only "YYYY" when the tick is less than 81 pixels from the right edge.
std::string DateLabel(uint32_t ADate, int ALastLabelYear, int ATickX, int AInnerRight);
std::string MonthText(uint32_t ADate);  // "YYYY/MM"

// Where a high or low tag's label stands: 15 pixels right of the bar, or left of it (right
// aligned) when the text would reach the right edge; a high tag too close to the title row is
// moved 6 pixels down.
struct TTagPlace {
    float X = 0, Y = 0;
    bool RightAligned = false;
};
TTagPlace TagPlace(float AXBar, float AY, float ATextWidth, int AWorkRight, int ATitleBottom, bool AHighTag);
// The bar's x for a tag: the middle of its column.
float TagX(const TColumns& ACols, int AIndex);

// The bars that fall on one pixel column when bars are compressed, merged into one bar.
struct TMergedColumn {
    int X = -1;
    float Open = 0, High = 0, Low = 0, Close = 0, Volume = 0;
    bool HasPrev = false;
    float PrevClose = 0;  // before the column's first bar

    template <class TBar>
    void Start(int AX, const TBar& B, bool AHasPrev, float APrevClose) {
        X = AX;
        Open = B.Open;
        High = B.High;
        Low = B.Low;
        Close = B.Close;
        Volume = B.Volume;
        HasPrev = AHasPrev;
        PrevClose = APrevClose;
    }
    template <class TBar>
    void Add(const TBar& B) {
        High = std::max(High, float(B.High));
        Low = std::min(Low, float(B.Low));
        Close = B.Close;
        Volume = std::max(Volume, float(B.Volume));
    }
};

// The middle value of a band's axis: the middle of its range.
inline float AxisMiddleValue(float AMax, float AMin) {
    return (AMax + AMin) / 2;
}

}  // namespace KLineGeo

/*
 * Turns a zoom state and a pixel size into column positions, visible bar ranges, band edges, price
 * scales, candle shapes and axis texts. TZoom holds the visible range and column widths; its
 * Columns copies them into a TColumns, from which positions, hit tests and date ticks follow.
 * ScaleInc and ScaleDec change the TZoom and end with Anchor, which moves the range only while
 * Scale is 0. Nothing is kept between calls except in the records passed in.
 */
#include "stkKLineGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace KLineGeo {

int TColumns::CanShowColumnCount() const {
    const int w = ColumnWidth();
    if (w <= 0 || InnerWidth <= 1) return 0;
    return (InnerWidth - 1) / w;
}

// Only one-pixel columns are compressed, and only when more bars are visible than fit: InnerWidth
// 801 with 1600 bars gives 800 / 1600 = 0.5.
float TColumns::KColumnWidth() const {
    const int visible = VisibleCount();
    if (ColumnWidth() == 1 && visible > CanShowColumnCount() && visible > 0)
        return float(InnerWidth - 1) / float(visible);
    return float(ColumnWidth());
}

int TColumns::PosXLeft(int AIndex) const {
    return TColumnMap(*this).Left(AIndex);
}

// With body 9, gaps of 4 and InnerLeft 0, bar 2 after the first has its left at 34 + 4 + 1 = 39
// and its middle at 43.
int TColumns::PosXMid(int AIndex) const {
    return TColumnMap(*this).Mid(AIndex);
}

int TColumns::IndexAtX(int AX) const {
    // An unset or reversed range would give the clamp below reversed bounds, so BeginIndex is
    // returned as it is, possibly -1.
    if (BeginIndex < 0 || EndIndex < BeginIndex) return BeginIndex;
    const float k = KColumnWidth();
    if (k <= 0) return BeginIndex;
    // The column of bar i starts at InnerLeft + 1 + (i - begin) * k. Compressed bars share
    // pixels: a pixel hits the first bar drawn on it.
    const float rel = float(AX - InnerLeft - 1);
    const float at = rel / k;
    // At k 0.5, pixel 3 gives 6, the first of the two bars drawn there. The 1e-4 keeps a quotient
    // rounded slightly above a whole number from being lifted to the next bar.
    int i = BeginIndex + int(k < 1 ? std::ceil(at - 1e-4f) : std::floor(at));
    return std::clamp(i, BeginIndex, EndIndex);
}

int TColumns::TickSpacing() const {
    const float k = KColumnWidth();
    if (k <= 0) return 1;
    // Columns of 17 pixels give 4 bars and of 0.5 pixels 160. The floor of 1 matters because
    // IsDateTick divides by the result.
    return std::max(1, int(std::trunc(80.0f / k)));
}

std::vector<TColumnRun> ColumnRuns(const TColumns& ACols) {
    std::vector<TColumnRun> runs;
    if (ACols.BeginIndex < 0 || ACols.EndIndex < ACols.BeginIndex) return runs;
    const TColumnMap map(ACols);
    for (int i = ACols.BeginIndex; i <= ACols.EndIndex; ++i) {
        const int x = map.Mid(i);
        // Mid never decreases from one bar to the next, so comparing with the last run is enough
        // to group equal columns.
        if (runs.empty() || runs.back().X != x)
            runs.push_back({x, i, i});
        else
            runs.back().Last = i;
    }
    return runs;
}

float TValueScale::HeightPerUnit() const {
    if (Max == Min) return 1;
    return float(InnerHeight() - C_BottomGap) / (Max - Min);
}

// With InnerTop 100, InnerBottom 306 and prices 10 to 20, a unit is 200 / 10 = 20 pixels: 10 lands
// on 301 and 20 on 101.
float TValueScale::PosYExact(float AValue) const {
    return float(InnerBottom - C_BottomGap) - HeightPerUnit() * (AValue - Min);
}

int TValueScale::PosY(float AValue) const {
    return int(std::lround(PosYExact(AValue)));
}

float TValueScale::ValueAtY(float AY) const {
    return Min + (float(InnerBottom - C_BottomGap) - AY) / HeightPerUnit();
}

void TPriceRange::Add(int AIndex, float AHigh, float ALow) {
    Max = std::max(Max, AHigh);
    Min = std::min(Min, ALow);
    // The strict comparison keeps the bar fed first among equals. Highest and Lowest stay the true
    // extremes when AddBuySellRoom widens Max and Min.
    if (AHigh > Highest) {
        Highest = AHigh;
        HighIndex = AIndex;
    }
    if (ALow < Lowest) {
        Lowest = ALow;
        LowIndex = AIndex;
    }
}

void TPriceRange::AddBuySellRoom(int AInnerHeight) {
    // Evaluated anew for each side. At height 205 and prices 10 to 20, Max rises by 24 / 20 to
    // 21.2; the scale is then 200 / 11.2, so Min drops by about 1.34.
    auto perUnit = [&] { return Max == Min ? 1.0f : float(AInnerHeight - C_BottomGap) / (Max - Min); };
    Max += C_BuySellRoom / perUnit();
    Min -= C_BuySellRoom / perUnit();
}

TColumns TZoom::Columns(int AInnerLeft, int AInnerWidth) const {
    TColumns c;
    c.InnerLeft = AInnerLeft;
    c.InnerWidth = AInnerWidth;
    c.BodyWidth = BodyWidth;
    c.LeftSplitter = LeftSplitter;
    c.RightSplitter = RightSplitter;
    c.BeginIndex = BeginIndex;
    c.EndIndex = EndIndex;
    return c;
}

void TZoom::SetBeginIndex(int V) {
    if (V != BeginIndex) BeginIndex = std::max(V, 0);
}

void TZoom::SetEndIndex(int V) {
    if (V < 0 || V == EndIndex) return;
    EndIndex = std::min(V, Count - 1);
}

// A non-zero Scale means a compressed range that must not be cut back to what fits. Otherwise
// EndIndex 499 with room for 47 bars gives BeginIndex 453, and too few bars give 0.
void TZoom::Anchor(int AInnerWidth) {
    if (Scale != 0 || EndIndex < 0) return;
    SetBeginIndex(EndIndex - Columns(0, AInnerWidth).CanShowColumnCount() + 1);
}

void ScaleInc(TZoom& Z, int AInnerWidth) {
    const int canShow = Z.Columns(0, AInnerWidth).CanShowColumnCount();
    const int e = Z.EndIndex - canShow + 1;
    if (Z.BeginIndex < e) {
        // The odd remainder goes first, without counting as a step. With e 500 and Step 200,
        // BeginIndex runs 0, 100, 300, 500, and Scale returns to 0 at the end.
        const int k = (e - Z.BeginIndex) % Z.Step;
        if (k != 0) {
            Z.BeginIndex += k;
        } else {
            Z.BeginIndex += Z.Step;
            Z.Scale += 1;
        }
        if (Z.BeginIndex >= e) Z.Scale = 0;
    } else {
        // Wider bodies once the gaps are back; from wider gaps too, so that zooming in at the
        // default gaps of 4 widens the candles instead of doing nothing.
        if (Z.LeftSplitter >= 2 && Z.RightSplitter >= 2 && Z.BodyWidth < C_MaxColumnWidth) Z.BodyWidth += 2;
        // Tested after the body has been widened, so one call changes either the gaps or the body,
        // not both.
        if (Z.BodyWidth == 1 && Z.LeftSplitter < 2 && Z.RightSplitter < 2) {
            Z.LeftSplitter += 1;
            Z.RightSplitter += 1;
        }
        Z.Scale = 0;
    }
    Z.Anchor(AInnerWidth);
}

void ScaleDec(TZoom& Z, int AInnerWidth) {
    // The gaps are tested before the body shrinks, so the step from body 3 to 1 leaves them alone.
    if (Z.BodyWidth == 1 && Z.LeftSplitter > 0 && Z.RightSplitter > 0) {
        Z.LeftSplitter -= 1;
        Z.RightSplitter -= 1;
    }
    if (Z.BodyWidth > 1) Z.BodyWidth -= 2;
    const TColumns cols = Z.Columns(0, AInnerWidth);
    const int canShow = cols.CanShowColumnCount();
    const int e = Z.EndIndex + 1 - canShow;
    if (cols.ColumnWidth() != 1 || e < Z.BeginIndex) {
        if (e < 0) {
            Z.SetBeginIndex(0);
            Z.SetEndIndex(canShow);
        } else {
            Z.SetBeginIndex(e);
        }
    } else if (Z.BeginIndex > 0) {
        // The oldest bars are reached too when fewer than a whole step remain.
        Z.SetBeginIndex(Z.BeginIndex < Z.Step ? 0 : Z.BeginIndex - Z.Step);
        // The non-zero Scale also stops Anchor below from undoing the wider range.
        Z.Scale -= 1;
    }
    Z.Anchor(AInnerWidth);
}

void ShowAll(TZoom& Z, int AInnerWidth) {
    Z.BodyWidth = 1;
    Z.LeftSplitter = Z.RightSplitter = 0;
    Z.Scale = 0;
    Z.Anchor(AInnerWidth);
    if (Z.BeginIndex > 0) {
        // Anchor has left BeginIndex at the number of older bars that do not fit; the division
        // rounds up, so 200 bars are one step and 201 are two.
        Z.Scale = -((Z.BeginIndex + Z.Step - 1) / Z.Step);
        Z.BeginIndex = 0;
    }
}

int StackBands(TstkViewProperty* B, int ACount, int AWorkTop, int AWorkBottom, int ABottomAxisHeight,
               int AInnerTop, int AHeaderHeight) {
    // Height used so far, counted from the bottom. With AWorkBottom 600, an axis of 20 and two
    // bands of 120, band 2 gets 460 to 580, band 1 gets 340 to 460, and 340 is returned.
    int a = ABottomAxisHeight;
    for (int n = ACount - 1; n >= 1; --n) {
        if (!B[n].Visible) continue;
        B[n].Bottom = AWorkBottom - a;
        a += B[n].Height;
        B[n].Top = AWorkBottom - a;
    }
    const int innerBottom = AWorkBottom - a;
    if (ACount > 0) {
        B[0].Top = AWorkTop;
        B[0].Bottom = innerBottom;
        B[0].Height = innerBottom + AHeaderHeight - AInnerTop;
    }
    return innerBottom;
}

bool TransferBandHeight(TstkViewProperty* B, int AViewCount, int AIndex, int AHeight) {
    if (AIndex < 1 || AIndex >= AViewCount || AIndex >= C_MaxBands) return false;
    if (B[AIndex].Height == AHeight) return false;
    // Neighbours are taken by index without looking at Visible, so the shown bands must be the
    // first AViewCount entries. Top and Bottom stay as they are until StackBands runs.
    const int other = AIndex == AViewCount - 1 ? AIndex - 1 : AIndex + 1;
    const int diff = B[AIndex].Height - AHeight;
    // The price band's height follows from the layout; an indicator band keeps a positive one.
    if (AHeight <= 0 || (other > 0 && B[other].Height + diff <= 0)) return false;
    B[AIndex].Height = AHeight;
    B[other].Height += diff;
    return true;
}

TCandleColor CandleColor(TKLineStyle AStyle, const TCandleInput& A) {
    auto normal = [&] {
        if (A.Close > A.Open) return TCandleColor::Rise;
        if (A.Close < A.Open) return TCandleColor::Fall;
        if (!A.HasPrev) return TCandleColor::Rise;
        // A flat bar is judged against the previous close: 10 after 9.5 rises, while 10 after 10
        // counts as falling.
        return A.Close > A.PrevClose ? TCandleColor::Rise : TCandleColor::Fall;
    };
    if (AStyle == klsNormal) return normal();
    TCandleColor c;
    // A zero Avg13 stands for no average and falls back to the plain rule. Yellow is tested last
    // because it overrides either result.
    if (A.Avg13 != 0)
        c = A.Avg13 <= A.Avg6 ? TCandleColor::Rise : TCandleColor::Fall;
    else
        c = normal();
    if (A.Gold && A.VarA < 0) c = TCandleColor::Yellow;
    return c;
}

TCandleBody CandleBody(int AXLeft, int AWidth, int AYOpen, int AYClose) {
    TCandleBody b;
    const int yu = std::min(AYOpen, AYClose), yd = std::max(AYOpen, AYClose);
    b.X = AXLeft;
    b.Y = yu;
    b.H = yd - yu;
    b.Flat = b.H == 0;
    if (b.Flat) {
        b.W = AWidth;
        return b;
    }
    // The outline includes its far edges, so W is one less than the pixels covered. Left 10, width
    // 9 and y 50 to 60 give an outline of 10 to 18 and a fill of 11 to 17 by 51 to 59.
    b.W = AWidth - 1;
    b.FillX = AXLeft + 1;
    b.FillY = yu + 1;
    b.FillW = AWidth - 2;
    b.FillH = b.H - 1;
    return b;
}

std::string MonthText(uint32_t ADate) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u/%02u", unsigned(ADate / 10000 % 10000), unsigned(ADate / 100 % 100));
    return buf;
}

bool IsDateTick(const TColumns& ACols, int AIndex, const std::string& AMonthText,
                const std::string& ALastTickText) {
    // The last tick's text must come from the caller. An empty one lets the first visible bar take
    // a tick, as its offset is 0.
    return AMonthText != ALastTickText && (AIndex - ACols.BeginIndex) % ACols.TickSpacing() == 0;
}

std::string DateLabel(uint32_t ADate, int ALastLabelYear, int ATickX, int AInnerRight) {
    const unsigned year = ADate / 10000, month = ADate / 100 % 100;
    char buf[16];
    // Tested before the year, so a tick near the edge shows the year even when it repeats.
    // Elsewhere 20240315 gives "03" after a 2024 label and "2024/03" after another year.
    if (AInnerRight - ATickX < 81)
        std::snprintf(buf, sizeof buf, "%04u", year);
    else if (ALastLabelYear != 0 && int(year) == ALastLabelYear)
        std::snprintf(buf, sizeof buf, "%02u", month);
    else
        std::snprintf(buf, sizeof buf, "%04u/%02u", year, month);
    return buf;
}

TTagPlace TagPlace(float AXBar, float AY, float ATextWidth, int AWorkRight, int ATitleBottom, bool AHighTag) {
    TTagPlace t;
    t.Y = AY;
    // A bar at 700 with text 60 wide and AWorkRight 770 would reach 775, so the text ends at 685
    // instead.
    if (AXBar + 15 + ATextWidth >= AWorkRight) {
        t.X = AXBar - 15;
        t.RightAligned = true;
    } else {
        t.X = AXBar + 15;
    }
    if (AHighTag && AY - 6 <= ATitleBottom) t.Y += 6;
    return t;
}

float TagX(const TColumns& ACols, int AIndex) {
    return float(ACols.PosXMid(AIndex));
}

}  // namespace KLineGeo

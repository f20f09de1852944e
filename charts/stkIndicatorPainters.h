#pragma once
// The band painters of the K-line chart, one per band type. Each takes its numbers from a series
// of the chart core (computed when the bars change) and only turns them into points, bars,
// marks and title rows. A painter is a TstkSeriesBand over its series: it names the lines it
// draws with their palette styles, and adds only what it draws beyond lines.
#include "stkIndicators.h"
#include "stkKLineView.h"
#include "stkStoreSeries.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

// The palette style of a series style.
const TstkPaintStyle& PaletteStyle(const TstkPaintTools& PTs, TstkTitleStyle AStyle);
// Draws a title row from (ARect.left + 2, ARect.top + 1): texts one after another, separators
// 6 pixels further left, arrows after their value. Returns the x where the row ends.
float DrawTitleRow(IstkCanvas& C, const TstkPaintTools& PTs, const QRectF& ARect, const TstkTitleRow& ARow);

// A painter over the series: lines through the visible bars, the range of the visible bars,
// the title row of the current bar.
class TstkSeriesPainter : public TstkKLineViewPainter {
public:
    using TstkKLineViewPainter::TstkKLineViewPainter;

    void CalcData() override;
    void InitMaxMinValue() override;
    void DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) override;
    void DrawTitle(IstkCanvas& C, const TstkPaintTools& PTs, const QRectF& ARect) override;

protected:
    struct TLineDef {
        const TstkLine* Line;
        TstkTitleStyle Style;
        bool Clamp100 = false;  // KD values are drawn within 0 .. 100
        bool SkipZero = false;  // the valuation band leaves out zero points
    };
    // Recomputes the series from the bars of the current period.
    virtual void Compute(std::span<const TstkDayRec> ABars) = 0;
    // The lines DoDraw draws.
    virtual std::vector<TLineDef> Lines() const { return {}; }
    // Widens AMin / AMax over the visible bars; False when the band has a fixed range.
    virtual void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const {}
    virtual TstkTitleRow Title(int AIndex) const { return {}; }
    // Draws a polyline through the bars of a line that have a value, broken at gaps.
    void DrawSeriesLine(IstkCanvas& C, const TstkPaintStyle& AStyle, const TLineDef& ALine);
    int VisibleBegin() const;
    int VisibleEnd() const;
    // The shown stock's records of one store file; empty without a store, a code or a file.
    void ReadStore(std::vector<TstkBuySellPointRec>& ARecs) const;
    void ReadStore(std::vector<TstkScoreDayRec>& ARecs) const;
    void ReadStore(std::vector<TstkPERec>& ARecs) const;
    void ReadStore(std::vector<TstkMActRec>& ARecs) const;
    void ReadStore(std::vector<TstkIlvoDataDay>& ARecs) const;
    // The store when there is one and a stock is shown.
    IKLineStore* ShownStore() const;

    std::vector<QPointF> FPoints;  // scratch

private:
    // FPoints of bars AFirst .. ALast of a compressed view, AYOf(i) the y of bar i.
    template <class TY>
    void ThinnedPoints(int AFirst, int ALast, const TY& AYOf);
};

// A line of a series as its band draws it: the series' member, its palette style, and whether
// its points are held within 0 .. 100 or leave out zeros.
template <class TSeries>
struct TstkBandLine {
    TstkLine TSeries::*Line;
    TstkTitleStyle Style;
    bool Clamp100 = false;
    bool SkipZero = false;
};

// The painter of a band over one series of the chart core. What the series has, the band uses:
// Calc(bars) computes it (or Calc(bars, records) with the records of TSelf::TRecord read from the
// store), Range(first, last, min, max) widens the value range over the visible bars (a static
// Range(min, max) is a fixed range), Title(index) gives the title row. TSelf states the rest:
//   kLines        the lines drawn, in order (TstkBandLine<TSeries>);
//   TRecord       the store records the series is computed from;
//   kTitle        another title than Title (a member function of the series);
//   kAxisCaption  the value axis labels (text of a value, given the range maximum);
//   kKeepsBars    keep the bars the series was computed from (FBars), for what the painter draws
//                 bar by bar.
template <class TSelf, class TSeries>
class TstkSeriesBand : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

    const TSeries& Series() const { return FSeries; }

    void InitMaxMinValue() override {
        if constexpr (requires(float& v) { TSeries::Range(v, v); })
            TSeries::Range(FMinValue, FMaxValue);
        else
            TstkSeriesPainter::InitMaxMinValue();
    }
    QString GetLeftAxisCaption(double AValue) override {
        if constexpr (requires { TSelf::kAxisCaption; })
            return QString::fromStdString(TSelf::kAxisCaption(AValue, FMaxValue));
        else
            return TstkSeriesPainter::GetLeftAxisCaption(AValue);
    }
    QString GetRightAxisCaption(double AValue) override {
        if constexpr (requires { TSelf::kAxisCaption; })
            return GetLeftAxisCaption(AValue);
        else
            return TstkSeriesPainter::GetRightAxisCaption(AValue);
    }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override {
        if constexpr (requires { typename TSelf::TRecord; }) {
            std::vector<typename TSelf::TRecord> recs;
            ReadStore(recs);
            FSeries = TSeries::Calc(ABars, recs);
        } else if constexpr (requires { TSeries::Calc(ABars); }) {
            FSeries = TSeries::Calc(ABars);
        }
        if constexpr (requires { TSelf::kKeepsBars; })
            if (TSelf::kKeepsBars) FBars.assign(ABars.begin(), ABars.end());
    }
    std::vector<TLineDef> Lines() const override {
        std::vector<TLineDef> out;
        if constexpr (requires { TSelf::kLines; })
            for (const TstkBandLine<TSeries>& l : TSelf::kLines)
                out.push_back({&(FSeries.*l.Line), l.Style, l.Clamp100, l.SkipZero});
        return out;
    }
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        if constexpr (requires { FSeries.Range(AFirst, ALast, AMin, AMax); })
            FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override {
        if constexpr (requires { TSelf::kTitle; })
            return (FSeries.*TSelf::kTitle)(AIndex);
        else if constexpr (requires { FSeries.Title(AIndex); })
            return FSeries.Title(AIndex);
        else
            return {};
    }

    TSeries FSeries;
    std::vector<TstkDayRec> FBars;  // with kKeepsBars
};

// Creates the painter of a band type; null for a number that names none.
std::unique_ptr<TstkViewPainter> CreateBandPainter(TstkViewType AType, TstkKLinePainter* AOwnView,
                                                   TstkKLineDataSource* ADataSource, PstkSubViewProp AProp);
// Installs CreateBandPainter as the chart's factory (done once when the library loads).
void InstallBandPainters();

// ---- the members -------------------------------------------------------------------------

class TstkVol : public TstkSeriesBand<TstkVol, TstkVolSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr auto kAxisCaption = &VolumeAxisCaption;
    static constexpr bool kKeepsBars = true;

    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
    void DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) override;

private:
    void FlushColumn(IstkCanvas& C, const TstkPaintTools& PTs);

    KLineGeo::TMergedColumn FColumn;
    IstkCanvas* FPending = nullptr;
    bool FCompressed = false;
};

class TstkAvgLine : public TstkSeriesBand<TstkAvgLine, TstkAvgLineSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr TstkBandLine<TstkAvgLineSeries> kLines[] = {
        {&TstkAvgLineSeries::MA5, TstkTitleStyle::AvgLine5},
        {&TstkAvgLineSeries::MA10, TstkTitleStyle::AvgLine10},
        {&TstkAvgLineSeries::MA30, TstkTitleStyle::AvgLine30}};
};

class TstkARBR : public TstkSeriesBand<TstkARBR, TstkARBRSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr TstkBandLine<TstkARBRSeries> kLines[] = {
        {&TstkARBRSeries::AR, TstkTitleStyle::AvgLine5}, {&TstkARBRSeries::BR, TstkTitleStyle::AvgLine10}};
    void SetDays(int N) { FDays = N > 0 ? N : FDays; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override { FSeries = TstkARBRSeries::Calc(ABars, FDays); }

private:
    int FDays = 26;
};

class TstkBOLL : public TstkSeriesBand<TstkBOLL, TstkBOLLSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr TstkBandLine<TstkBOLLSeries> kLines[] = {
        {&TstkBOLLSeries::Mid, TstkTitleStyle::AvgLine5},
        {&TstkBOLLSeries::Upper, TstkTitleStyle::AvgLine10},
        {&TstkBOLLSeries::Lower, TstkTitleStyle::AvgLine20}};
    void SetDays(int N) { FDays = N > 0 ? N : FDays; }
    void SetBS(int K) { FBS = K > 0 ? K : FBS; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override {
        FSeries = TstkBOLLSeries::Calc(ABars, FDays, FBS);
    }

private:
    int FDays = 26, FBS = 2;
};

class TstkCCI : public TstkSeriesBand<TstkCCI, TstkCCISeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr TstkBandLine<TstkCCISeries> kLines[] = {{&TstkCCISeries::CCI, TstkTitleStyle::AvgLine5}};
};

// KD and KDJ: one series, drawn within 0 .. 100, with the parameters N, M1 and M2.
template <class TSelf>
class TstkKDBand : public TstkSeriesBand<TSelf, TstkKDSeries> {
public:
    using TstkSeriesBand<TSelf, TstkKDSeries>::TstkSeriesBand;
    void SetParamN(int V) { FN = V > 0 ? V : FN; }
    void SetParamM1(int V) { FM1 = V > 0 ? V : FM1; }
    void SetParamM2(int V) { FM2 = V > 0 ? V : FM2; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override {
        this->FSeries = TstkKDSeries::Calc(ABars, FN, FM1, FM2);
    }

private:
    int FN = 9, FM1 = 3, FM2 = 3;
};

class TstkKD : public TstkKDBand<TstkKD> {
public:
    using TstkKDBand::TstkKDBand;
    static constexpr TstkBandLine<TstkKDSeries> kLines[] = {
        {&TstkKDSeries::K, TstkTitleStyle::AvgLine5, true},
        {&TstkKDSeries::D, TstkTitleStyle::AvgLine10, true}};
    static constexpr auto kTitle = &TstkKDSeries::TitleKD;
};

class TstkKDJ : public TstkKDBand<TstkKDJ> {
public:
    using TstkKDBand::TstkKDBand;
    static constexpr TstkBandLine<TstkKDSeries> kLines[] = {
        {&TstkKDSeries::K, TstkTitleStyle::AvgLine5, true},
        {&TstkKDSeries::D, TstkTitleStyle::AvgLine10, true},
        {&TstkKDSeries::J, TstkTitleStyle::AvgLine20, true}};
    static constexpr auto kTitle = &TstkKDSeries::TitleKDJ;
};

// The SAR as a dot under or over each bar.
class TstkSAR : public TstkSeriesBand<TstkSAR, TstkSARSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    static constexpr bool kKeepsBars = true;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

// Buy and sell marks where the SAR turns.
class TstkBuySell : public TstkSAR {
public:
    using TstkSAR::TstkSAR;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

// The stored buy/sell points as "B" and "S" marks below and above the candles.
class TstkBuySellPoint : public TstkSeriesBand<TstkBuySellPoint, TstkBuySellPointSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    using TRecord = TstkBuySellPointRec;
    static constexpr bool kKeepsBars = true;
    void InitMaxMinValue() override;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

class TstkIlvoDay : public TstkSeriesBand<TstkIlvoDay, TstkIlvoDaySeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    using TRecord = TstkIlvoDataDay;
    static constexpr auto kAxisCaption = &FlowAxisCaption;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

class TstkScoreHis : public TstkSeriesBand<TstkScoreHis, TstkScoreHisSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    using TRecord = TstkScoreDayRec;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

// A type kept for its number: it draws nothing and shows no title.
class TstkGold2 : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

protected:
    void Compute(std::span<const TstkDayRec>) override {}
};

class TstkPELine : public TstkSeriesBand<TstkPELine, TstkPELineSeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    using TRecord = TstkPERec;
    static constexpr TstkBandLine<TstkPELineSeries> kLines[] = {
        {&TstkPELineSeries::Up, TstkTitleStyle::AvgLine5, false, true},
        {&TstkPELineSeries::Mid, TstkTitleStyle::AvgLine10, false, true},
        {&TstkPELineSeries::Down, TstkTitleStyle::AvgLine20, false, true}};
};

class TstkMActDay : public TstkSeriesBand<TstkMActDay, TstkMActDaySeries> {
public:
    using TstkSeriesBand::TstkSeriesBand;
    using TRecord = TstkMActRec;
    static constexpr auto kAxisCaption = &FlowAxisCaption;
    void DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) override;
};

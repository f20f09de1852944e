#pragma once
// The band painters of the K-line chart, one per band type number. Each takes its numbers from
// a series of the chart core (computed when the bars change) and only turns them into points,
// bars, marks and title rows.
#include "stkIndicators.h"
#include "stkKLineView.h"
#include "stkStoreSeries.h"

#include <functional>
#include <memory>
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

    std::vector<QPointF> FPoints;  // scratch
};

// Creates the painter of a band type; null for a number that names none.
std::unique_ptr<TstkViewPainter> CreateBandPainter(TstkViewType AType, TstkKLinePainter* AOwnView,
                                                   TstkKLineDataSource* ADataSource, PstkSubViewProp AProp);
// Installs CreateBandPainter as the chart's factory (done once when the library loads).
void InstallBandPainters();

// ---- the members -------------------------------------------------------------------------

class TstkVol : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    QString GetLeftAxisCaption(double AValue) override;
    QString GetRightAxisCaption(double AValue) override { return GetLeftAxisCaption(AValue); }
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
    void DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) override;
    const TstkVolSeries& Series() const { return FSeries; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override;
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    void FlushColumn(IstkCanvas& C, const TstkPaintTools& PTs);

    TstkVolSeries FSeries;
    std::vector<TstkDayRec> FBars;
    KLineGeo::TMergedColumn FColumn;
    IstkCanvas* FPending = nullptr;
    bool FCompressed = false;
};

class TstkAvgLine : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override { FSeries = TstkAvgLineSeries::Calc(ABars); }
    std::vector<TLineDef> Lines() const override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    TstkAvgLineSeries FSeries;
};

class TstkARBR : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void SetDays(int N) { FDays = N > 0 ? N : FDays; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override { FSeries = TstkARBRSeries::Calc(ABars, FDays); }
    std::vector<TLineDef> Lines() const override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    int FDays = 26;
    TstkARBRSeries FSeries;
};

class TstkBOLL : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void SetDays(int N) { FDays = N > 0 ? N : FDays; }
    void SetBS(int K) { FBS = K > 0 ? K : FBS; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override {
        FSeries = TstkBOLLSeries::Calc(ABars, FDays, FBS);
    }
    std::vector<TLineDef> Lines() const override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    int FDays = 26, FBS = 2;
    TstkBOLLSeries FSeries;
};

class TstkCCI : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override { FSeries = TstkCCISeries::Calc(ABars); }
    std::vector<TLineDef> Lines() const override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    TstkCCISeries FSeries;
};

class TstkKD : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void SetParamN(int V) { FN = V > 0 ? V : FN; }
    void SetParamM1(int V) { FM1 = V > 0 ? V : FM1; }
    void SetParamM2(int V) { FM2 = V > 0 ? V : FM2; }
    void InitMaxMinValue() override { TstkKDSeries::Range(FMinValue, FMaxValue); }
    const TstkKDSeries& Series() const { return FSeries; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override {
        FSeries = TstkKDSeries::Calc(ABars, FN, FM1, FM2);
    }
    std::vector<TLineDef> Lines() const override;
    TstkTitleRow Title(int AIndex) const override { return FSeries.TitleKD(AIndex); }

    int FN = 9, FM1 = 3, FM2 = 3;
    TstkKDSeries FSeries;
};

class TstkKDJ : public TstkKD {
public:
    using TstkKD::TstkKD;

protected:
    std::vector<TLineDef> Lines() const override;
    TstkTitleRow Title(int AIndex) const override { return FSeries.TitleKDJ(AIndex); }
};

class TstkSAR : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }

    TstkSARSeries FSeries;
    std::vector<TstkDayRec> FBars;
};

// Buy and sell marks where the SAR turns.
class TstkBuySell : public TstkSAR {
public:
    using TstkSAR::TstkSAR;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
};

// The stored buy/sell points as "B" and "S" marks below and above the candles.
class TstkBuySellPoint : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void InitMaxMinValue() override;
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
    const TstkBuySellPointSeries& Series() const { return FSeries; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;

private:
    TstkBuySellPointSeries FSeries;
    std::vector<TstkDayRec> FBars;
};

class TstkIlvoDay : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    QString GetLeftAxisCaption(double AValue) override;
    QString GetRightAxisCaption(double AValue) override { return GetLeftAxisCaption(AValue); }
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    TstkIlvoDaySeries FSeries;
};

class TstkScoreHis : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void InitMaxMinValue() override { TstkScoreHisSeries::Range(FMinValue, FMaxValue); }
    void DoDrawColumn(IstkCanvas& C, const TstkPaintTools& PTs, int Index, float LeftX, float MidX,
                      int ColWidth) override;
    const TstkScoreHisSeries& Series() const { return FSeries; }

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    TstkScoreHisSeries FSeries;
};

// A type kept for its number: it draws nothing and shows no title.
class TstkGold2 : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

protected:
    void Compute(std::span<const TstkDayRec>) override {}
};

class TstkPELine : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    std::vector<TLineDef> Lines() const override;
    void VisibleRange(int AFirst, int ALast, float& AMin, float& AMax) const override {
        FSeries.Range(AFirst, ALast, AMin, AMax);
    }

private:
    TstkPELineSeries FSeries;
};

class TstkMActDay : public TstkSeriesPainter {
public:
    using TstkSeriesPainter::TstkSeriesPainter;
    void InitMaxMinValue() override { TstkMActDaySeries::Range(FMinValue, FMaxValue); }
    QString GetLeftAxisCaption(double AValue) override;
    QString GetRightAxisCaption(double AValue) override { return GetLeftAxisCaption(AValue); }
    void DoDraw(IstkCanvas& C, const TstkPaintTools& PTs) override;

protected:
    void Compute(std::span<const TstkDayRec> ABars) override;
    TstkTitleRow Title(int AIndex) const override { return FSeries.Title(AIndex); }

private:
    TstkMActDaySeries FSeries;
};

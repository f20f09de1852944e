#pragma once
// The K-line chart: a price band with one candle per bar of its data source and up to eight
// indicator bands below it, a value axis, a date axis, title rows, high and low tags and a
// position line (cross-hair) that follows the mouse as an overlay. The chart window configures
// it, gives it a store and forwards mouse and key input.
#include "stkCanvas.h"
#include "stkGoldSeries.h"
#include "stkKLineDataSource.h"
#include "stkKLineGeometry.h"
#include "stkViewBase.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

class IKLineStore;
class TClientFileManater;
class TstkKLineInfoFormBase;
class TstkKLinePainter;
class QWidget;

using KLineGeo::klsAmerican;
using KLineGeo::klsGold;
using KLineGeo::klsNormal;
using KLineGeo::TKLineStyle;
// Display names of the candle styles (UTF-8), indexed by TKLineStyle.
extern const std::array<const char*, 3> C_KLineStyle;

// The painter of one band of the K-line chart; type 0 itself draws nothing.
class TstkKLineViewPainter : public TstkViewPainter {
public:
    TstkKLineViewPainter(TstkKLinePainter* AOwnView, TstkKLineDataSource* ADataSource,
                         PstkSubViewProp AOwnerViewProperty);

    void InitMaxMinValue() override;
    // The y of a value in this band: the chart's price scale in the price band, else the band's
    // own range above a gap of 5 pixels at its lower edge.
    float ValueToY(float AValue);
    // The value at a y of this band (the inverse), never below the band's minimum.
    float ValueAtY(float AY);
    // The bar under the cursor, when it is visible; -1 otherwise.
    int TitleIndex() const;
    TstkKLinePainter* OwnView() const { return FOwnView; }
    TstkKLineDataSource* DataSource() const { return FDataSource; }
    bool IsMainView() const { return FOwnerViewProperty && FOwnerViewProperty->IsMainViewer; }

protected:
    TstkKLinePainter* FOwnView;
    TstkKLineDataSource* FDataSource;
};

// Creates the painter of a band type number; null for an unknown number (an empty band).
using TstkBandPainterFactory = std::unique_ptr<TstkViewPainter> (*)(TstkViewType AType,
                                                                    TstkKLinePainter* AOwnView,
                                                                    TstkKLineDataSource* ADataSource,
                                                                    PstkSubViewProp AProp);

class TstkKLinePainter : public TstkViewBase {
public:
    TstkKLinePainter(QWidget* ACanvas, TstkPaintTools* APaintTools);
    ~TstkKLinePainter() override;

    TstkKLineDataSource* GetDataSource() { return FDataSource.get(); }
    const TstkKLineDataSource* GetDataSource() const { return FDataSource.get(); }

    // ---- store and data ----
    // The market's store (not owned); ABuySellPath: the data folder of the buy/sell points.
    void SetFileManager(TClientFileManater* AFiles, const std::string& ABuySellPath = {});
    // Any store (not owned): tests, other sources.
    void SetStore(IKLineStore* AStore);
    IKLineStore* GetStore() const { return FStore; }
    void SetCode(const std::string& ACode) { FDataSource->SetCode(ACode); }
    // Reads the shown code's bars from the store and shows the newest; nothing when the code is
    // empty or the store has no day file or quote for it. Never waits.
    void ReloadData();
    // After a period change: the newest bars again, series recomputed.
    void UpdateData();
    void CalcViewData();
    void CalcViewData(int ABand);
    void ReCalcRelData();

    // ---- bands ----
    void SetViewType(int ABand, TstkViewType AType);
    // vtPlain for a band index out of range.
    TstkViewType GetViewType(int ABand) const;
    void SetViewCount(int N);
    int GetViewCount() const { return FViewCount; }
    void SetViewHeight(int ABand, int AHeight);
    int GetViewHeight(int ABand) const;
    TstkViewPainter* GetViews(int ABand) const;
    const TstkViewProperty& GetViewProperty(int ABand) const { return ViewProperties.at(ABand); }
    // The painters of the band types; the chart library installs its own.
    static void SetBandPainterFactory(TstkBandPainterFactory AFactory);

    // ---- configuration ----
    void SetKLineStyle(TKLineStyle V);
    TKLineStyle GetKLineStyle() const { return FKLineStyle; }
    void SetShowBuySell(bool V);
    bool GetShowBuySell() const { return FShowBuySell; }
    void SetHighTag(bool V);
    void SetLowTag(bool V);
    void SetKColumnWidth(int V) { FKColumnWidth = V; }
    int GetKColumnWidthSetting() const { return FKColumnWidth; }
    void SetKLeftSplitterWidth(int V) {
        if (V >= 0) FKLeftSplitterWidth = V;
    }
    void SetKRightSplitterWidth(int V) { FKRightSplitterWidth = V; }
    int GetKLeftSplitterWidth() const { return FKLeftSplitterWidth; }
    int GetKRightSplitterWidth() const { return FKRightSplitterWidth; }
    void SetScaleViewStep(int V) {
        if (V > 0) FScaleViewStep = V;
    }
    int GetScale() const { return FScale; }
    void SetCanDrag(bool V) { FCanDrag = V; }
    // Parameters of the Gold series (Gold and American styles).
    void SetGoldParams(const TstkGoldParams& V) { FGoldParams = V; }
    const TstkGoldSeries& GetGoldSeries() const { return FGold; }
    bool GetCanDrag() const { return FCanDrag; }
    // The bar-info window: created in AParent (shown, 40 pixels from its top), freed with null.
    void SetKColInfoParentForm(QWidget* AParent);
    TstkKLineInfoFormBase* GetKColInfoForm() const { return FKColInfoForm; }
    void SetKColInfoPosX(int AX);
    void SetKColInfoPosY(int AY);
    void SetMarginsLeft(int V) override { TstkViewBase::SetMarginsLeft(V); }
    void SetMarginsTop(int V) override { TstkViewBase::SetMarginsTop(V); }

    // ---- geometry ----
    KLineGeo::TColumns Columns() const;
    // The visible bars by pixel column (KLineGeo::ColumnRuns), kept until the columns change:
    // every band of a compressed picture walks the same runs.
    const std::vector<KLineGeo::TColumnRun>& ColumnRuns() const;
    KLineGeo::TValueScale PriceScale() const;
    int GetColumnWidth() const { return Columns().ColumnWidth(); }
    int CanShowColumnCount() const { return Columns().CanShowColumnCount(); }
    float GetKColumnWidth() const { return Columns().KColumnWidth(); }
    int GetPosXLeftByIndex(int AIndex) const { return Columns().PosXLeft(AIndex); }
    int GetPosXMidByIndex(int AIndex) const { return Columns().PosXMid(AIndex); }
    float KColumnHeightPerUnit() const { return PriceScale().HeightPerUnit(); }
    int GetPosYValueByIndex(float AValue) const { return PriceScale().PosY(AValue); }
    int CalcSubViewFullHeight() const;
    int GetKViewFullHeight() const;
    int GetHighIndex() const { return FHighIndex; }
    int GetLowIndex() const { return FLowIndex; }
    bool CalcAxisYMaxMinValue();
    bool CanPaintKLine() const;

    // ---- input ----
    void ScaleInc();
    void ScaleDec();
    // Every bar in view (one-pixel columns, compressed as far as needed).
    void ShowAllBars();
    // The bar under a window point; the current bar above or below the bars, -1 when the
    // chart cannot paint.
    int GetKColIndexByPoint(const QPoint& Pt) const;
    void BeginDrag(int X, int Y);
    void DragMove(int X, int Y);
    void EndDrag();
    bool GetDragState() const { return DragData.FDragState; }
    int GetDragIndex() const { return DragData.FDragCurrentIndex; }

    // ---- position line (overlay) ----
    // At a window point; outside the chart it is taken away.
    void DrawPositionLine(const QPoint& Pt);
    // At the middle and close of the current bar.
    void DrawPositionLine();
    bool PositionLineShown() const { return FDrawPosLine; }
    // What the overlay covers now, in view coordinates: the parts a window repaints when the
    // position line moves.
    std::vector<QRect> OverlayRects() const;
    QPoint PositionPoint() const { return FPosPoint; }
    // Title rows of the bands with the current bar's values (and the bar-info window).
    void DrawTitle() override;
    void UpdateTitle();

    // ---- painting ----
    void Resize() override;
    bool CanPaint() const override;
    void EndUpdate() override;
    void PaintOn(IstkCanvas& C) override;
    void PaintOverlay(IstkCanvas& C) override;

protected:
    void PaintPutOff() override;

private:
    void CreateBands();
    void ApplyZoom(const KLineGeo::TZoom& Z);
    KLineGeo::TZoom Zoom() const;
    void DoDrawFrame(IstkCanvas& C);
    void DoDrawSubViewFrame(IstkCanvas& C);
    void DrawAxisTexts(IstkCanvas& C);
    void DrawCandles(IstkCanvas& C);
    void DrawDateLabels(IstkCanvas& C);
    void DrawTags(IstkCanvas& C);
    void DrawTitles(IstkCanvas& C);
    // Hands the bar under the cursor to the bar-info window; false when no visible bar is under
    // it (or painting is held back), and the title rows then stay as they are.
    bool ShowBarInfo();
    QRect TitleRowRect(int ABand) const;
    QFont AxisFont() const;
    void PositionLabels(QString& AValueText, QRect& AValueRect, QString& ADateText, QRect& ADateRect) const;

    std::unique_ptr<TstkKLineDataSource> FDataSource;
    std::unique_ptr<IKLineStore> FOwnStore;
    IKLineStore* FStore = nullptr;
    int FKLeftSplitterWidth = 4;
    int FKRightSplitterWidth = 4;
    int FKColumnWidth = 0;
    int FHighIndex = -1, FLowIndex = -1;
    bool FHighTag = true, FLowTag = true;
    float FKColumnHighestValue = 0, FKColumnLowestValue = 9999999;
    int FScaleViewStep = KLineGeo::C_ScaleViewStep;
    TstkDragData DragData{};
    bool FCanDrag = false;
    bool FShowBuySell = false;
    TKLineStyle FKLineStyle = klsNormal;
    QPointer<QWidget> FKColInfoParentForm;
    TstkKLineInfoFormBase* FKColInfoForm = nullptr;  // a child of its parent form
    int FScale = 0;
    bool NeedUpdateFull = false;
    int FViewCount = 1;
    std::vector<std::unique_ptr<TstkViewPainter>> FPainters;
    mutable KLineGeo::TColumns FRunsColumns;
    mutable std::vector<KLineGeo::TColumnRun> FRuns;
    TstkGoldParams FGoldParams;
    TstkGoldSeries FGold;
};

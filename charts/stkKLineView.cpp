/*
 * Draws a candlestick chart with stacked indicator bands below it, and handles its zooming,
 * dragging, bar-info window and crosshair. Bars and the visible index window live in FDataSource,
 * and each band has a painter that computes and draws its own values. A change normally runs
 * through CalcViewData, then Resize, which stacks the bands and finds the value ranges, then
 * Repaint; PaintOn relies on those ranges being current. The price scale is kept in the painter of
 * band 0, which other code reads through PriceScale. The crosshair is an overlay with its own
 * state, drawn by PaintOverlay, and Resize switches it off.
 */
#include "stkKLineView.h"

#include "FrameworkLog.h"
#include "stkIndicatorPainters.h"
#include "stkKLineInfoForm.h"
#include "stkKLineStore.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>

const std::array<const char*, 3> C_KLineStyle = {"标准K线", "黄金坑", "美国线"};

using namespace KLineGeo;

// ---- band painter base -------------------------------------------------------------------

TstkKLineViewPainter::TstkKLineViewPainter(TstkKLinePainter* AOwnView, TstkKLineDataSource* ADataSource,
                                           PstkSubViewProp AOwnerViewProperty)
    : TstkViewPainter(AOwnerViewProperty), FOwnView(AOwnView), FDataSource(ADataSource) {}

// Sets an inverted range, highest 0 and lowest 9999999, so that the first real price replaces both
// ends. A range left untouched fails the test in CanPaintKLine, since its maximum is not above 0
// and its ends differ.
void TstkKLineViewPainter::InitMaxMinValue() {
    FMaxValue = 0;
    FMinValue = 9999999;
}

// The price band goes through the shared price scale, so its curves line up with the candles.
// Other bands measure up from their own baseline: with Bottom 400, a gap of 4, a minimum of 10 and
// 5 pixels a unit, the value 12 lands at 396 - 2 * 5 = 386.
float TstkKLineViewPainter::ValueToY(float AValue) {
    if (IsMainView() && FOwnView) return FOwnView->PriceScale().PosYExact(AValue);
    const int bottom = FOwnerViewProperty ? FOwnerViewProperty->Bottom : 0;
    return float(bottom - C_BottomGap) - (AValue - FMinValue) * HeightPerUnit();
}

// Inverse of ValueToY: in the same example y 386 gives 10 + (396 - 386) / 5 = 12. In a lower band
// a point under the baseline gives the minimum, not a value below it.
float TstkKLineViewPainter::ValueAtY(float AY) {
    if (IsMainView() && FOwnView) return FOwnView->PriceScale().ValueAtY(AY);
    const int bottom = FOwnerViewProperty ? FOwnerViewProperty->Bottom : 0;
    return std::max(FMinValue + (float(bottom - C_BottomGap) - AY) / HeightPerUnit(), FMinValue);
}

// Gives the cursor's bar only while it lies inside the visible window and the loaded records; -1
// means there is no bar to write in the title row.
int TstkKLineViewPainter::TitleIndex() const {
    if (!FDataSource) return -1;
    const int i = FDataSource->CurrentIndex();
    if (i < FDataSource->BeginIndex() || i > FDataSource->EndIndex() || i >= FDataSource->GetDayRecordCount())
        return -1;
    return i;
}

// ---- painters by type --------------------------------------------------------------------

namespace {
TstkBandPainterFactory g_factory = &CreateBandPainter;
}  // namespace

// Null restores the built-in factory. The setting is shared by all charts and affects painters
// made afterwards by SetViewType; those already in place stay.
void TstkKLinePainter::SetBandPainterFactory(TstkBandPainterFactory AFactory) {
    g_factory = AFactory ? AFactory : &CreateBandPainter;
}

// ---- construction ------------------------------------------------------------------------

TstkKLinePainter::TstkKLinePainter(QWidget* ACanvas, TstkPaintTools* APaintTools)
    : TstkViewBase(ACanvas, APaintTools), FDataSource(std::make_unique<TstkKLineDataSource>()) {
    // The callback captures this, so the destructor has to detach it before the chart's parts go
    // away.
    FDataSource->OnCurrentIndexChanged = [this] { DrawTitle(); };
    CreateBands();
    FDrawPosLine = false;
}

// Takes things down in dependency order: first the callback that would draw into a half-destroyed
// chart, then the bar-info window, then the bands' plain pointers, and last the painters that they
// point to.
TstkKLinePainter::~TstkKLinePainter() {
    FDataSource->OnCurrentIndexChanged = nullptr;
    if (FKColInfoForm && FKColInfoParentForm) delete FKColInfoForm;
    for (auto& prop : ViewProperties) prop.Datas = nullptr;
    FPainters.clear();
}

// Painters keep the address of their TstkViewProperty, so the list gets its full C_MaxBands size
// here and must not be reallocated while painters exist. Bands that are not shown keep their slot
// and are switched by Visible alone.
void TstkKLinePainter::CreateBands() {
    ViewProperties.assign(C_MaxBands, TstkViewProperty{});
    FPainters.clear();
    FPainters.resize(C_MaxBands);
    for (auto& p : ViewProperties) p.Height = C_BandHeight;
    ViewProperties[0].IsMainViewer = true;
    ViewProperties[0].Visible = true;
    // The price scale is read from band 0: it always has a painter.
    FPainters[0] = std::make_unique<TstkKLineViewPainter>(this, FDataSource.get(), &ViewProperties[0]);
    // Datas is a non-owning view of the painter in FPainters; the two must be changed together.
    ViewProperties[0].Datas = FPainters[0].get();
}

// Makes a reader owned by the chart and points FStore at it. Null drops the store altogether,
// including one passed to SetStore, after which ReloadData does nothing.
void TstkKLinePainter::SetFileManager(TClientFileManater* AFiles, const std::string& ABuySellPath) {
    if (!AFiles) {
        FOwnStore.reset();
        FStore = nullptr;
        return;
    }
    FOwnStore = std::make_unique<TstkKLineStoreReader>(*AFiles, ABuySellPath);
    FStore = FOwnStore.get();
    FDataSource->SetBuySellPath(ABuySellPath);
}

// The store stays the caller's property and must outlive its use here. A reader made by
// SetFileManager is released first.
void TstkKLinePainter::SetStore(IKLineStore* AStore) {
    FOwnStore.reset();
    FStore = AStore;
}

// ---- data --------------------------------------------------------------------------------

void TstkKLinePainter::ReloadData() {
    if (FDataSource->Code().empty() || !FStore) return;
    // A compressed view keeps its number of bars across reloads (new quotes arrive all day).
    const int keep = FScale < 0 ? FDataSource->GetViewKColumnCount() : 0;
    // A failed reload leaves the computed values, the layout and the picture as they were.
    if (!FDataSource->Reload(*FStore, CanShowColumnCount())) return;
    // Counts back from the new last bar: with 400 bars kept and an end index of 999 the window
    // begins at 600.
    if (keep > 0) FDataSource->SetBeginIndex(FDataSource->EndIndex() - keep + 1);
    CalcViewData();
    Resize();
    Repaint();
    try {
        if (FDrawPosLine) DrawPositionLine(FPosPointCur);
    } catch (const std::exception& e) {
        FrameworkLog(std::string("产生自这段: ") + e.what());
    }
}

// Jumps to the newest bars at the normal zoom. FScale 0 also makes Resize fit the number of bars
// to the width from now on.
void TstkKLinePainter::UpdateData() {
    FDataSource->SetEndIndex(FDataSource->GetDayRecordCount() - 1);
    FDataSource->SetBeginIndex(FDataSource->EndIndex() - CanShowColumnCount() + 1);
    FScale = 0;
    CalcViewData();
    Resize();
    Repaint();
    if (FDrawPosLine) DrawPositionLine(FPosPointCur);
}

void TstkKLinePainter::CalcViewData(int ABand) {
    if (ABand < 0 || ABand >= C_MaxBands) return;
    TstkViewPainter* p = ViewProperties[ABand].Datas;
    if (!p) return;
    // The whole-series step runs first, then every record is passed in ascending order, not just
    // the visible ones, so scrolling and zooming need no new calculation.
    p->CalcData();
    const int n = FDataSource->GetDayRecordCount();
    for (int j = 0; j < n; ++j) p->CalcSingleData(j, 0, 0);
}

void TstkKLinePainter::CalcViewData() {
    // The gold series is needed only by the special candle styles. For the normal style it is
    // emptied, so values from an earlier style cannot linger. It is computed before the bands,
    // from the raw day bars whatever period is shown.
    if (FKLineStyle != klsNormal)
        FGold = TstkGoldSeries::Calc(FDataSource->RawDayBars(), FDataSource->FQData(), FGoldParams);
    else
        FGold = TstkGoldSeries{};
    // Hidden bands are skipped to save work, which is why SetViewCount has to calculate again when
    // it reveals some.
    for (int i = 0; i < C_MaxBands; ++i)
        if (ViewProperties[i].Visible) CalcViewData(i);
}

// Runs the whole-series step again for the KDJ bands in use, without touching other indicators or
// repainting.
void TstkKLinePainter::ReCalcRelData() {
    for (int i = 0; i < FViewCount; ++i)
        if (ViewProperties[i].ViewType == vtKDJ && ViewProperties[i].Datas)
            ViewProperties[i].Datas->CalcData();
}

// ---- bands -------------------------------------------------------------------------------

void TstkKLinePainter::SetViewType(int ABand, TstkViewType AType) {
    if (ABand < 0 || ABand >= C_MaxBands) return;
    TstkViewProperty& prop = ViewProperties[ABand];
    // A band that already has this type is left alone, even when the factory gave it no painter.
    // Band 0 is the exception: without a painter it goes on, so that it can get one.
    if (prop.ViewType == AType && (prop.Datas || ABand != 0)) return;
    prop.ViewType = AType;
    // The assignment below destroys the old painter, so the pointer to it is cleared before that.
    prop.Datas = nullptr;
    FPainters[ABand] = g_factory(AType, this, FDataSource.get(), &prop);
    // The price band keeps a painter whatever its type: the price scale is read from it.
    if (!FPainters[ABand] && ABand == 0)
        FPainters[ABand] = std::make_unique<TstkKLineViewPainter>(this, FDataSource.get(), &prop);
    prop.Datas = FPainters[ABand].get();
    // Inside an update block only the painter is swapped; the calculation for it is not done here
    // and has to come from a later CalcViewData.
    if (FUpdate) {
        CalcViewData(ABand);
        Resize();
        Repaint();
    }
}

TstkViewType TstkKLinePainter::GetViewType(int ABand) const {
    return ABand >= 0 && ABand < C_MaxBands ? ViewProperties[ABand].ViewType : vtPlain;
}

// Counts the price band too: 3 means prices plus two indicator bands. Zero or less leaves the
// price band alone, and a number above C_MaxBands is ignored. Band 0 is never hidden, so both
// loops start at 1.
void TstkKLinePainter::SetViewCount(int N) {
    if (N > C_MaxBands) return;
    if (N > 0) {
        for (int i = 1; i < C_MaxBands; ++i) ViewProperties[i].Visible = false;
        FViewCount = N;
        for (int i = 1; i < N; ++i) ViewProperties[i].Visible = true;
    } else {
        for (int i = 1; i < C_MaxBands; ++i) ViewProperties[i].Visible = false;
        FViewCount = 1;
    }
    CalcViewData();
    Resize();
    Repaint();
}

void TstkKLinePainter::SetViewHeight(int ABand, int AHeight) {
    // When no height could be moved between the bands nothing has changed, so the layout and the
    // repaint are skipped.
    if (!TransferBandHeight(ViewProperties.data(), FViewCount, ABand, AHeight)) return;
    Resize();
    Repaint();
}

int TstkKLinePainter::GetViewHeight(int ABand) const {
    return ABand >= 0 && ABand < C_MaxBands ? ViewProperties[ABand].Height : 0;
}

TstkViewPainter* TstkKLinePainter::GetViews(int ABand) const {
    return ABand >= 0 && ABand < C_MaxBands ? ViewProperties[ABand].Datas : nullptr;
}

// ---- configuration -----------------------------------------------------------------------

void TstkKLinePainter::SetKLineStyle(TKLineStyle V) {
    FKLineStyle = V;
    // The style decides whether the gold series exists, so it must be computed before the candles
    // are drawn with it.
    CalcViewData();
    Resize();
    Repaint();
}

// More than a drawing switch: the marks need room above and below the candles, which widens the
// price range, so the layout is done again.
void TstkKLinePainter::SetShowBuySell(bool V) {
    if (FShowBuySell == V) return;
    FShowBuySell = V;
    CalcViewData();
    Resize();
    Repaint();
    // Resize clears FDrawPosLine, so the flag can no longer tell whether a crosshair was up; the
    // last remembered point is used to bring it back.
    if (FPosPointCur.x() >= 0) DrawPositionLine(FPosPointCur);
}

// The tag takes no part in the price range, so no calculation or layout is needed; the chart is
// only marked as needing a full redraw. SetLowTag works the same way.
void TstkKLinePainter::SetHighTag(bool V) {
    if (FHighTag == V) return;
    FHighTag = V;
    NeedUpdateFull = true;
}

void TstkKLinePainter::SetLowTag(bool V) {
    if (FLowTag == V) return;
    FLowTag = V;
    NeedUpdateFull = true;
}

void TstkKLinePainter::SetKColInfoParentForm(QWidget* AParent) {
    if (AParent == FKColInfoParentForm) return;
    // A new parent gets a new window; the old one goes with the old parent's link.
    if (FKColInfoForm && FKColInfoParentForm) delete FKColInfoForm;
    FKColInfoForm = nullptr;
    if (AParent) {
        FKColInfoForm = new TstkKLineInfoFormBase(AParent, PTs);
        FKColInfoForm->move(FKColInfoForm->x(), 40);
        FKColInfoForm->hide();  // SetInfoData shows it with the first bar
    }
    FKColInfoParentForm = AParent;
}

void TstkKLinePainter::SetKColInfoPosX(int AX) {
    // Without a window or a parent there is nothing to place, and the position is not remembered
    // for a window made later.
    if (!FKColInfoForm || !FKColInfoParentForm) return;
    FKColInfoForm->move(AX, FKColInfoForm->y());
    FKColInfoForm->update();
}

void TstkKLinePainter::SetKColInfoPosY(int AY) {
    if (!FKColInfoForm || !FKColInfoParentForm) return;
    FKColInfoForm->move(FKColInfoForm->x(), AY);
    FKColInfoForm->update();
}

// ---- geometry ----------------------------------------------------------------------------

TColumns TstkKLinePainter::Columns() const {
    // A snapshot of the horizontal layout. Methods that use it work on one consistent set of
    // widths and indexes, but must fetch a new one after a zoom or scroll.
    TColumns c;
    c.InnerLeft = GetInnerViewLeft();
    c.InnerWidth = GetInnerViewWidth();
    c.BodyWidth = FKColumnWidth;
    c.LeftSplitter = FKLeftSplitterWidth;
    c.RightSplitter = FKRightSplitterWidth;
    c.BeginIndex = FDataSource->BeginIndex();
    c.EndIndex = FDataSource->EndIndex();
    return c;
}

const std::vector<TColumnRun>& TstkKLinePainter::ColumnRuns() const {
    const TColumns c = Columns();
    // The runs are kept until any width or index in the column layout differs; an empty result is
    // computed again on each call. The returned reference points to this cache, so a later call
    // after a layout change overwrites what the caller holds.
    if (c != FRunsColumns || FRuns.empty()) {
        FRuns = KLineGeo::ColumnRuns(c);
        FRunsColumns = c;
    }
    return FRuns;
}

// Combines the inner view's top and bottom with the range stored in band 0. The range is only as
// fresh as the last CalcAxisYMaxMinValue, so a scale taken before Resize still shows the old
// prices.
TValueScale TstkKLinePainter::PriceScale() const {
    TValueScale s;
    s.InnerTop = GetInnerViewTop();
    s.InnerBottom = GetInnerViewBottom();
    if (const TstkViewPainter* p = ViewProperties[0].Datas) {
        s.Max = p->GetMaxValue();
        s.Min = p->GetMinValue();
    }
    return s;
}

int TstkKLinePainter::CalcSubViewFullHeight() const {
    int sum = 0;
    // Starts at 1, as the price band takes the space left over by the others.
    for (int i = 1; i < FViewCount; ++i) sum += ViewProperties[i].Height;
    return sum;
}

int TstkKLinePainter::GetKViewFullHeight() const {
    // For example, a work bottom of 600 with two bands of 100 and a date axis of 20 gives 380.
    return GetWorkViewBottom() - CalcSubViewFullHeight() - (FBottomAxisVisible ? FBottomAxisHeight : 0);
}

// Finds the range of every visible band over the visible bars in one pass, then settles the price
// range in band 0. Returns false when there is nothing to measure, with the highest and lowest
// index at -1 so that DrawTags draws no tag.
bool TstkKLinePainter::CalcAxisYMaxMinValue() {
    TstkViewPainter* p0 = ViewProperties[0].Datas;
    const int begin = FDataSource->BeginIndex(), end = FDataSource->EndIndex();
    const auto bars = FDataSource->Bars();
    FHighIndex = FLowIndex = -1;
    FKColumnHighestValue = 0;
    FKColumnLowestValue = 9999999;
    if (!p0 || !PTs || bars.empty() || begin < 0 || end < 0) return false;
    // All ranges are reset before the loop, because GetMaxMinValue is called once for each bar and
    // builds on what earlier calls found.
    for (int n = 0; n < C_MaxBands; ++n)
        if (ViewProperties[n].Visible && ViewProperties[n].Datas) ViewProperties[n].Datas->InitMaxMinValue();
    TPriceRange r;
    // The end index may lie past the loaded bars and must not be used to index them.
    const int last = std::min(end, int(bars.size()) - 1);
    for (int i = last; i >= begin; --i) {
        r.Add(i, bars[i].High, bars[i].Low);
        for (int n = 0; n < C_MaxBands; ++n)
            if (ViewProperties[n].Visible && ViewProperties[n].Datas)
                ViewProperties[n].Datas->GetMaxMinValue(i);
    }
    FHighIndex = r.HighIndex;
    FLowIndex = r.LowIndex;
    // These keep the true extremes of the bars for the tags, while the range below may grow wider
    // than the bars themselves.
    FKColumnHighestValue = r.Highest;
    FKColumnLowestValue = r.Lowest;
    // A band-0 painter that widens the range (moving averages) merges with the prices.
    r.Max = std::max(r.Max, p0->GetMaxValue());
    r.Min = std::min(r.Min, p0->GetMinValue());
    // Comes after the merge, since the room has to be added to the final range and not to the
    // candles' range alone.
    if (FShowBuySell) r.AddBuySellRoom(GetInnerViewHeight());
    // Writing the result back to band 0 is what makes it visible to PriceScale, and so to the
    // candles, axis texts and tags.
    p0->SetMaxValue(r.Max);
    p0->SetMinValue(r.Min);
    return true;
}

bool TstkKLinePainter::CanPaintKLine() const {
    const TstkViewPainter* p0 = ViewProperties[0].Datas;
    if (!PTs || !p0 || FDoubleBufferImage.isNull()) return false;
    const float mx = p0->GetMaxValue(), mn = p0->GetMinValue();
    // Equal ends other than 0 would leave a scale without height. The range from InitMaxMinValue,
    // 0 and 9999999, is refused here as well.
    if (!((mx == 0 && mn == 0) || (mx > 0 && mx != mn))) return false;
    return FDataSource->BeginIndex() != -1 && FDataSource->EndIndex() != -1 &&
           FDataSource->GetDayRecordCount() > 0;
}

bool TstkKLinePainter::CanPaint() const {
    return PTs && !FDoubleBufferImage.isNull();
}

// ---- layout ------------------------------------------------------------------------------

void TstkKLinePainter::Resize() {
    // During an update block the layout is put off; EndUpdate does it once for all changes.
    if (!FUpdate) return;
    const int a = FBottomAxisVisible ? FBottomAxisHeight : 0;
    // At the normal zoom the number of bars follows the width, so the window is fitted again with
    // the last bar held in place. At other zoom levels the chosen begin index stays.
    if (FScale == 0 && FDataSource->EndIndex() >= 0)
        FDataSource->SetBeginIndex(FDataSource->EndIndex() - CanShowColumnCount() + 1);
    FInnerBottom = StackBands(ViewProperties.data(), C_MaxBands, GetWorkViewTop(), GetWorkViewBottom(), a,
                              GetInnerViewTop(), FHeaderHeight);
    // The bands are stacked first because the room for buy and sell marks is worked out from the
    // height of the inner view.
    CalcAxisYMaxMinValue();
    // The crosshair was placed for the previous layout; it stays off until the next
    // DrawPositionLine.
    FDrawPosLine = false;
}

void TstkKLinePainter::EndUpdate() {
    // Must come before Resize, which returns at once while the flag is false.
    FUpdate = true;
    Resize();
    TstkViewBase::EndUpdate();
}

// ---- zoom, hit test, drag ----------------------------------------------------------------

TZoom TstkKLinePainter::Zoom() const {
    TZoom z;
    z.Count = FDataSource->GetDayRecordCount();
    z.BeginIndex = FDataSource->BeginIndex();
    z.EndIndex = FDataSource->EndIndex();
    z.BodyWidth = FKColumnWidth;
    z.LeftSplitter = FKLeftSplitterWidth;
    z.RightSplitter = FKRightSplitterWidth;
    z.Scale = FScale;
    z.Step = FScaleViewStep;
    return z;
}

void TstkKLinePainter::ApplyZoom(const TZoom& Z) {
    FKColumnWidth = Z.BodyWidth;
    FKLeftSplitterWidth = Z.LeftSplitter;
    FKRightSplitterWidth = Z.RightSplitter;
    FScale = Z.Scale;
    FDataSource->SetEndIndex(Z.EndIndex);
    FDataSource->SetBeginIndex(Z.BeginIndex);
}

// The widths, scale and indexes change together, so the update block keeps a half-applied zoom
// from being laid out or drawn. ScaleDec follows the same steps.
void TstkKLinePainter::ScaleInc() {
    BeginUpdate();
    TZoom z = Zoom();
    KLineGeo::ScaleInc(z, GetInnerViewWidth());
    ApplyZoom(z);
    EndUpdate();
}

void TstkKLinePainter::ScaleDec() {
    BeginUpdate();
    TZoom z = Zoom();
    KLineGeo::ScaleDec(z, GetInnerViewWidth());
    ApplyZoom(z);
    EndUpdate();
}

// Turns a point in widget coordinates into a bar index. Outside the plot it answers with the
// current index, so moving over an axis does not change the selected bar; -1 means that the chart
// cannot be painted yet.
int TstkKLinePainter::GetKColIndexByPoint(const QPoint& Pt) const {
    if (!CanPaint()) return -1;
    const int x = Pt.x() - GetClientLeft(), y = Pt.y() - GetClientTop();
    const int axisTop = GetWorkViewBottom() - (FBottomAxisVisible ? FBottomAxisHeight : 0);
    if (y < GetWorkViewTop() || y >= axisTop || x < GetInnerViewLeft() || x > GetInnerViewRight())
        return FDataSource->CurrentIndex();
    return Columns().IndexAtX(x);
}

// Freezes the indexes, the start point and the price range. DragMove counts from this snapshot and
// not from the previous mouse position, so rounding errors do not add up during a long drag.
void TstkKLinePainter::BeginDrag(int X, int Y) {
    DragData = TstkDragData{};
    DragData.FDragState = true;
    DragData.FDragCurrentIndex = FDataSource->CurrentIndex();
    DragData.FDragBeginIndex = FDataSource->BeginIndex();
    DragData.FDragEndIndex = FDataSource->EndIndex();
    DragData.FDragBeginPoint = {X, Y};
    if (const TstkViewPainter* p = ViewProperties[0].Datas) {
        DragData.DragMaxValue = p->GetMaxValue();
        DragData.DragMinValue = p->GetMinValue();
    }
}

void TstkKLinePainter::DragMove(int X, int Y) {
    if (!DragData.FDragState) return;
    const float k = GetKColumnWidth();
    if (k <= 0) return;
    // Moving left gives a positive offset and so later bars: from 200 to 170 with 10 pixels a bar
    // is 3 bars. Truncation makes moves of less than one bar count as 0 in both directions.
    DragData.FDragOffset = int(std::trunc((DragData.FDragBeginPoint.X - X) / k));
    const int off = DragData.FDragOffset;
    // A step beyond either end of the data is refused whole and not shortened. With 100 bars and a
    // drag that began at end index 98, an offset of 3 would reach 101, so the view stays where it
    // was.
    if (DragData.FDragEndIndex + off >= FDataSource->GetDayRecordCount() ||
        DragData.FDragBeginIndex + off < 0)
        return;
    BeginUpdate();
    FDataSource->SetEndIndex(DragData.FDragEndIndex + off);
    // The cursor moves with the window and so stays at the same place on the screen.
    FDataSource->SetCurrentIndex(DragData.FDragCurrentIndex + off);
    FDataSource->SetBeginIndex(DragData.FDragBeginIndex + off);
    EndUpdate();
}

void TstkKLinePainter::EndDrag() {
    DragData.FDragState = false;
}

// ---- painting ----------------------------------------------------------------------------

QFont TstkKLinePainter::AxisFont() const {
    return PTs->GridLeftAxisText.Font;
}

// The order of drawing is the stacking order: background, grid and axis texts, then candles,
// indicator curves and tags, and finally the title rows, which clear their own strip. Without bars
// it stops after the axes, leaving an empty grid.
void TstkKLinePainter::PaintOn(IstkCanvas& C) {
    if (!CanPaint()) return;
    C.FillRect(QRectF(0, 0, GetClientWidth(), GetClientHeight()), PTs->BackGround);
    DoDrawSubViewFrame(C);
    DoDrawFrame(C);
    DrawAxisTexts(C);
    if (!CanPaintKLine()) return;
    DrawCandles(C);
    C.DrawStyledText(QString::fromStdString(FDataSource->Name()),
                     QPointF(GetInnerViewLeft() + 2, GetWorkViewTop() + 2), PTs->GridTitle, PTs->sfLeftTop);
    // Goes from the bottom band up, so the price band's curves are drawn last.
    for (int n = FViewCount - 1; n >= 0; --n)
        if (ViewProperties[n].Visible && ViewProperties[n].Datas) ViewProperties[n].Datas->DoDraw(C, *PTs);
    DrawTags(C);
    // The bar-info window tells about the bar the title rows show: a new stock or period keeps
    // the cursor index, so a repaint is the only moment it hears of the new bar.
    ShowBarInfo();
    DrawTitles(C);
    DrawDateLabels(C);
}

void TstkKLinePainter::DoDrawFrame(IstkCanvas& C) {
    const int il = GetInnerViewLeft(), ir = GetInnerViewRight(), it = GetInnerViewTop(),
              ib = GetInnerViewBottom();
    // The gap is left out before the height is cut into thirds: with a usable height of 300 and a
    // top of 20 the inner lines lie at 120 and 220. DrawAxisTexts uses the same division, so its
    // numbers sit on these lines.
    const float h5 = float(GetInnerViewHeight() - C_BottomGap);
    for (float y :
         {float(it + 1), float(ib - C_BottomGap), std::trunc(it + h5 / 3), std::trunc(it + 2 * h5 / 3)})
        C.DrawLine(QPointF(il, y), QPointF(ir - 1, y), PTs->GridSpLine);
    const int wl = GetWorkViewLeft(), wt = GetWorkViewTop(), wr = GetWorkViewRight(),
              wb = GetWorkViewBottom();
    if (FBottomAxisVisible) {
        const int y = wb - FBottomAxisHeight;
        C.DrawLine(QPointF(wl, y), QPointF(wr - 1, y), PTs->GridFrLine);
    }
    if (FLeftAxisVisible) C.DrawLine(QPointF(il, wt), QPointF(il, wb - 1), PTs->GridFrLine);
    if (FRightAxisVisible) C.DrawLine(QPointF(ir, wt), QPointF(ir, wb), PTs->GridFrLine);
    C.DrawRect(QRectF(wl, wt, GetWorkViewWidth(), GetWorkViewHeight()), PTs->GridFrLine);
}

void TstkKLinePainter::DoDrawSubViewFrame(IstkCanvas& C) {
    const int il = GetInnerViewLeft(), ir = GetInnerViewRight();
    for (int n = FViewCount - 1; n >= 1; --n) {
        const TstkViewProperty& b = ViewProperties[n];
        if (!b.Visible) continue;
        // Halfway between the two lines that enclose the curve. With Bottom 500, Height 120, a
        // header of 16 and a gap of 4, half is 50 and the line lies at 446, between 396 and 496.
        const int mid = b.Bottom - ((b.Height - FHeaderHeight - C_BottomGap) / 2) - C_BottomGap;
        for (int y : {b.Top + FHeaderHeight, b.Bottom - C_BottomGap, mid})
            C.DrawLine(QPointF(il, y), QPointF(ir - 1, y), PTs->GridSpLine);
        C.DrawLine(QPointF(GetWorkViewLeft(), b.Top), QPointF(GetWorkViewRight() - 1, b.Top),
                   PTs->GridFrLine);
    }
}

void TstkKLinePainter::DrawAxisTexts(IstkCanvas& C) {
    const QFont font = AxisFont();
    const QColor color = PTs->GridLeftAxisText.Brush.color(), back = PTs->BackGround.Brush.color();
    const TValueScale s = PriceScale();
    const int it = GetInnerViewTop(), ib = GetInnerViewBottom();
    const float h5 = float(GetInnerViewHeight() - C_BottomGap);
    auto num = [](double v) { return QString::number(v, 'f', 2); };
    struct TRow {
        float Value;
        int Y;
    };
    // Values and positions both go in thirds, so each number fits its grid line: a range of 10 to
    // 13 gives 13, 12, 11 and 10 from top to bottom.
    const TRow rows[4] = {{s.Max, it},
                          {s.Min + 2 * (s.Max - s.Min) / 3, int(std::trunc(it + h5 / 3))},
                          {s.Min + (s.Max - s.Min) / 3, int(std::trunc(it + 2 * h5 / 3))},
                          {s.Min, ib - 8}};
    const bool prices = CanPaintKLine();
    for (const TRow& r : rows) {
        // The texts are passed on empty when there are no prices, so that the rows are handled
        // alike in both cases.
        const QString t = prices ? num(r.Value) : QString();
        if (FLeftAxisVisible) C.DrawAxisText(t, font, color, back, GetInnerViewLeft(), r.Y, false);
        if (FRightAxisVisible) C.DrawAxisText(t, font, color, back, GetInnerViewRight(), r.Y, true);
    }
    for (int n = FViewCount - 1; n >= 1; --n) {
        const TstkViewProperty& b = ViewProperties[n];
        if (!b.Visible || b.ViewType == vtPlain) continue;
        TstkViewPainter* p = b.Datas;
        // Same formula as in DoDrawSubViewFrame; the two must change together or the caption
        // leaves its line.
        const int mid = b.Bottom - ((b.Height - FHeaderHeight - C_BottomGap) / 2) - C_BottomGap;
        const float mx = p ? p->GetMaxValue() : 0, mn = p ? p->GetMinValue() : 0;
        // A band that has not found its range yet (no bars) shows no numbers.
        const bool known = p && prices && mx >= mn;
        if (FLeftAxisVisible) {
            C.DrawAxisText(known ? p->GetLeftAxisCaption(mx) : QString(), font, color, back,
                           GetInnerViewLeft(), b.Top + FHeaderHeight, false);
            C.DrawAxisText(known ? p->GetLeftAxisCaption(mn) : QString(), font, color, back,
                           GetInnerViewLeft(), b.Bottom - 8, false);
            C.DrawAxisText(known ? p->GetLeftAxisCaption(AxisMiddleValue(mx, mn)) : QString(), font, color,
                           back, GetInnerViewLeft(), mid, false);
        }
        if (FRightAxisVisible) {
            C.DrawAxisText(known ? p->GetRightAxisCaption(mx) : QString(), font, color, back,
                           GetInnerViewRight(), b.Top + FHeaderHeight, true);
            C.DrawAxisText(known ? p->GetRightAxisCaption(mn) : QString(), font, color, back,
                           GetInnerViewRight(), b.Bottom - 11, true);
            C.DrawAxisText(known ? p->GetRightAxisCaption(AxisMiddleValue(mx, mn)) : QString(), font, color,
                           back, GetInnerViewRight(), mid, true);
        }
    }
}

// One pass over the visible bars draws the candles, each band's part for that bar and the month
// ticks on the date axis. When a bar is narrower than a pixel, wicks are collected for each pixel
// column and drawn once the column is complete.
void TstkKLinePainter::DrawCandles(IstkCanvas& C) {
    const TColumns cols = Columns();
    const TValueScale s = PriceScale();
    const auto bars = FDataSource->Bars();
    const int begin = cols.BeginIndex, end = std::min(cols.EndIndex, int(bars.size()) - 1);
    const int axisY = GetWorkViewBottom() - FBottomAxisHeight;
    std::string lastTick;
    const int spacing = cols.TickSpacing();
    // Indexed by the number of a TCandleColor, so the order here has to follow that enumeration.
    const TstkPaintStyle* styles[3] = {&PTs->RiseCol, &PTs->FallCol, &PTs->YellowCol};
    const TColumnMap map(cols);
    // Several bars a pixel: each pixel column shows the bars it holds as one merged bar (first
    // open, highest high, lowest low, last close), one line instead of dozens of overlapping ones.
    const bool compressed = cols.KColumnWidth() < 1;
    TMergedColumn merged;
    auto emitMerged = [&] {
        // A negative X means that no column is open, and emitting one sets it back to -1, so a
        // column is not drawn twice.
        if (merged.X < 0) return;
        TCandleInput in;
        in.Open = merged.Open;
        in.Close = merged.Close;
        in.HasPrev = merged.HasPrev;
        in.PrevClose = merged.PrevClose;
        // The merged bar has no gold values, so the normal rule colours it whatever style is set.
        C.DrawLine(QPointF(merged.X, s.PosY(merged.High)), QPointF(merged.X, s.PosY(merged.Low)),
                   *styles[int(CandleColor(klsNormal, in))]);
        merged.X = -1;
    };
    // The shown bands' painters, looked up once for all bars.
    std::vector<TstkViewPainter*> bands;
    for (int n = 0; n < FViewCount; ++n)
        if (ViewProperties[n].Visible && ViewProperties[n].Datas) bands.push_back(ViewProperties[n].Datas);
    int sinceTick = 0;  // (i - begin) % spacing
    for (int i = begin; i <= end; ++i) {
        const TstkDayRec& bar = bars[i];
        const int x = map.Mid(i);
        if (compressed) {
            // A new x closes the previous column. At a quarter of a pixel a bar, about four bars
            // in a row share one x and end up in one line.
            if (x != merged.X) {
                emitMerged();
                // The previous close is that of the bar before the column's first, so the merged
                // bar is compared like one long bar.
                merged.Start(x, bar, i > 0, i > 0 ? float(bars[i - 1].Close) : 0.0f);
            } else {
                merged.Add(bar);
            }
        }
        float leftX = float(x);
        // A compressed column shows only its merged wick: a bar's own colour and body are needed
        // where columns are whole pixels or bodies are drawn.
        if (!compressed || FKColumnWidth > 1) {
            TCandleInput in;
            in.Open = bar.Open;
            in.Close = bar.Close;
            // The first loaded bar has nothing to compare with; the flag says so, instead of
            // leaving a close of 0 that would look like a huge rise.
            in.HasPrev = i > 0;
            if (i > 0) in.PrevClose = bars[i - 1].Close;
            // The Gold series runs over the day bars: it colours day bars only.
            if (FKLineStyle != klsNormal && FDataSource->DataType() == dtDay &&
                size_t(i) < FGold.varD.size()) {
                in.Avg13 = FGold.Avg13[size_t(i)];
                in.Avg6 = FGold.Avg6[size_t(i)];
                in.Gold = FGold.varD[size_t(i)].Gold;
                in.VarA = FGold.varD[size_t(i)].VarA;
            }
            const TCandleColor color = CandleColor(FKLineStyle, in);
            const TstkPaintStyle& st = *styles[int(color)];
            // The wick goes first, so that the body drawn after it can cover its middle part.
            if (!compressed) C.DrawLine(QPointF(x, s.PosY(bar.High)), QPointF(x, s.PosY(bar.Low)), st);
            // At a width of one pixel the wick already fills the column, and no body is drawn.
            if (FKColumnWidth > 1) {
                const int xl = map.Left(i);
                const int yo = s.PosY(bar.Open), yc = s.PosY(bar.Close);
                // Painters get the left edge of the body where one is drawn; otherwise the left
                // and middle positions are the same.
                leftX = float(xl);
                if (FKLineStyle == klsAmerican) {
                    // Open to the left of the bar, close to the right.
                    C.DrawLine(QPointF(xl, yo), QPointF(x, yo), st);
                    // The last pixel is counted inclusively: a bar that starts at 40 and is 7 wide
                    // ends at 46.
                    C.DrawLine(QPointF(x, yc), QPointF(xl + FKColumnWidth - 1, yc), st);
                } else {
                    const TCandleBody b = CandleBody(xl, FKColumnWidth, yo, yc);
                    // A flat body has no height to frame, so it becomes a single horizontal line.
                    if (b.Flat) {
                        C.DrawLine(QPointF(b.X, b.Y), QPointF(b.X + b.W - 1, b.Y), st);
                    } else {
                        C.DrawRect(QRectF(b.X, b.Y, b.W, b.H), st);
                        // The inside may vanish in a narrow or low body, where only the frame
                        // remains. Rising bars are filled with the background colour, which hides
                        // the wick and makes them look hollow.
                        if (b.FillW > 0 && b.FillH > 0)
                            C.FillRect(QRectF(b.FillX, b.FillY, b.FillW, b.FillH),
                                       color == TCandleColor::Rise ? PTs->BackGround : st);
                    }
                }
            }
        }
        // Runs for every bar, also in a compressed view, where several calls can share one x.
        for (TstkViewPainter* p : bands) p->DoDrawColumn(C, *PTs, i, leftX, float(x), FKColumnWidth);
        if (FBottomAxisVisible && sinceTick == 0) {
            std::string month = MonthText(bar.FDate);
            // A tick is set only where the month differs from that of the last tick, and only bars
            // at the tick spacing are asked.
            if (month != lastTick) {
                C.DrawLine(QPointF(x, axisY), QPointF(x, axisY + 3), PTs->GridFrLine);
                lastTick = std::move(month);
            }
        }
        // A running counter takes the place of a division for each bar; it must advance even when
        // the axis is hidden or no tick was drawn.
        if (++sinceTick == spacing) sinceTick = 0;
    }
    // The loop closes a column only when the next one starts, so the last is still open here and
    // would be missing without this call.
    emitMerged();
}

void TstkKLinePainter::ShowAllBars() {
    BeginUpdate();
    TZoom z = Zoom();
    // The end goes to the newest bar first, so that ShowAll works on the window that reaches the
    // end of the data.
    z.SetEndIndex(z.Count - 1);
    KLineGeo::ShowAll(z, GetInnerViewWidth());
    ApplyZoom(z);
    EndUpdate();
}

// Picks bars by the same spacing and month test as the ticks in DrawCandles, so that each label
// belongs to a tick. A change to one rule has to be made in the other too.
void TstkKLinePainter::DrawDateLabels(IstkCanvas& C) {
    if (!FBottomAxisVisible) return;
    const TColumns cols = Columns();
    const auto bars = FDataSource->Bars();
    const int begin = cols.BeginIndex, end = std::min(cols.EndIndex, int(bars.size()) - 1);
    const int y = GetWorkViewBottom() - FBottomAxisHeight + 3;
    const QFont font = AxisFont();
    const QColor color = PTs->GridLeftAxisText.Brush.color(), back = PTs->BackGround.Brush.color();
    std::string lastTick;
    int lastYear = 0;
    const int spacing = cols.TickSpacing();
    for (int i = begin; i <= end; ++i) {
        if ((i - begin) % spacing != 0) continue;
        std::string month = MonthText(bars[i].FDate);
        if (month == lastTick) continue;
        const int x = cols.PosXMid(i);
        const QString text =
            QString::fromStdString(DateLabel(bars[i].FDate, lastYear, x, GetInnerViewRight()));
        const QSizeF sz = C.MeasureText(text, font);
        const QRectF r(x, y, sz.width(), sz.height());
        // Clears the ground behind the text, so that a label that reaches under the next one does
        // not show through it.
        C.FillRectColor(r, back);
        C.DrawTextInRect(text, r, font, color, PTs->sfLeftTop);
        lastTick = std::move(month);
        // Dates are numbers such as 20240315, so dividing by 10000 leaves 2024. DateLabel gets the
        // year of the label before, starting with 0 for none.
        lastYear = int(bars[i].FDate / 10000);
    }
}

void TstkKLinePainter::DrawTags(IstkCanvas& C) {
    const TColumns cols = Columns();
    const TValueScale s = PriceScale();
    const auto bars = FDataSource->Bars();
    auto tag = [&](int index, float price, bool high) {
        // The extremes come from the last layout, so the index is checked against the present
        // window and the loaded bars before it is used.
        if (index < cols.BeginIndex || index > cols.EndIndex || index >= int(bars.size())) return;
        const float xq = TagX(cols, index), y = s.PosYExact(price);
        const QString text = QString::number(price, 'f', 2);
        const float w = float(C.MeasureText(text, PTs->TagArrow.Font).width());
        // The measured text width and the right edge let the placement turn the tag to the other
        // side; the alignment then has to follow its answer.
        const TTagPlace t = TagPlace(xq, y, w, GetWorkViewRight(), GetWorkViewTop() + FHeaderHeight, high);
        const TstkStringFormat& f = t.RightAligned ? PTs->sfRightMiddle : PTs->sfLeftMiddle;
        if (high) C.DrawLine(QPointF(xq, y), QPointF(t.X, t.Y), PTs->TagArrow);
        C.DrawStyledText(text, QPointF(t.X, t.Y), PTs->TagArrow, f);
        if (!high) C.DrawLine(QPointF(xq, y), QPointF(t.X, t.Y), PTs->TagArrow);
    };
    if (FHighTag && FHighIndex >= 0) tag(FHighIndex, FKColumnHighestValue, true);
    if (FLowTag && FLowIndex >= 0) tag(FLowIndex, FKColumnLowestValue, false);
}

QRect TstkKLinePainter::TitleRowRect(int ABand) const {
    const TstkViewProperty& b = ViewProperties[ABand];
    return QRect(GetInnerViewLeft() + 1, b.Top, GetInnerViewWidth() - 3, FHeaderHeight - 1);
}

// Redraws only the title rows, on the canvas of a full paint or over a finished picture. With the
// cursor outside the visible window the rows are left as they are.
void TstkKLinePainter::DrawTitles(IstkCanvas& C) {
    const int cur = FDataSource->CurrentIndex();
    if (cur < FDataSource->BeginIndex() || cur > FDataSource->EndIndex()) return;
    for (int n = 0; n < FViewCount; ++n) {
        const TstkViewProperty& b = ViewProperties[n];
        if (!b.Visible || !b.Datas) continue;
        const float y = b.Top + 1;
        float x = GetInnerViewLeft() + 1, nameW = 0;
        if (n == 0) {
            // PaintOn writes the stock name in the price band's row. The title starts behind it,
            // because the fill below would otherwise erase a name that a cursor move does not
            // redraw.
            nameW =
                float(
                    C.MeasureText(QString::fromStdString(FDataSource->Name()), PTs->GridTitle.Font).width()) +
                2;
            x += nameW;
        }
        const QRectF r(x, y, GetInnerViewWidth() - nameW - 2, FHeaderHeight - 1);
        C.FillRect(r, PTs->BackGround);
        b.Datas->DrawTitle(C, *PTs, r);
    }
}

// Hands the cursor's bar to the info window. The result tells whether there is such a bar in view,
// even when no window is set, and DrawTitle uses it to decide whether to go on.
bool TstkKLinePainter::ShowBarInfo() {
    if (!FUpdate || !PTs) return false;
    const bool info = FKColInfoForm && FKColInfoParentForm;
    const int cur = FDataSource->CurrentIndex();
    const auto bars = FDataSource->Bars();
    if (cur < FDataSource->BeginIndex() || cur > FDataSource->EndIndex() || cur < 0 ||
        cur >= int(bars.size())) {
        // No bar in the title rows: the bar of another stock or period must not stay up.
        if (info) FKColInfoForm->ClearInfoData();
        return false;
    }
    if (info) {
        const TstkDayRec& bar = bars[cur];
        TDataRec d;
        // Splits a date number: 20240315 gives 2024, then 202403 % 100 = 3, then 15.
        d.Date = QDate(int(bar.FDate / 10000), int(bar.FDate / 100 % 100), int(bar.FDate % 100));
        d.Open = bar.Open;
        d.High = bar.High;
        d.Low = bar.Low;
        d.Close = bar.Close;
        d.Volume = bar.Volume;
        d.Amount = bar.Amount;
        // The first bar gets 0, and its index 0 makes the info window show the prices in the
        // neutral colour.
        d.PrvClose = cur > 0 ? float(bars[cur - 1].Close) : 0.0f;
        d.index = cur;
        d.Count = int(bars.size());
        FKColInfoForm->SetInfoData(d);
    }
    return true;
}

// A hidden chart is drawn when it shows, but the bar-info window hears of a new bar from the
// repaint: it is told now, as a drawing would have told it.
void TstkKLinePainter::PaintPutOff() {
    // Uses the same condition under which PaintOn would have reached ShowBarInfo.
    if (CanPaintKLine()) ShowBarInfo();
}

// The cheap path for a cursor move: only the title rows are redrawn in the finished picture and
// refreshed on screen, while the candles and curves stay untouched.
void TstkKLinePainter::DrawTitle() {
    if (!ShowBarInfo()) return;
    if (FDoubleBufferImage.isNull()) return;
    {
        // The inner block ends the painter before the changed areas are sent to the screen.
        QPainter p(&FDoubleBufferImage);
        TstkPainterCanvas c(p);
        DrawTitles(c);
    }
    UpdateTitle();
}

void TstkKLinePainter::UpdateTitle() {
    // Refreshes the title row of each shown band, the same strips that DrawTitles has just
    // written.
    for (int n = 0; n < FViewCount; ++n)
        if (ViewProperties[n].Visible) UpdateArea(TitleRowRect(n));
}

// ---- position line -----------------------------------------------------------------------

void TstkKLinePainter::PositionLabels(QString& AValueText, QRect& AValueRect, QString& ADateText,
                                      QRect& ADateRect) const {
    AValueText.clear();
    ADateText.clear();
    // Empty rectangles mean that there is no label; the callers test for that, so both are reset
    // before any early return.
    AValueRect = ADateRect = QRect();
    if (!FDrawPosLine || FDataSource->GetDayRecordCount() == 0) return;
    const int x = FPosPoint.x() - GetClientLeft(), y = FPosPoint.y() - GetClientTop();
    const QFontMetricsF vm(AxisFont());
    if (FLeftAxisVisible) {
        for (int n = 0; n < FViewCount; ++n) {
            const TstkViewProperty& b = ViewProperties[n];
            // Bands run downwards, so the first with its bottom below the point is the one under
            // it: with bottoms at 300 and 400, y 350 belongs to the second.
            if (!b.Visible || b.Bottom <= y) continue;
            auto* p = dynamic_cast<TstkKLineViewPainter*>(b.Datas);
            AValueText = p ? p->GetLeftAxisCaption(p->ValueAtY(float(y))) : QStringLiteral("0.00");
            const int h = int(std::ceil(vm.height()));
            // Near the lower edge the label is pushed up so that it ends inside its band.
            const int top = std::min(y, b.Bottom - h);
            AValueRect = QRect(GetWorkViewLeft() + 1, top, FLeftAxisWidth - 1, h);
            break;
        }
    }
    if (FBottomAxisVisible) {
        const TstkDayRec bar = FDataSource->GetDayRecords(FDataSource->CurrentIndex());
        const QDate d(int(bar.FDate / 10000), int(bar.FDate / 100 % 100), int(bar.FDate % 100));
        // A record without a real date gives no date label.
        if (d.isValid()) {
            ADateText =
                d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("(%1)").arg(DayOfWeekChar(d));
            // PaintOverlay draws the label with the same font and size; if they differed, the
            // measured width would no longer fit the text.
            QFont f(QString::fromUtf8(C_PaintFontName));
            f.setPointSize(11);
            const int w = int(std::ceil(QFontMetricsF(f).horizontalAdvance(ADateText))) + 2;
            const int top = GetWorkViewBottom() - FBottomAxisHeight + 1;
            // Near the right edge the label stops following the cursor, so that it keeps its full
            // width inside the frame.
            const int left = std::min(x, GetWorkViewRight() - 2 - w);
            ADateRect = QRect(left, top, w, GetWorkViewBottom() - 1 - top);
        }
    }
}

// Lists the strips that the crosshair and its labels occupy, in client coordinates. Refreshing
// just these makes following the mouse cheap, so anything added to PaintOverlay needs its strip
// here too or it will leave traces.
std::vector<QRect> TstkKLinePainter::OverlayRects() const {
    std::vector<QRect> out;
    if (!FDrawPosLine) return out;
    const int x = FPosPoint.x() - GetClientLeft(), y = FPosPoint.y() - GetClientTop();
    out.emplace_back(x, GetWorkViewTop(), 1, GetWorkViewBottom() - GetWorkViewTop());
    if (FDrawPosHortLine) out.emplace_back(GetInnerViewLeft(), y, GetInnerViewWidth() + 1, 1);
    QString vt, dt;
    QRect vr, dr;
    PositionLabels(vt, vr, dt, dr);
    if (!vr.isEmpty()) out.push_back(vr);
    if (!dr.isEmpty()) out.push_back(dr);
    return out;
}

// Moves the crosshair to a point in widget coordinates, or removes it when the point is outside
// the plot. Nothing is drawn here: the state is changed and the old and new strips are refreshed,
// after which PaintOverlay paints from that state.
void TstkKLinePainter::DrawPositionLine(const QPoint& Pt) {
    if (!FShowPositionLine) return;
    const int axisTop = GetWorkViewBottom() - (FBottomAxisVisible ? FBottomAxisHeight : 0);
    const QRect active(GetClientLeft() + GetInnerViewLeft(), GetClientTop() + GetInnerViewTop(),
                       GetInnerViewRight() - GetInnerViewLeft(), axisTop - GetInnerViewTop());
    // Has to be taken before the state changes, since it describes what is on the screen now.
    const std::vector<QRect> before = OverlayRects();
    if (!active.contains(Pt)) {
        if (FDrawPosLine) {
            FDrawPosLine = false;
            for (const QRect& r : before) UpdateArea(r);
        }
        // Only the drawn position is dropped; FPosPointCur keeps the last point inside the plot
        // for a later redraw.
        FPosPoint = QPoint(-1, -1);
        return;
    }
    FPosPointCur = Pt;
    FPosPoint = Pt;
    FDrawPosLine = true;
    const int y = Pt.y() - GetClientTop();
    FDrawPosHortLine = true;
    // On the title row of a lower band the horizontal line is left out, as there are no values to
    // read off there.
    for (int n = 1; n < FViewCount; ++n) {
        const TstkViewProperty& b = ViewProperties[n];
        if (b.Visible && y >= b.Top && y <= b.Top + FHeaderHeight) FDrawPosHortLine = false;
    }
    for (const QRect& r : before) UpdateArea(r);
    for (const QRect& r : OverlayRects()) UpdateArea(r);
}

// Puts the crosshair on the cursor's bar at the height of its close, for moves that do not come
// from a mouse point. Client offsets are added because the other overload takes widget
// coordinates.
void TstkKLinePainter::DrawPositionLine() {
    const int cur = FDataSource->CurrentIndex();
    const TstkDayRec bar = FDataSource->GetDayRecords(cur);
    DrawPositionLine(
        QPoint(GetClientLeft() + GetPosXMidByIndex(cur), GetClientTop() + GetPosYValueByIndex(bar.Close)));
}

// Paints from the same stored point and PositionLabels as OverlayRects, which keeps the lines and
// labels inside the refreshed strips.
void TstkKLinePainter::PaintOverlay(IstkCanvas& C) {
    if (!FDrawPosLine) return;
    const QColor white(0xFF, 0xFF, 0xFF), blue(0, 0, 0xFF);
    const int x = FPosPoint.x() - GetClientLeft(), y = FPosPoint.y() - GetClientTop();
    C.DrawLineColor(QPointF(x, GetInnerViewTop() + 1), QPointF(x, GetInnerViewBottom() - 1), white);
    for (int n = 1; n < FViewCount; ++n) {
        const TstkViewProperty& b = ViewProperties[n];
        // The line is broken at each title row, so that it does not run through the text there.
        if (b.Visible) C.DrawLineColor(QPointF(x, b.Top + FHeaderHeight), QPointF(x, b.Bottom), white);
    }
    if (FDrawPosHortLine)
        C.DrawLineColor(QPointF(GetInnerViewLeft() + 1, y), QPointF(GetInnerViewRight() - 1, y), white);
    QString vt, dt;
    QRect vr, dr;
    PositionLabels(vt, vr, dt, dr);
    if (!vr.isEmpty()) {
        C.FillRectColor(vr, blue);
        C.DrawTextInRect(vt, vr, AxisFont(), white, PTs->sfRightMiddle);
    }
    if (!dr.isEmpty()) {
        QFont f(QString::fromUtf8(C_PaintFontName));
        f.setPointSize(11);
        C.FillRectColor(dr, blue);
        C.DrawTextInRect(dt, dr, f, white, PTs->sfLeftMiddle);
    }
}

/*
 * Builds the pane of period cards, the docked sector table and the chart window. The two grids are
 * described by column tables, whose computed columns turn yuan into hundred millions;
 * double-clicks in the grids send plug-in commands or open the chart. The chart window owns two
 * painters that split its client area: resizing places and renders both, painting only shows their
 * finished pictures, and a double-click on an upper name requests the rows of the lower chart.
 */
#include "WurraForms.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "ResUtils.h"
#include "SearchBar.h"
#include "gbkText.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

TfmWurraNewForm* fmWurraNewForm = nullptr;

void WurraOpenCommand(int ACmd);                // Wurra.Plugin.cpp
void WurraSectorCommand(const QString& ACode);  // Wurra.Plugin.cpp

namespace {

// Amounts are kept in yuan and shown in hundred millions.
constexpr double kYi = 100000000.0;

using F = TGridFieldType;
using C = TCellFormat;
using S = TCellStyle;

QString periodText(const QVariant& ADays, int) {
    return QString::number(ADays.toInt()) + QStringLiteral("日流入");
}

// An amount of table index I in hundred millions.
template <int I>
QVariant inYi(const TGridValues& AValues) {
    return AValues[I].toDouble() / kYi;
}

// A card per period: its title, the period and the net inflow, in the pane's own grey.
const TGridColumn kPeriodPane[] = {
    {0, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::None},
    {2, F::Integer, "", C::Custom, stDefText, 0, nullptr, S::None, -1, periodText},
    {1, F::Double, nullptr, C::AsIs, stDefText},  // yuan
    {-1, F::Double, "", C::Pattern, stDefText, 0, "0.0亿", S::None, -1, nullptr, inYi<2>},
};

// The numbers in hundred millions; their captions follow the period (SetWurraPeriod).
const TGridColumn kSectorTable[] = {
    {0, F::Text, nullptr, C::AsIs, stDefText},   // the sector's code
    {2, F::Double, nullptr, C::AsIs, stDefNum},  // net inflow, yuan
    {3, F::Double, nullptr, C::AsIs, stDefNum},  // inflow
    {4, F::Double, nullptr, C::AsIs, stDefNum},  // outflow
    {1, F::Text, "板块名称", C::AsIs, stName},
    {-1, F::Double, "", C::Pattern, stDefNum, 0, "0.00", S::Tag, -1, nullptr, inYi<2>},
    {-1, F::Double, "", C::Pattern, stDefNum, 0, "0.00", S::Tag, -1, nullptr, inYi<3>},
    {-1, F::Double, "", C::Pattern, stDefNum, 0, "0.00", S::Tag, -1, nullptr, inYi<1>},
};
// Their tags.
enum : int { kInflow = 2, kOutflow = 3, kNetInflow = 4 };

// Sends no command itself: the charts get their rows from the replies to commands 5 and 6, so a
// window first created here has none yet.
void openChart() {
    CreateMDIChild<TfmWurraNewForm>(fmWurraNewForm, Global().G_List1, Global().G_List2);
    if (!fmWurraNewForm) return;
    fmWurraNewForm->Show();
    fmWurraNewForm->raise();
    fmWurraNewForm->activateWindow();
}

}  // namespace

TColumnGridForm* NewWurraPane() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmWurraGrid"));
    form->setWindowTitle(QStringLiteral("Ilvo板块"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    form->setFont(f);
    form->AddCards(QStringLiteral("grdcvgrd1CardView1"), kPeriodPane, TGridKind::Pane);
    form->Cards(0)->SetContentStyle(PanelGreyStyle());
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    // The cards in order: 1, 3, 5 and 7 days; the first also opens the chart.
    form->OnDblClick(0, [](int ARecord, Qt::MouseButton) {
        // Relies on the reply listing the periods in ascending order, since the record number
        // alone picks the command: record 2 sends command 3, the 5-day table.
        if (ARecord == 0) {
            WurraOpenCommand(1);
            WurraOpenCommand(5);
        } else if (ARecord >= 1 && ARecord <= 3) {
            WurraOpenCommand(ARecord + 1);
        }
    });
    FillForm(form, form->View(0));
    return form;
}

TColumnGridForm* NewWurraTable() {
    auto* form = new TColumnTableForm;
    form->setObjectName(QString::fromLatin1(C_WURRA_TABLE));
    form->setWindowTitle(QStringLiteral("Ilvo追踪 "));
    QTableView* view = form->Grid(form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kSectorTable));
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("QTableView { gridline-color: #3c3c3c; }"));
    form->OnDblClick(0, [](int, Qt::MouseButton) { openChart(); });
    form->SetConfigOwner(ModuleHandleOf(&fmWurraNewForm), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    FillForm(form, view);
    TPluginBase::InitStyles(form);
    return form;
}

// Changes captions only. The amounts come from the reply, so this has to be called with the period
// of the rows just filled in.
void SetWurraPeriod(TColumnGridForm* ATable, int ADays) {
    const QString d = QString::number(ADays);
    ATable->Source(0)->SetCaption(kInflow, d + QStringLiteral("日流入(亿)"));
    ATable->Source(0)->SetCaption(kOutflow, d + QStringLiteral("日流出(亿)"));
    ATable->Source(0)->SetCaption(kNetInflow, d + QStringLiteral("日净流入(亿)"));
}

// ---------------------------------------------------------------------------------------------
// Chart window

std::vector<TIlvoViewDataRec> TfmWurraNewForm::ParseRows(const QString& AText, bool AWithMarket) {
    std::vector<TIlvoViewDataRec> out;
    std::string refusal;
    // CutIlvoRows has finished, and refusal is set, before the first pass of the loop. Rows cut
    // ahead of a refused one are therefore still returned, and the log line comes in addition to
    // them.
    for (const TIlvoRowFields& f : CutIlvoRows(ReplyView(AText), AWithMarket, &refusal))
        out.push_back(
            TIlvoViewDataRec::Create(f.Market, ReplyString(f.Code), ReplyString(f.Name), f.Buy, f.Sell));
    if (!refusal.empty()) FrameworkLog(refusal);
    return out;
}

TfmWurraNewForm::TfmWurraNewForm(QWidget* AOwner) : TPluginForm(AOwner) {
    setObjectName(QStringLiteral("fmWurraNewForm"));
    setWindowTitle(QStringLiteral("Ilvo追踪"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(628, 495);
    // Without tracking, Qt reports mouse moves only while a button is held, and the name under the
    // pointer would not follow it.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint event, so paintEvent has to cover the
    // whole window itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    tvd = std::make_unique<TIlvoViewDataPainter>(this);
    tvd->SetMainTitle(QStringLiteral("Ilvo板块"));
    tvd->SetLeftAxisUnitTitle(QStringLiteral("(亿元)"));
    // Must agree with the unit title: times 1e-8, 250000000 yuan reads 2.5 in hundred millions.
    // The lower chart uses 0.0001 for ten thousands, where 50000 yuan reads 5.
    tvd->SetLeftAxisScaleNum(1e-8);
    tvd->SetColumnSpace(4);
    tvdDetail = std::make_unique<TIlvoViewDataPainter>(this);
    tvdDetail->SetLeftAxisUnitTitle(QStringLiteral("(万元)"));
    tvdDetail->SetLeftAxisFormat(QStringLiteral("0"));
    tvdDetail->SetLeftAxisScaleNum(0.0001);
    tvdDetail->SetColumnSpace(4);

    // The bar textures are optional: without them the bars get their colour gradients.
    const QString skins = GetAppPath() + QStringLiteral("skins/ColumnSkin/");
    const QImage rise(skins + QStringLiteral("Red.bmp")), fall(skins + QStringLiteral("Green.bmp"));
    tvd->intfRiseBitmap = tvdDetail->intfRiseBitmap = rise;
    tvd->intfFallBitmap = tvdDetail->intfFallBitmap = fall;
    // resizeEvent and paintEvent use both painters unchecked, so these must exist before the
    // window is shown. Qt holds back the resize event of a hidden widget until then.
    PlacePainters();
}

TfmWurraNewForm::~TfmWurraNewForm() = default;

// Splits the client area without gap or overlap; an odd pixel goes to the lower chart. At a height
// of 495 the upper one gets 247 pixels and the lower one starts at 247 with 248.
void TfmWurraNewForm::PlacePainters() {
    const QRect r = rect();
    const int mid = r.height() / 2;
    tvd->ClientRect = QRect(0, 0, r.width(), mid);
    tvdDetail->ClientRect = QRect(0, mid, r.width(), r.height() - mid);
}

void TfmWurraNewForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills every pixel first, as the opaque attribute demands; a painter without a picture yet
    // then leaves black rather than leftovers.
    p.fillRect(rect(), Qt::black);
    tvd->DrawTo(p);
    tvdDetail->DrawTo(p);
}

void TfmWurraNewForm::resizeEvent(QResizeEvent* e) {
    TPluginForm::resizeEvent(e);
    // The rectangles come before the two Paint calls, because the axes and the plot size are
    // computed from ClientRect.
    PlacePainters();
    tvd->Paint();
    tvdDetail->Paint();
}

void TfmWurraNewForm::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // Both painters get every move in window coordinates, so the chart the pointer has just left
    // hears of it too.
    tvd->SetCursorPos(pt.x(), pt.y());
    tvdDetail->SetCursorPos(pt.x(), pt.y());
}

void TfmWurraNewForm::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    NameDblClick(pt.x(), pt.y());
}

namespace {

// The row under the name column at (AX, AY) of APainter; null for none.
const TIlvoViewDataRec* NameRowAt(const TIlvoViewDataPainter& APainter, int AX, int AY) {
    // Goes from column to name box to data row, as the two numbers differ once rows have no bar:
    // with net flows 5, 3, 0, -2 and room for all, the third bar belongs to row 3. The row is
    // checked again because FDataSource can be replaced without a new Paint. The pointer returned
    // is valid only until that list changes.
    const int idx = APainter.GetBottomTitleIndexFromPt(AX, AY);
    if (idx < 0 || idx >= static_cast<int>(APainter.BottomTitles.size())) return nullptr;
    const int row = APainter.BottomTitles[size_t(idx)].Index;
    if (row < 0 || row >= static_cast<int>(APainter.FDataSource.size())) return nullptr;
    return &APainter.FDataSource[size_t(row)];
}

}  // namespace

void TfmWurraNewForm::NameDblClick(int AX, int AY) {
    if (const TIlvoViewDataRec* r = NameRowAt(*tvd, AX, AY)) {
        const TIlvoViewDataRec sector = *r;  // the command replaces the lower chart's rows
        // Only stores the title; the lower picture keeps its old one until the next Paint,
        // normally the one that follows the reply to command 6.
        tvdDetail->SetMainTitle(sector.Name);
        WurraSectorCommand(sector.Code);
        return;
    }
    // A stock of the lower chart goes to the search bar, when one is loaded.
    if (const TIlvoViewDataRec* r = NameRowAt(*tvdDetail, AX, AY))
        ShowStockInSearchBar(platform::utf8ToGbk(r->Code.toStdString()), r->Market);
}

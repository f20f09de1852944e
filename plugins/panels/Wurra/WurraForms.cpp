#include "WurraForms.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "GridCardView.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "ResUtils.h"
#include "SearchBar.h"
#include "gbkText.h"
#include "udmMain.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TfmWurraGrid> fmWurraGrid;
QPointer<TfmWurraTable> fmWurraTable;
TfmWurraNewForm* fmWurraNewForm = nullptr;

void WurraOpenCommand(int ACmd);                // Wurra.Plugin.cpp
void WurraSectorCommand(const QString& ACode);  // Wurra.Plugin.cpp

namespace {

// Amounts are kept in yuan and shown in hundred millions.
constexpr double kYi = 100000000.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pane

void TfmWurraGrid::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Tit1 = GetDataByIndex(AText, 0);
    ARow->Ri = GetDataByIndex(AText, 1, 0.0);
    ARow->ID = GetDataByIndex(AText, 2, 0);
}

QVariant TfmWurraGrid::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagTit1:
            return r.Tit1;
        case tagDays:
            return QString::number(r.ID) + QStringLiteral("日流入");
        case tagRi:
            return FormatFloatPattern(r.Ri / kYi, QStringLiteral("0.0亿"));
        default:
            return {};
    }
}

TfmWurraGrid::TfmWurraGrid(QWidget* AOwner) : TPluginForm(AOwner) {
    setObjectName(QStringLiteral("fmWurraGrid"));
    setWindowTitle(QStringLiteral("Ilvo板块"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    ds = new TcustDataSource(this);
    ds->AddColumn(tagTit1, QString());
    ds->AddColumn(tagDays, QString());
    ds->AddColumn(tagRi, QString());

    grdcvgrd1CardView1 = NewPanelPaneView(this, ds, {tagTit1, tagDays, tagRi});
    grdcvgrd1CardView1->SetContentStyle(
        const_cast<TGridStyle*>(TdmMain::TextStyle(QStringLiteral("灰Song"))));
}

TfmWurraGrid::~TfmWurraGrid() {
    DeleteWatchedView(grdcvgrd1CardView1);
}

void TfmWurraGrid::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}

bool TfmWurraGrid::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (IsViewportDblClick(grdcvgrd1CardView1, AWatched, AEvent)) {
        const int rec = DblClickRecord(grdcvgrd1CardView1, AEvent);
        if (rec >= 0) CardDblClick(rec);
        return true;
    }
    return TPluginForm::eventFilter(AWatched, AEvent);
}

void TfmWurraGrid::CardDblClick(int ARecord) {
    switch (ARecord) {
        case 0:
            WurraOpenCommand(1);
            WurraOpenCommand(5);
            break;
        case 1:
        case 2:
        case 3:
            WurraOpenCommand(ARecord + 1);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Sector table

void TfmWurraTable::ParseRow(TRec* ARow, const QString& AText) {
    ARow->Code = GetDataByIndex(AText, 0);
    ARow->Name = GetDataByIndex(AText, 1);
    ARow->Num1 = GetDataByIndex(AText, 2, 0.0);
    ARow->Nin = GetDataByIndex(AText, 3, 0.0);
    ARow->NOut = GetDataByIndex(AText, 4, 0.0);
}

QVariant TfmWurraTable::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagName:
            return r.Name;
        case tagNin:
            return r.Nin / kYi;
        case tagNOut:
            return r.NOut / kYi;
        case tagNum1:
            return r.Num1 / kYi;
        default:
            return {};
    }
}

QVariant TfmWurraTable::TcustDataSource::headerData(int section, Qt::Orientation orientation,
                                                    int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = FCaptions.constFind(ColumnTag(section));
        if (it != FCaptions.constEnd()) return *it;
    }
    return TCustomDataSource_JMWV1<TRec>::headerData(section, orientation, role);
}

void TfmWurraTable::TcustDataSource::SetCaption(int ATag, const QString& ACaption) {
    const int col = ColumnOfTag(ATag);
    if (col < 0) return;
    FCaptions[ATag] = ACaption;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

TfmWurraTable::TfmWurraTable(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmWurraTable"));
    setWindowTitle(QStringLiteral("Ilvo追踪 "));
    ds = new TcustDataSource(this);
    ds->AddColumn(tagName, QStringLiteral("板块名称"));
    ds->AddColumn(tagNin, QString());
    ds->AddColumn(tagNOut, QString());
    ds->AddColumn(tagNum1, QString());
    DataSource = ds;

    TGetStyleEvent style = [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
        return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
    };
    grdtvgrd1TableView1 = NewGridTable(this, QStringLiteral("grdtvgrd1TableView1"), ds, style);
    for (int tag : {tagNin, tagNOut, tagNum1})
        grdtvgrd1TableView1->setItemDelegateForColumn(
            ds->ColumnOfTag(tag), new TPanelNumberDelegate(grdtvgrd1TableView1, style, QStringLiteral("0.00"),
                                                           grdtvgrd1TableView1));
    grdtvgrd1TableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grdtvgrd1TableView1->setStyleSheet(QStringLiteral("QTableView { gridline-color: #3c3c3c; }"));
    connect(grdtvgrd1TableView1, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { RowDblClick(); });

    FillForm(this, grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmWurraTable::~TfmWurraTable() {
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

void TfmWurraTable::SetPeriodCaptions(int ADays) {
    const QString d = QString::number(ADays);
    ds->SetCaption(tagNin, d + QStringLiteral("日流入(亿)"));
    ds->SetCaption(tagNOut, d + QStringLiteral("日流出(亿)"));
    ds->SetCaption(tagNum1, d + QStringLiteral("日净流入(亿)"));
}

bool TfmWurraTable::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    if (ColIndex == tagName)
        AStyle = Styles[stName][sttNormal];
    else if (ColIndex >= tagNin && ColIndex <= tagNum1)
        AStyle = Styles[stDefNum][sttNormal];
    return true;
}

void TfmWurraTable::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdtvgrd1TableView1, 7);
}

void TfmWurraTable::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&fmWurraNewForm), QStringLiteral("1.0"));
}

void TfmWurraTable::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&fmWurraNewForm), QStringLiteral("1.0"));
}

void TfmWurraTable::RowDblClick() {
    CreateMDIChild<TfmWurraNewForm>(fmWurraNewForm, Global().G_List1, Global().G_List2);
    if (!fmWurraNewForm) return;
    fmWurraNewForm->Show();
    fmWurraNewForm->raise();
    fmWurraNewForm->activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Chart window

std::vector<TIlvoViewDataRec> TfmWurraNewForm::ParseRows(const QString& AText, bool AWithMarket) {
    std::vector<TIlvoViewDataRec> out;
    std::string refusal;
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
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    tvd = std::make_unique<TIlvoViewDataPainter>(this);
    tvd->SetMainTitle(QStringLiteral("Ilvo板块"));
    tvd->SetLeftAxisUnitTitle(QStringLiteral("(亿元)"));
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
    PlacePainters();
}

TfmWurraNewForm::~TfmWurraNewForm() = default;

void TfmWurraNewForm::PlacePainters() {
    const QRect r = rect();
    const int mid = r.height() / 2;
    tvd->ClientRect = QRect(0, 0, r.width(), mid);
    tvdDetail->ClientRect = QRect(0, mid, r.width(), r.height() - mid);
}

void TfmWurraNewForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    tvd->DrawTo(p);
    tvdDetail->DrawTo(p);
}

void TfmWurraNewForm::resizeEvent(QResizeEvent* e) {
    TPluginForm::resizeEvent(e);
    PlacePainters();
    tvd->Paint();
    tvdDetail->Paint();
}

void TfmWurraNewForm::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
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
        tvdDetail->SetMainTitle(sector.Name);
        WurraSectorCommand(sector.Code);
        return;
    }
    // A stock of the lower chart goes to the search bar, when one is loaded.
    if (const TIlvoViewDataRec* r = NameRowAt(*tvdDetail, AX, AY))
        ShowStockInSearchBar(platform::utf8ToGbk(r->Code.toStdString()), r->Market);
}

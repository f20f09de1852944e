/*
 * Builds two stock lists side by side, DS1 in the left grid and DS2 in the right one, both set up
 * by MakeGrid. The text of a cell comes from DoGetValue and its style from GetStyle, both chosen
 * by column tag. A double-click goes to ShowInSearchBar, which works out from the view which
 * source the record belongs to. LayoutChildren splits the width and centres each title over its
 * grid, at the start and on every resize.
 */
#include "MibbetList.h"

#include "GridTable.h"
#include "QolmUtils.h"
#include "SearchBar.h"
#include "cxGridExt.h"
#include "gbkText.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <cmath>

namespace {

constexpr int kHead = 30;  // room for the titles above the grids

}  // namespace

QString MibbetTimeText(double AValue) {
    // In this pattern nn stands for the minutes, as mm is the month.
    return Qolm_FormatDateTime(AValue, QStringLiteral("mm-dd hh:nn"));
}

QVariant TfmMibbetList::TcustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    // The same empty value comes back for an index outside the list and for a tag that is not one
    // of the four.
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagCode:
            return r.Code;
        case tagName:
            return r.Name;
        case tagDate:
            return MibbetTimeText(r.TDate);
        case tagPrice:
            return FormatFloatPattern(r.Price, QStringLiteral("0.00"));
        default:
            return {};
    }
}

TfmMibbetList::TfmMibbetList(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmMibbetList"));
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(700, 509);

    // Copied after setFont, so the titles take over the form's family and differ only in size.
    QFont title(font());
    title.setPixelSize(16);
    lbl1 = new QLabel(QString::fromUtf8("买点提示股票池"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setFont(title);
    lbl1->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    lbl2 = new QLabel(QString::fromUtf8("卖点提示股票池"), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setFont(title);
    lbl2->setStyleSheet(QStringLiteral("color: rgb(0, 255, 64);"));

    DS1 = new TcustDataSource(this);
    DS2 = new TcustDataSource(this);
    // The base form's member holds a single source; the right-hand list is reached through DS2
    // alone.
    DataSource = DS1;
    // Both sources must exist by now, as MakeGrid adds the columns to them, and both grids must
    // exist before LayoutChildren, which uses them without a null check.
    grd1TableView1 = MakeGrid("grd1TableView1", DS1, 81);
    grd2TableView1 = MakeGrid("grd2TableView1", DS2, 85);
    LayoutChildren();
    TPluginBase::InitStyles(this);
}

TfmMibbetList::~TfmMibbetList() {
    // The grids go before their data sources.
    delete grd1TableView1;
    // Deleting a view also takes it off the form's child list, so the base destructor does not
    // delete it a second time.
    delete grd2TableView1;
    grd1TableView1 = grd2TableView1 = nullptr;
}

QTableView* TfmMibbetList::MakeGrid(const char* AName, TcustDataSource* ASource, int ADateWidth) {
    ASource->AddColumn(tagCode, QString::fromUtf8("代码"));
    ASource->AddColumn(tagName, QString::fromUtf8("名称"));
    ASource->AddColumn(tagDate, QString::fromUtf8("时间"));
    ASource->AddColumn(tagPrice, QString::fromUtf8("价格"));
    QTableView* view =
        NewGridTable(this, QString::fromLatin1(AName), ASource,
                     [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                         return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                     });
    // Positions follow the AddColumn order above: 0 is the code, 1 the name and 2 the time. The
    // price comes last and stretches over whatever width remains.
    view->setColumnWidth(0, 60);
    view->setColumnWidth(1, 80);
    view->setColumnWidth(2, ADateWidth);
    view->horizontalHeader()->setStretchLastSection(true);
    // The lambda keeps the view itself because the members grd1TableView1 and grd2TableView1 are
    // assigned only after this method returns.
    OnRowDblClick(view, this, [this, view](int ARecord) { ShowInSearchBar(view, ARecord); });
    return view;
}

void TfmMibbetList::LayoutChildren() {
    const int half = width() / 2;
    grd1TableView1->setGeometry(0, kHead, half, qMax(0, height() - kHead));
    // The right grid takes the rest rather than another half, so an odd width leaves no gap: 701
    // is split into 350 and 351.
    grd2TableView1->setGeometry(half, kHead, width() - half, qMax(0, height() - kHead));
    for (QLabel* l : {lbl1, lbl2}) {
        const QRect g = l == lbl1 ? grd1TableView1->geometry() : grd2TableView1->geometry();
        const QSize s = l->sizeHint();
        // Centred over its own grid: a title 112 wide above a left grid of 350 starts at x = 119.
        l->setGeometry(g.x() + (g.width() - s.width()) / 2, (kHead - s.height()) / 2, s.width(), s.height());
    }
}

void TfmMibbetList::resizeEvent(QResizeEvent* e) {
    TPluginStockFormBase::resizeEvent(e);
    LayoutChildren();
}

bool TfmMibbetList::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    // ColIndex is compared with the column tags, 1 to 4, not with positions counted from 0. AStyle
    // is set in every branch, so the result can always be true.
    switch (ColIndex) {
        case tagCode:
            AStyle = Styles[stCode][sttNormal];
            break;
        case tagName:
            AStyle = Styles[stName][sttNormal];
            break;
        case tagDate:
            AStyle = Styles[stDate][sttNormal];
            break;
        case tagPrice:
            AStyle = Styles[stRise][sttNormal];
            break;
        default:
            AStyle = Styles[stDefNum][sttNormal];
    }
    return true;
}

void TfmMibbetList::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grd1TableView1, 7);
    ChangeScrollBarSize(grd2TableView1, 7);
}

void TfmMibbetList::ShowInSearchBar(QTableView* AView, int ARecordIndex) {
    // A view that is neither of the two grids gives no source, and the call then does nothing.
    TcustDataSource* source = AView == grd1TableView1 ? DS1 : AView == grd2TableView1 ? DS2 : nullptr;
    if (!source || ARecordIndex < 0 || ARecordIndex >= source->GetRecordCount()) return;
    const TRec r = source->GetRecords(ARecordIndex);
    // The search bar is given the code as GBK bytes, so the QString goes through UTF-8 first.
    ShowStockInSearchBar(platform::utf8ToGbk(r.Code.toStdString()), r.Market);
}

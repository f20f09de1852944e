#include "TobbinForms.h"

#include "GridCardView.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "QolmUtils.h"
#include "cxGridExt.h"

#include <QHeaderView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdlib>

TfmTobbinListForm* fmTobbinListForm = nullptr;

// Tab order of the window; the commands and list numbers are not in tab order.
const std::array<TTobbinTab, C_TOBBIN_TABS> C_TobbinTabs = {{
    {"今新高", 1, 1, false, false},
    {"将新高", 2, 2, false, false},
    {"今新低", 3, 4, false, false},
    {"将新低", 4, 5, false, false},
    {"连阳股", 5, 7, true, false},
    {"连阴股", 7, 9, true, true},
    {"连涨股", 6, 8, true, false},
    {"连跌股", 8, 10, true, true},
}};

void TobbinParseRow(TTobbinRec* ARow, const QString& ARowText) {
    ARow->TypeID = GetDataByIndex(ARowText, 0, 0);
    ARow->Code = GetDataByIndex(ARowText, 1);
    ARow->Name = GetDataByIndex(ARowText, 2);
    ARow->Days = GetDataByIndex(ARowText, 3, 0);
    ARow->LastPrice = GetDataByIndex(ARowText, 4, 0.0);
    ARow->RiseRange = GetDataByIndex(ARowText, 5, 0.0);
}

QString TobbinRequest(int ACmd) {
    int list = -1;
    if (ACmd == C_TOBBIN_CMD_PANE)
        list = 8;  // the pane shows the rising runs: the list of tab "连涨股"
    else if (const int tab = TobbinTabOfCommand(ACmd); tab >= 0)
        list = C_TobbinTabs[size_t(tab)].List;
    if (list < 0) return {};
    return QString::fromUtf8("sp_JMW_强弱异常 1,%1").arg(list);
}

int TobbinTabOfCommand(int ACmd) {
    for (int i = 0; i < C_TOBBIN_TABS; ++i)
        if (C_TobbinTabs[size_t(i)].Command == ACmd) return i;
    return -1;
}

TTobbinDataSource::TTobbinDataSource(bool APane, bool AAbsoluteDays, QObject* AParent)
    : TCustomDataSource_JMWV1<TTobbinRec>(AParent), FPane(APane), FAbsoluteDays(AAbsoluteDays) {}

QVariant TTobbinDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TTobbinRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagTobbinCode:
            return r.Code;
        case tagTobbinName:
            return r.Name;
        case tagTobbinDays:
            if (FPane) return QString::number(r.Days) + QString::fromUtf8("连涨");
            return QString::number(FAbsoluteDays ? std::abs(r.Days) : r.Days);
        case tagTobbinPrice:
            return FPane ? QVariant() : QVariant(FormatFloatPattern(r.LastPrice, QStringLiteral("0.00")));
        case tagTobbinRise:
            return FPane ? QVariant() : QVariant(FormatFloatPattern(r.RiseRange, QStringLiteral("0.00")));
        default:
            return {};
    }
}

QVariant TTobbinDataSource::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && !FPane && IsCellIndex(index) &&
        ColumnTag(index.column()) >= tagTobbinDays)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return TCustomDataSource_JMWV1<TTobbinRec>::data(index, role);
}

void TTobbinDataSource::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    TCustomDataSource_JMWV1<TTobbinRec>::multiData(index, roleDataSpan);
    if (FPane || !IsCellIndex(index) || ColumnTag(index.column()) < tagTobbinDays) return;
    for (QModelRoleData& d : roleDataSpan)
        if (d.role() == Qt::TextAlignmentRole) d.setData(int(Qt::AlignRight | Qt::AlignVCenter));
}

// ---------------------------------------------------------------------------------------------

TfmTobbin::TfmTobbin(QWidget* AOwner) : TPluginForm(AOwner) {
    ds = new TTobbinDataSource(true, false, this);
    ds->AddColumn(tagTobbinCode, QString::fromUtf8("代码"));
    ds->AddColumn(tagTobbinName, QString::fromUtf8("名称"));
    ds->AddColumn(tagTobbinDays, QString::fromUtf8("天数"));

    grdcvgrd1CardView1 = NewPanelPaneView(this, ds, {tagTobbinCode, tagTobbinName, tagTobbinDays});
    connect(grdcvgrd1CardView1, &QAbstractItemView::doubleClicked, this,
            [](const QModelIndex&) { TobbinCallCmd(1); });
}

TfmTobbin::~TfmTobbin() {
    delete grdcvgrd1CardView1;
    grdcvgrd1CardView1 = nullptr;
}

void TfmTobbin::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grdcvgrd1CardView1, 7);
}

// ---------------------------------------------------------------------------------------------

TfmTobbinListForm::TfmTobbinListForm(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setWindowTitle(QString::fromUtf8("强弱异动"));
    resize(626, 512);
    Tabs = new QTabBar(this);
    Tabs->setObjectName(QStringLiteral("grd1Tabs"));
    Tabs->setExpanding(false);
    FPages = new QStackedWidget(this);
    // The views keep the names of their lists (ds1 .. ds10 by list number).
    for (int i = 0; i < C_TOBBIN_TABS; ++i) {
        const TTobbinTab& t = C_TobbinTabs[size_t(i)];
        auto* list = new TTobbinDataSource(false, t.AbsoluteDays, this);
        list->AddColumn(tagTobbinCode, QString::fromUtf8("代码"));
        list->AddColumn(tagTobbinName, QString::fromUtf8("名称"));
        if (t.ShowDays) list->AddColumn(tagTobbinDays, QString::fromUtf8("天数"));
        list->AddColumn(tagTobbinPrice, QString::fromUtf8("现价"));
        list->AddColumn(tagTobbinRise, QString::fromUtf8("涨幅"));
        Lists[size_t(i)] = list;

        QTableView* view =
            NewGridTable(FPages, QStringLiteral("grd1TableView%1").arg(t.List), list,
                         [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                             return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                         });
        TTableViewHelper helper(view);
        for (int c = 0; c < list->columnCount(); ++c) helper.SetColumnSorting(c, false);
        view->horizontalHeader()->setStretchLastSection(true);
        Views[size_t(i)] = view;
        FPages->addWidget(view);
        Tabs->addTab(QString::fromUtf8(t.Caption));
    }
    // Connected after the tabs exist: building them selects the first without asking.
    connect(Tabs, &QTabBar::currentChanged, this, [this](int AIndex) {
        if (AIndex < 0 || AIndex >= C_TOBBIN_TABS) return;
        FPages->setCurrentIndex(AIndex);
        TobbinCallCmd(C_TobbinTabs[size_t(AIndex)].Command);
    });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Tabs);
    lay->addWidget(FPages);
    TPluginBase::InitStyles(this);
}

TfmTobbinListForm::~TfmTobbinListForm() {
    // The grids go before their lists.
    for (QTableView*& v : Views) {
        delete v;
        v = nullptr;
    }
}

bool TfmTobbinListForm::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    switch (ColIndex) {
        case tagTobbinCode:
            AStyle = Styles[stCode][sttNormal];
            break;
        case tagTobbinName:
            AStyle = Styles[stName][sttNormal];
            break;
        case tagTobbinDays:
        case tagTobbinPrice:
        case tagTobbinRise:
            AStyle = Styles[stDefNum][sttNormal];
            break;
        default:
            break;
    }
    return true;
}

void TfmTobbinListForm::DoChangeScrollBarSize() {
    for (QTableView* v : Views)
        if (v) ChangeScrollBarSize(v, 7);
}

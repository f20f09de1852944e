/*
 * Runs a window of seven grids, each bound to its own record list, in two groups: pools that are
 * handed in or parsed from a reply, and the user's own pool, which is kept in a file. Rows move
 * from the first group to the second through AddToMyLib and leave it through RemoveFocused; both
 * save through UpdateData. The check boxes hide rows with filters and leave the lists unchanged. A
 * timer-driven run animates the progress bar and then asks the plug-in for a pool. Throughout, a
 * list is changed first and DataChanged is called on it afterwards.
 */
#include "DruneList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "DruneMyPool.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "SystemInit.h"
#include "gbkText.h"
#include "programPath.h"

TfmDruneList* fmDruneList = nullptr;

namespace {

QString MonthDay(TDateTime ADate) {
    return QString::fromStdString(IntDateMonthDay(DateTimeToIntDate(ADate)));
}

// Bit k of the mask selects items[k], so the order of the array is part of the data format. A mask
// of 5 has bits 0 and 2 set and gives "Ilvo资金 机构"; 0 gives an empty text, and bits above 4 are
// ignored.
QString SortTextItems(int32_t AMask) {
    static const char* const items[] = {"Ilvo资金", "趋势", "机构", "公告", "热点"};
    QStringList out;
    for (int k = 0; k < 5; ++k)
        if (AMask & (1 << k)) out << QString::fromUtf8(items[k]);
    return out.join(QLatin1Char(' '));
}

// Gives one cell's value for every list of the window; the list's columns decide which tags are
// asked for. The position is derived from the record index, so it renumbers itself after a
// removal. An unknown tag gives an empty cell.
QVariant ListValue(const TDruneListRec& r, int ARecordIndex, int ATag) {
    switch (ATag) {
        case TfmDruneList::tagPos:
            return ARecordIndex + 1;
        case TfmDruneList::tagDate:
            return MonthDay(r.TDate);
        case TfmDruneList::tagCode:
            return QString::fromLatin1(std::string(DruneText(r.Code)).c_str());
        case TfmDruneList::tagName:
            return DruneGbkText(DruneText(r.Name));
        case TfmDruneList::tagSortText:
            return SortTextItems(r.SortText);
        case 6:
            return r.Sort1;
        case 7:
            return r.Sort2;
        case 8:
            return r.Sort3;
        case 9:
            return r.Sort4;
        case 10:
            return r.Sort5;
        case TfmDruneList::tagLastPrice:
            return DruneNumber(r.LastPrice);
        case TfmDruneList::tagLJRise:
            return DruneNumber(r.LJRise);
        case TfmDruneList::tagYLW:
            return DruneNumber(r.YLW);
        case TfmDruneList::tagZCW:
            return DruneNumber(r.ZCW);
        case TfmDruneList::tagSort6:
            return r.Sort6;
        case TfmDruneList::tagZLCB:
            return DruneNumber(r.ZLCB);
        // The action cells show a fixed text whatever the record is. What they do is decided by
        // column tag in the click handlers, so a tag changed here has to change there too.
        case TfmDruneList::tagAdd:
            return QString::fromUtf8("加入");
        case TfmDruneList::tagDiag:
            return QString::fromUtf8("诊断");
        case TfmDruneList::tagChart:
            return QString::fromUtf8("炒股");
        case TfmDruneList::tagRemove:
            return QString::fromUtf8("删除");
        default:
            return {};
    }
}

// One column of a grid. The order of a table's entries is the order on screen, and MakeSource and
// SetWidths both go by it, so a grid and its list have to be given tables that agree entry by
// entry.
struct TCol {
    int Tag;
    const char* Caption;
    int Width;
};

// The take-profit level (YLW) shows under 止盈位 and the stop-loss level (ZCW) under 止损位, as
// the three-pool window shows them.
const TCol kPickedCols[] = {
    {TfmDruneList::tagPos, "序号", 38},     {TfmDruneList::tagCode, "代码", 56},
    {TfmDruneList::tagName, "名称", 62},    {TfmDruneList::tagLastPrice, "入选价", 56},
    {TfmDruneList::tagZCW, "止损位", 56},   {TfmDruneList::tagYLW, "止盈位", 56},
    {TfmDruneList::tagAdd, "加入自选", 56}, {TfmDruneList::tagZLCB, "主力成本", 62}};
const TCol kSelectCols[] = {
    {TfmDruneList::tagPos, "序号", 47},     {TfmDruneList::tagCode, "代码", 56},
    {TfmDruneList::tagName, "名称", 62},    {TfmDruneList::tagLastPrice, "入选价", 56},
    {TfmDruneList::tagZCW, "止损位", 56},   {TfmDruneList::tagYLW, "止盈位", 56},
    {TfmDruneList::tagZLCB, "主力成本", 62}};
const TCol kMyCols[] = {{TfmDruneList::tagPos, "序号", 41},    {TfmDruneList::tagDate, "入选日", 78},
                        {TfmDruneList::tagCode, "代码", 56},   {TfmDruneList::tagName, "名称", 62},
                        {TfmDruneList::tagDiag, "诊断", 35},   {TfmDruneList::tagChart, "炒股", 45},
                        {TfmDruneList::tagRemove, "移除", 37}, {TfmDruneList::tagSortText, "入选条件", 150}};
const TCol kUpCols[] = {{TfmDruneList::tagPos, "序号", 38},
                        {TfmDruneList::tagCode, "代码", 56},
                        {TfmDruneList::tagName, "名称", 62},
                        {TfmDruneList::tagLJRise, "累积涨幅", 62}};
// Keeps the column count and the widths of kUpCols, because the constructor sizes all four small
// grids from kUpCols.
const TCol kDownCols[] = {{TfmDruneList::tagPos, "序号", 38},
                          {TfmDruneList::tagCode, "代码", 56},
                          {TfmDruneList::tagName, "名称", 62},
                          {TfmDruneList::tagLJRise, "累积跌幅", 62}};

// The array is taken by reference so that N comes from the table itself; a column added to a table
// needs no count changed elsewhere.
template <size_t N>
TfmDruneList::TSource* MakeSource(QObject* AOwner, const TCol (&ACols)[N]) {
    auto* s = new TfmDruneList::TSource(AOwner, ListValue);
    for (const TCol& c : ACols) s->AddColumn(c.Tag, QString::fromUtf8(c.Caption));
    return s;
}

template <size_t N>
void SetWidths(QTableView* AView, const TCol (&ACols)[N]) {
    for (size_t i = 0; i < N; ++i) AView->setColumnWidth(int(i), ACols[i].Width);
}

// Puts a 20-pixel caption above a grid. ACaption is an out parameter: callers that pass a member,
// as for grd1Level1 and cxGridLevel4, can change the text later, which HandOver does. The layout
// makes the box the parent of the grid.
QWidget* Level(QLabel*& ACaption, const char* AName, const QString& AText, QWidget* AGrid) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    ACaption = new QLabel(AText, box);
    ACaption->setObjectName(QString::fromLatin1(AName));
    ACaption->setFixedHeight(20);
    ACaption->setStyleSheet(QStringLiteral("color: #FFD700; font-weight: bold; padding-left: 4px;"));
    lay->addWidget(ACaption);
    lay->addWidget(AGrid);
    return box;
}

// Makes a null-terminated copy of the code with a writable buffer, as CallPluginCmd is given a
// plain pointer. Callers keep the array in a local variable so that the pointer stays valid during
// the call.
QByteArray CodeBytes(const TDruneListRec& r) {
    return QByteArray(DruneText(r.Code).data(), qsizetype(DruneText(r.Code).size()));
}

}  // namespace

// The order matters: the lists come first because the grids are built on them, then the controls,
// the layouts that take the grids in, and the signal connections. My pool is loaded last, when its
// list and grid are both in place.
TfmDruneList::TfmDruneList(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmDruneList"));
    setWindowTitle(QString::fromUtf8("选股器"));
    resize(908, 585);

    DS1 = MakeSource(this, kPickedCols);
    DS_Select = MakeSource(this, kSelectCols);
    DS_LH = MakeSource(this, kUpCols);
    DS_Remove = MakeSource(this, kDownCols);
    DS2 = MakeSource(this, kMyCols);
    DS_LHB2 = MakeSource(this, kUpCols);
    DS_Remove2 = MakeSource(this, kDownCols);
    DataSource = DS1;

    auto style = [this](QObject* s, int c, int r, TGridStyle*& st) { return GetStyle(s, c, r, st); };
    // The grids start without a parent; Level gives each one to its box further down.
    grd1TableView1 = DruneMakeGrid(nullptr, "grd1TableView1", DS1, style);
    grdTvIsSelected = DruneMakeGrid(nullptr, "grdTvIsSelected", DS_Select, style);
    grdTv_LHB = DruneMakeGrid(nullptr, "grdTv_LHB", DS_LH, style);
    grdTv_Remove = DruneMakeGrid(nullptr, "grdTv_Remove", DS_Remove, style);
    cxGridTableView1 = DruneMakeGrid(nullptr, "cxGridTableView1", DS2, style);
    grdTv_LHB2 = DruneMakeGrid(nullptr, "grdTv_LHB2", DS_LHB2, style);
    grdTv_Remove2 = DruneMakeGrid(nullptr, "grdTv_Remove2", DS_Remove2, style);
    SetWidths(grd1TableView1, kPickedCols);
    SetWidths(grdTvIsSelected, kSelectCols);
    SetWidths(cxGridTableView1, kMyCols);
    // One table serves the leaders and the isolation grids alike, since their columns differ in
    // the last caption and not in width.
    for (QTableView* v : {grdTv_LHB, grdTv_Remove, grdTv_LHB2, grdTv_Remove2}) SetWidths(v, kUpCols);
    grd1TableView1->setShowGrid(false);
    cxGridTableView1->setShowGrid(false);

    // Controls above the grids.
    btn3 = new QPushButton(QString::fromUtf8("最新智能选票"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    prgbr1 = new QProgressBar(this);
    prgbr1->setObjectName(QStringLiteral("prgbr1"));
    prgbr1->setFixedWidth(160);
    prgbr1->setTextVisible(false);
    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    btn1 = new QPushButton(QString::fromUtf8("确定"), this);
    btn2 = new QPushButton(QString::fromUtf8("返回"), this);
    // Both buttons stay hidden and serve as triggers: a check box clicks btn1 to apply the
    // criteria, and StartSmartPick clicks btn2 to reset them.
    btn1->hide();
    btn2->hide();
    auto box = [this](QCheckBox*& AChk, const char* AName, const char* AText) {
        AChk = new QCheckBox(QString::fromUtf8(AText), this);
        AChk->setObjectName(QString::fromLatin1(AName));
        AChk->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
        // Uses clicked and not toggled, because setChecked does not emit clicked. ResetCriteria
        // can therefore untick six boxes without the filters being applied again after each one.
        // btn1 has to exist before box is called, as its pointer is read here.
        connect(AChk, &QCheckBox::clicked, btn1, &QPushButton::click);
    };
    box(chk4, "chk4", "公告选股");
    box(chk6, "chk6", "研报选股");
    box(chk5, "chk5", "热点选股");
    box(chk2, "chk2", "趋势选股");
    box(chk3, "chk3", "机构选股");
    box(chk1, "chk1", "Ilvo资金选股");
    auto* use = new QLabel(QString::fromUtf8("使用选股器"), this);
    use->setStyleSheet(QStringLiteral("color: #FFD700;"));
    lbl1->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    connect(btn1, &QPushButton::clicked, this, &TfmDruneList::ApplyCriteria);
    connect(btn2, &QPushButton::clicked, this, &TfmDruneList::ResetCriteria);
    connect(btn3, &QPushButton::clicked, this, &TfmDruneList::StartSmartPick);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 8, 6, 8);
    top->addWidget(btn3);
    top->addWidget(prgbr1);
    top->addWidget(lbl1, 1);
    top->addWidget(use);
    // The order on screen differs from the numbering of the boxes; Checks goes by number, so boxes
    // can be moved here without touching the filters.
    for (QCheckBox* c : {chk4, chk6, chk5, chk2, chk3, chk1}) top->addWidget(c);

    // Left: the picked pool over its leaders and isolation lists.
    QLabel *lhCaption = nullptr, *removeCaption = nullptr, *lh2Caption = nullptr, *remove2Caption = nullptr,
           *myCaption = nullptr;
    auto* pnl1 = new QWidget;
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto* l1 = new QVBoxLayout(pnl1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(Level(grd1Level1, "grd1Level1", QString::fromUtf8("领航票池"), grd1TableView1), 1);
    auto* bottom1 = new QHBoxLayout;
    bottom1->addWidget(Level(lhCaption, "grdLv_LHB", QString::fromUtf8("龙虎榜"), grdTv_LHB));
    bottom1->addWidget(Level(removeCaption, "grdLv_Remove", QString::fromUtf8("隔离区"), grdTv_Remove));
    auto* bottom1Box = new QWidget;
    bottom1Box->setLayout(bottom1);
    bottom1->setContentsMargins(0, 0, 0, 0);
    bottom1Box->setFixedHeight(179);
    l1->addWidget(bottom1Box);

    // Right: the decision pool above my pool and its two lists.
    auto* pnl2 = new QSplitter(Qt::Vertical);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    auto* select = Level(cxGridLevel4, "cxGridLevel4", QString::fromUtf8("决策票池"), grdTvIsSelected);
    select->setMinimumHeight(151);
    pnl2->addWidget(select);
    auto* mine = new QWidget;
    auto* l2 = new QVBoxLayout(mine);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->addWidget(
        Level(myCaption, "cxGridLevel1", QString::fromUtf8("我的票池 (双击删除）"), cxGridTableView1), 1);
    auto* bottom2 = new QHBoxLayout;
    bottom2->setContentsMargins(0, 0, 0, 0);
    bottom2->addWidget(Level(lh2Caption, "grdLv_LHB2", QString::fromUtf8("龙虎榜"), grdTv_LHB2));
    bottom2->addWidget(Level(remove2Caption, "grdLv_Remove2", QString::fromUtf8("隔离区"), grdTv_Remove2));
    auto* bottom2Box = new QWidget;
    bottom2Box->setLayout(bottom2);
    bottom2Box->setFixedHeight(178);
    l2->addWidget(bottom2Box);
    pnl2->addWidget(mine);
    pnl2->setStretchFactor(1, 1);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setHandleWidth(4);
    split->setStyleSheet(QStringLiteral("QSplitter::handle:horizontal { background: #FF8040; }"));  // 4227327
    split->addWidget(pnl1);
    split->addWidget(pnl2);
    // 505 + 403 = 908, the initial width of the window; the splitter scales both parts to the
    // space it really gets.
    split->setSizes({505, 403});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(top);
    lay->addWidget(split, 1);

    // Adding to my pool.
    connect(grd1TableView1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // Compares the column's tag and not its position, so the cell is still found if
        // kPickedCols is reordered. The record index is read from the model because filtered rows
        // make the position on screen unreliable.
        if (DS1->ColumnTag(i.column()) == tagAdd)
            AddToMyLib(DS1, i.data(TCustomDataSourceBase::RecordIndexRole).toInt());
    });
    const std::pair<TDruneTableView*, TSource*> adders[] = {
        {grd1TableView1, DS1}, {grdTvIsSelected, DS_Select}, {grdTv_LHB, DS_LH}, {grdTv_Remove, DS_Remove}};
    // The four lists of the picked side share this handler: a double-click in whichever column
    // adds the row. The init-capture copies source, since a structured binding cannot portably be
    // captured by name.
    for (const auto& [view, source] : adders)
        connect(view, &QTableView::doubleClicked, this, [this, source = source](const QModelIndex& i) {
            AddToMyLib(source, i.data(TCustomDataSourceBase::RecordIndexRole).toInt());
        });
    connect(cxGridTableView1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        MyPoolClick(i.data(TCustomDataSourceBase::RecordIndexRole).toInt(), DS2->ColumnTag(i.column()));
    });
    connect(cxGridTableView1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        MyPoolDoubleClick(i.data(TCustomDataSourceBase::RecordIndexRole).toInt(), DS2->ColumnTag(i.column()));
    });

    FSmartPick = new QTimer(this);
    // An interval of 0 fires each time the event loop has handled its pending events, so painting
    // and input go on between two steps.
    FSmartPick->setInterval(0);
    connect(FSmartPick, &QTimer::timeout, this, &TfmDruneList::SmartPickStep);

    DruneSetRowFilter(grd1TableView1, nullptr);
    DruneSetRowFilter(grdTvIsSelected, nullptr);
    TPluginBase::InitStyles(this);
    LoadMyPool();
}

// BeforeDestruction runs while the grids still exist. Deleting a grid here also takes it out of
// its parent's child list, so the parent does not delete it a second time.
TfmDruneList::~TfmDruneList() {
    BeforeDestruction();
    // The grids go before their lists.
    for (TDruneTableView* v : Views()) delete v;
}

// The full set of grids, used by the destructor and by the loading and saving of the settings. A
// new grid has to be added here to be covered by them.
std::vector<TDruneTableView*> TfmDruneList::Views() const {
    return {grd1TableView1,   grdTvIsSelected, grdTv_LHB,    grdTv_Remove,
            cxGridTableView1, grdTv_LHB2,      grdTv_Remove2};
}

// The gradient fills the whole area behind the child widgets, so the base class's painting is not
// called.
void TfmDruneList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 0));
    g.setColorAt(1, QColor(0xDA, 0xA5, 0x20));
    p.fillRect(rect(), g);
}

// An empty path means "no file" to both callers: LoadMyPool then leaves the pool empty and
// UpdateData logs that nothing is saved. The user id is checked before it becomes part of the
// path, and an exception while resolving the path ends in the same empty result.
std::filesystem::path TfmDruneList::MyPoolFile() {
    const QString user = Global().G_UserID;
    if (!SystemInit::IsUserFolderName(user)) return {};
    try {
        return platform::resolvePath(platform::programDir(),
                                     "UserData/" + user.toStdString() + "/" + C_DRUNE_MYPOOL_FILE);
    } catch (const std::exception&) {
        return {};
    }
}

void TfmDruneList::LoadMyPool() {
    // Cleared before the path is known, so without a usable user folder the list ends up empty and
    // holds no earlier rows.
    DS2->Clear();
    const std::filesystem::path file = MyPoolFile();
    if (!file.empty()) {
        // No store is passed here; the loop below fills in the names. A damaged file is logged and
        // does not end the load: the rows that could be read are still shown.
        TDruneMyPoolLoad got = DruneLoadMyPool(file, nullptr);
        if (!got.Problem.empty())
            FrameworkLog("picker: my pool " + file.string() + " is damaged (" + got.Problem + "); " +
                         (got.SetAside.empty() ? std::string("it could not be set aside")
                                               : "kept as " + got.SetAside.string()));
        // Names come from the store when the window is made.
        TDruneStoreReader store(Global().G_FileManager_SH, Global().G_FileManager_SZ);
        for (TDruneListRec& r : got.Rows)
            DruneSetText(r.Name, DruneNameOf(&store, r.Market, DruneText(r.Code)));
        DS2->Assign(got.Rows);
    }
    DS2->DataChanged();
}

// Parses each row as layout A. The lambda holds the bare AStore pointer, so the store has to live
// for as long as DeliverRows calls the parser.
void TfmDruneList::FillPicked(const QString& AReply, IDruneStore* AStore) {
    DeliverRows<TDruneListRec>(DS1, AReply, [AStore](TDruneListRec* r, const QString& row) {
        DruneParseA(AStore, r, ReplyView(row));
    });
}

// Works on a copy of the picked rows. The isolation and leaders lists are replaced by the result,
// the decision pool is left alone, and changes made to the copied DS1 are not taken back.
void TfmDruneList::Recheck(IDruneStore* AStore) {
    TDrunePickerLists lists;
    lists.DS1 = DS1->Rows();
    DruneRecheck(lists, AStore);
    DS_Remove->Assign(lists.DS_Remove);
    DS_LH->Assign(lists.DS_LH);
    DS1->DataChanged();
    DS_Remove->DataChanged();
    DS_LH->DataChanged();
}

// All four lists get their rows before the first DataChanged, so no grid is told to refresh while
// another list still waits for its part of the new pool. Filters set earlier stay in force and are
// tested against the new rows, as they read the lists at call time.
void TfmDruneList::HandOver(const QString& ACaption, const TDrunePickerLists& ALists) {
    grd1Level1->setText(ACaption + QString::fromUtf8("入选票池"));
    cxGridLevel4->setText(ACaption + QString::fromUtf8("精选票池"));
    DS1->Assign(ALists.DS1);
    DS_Select->Assign(ALists.DS_Select);
    DS_LH->Assign(ALists.DS_LH);
    DS_Remove->Assign(ALists.DS_Remove);
    for (TSource* s : {DS1, DS_Select, DS_LH, DS_Remove}) s->DataChanged();
}

// The values are passed by position, so the members of TDrunePickerChecks have to follow the order
// chk1 to chk6.
TDrunePickerChecks TfmDruneList::Checks() const {
    return {chk1->isChecked(), chk2->isChecked(), chk3->isChecked(),
            chk4->isChecked(), chk5->isChecked(), chk6->isChecked()};
}

// The ticks are copied into the filters, so a later change of a box has no effect until this runs
// again. The two pools are judged by different rules under the same ticks.
void TfmDruneList::ApplyCriteria() {
    const TDrunePickerChecks checks = Checks();
    DruneSetRowFilter(grd1TableView1, [this, checks](int i) {
        // An index outside the list passes. This check also keeps GetRecords within bounds when
        // the list has become shorter since the filter was set.
        return i < 0 || i >= DS1->GetRecordCount() || DrunePickerMainPasses(DS1->GetRecords(i), checks);
    });
    DruneSetRowFilter(grdTvIsSelected, [this, checks](int i) {
        return i < 0 || i >= DS_Select->GetRecordCount() ||
               DrunePickerSelectPasses(DS_Select->GetRecords(i), checks);
    });
}

void TfmDruneList::ResetCriteria() {
    for (QCheckBox* c : {chk1, chk2, chk3, chk4, chk5, chk6}) c->setChecked(false);
    // Both filters go: with every box unticked the decision pool shows all its rows too.
    DruneSetRowFilter(grd1TableView1, nullptr);
    DruneSetRowFilter(grdTvIsSelected, nullptr);
}

// Tries the addition on copies of my three lists and writes them back afterwards, so a refused
// record changes nothing. An index outside the list is ignored.
void TfmDruneList::AddToMyLib(TSource* AList, int ARecordIndex) {
    if (!AList || ARecordIndex < 0 || ARecordIndex >= AList->GetRecordCount()) return;
    std::vector<TDruneListRec> ds2 = DS2->Rows(), lhb2 = DS_LHB2->Rows(), remove2 = DS_Remove2->Rows();
    bool added = false;
    if (!DruneAddToMyPool(ds2, lhb2, remove2, AList->GetRecords(ARecordIndex), &added)) return;
    // Stored and saved whenever the call succeeds, even if added stays false; in that case my
    // leaders and isolation lists are not touched and the plug-in gets no command.
    DS2->Assign(ds2);
    UpdateData();
    if (!added) return;
    CallPluginCmd(QStringLiteral("TPluginDrune"), 101, nullptr, 0);
    // The count serves as the sign of a change: with 3 rows in the list and 4 in the copy the list
    // is replaced, while equal counts leave it and its grid as they are.
    if (int(lhb2.size()) != DS_LHB2->GetRecordCount()) {
        DS_LHB2->Assign(lhb2);
        DS_LHB2->DataChanged();
    }
    if (int(remove2.size()) != DS_Remove2->GetRecordCount()) {
        DS_Remove2->Assign(remove2);
        DS_Remove2->DataChanged();
    }
}

// Call it after DS2 has its final rows, since it refreshes the grid and writes those rows to the
// file. If saving fails, the reason is logged and the change stays visible in the window.
void TfmDruneList::UpdateData() {
    DS2->DataChanged();
    const std::filesystem::path file = MyPoolFile();
    if (file.empty()) {
        FrameworkLog("picker: the user id names no folder; my pool is not saved");
        return;
    }
    try {
        DruneSaveMyPool(file, DS2->Rows());
    } catch (const std::exception& e) {
        FrameworkLog(std::string("picker: my pool not saved: ") + e.what());
    }
}

// Takes the focused row out of my pool and its entry out of the two lists below it, then saves. It
// does nothing when the focused index lies outside DS2.
void TfmDruneList::RemoveFocused() {
    const int i = TTableViewHelper(cxGridTableView1).GetRecordIndex();
    if (i < 0 || i >= DS2->GetRecordCount()) return;
    // A copy, because the record is still needed for the comparisons while rows are being removed.
    const TDruneListRec r = DS2->GetRecords(i);
    for (TSource* s : {DS_Remove2, DS_LHB2})
        for (int k = 0; k < s->GetRecordCount(); ++k) {
            const TDruneListRec o = s->GetRecords(k);
            // The market is compared too, since the same digits can stand for different securities
            // on the two exchanges. memcmp covers the whole fixed-size field, so the bytes after
            // the text have to match as well.
            if (std::memcmp(o.Code, r.Code, sizeof r.Code) == 0 && o.Market == r.Market) {
                s->RemoveAt(k);
                // Leaves the inner loop right after the removal, as the indexes behind k have
                // shifted. The other list is still searched, so a stock found in both leaves both.
                break;
            }
        }
    DS2->RemoveAt(i);
    UpdateData();
    DS_Remove2->DataChanged();
    DS_LHB2->DataChanged();
}

void TfmDruneList::MyPoolClick(int ARecordIndex, int ATag) {
    if (ARecordIndex < 0 || ARecordIndex >= DS2->GetRecordCount()) return;
    const TDruneListRec r = DS2->GetRecords(ARecordIndex);
    QByteArray code = CodeBytes(r);
    switch (ATag) {
        case tagDiag:
            CallPluginCmd(QStringLiteral("TPluginVosk"), 0, code.data(), r.Market);
            break;
        case tagChart:
            CallPluginCmd(QStringLiteral("TPluginBrindle"), 2, code.data(), r.Market);
            CallPluginCmd(QStringLiteral("TPluginBrindle"), 3, code.data(), r.Market);
            break;
        case tagRemove:
            // Goes by the grid's focused row and not by ARecordIndex; pressing the mouse on the
            // cell has normally made the two the same.
            RemoveFocused();
            break;
        default:
            break;
    }
}

// The first click of a double-click has already gone through MyPoolClick, so the commands here
// come on top of that method's commands for the same cell.
void TfmDruneList::MyPoolDoubleClick(int ARecordIndex, int ATag) {
    if (ARecordIndex < 0 || ARecordIndex >= DS2->GetRecordCount()) return;
    const TDruneListRec r = DS2->GetRecords(ARecordIndex);
    QByteArray code = CodeBytes(r);
    switch (ATag) {
        case tagDiag:
            CallPluginCmd(QStringLiteral("TPluginVosk"), 100, code.data(), 0);
            break;
        case tagChart:
            CallPluginCmd(QStringLiteral("TPluginSearchBar"), 0, code.data(), r.Market);
            break;
        default:
            // The 删除 cell's click has already removed the row: a double-click there would
            // otherwise take the next row with it.
            break;
    }
}

// A start during a run is ignored, so position and clock are not reset halfway. The picked,
// leaders and isolation lists are emptied at once, while the decision pool keeps its rows.
void TfmDruneList::StartSmartPick() {
    if (FSmartPick->isActive()) return;
    // Runs ResetCriteria, so that no old filter hides rows of the pool that comes at the end.
    btn2->click();
    for (TSource* s : {DS1, DS_LH, DS_Remove}) {
        s->Clear();
        s->DataChanged();
    }
    const int count = Global().G_StockCodeList ? Global().G_StockCodeList->GetRecordCount() : 0;
    // At least 1, because a progress bar with the range 0 to 0 shows an endless busy animation.
    // With an empty or absent code list the first step ends the run.
    prgbr1->setRange(0, std::max(count, 1));
    prgbr1->setValue(0);
    FSmartPickPos = 0;
    FSmartPickClock.start();
    FSmartPick->start();
}

bool TfmDruneList::SmartPickRunning() const {
    return FSmartPick->isActive();
}

// The steps move the bar and show a name; the picks themselves come from the command at the end.
// With 25 entries the steps show positions 0, 10 and 20, and the fourth finds 30 and finishes. The
// list and its count are fetched anew each time, so a list that shrinks or goes away between steps
// is not read out of bounds.
void TfmDruneList::SmartPickStep() {
    TStockCodeList* list = Global().G_StockCodeList;
    const int count = list ? list->GetRecordCount() : 0;
    // Ten entries a step, each step on its own turn of the event loop, for two seconds at most.
    if (FSmartPickPos < count && FSmartPickClock.elapsed() <= 2000) {
        prgbr1->setValue(FSmartPickPos);
        lbl1->setText(DruneGbkText(list->GetRecords(FSmartPickPos).Name.ToString()));
        FSmartPickPos += 10;
        return;
    }
    // Stopped before the command is sent: no further step can fire during the call, and
    // SmartPickRunning already gives false.
    FSmartPick->stop();
    // The time limit can end the run early, so the bar is set to full here in either case.
    prgbr1->setValue(prgbr1->maximum());
    lbl1->setText(QString::fromUtf8("筛选完成!"));
    // The newest picks: the panel's last pool.
    CallPluginCmd(QStringLiteral("TPluginDrune"), 104, nullptr, kSmartPickPool);
}

void TfmDruneList::ApplyStyles() {
    TPluginBase::InitStyles(this);
    TPluginBase::InitStyles(grd1TableView1, true);
    TPluginBase::InitStyles(cxGridTableView1, true);
    for (QTableView* v : {grdTv_LHB, grdTv_Remove, grdTvIsSelected, grdTv_LHB2, grdTv_Remove2})
        TPluginBase::InitStyles(v, false);
}

// ColIndex is compared with column tags, not screen positions. The action tags depend on the grid:
// 99 gets the name style in the picked grid, and 100 gets it in the others. Tags 101 and 102 get
// the rise and fall styles outside the picked grid; tags with no rule, such as tagSortText, get
// the default text style. A style is set in every case, hence the fixed true.
bool TfmDruneList::GetStyle(QObject* Sender, int ColIndex, int, TGridStyle*& AStyle) {
    const bool picked = Sender == grd1TableView1;
    if ((ColIndex >= 0 && ColIndex <= 2) || (ColIndex >= 11 && ColIndex <= 14) || ColIndex == 16)
        AStyle = Styles[stDefNum][sttNormal];
    else if (ColIndex == 3)
        AStyle = Styles[stCode][sttNormal];
    else if (ColIndex == 4 || ColIndex == (picked ? 99 : 100))
        AStyle = Styles[stName][sttNormal];
    else if (!picked && ColIndex == 101)
        AStyle = Styles[stRise][sttNormal];
    else if (!picked && ColIndex == 102)
        AStyle = Styles[stFall][sttNormal];
    else
        AStyle = Styles[stDefText][sttNormal];
    return true;
}

// Uses the same module handle and version text as SaveConfig; change them in both methods
// together.
void TfmDruneList::LoadConfig() {
    for (TDruneTableView* v : Views())
        if (v) TTableViewHelper(v).LoadConfig(ModuleHandleOf(&fmDruneList), QStringLiteral("1.0"));
}

void TfmDruneList::SaveConfig() {
    for (TDruneTableView* v : Views())
        if (v) TTableViewHelper(v).SaveConfig(ModuleHandleOf(&fmDruneList), QStringLiteral("1.0"));
}

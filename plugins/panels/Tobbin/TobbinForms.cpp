/*
 * Turns the panel's commands into request texts and builds its two windows, all driven by the rows
 * of one tab table. A command is looked up there to find its list number for the request, and the
 * same row picks the columns of the tab's grid. The list window adds grid, page and tab in one
 * loop over that table, so a single index serves all three and the table's order must not differ
 * from theirs. Choosing a tab turns the page and issues that tab's command.
 */
#include "TobbinForms.h"

#include "GridTable.h"
#include "PanelForms.h"

#include <QHeaderView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdlib>

TColumnGridForm* fmTobbinListForm = nullptr;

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

// Command 3 is found at tab 2, whose list is 4, so the text ends in "1,4". The pane has no row in
// the table and repeats list 8 as a literal, which has to change along with the table row of
// "连涨股".
QString TobbinRequest(int ACmd) {
    int list = -1;
    if (ACmd == C_TOBBIN_CMD_PANE)
        list = 8;  // the pane shows the rising runs: the list of tab "连涨股"
    else if (const int tab = TobbinTabOfCommand(ACmd); tab >= 0)
        list = C_TobbinTabs[size_t(tab)].List;
    if (list < 0) return {};
    return QString::fromUtf8("sp_JMW_强弱异常 1,%1").arg(list);
}

// Searches by value because commands are not tab indexes plus one: command 7 sits at index 5 and
// command 6 at index 6.
int TobbinTabOfCommand(int ACmd) {
    for (int i = 0; i < C_TOBBIN_TABS; ++i)
        if (C_TobbinTabs[size_t(i)].Command == ACmd) return i;
    return -1;
}

namespace {

using F = TGridFieldType;
using C = TCellFormat;
using S = TCellStyle;

QString risingRun(const QVariant& ADays, int) {
    return QString::number(ADays.toInt()) + QString::fromUtf8("连涨");
}

// AValues follows the column table, not the reply: element 0 is the first column of
// kWithAbsoluteDays, the signed days. That column must stay first; a reply value of -4 is shown as
// 4.
QVariant absoluteDays(const TGridValues& AValues) {
    return std::abs(AValues[0].toInt());
}

// The reply: type, code, name, days (negative for falling runs), price, change in percent.
const TGridColumn kPane[] = {
    {1, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::None},
    {2, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::None},
    {3, F::Integer, "", C::Custom, stDefText, 0, nullptr, S::None, -1, risingRun},
};

const TGridColumn kPlain[] = {
    {1, F::Text, "代码", C::AsIs, stCode},
    {2, F::Text, "名称", C::AsIs, stName},
    {4, F::Double, "现价", C::Pattern, stDefNum, 0, "0.00"},
    {5, F::Double, "涨幅", C::Pattern, stDefNum, 0, "0.00"},
};
const TGridColumn kWithDays[] = {
    {1, F::Text, "代码", C::AsIs, stCode},
    {2, F::Text, "名称", C::AsIs, stName},
    {3, F::Integer, "天数", C::AsIs, stDefNum},
    {4, F::Double, "现价", C::Pattern, stDefNum, 0, "0.00"},
    {5, F::Double, "涨幅", C::Pattern, stDefNum, 0, "0.00"},
};
// Falling runs show how many days, without the sign.
const TGridColumn kWithAbsoluteDays[] = {
    {3, F::Integer, nullptr, C::AsIs, stDefNum},
    {1, F::Text, "代码", C::AsIs, stCode},
    {2, F::Text, "名称", C::AsIs, stName},
    {-1, F::Integer, "天数", C::AsIs, stDefNum, 0, nullptr, S::Tag, -1, nullptr, absoluteDays},
    {4, F::Double, "现价", C::Pattern, stDefNum, 0, "0.00"},
    {5, F::Double, "涨幅", C::Pattern, stDefNum, 0, "0.00"},
};

// ShowDays is tested first, so AbsoluteDays has no effect on a tab without days.
TGridColumns tabColumns(const TTobbinTab& ATab) {
    if (!ATab.ShowDays) return kPlain;
    return ATab.AbsoluteDays ? TGridColumns(kWithAbsoluteDays) : TGridColumns(kWithDays);
}

}  // namespace

TColumnGridForm* NewTobbinPane() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmTobbin"));
    form->AddCards(QStringLiteral("grdcvgrd1CardView1"), kPane, TGridKind::Pane);
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    // A negative record means that no card was hit. Command 1 is the first tab's, so the list
    // window starts with "今新高".
    form->OnDblClick(0, [](int ARecord, Qt::MouseButton) {
        if (ARecord >= 0) TobbinCallCmd(1);
    });
    FillForm(form, form->View(0));
    return form;
}

TColumnGridForm* NewTobbinList() {
    auto* form = new TColumnGridForm;
    form->setObjectName(QStringLiteral("fmTobbinListForm"));
    form->setWindowTitle(QString::fromUtf8("强弱异动"));
    form->resize(626, 512);
    auto* tabs = new QTabBar(form);
    tabs->setObjectName(QStringLiteral("grd1Tabs"));
    tabs->setExpanding(false);
    auto* pages = new QStackedWidget(form);
    // The views keep the names of their lists (ds1 .. ds10 by list number).
    for (const TTobbinTab& t : C_TobbinTabs) {
        // The object name carries the list number while the grid number is the loop index: the
        // third tab is grid 2 but is named "grd1TableView4".
        QTableView* view =
            form->Grid(form->AddGrid(QStringLiteral("grd1TableView%1").arg(t.List), tabColumns(t)));
        TTableViewHelper helper(view);
        for (int c = 0; c < view->model()->columnCount(); ++c) helper.SetColumnSorting(c, false);
        pages->addWidget(view);
        tabs->addTab(QString::fromUtf8(t.Caption));
    }
    // Connected after the tabs exist: building them selects the first without asking.
    QObject::connect(tabs, &QTabBar::currentChanged, form, [pages](int AIndex) {
        // QTabBar reports -1 when no tab is current, which would index outside the table.
        if (AIndex < 0 || AIndex >= C_TOBBIN_TABS) return;
        pages->setCurrentIndex(AIndex);
        TobbinCallCmd(C_TobbinTabs[size_t(AIndex)].Command);
    });
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);

    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(tabs);
    lay->addWidget(pages);
    TPluginBase::InitStyles(form);
    return form;
}

// Finds the bar by the object name given in NewTobbinList, so the two strings have to stay equal.
// A null list gives null.
QTabBar* TobbinTabs(const TColumnGridForm* AList) {
    return AList ? AList->findChild<QTabBar*>(QStringLiteral("grd1Tabs")) : nullptr;
}

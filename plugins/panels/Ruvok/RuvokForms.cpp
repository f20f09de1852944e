/*
 * Builds the index-futures pane, the quote window and the two article lists. The pane only sends a
 * command number back to the plug-in, whose reply then opens one of the other windows. The quote
 * table works out two of its columns from the values of the same row, and a splitter puts a web
 * page below it. The article lists share one builder and open their articles themselves.
 */
#include "RuvokForms.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "WebFormBase.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QWebEngineView>

// These pointers are the plug-in's handle on its open windows. Their addresses also identify this
// library when layouts are assigned an owner.
TColumnGridForm* fmRuvok_Index = nullptr;
TColumnGridForm* fmRuvok_QZYB = nullptr;
TColumnGridForm* fmRuvok_QZXY = nullptr;

void RuvokOpenCommand(int ACmd);  // Ruvok.Plugin.cpp

namespace {

using F = TGridFieldType;
using C = TCellFormat;
using S = TCellStyle;

// Table indexes of the quote table.
enum : int { kLast = 2, kRise = C_RUVOK_RISE, kYClose = 7 };

// Values are indexed by position in kQuotes, not by reply field: the previous close is field 6 but
// position 7, because the computed change sits at position 3. Inserting or moving a column means
// adjusting these indexes. A last price of 3210 against a close of 3200 gives 10.
QVariant rise(const TGridValues& AValues) {
    return AValues[kLast].toDouble() - AValues[kYClose].toDouble();
}

// Percent of the previous close; 0 without one.
QVariant riseRange(const TGridValues& AValues) {
    // Uses the change already worked out at position 3, so that column must stay ahead of this
    // one. A change of 10 on a close of 3200 gives 0.3125, shown as 0.31; the zero test avoids a
    // division by zero.
    const double yclose = AValues[kYClose].toDouble();
    return yclose != 0 ? AValues[kRise].toDouble() * 100 / yclose : 0.0;
}

// The price, change and percent by the change; open, high and low against the previous close.
const TGridColumn kQuotes[] = {
    {0, F::Text, "代码", C::AsIs, stCode, 70},
    {1, F::Text, "名称", C::AsIs, stName, 140},
    {2, F::Double, "最新", C::Pattern, stDefNum, 56, "0.00", S::RiseFall, kRise},
    {-1, F::Double, "涨跌", C::Pattern, stDefNum, 56, "0.00", S::RiseFall, -1, nullptr, rise},
    {3, F::Double, "开盘", C::Pattern, stDefNum, 56, "0.00", S::RiseFallVs, kYClose},
    {4, F::Double, "最高", C::Pattern, stDefNum, 56, "0.00", S::RiseFallVs, kYClose},
    {5, F::Double, "最低", C::Pattern, stDefNum, 56, "0.00", S::RiseFallVs, kYClose},
    {6, F::Double, "前收", C::Pattern, stDefNum, 56, "0.00"},
    {-1, F::Double, "涨幅", C::Pattern, stDefNum, 56, "0.00", S::RiseFall, kRise, nullptr, riseRange},
};

// The article's number must stay at position 0, where the double-click reads it.
const TGridColumn kArticles[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},  // the article
    {1, F::Date, "日期", C::DatePattern, stDate, 130, "yyyy-mm-dd hh:nn"},
    {2, F::Text, "标题", C::AsIs, stDefText},
};

}  // namespace

TGridColumns RuvokQuoteColumns() {
    return kQuotes;
}

namespace {

// The windows' tables: 20-pixel rows under centred captions.
QTableView* addTable(TColumnGridForm* AForm, TGridColumns AColumns) {
    QTableView* view = AForm->Grid(AForm->AddGrid(QStringLiteral("grdtvgrd1TableView1"), AColumns));
    SetPanelTableLook(view);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return view;
}

// The two lists differ only in object name and caption; columns, size and double-click are common,
// so a change here reaches both.
TColumnGridForm* newArticles(const char* AName, const char* ACaption) {
    auto* form = new TColumnGridForm;
    form->setObjectName(QString::fromLatin1(AName));
    form->setWindowTitle(QString::fromUtf8(ACaption));
    form->resize(472, 243);
    FillForm(form, addTable(form, kArticles));
    TColumnDataSource* list = form->Source(0);
    form->OnDblClick(0, [list](int ARecord, Qt::MouseButton) {
        if (list->Values(ARecord)) ShowArticle(C_CMD_ARTICLE, 2, list->Value(ARecord, 0).toInt());
    });
    // Both lists keep their layouts under the first one's library.
    form->SetConfigOwner(ModuleHandleOf(&fmRuvok_QZYB), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    TPluginBase::InitStyles(form);
    return form;
}

}  // namespace

QUrl RuvokPageUrl() {
    // The leading slash makes the path absolute: it replaces any path of the site's address and
    // keeps its scheme and host.
    return InfoSiteUrl().resolved(QUrl(QStringLiteral("/IF/?css=jmw2010")));
}

TColumnGridForm* NewRuvokPane() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmRuvokGrid"));
    form->AddCards(QStringLiteral("grdcvgrd1CardView1"), C_PanelTitleCards, TGridKind::Pane);
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    // A card's ID names the window it opens.
    TColumnDataSource* entries = form->Source(0);
    form->OnDblClick(0, [entries](int ARecord, Qt::MouseButton) {
        // A record without values yields 0, which the range test below rejects along with unknown
        // entries. An ID of 2 opens the report list.
        const int id = entries->Values(ARecord) ? entries->Value(ARecord, 0).toInt() : 0;
        if (id >= 1 && id <= 3) RuvokOpenCommand(id);
    });
    FillForm(form, form->View(0));
    return form;
}

TColumnGridForm* NewRuvokIndex() {
    auto* form = new TColumnGridForm;
    form->setObjectName(QStringLiteral("fmRuvok_Index"));
    form->setWindowTitle(QStringLiteral("股指期货"));
    form->resize(616, 508);
    QTableView* table = addTable(form, kQuotes);

    auto* split = new QSplitter(Qt::Vertical, form);
    // RuvokSplitter and RuvokPage find these parts by object name, so "spl1" and "wb1" must match
    // in both places.
    split->setObjectName(QStringLiteral("spl1"));
    split->setHandleWidth(8);
    split->addWidget(table);
    auto* page = new QWebEngineView(split);
    page->setObjectName(QStringLiteral("wb1"));
    ShowOwnPageOnLoadFailure(page);
    split->addWidget(page);
    // The heights add up to the window's 508: 137 for the table, 8 for the handle and 363 for the
    // page. The stretch factor then gives extra height to the page when the window grows.
    split->setSizes({137, 508 - 137 - 8});
    split->setStretchFactor(1, 1);
    FillForm(form, split);
    form->SetConfigOwner(ModuleHandleOf(&fmRuvok_Index), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    TPluginBase::InitStyles(form);
    // Loading starts last, once the failure handling is attached and the page has its place in the
    // window.
    page->setUrl(RuvokPageUrl());
    return form;
}

TColumnGridForm* NewRuvokReports() {
    return newArticles("fmRuvok_QZYB", "期指研报");
}

TColumnGridForm* NewRuvokSchool() {
    return newArticles("fmRuvok_QZXY", "期指学院");
}

QSplitter* RuvokSplitter(const TColumnGridForm* AIndex) {
    return AIndex ? AIndex->findChild<QSplitter*>(QStringLiteral("spl1")) : nullptr;
}

// The page is a child of the splitter, not of the form; findChild still reaches it because it
// searches recursively by default.
QWebEngineView* RuvokPage(const TColumnGridForm* AIndex) {
    return AIndex ? AIndex->findChild<QWebEngineView*>(QStringLiteral("wb1")) : nullptr;
}

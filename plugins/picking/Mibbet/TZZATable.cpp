/*
 * Sets up a column-table form as a plain list of titles and ties a double-click to opening the
 * article. The number column travels with each record only so that the click can find its article.
 */
#include "TZZATable.h"

#include "ArticleCommands.h"
#include "GridTable.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// The number column has no caption. Its place must agree with C_TZZA_ID, by which the double-click
// handler reads the article's number.
const TGridColumn kTitles[] = {
    {0, TGridFieldType::Integer, nullptr, TCellFormat::AsIs, stDefText},
    {1, TGridFieldType::Text, "标题", TCellFormat::AsIs, stDefText},
};

}  // namespace

TGridColumns TZZAColumns() {
    return kTitles;
}

TColumnGridForm* NewTZZATable() {
    auto* form = new TColumnTableForm;
    form->setObjectName(QStringLiteral("fmTZZATable"));
    form->resize(300, 230);
    QTableView* view = form->Grid(form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kTitles));
    // The titles stand in the server's order.
    TTableViewHelper(view).SetColumnSorting(0, false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->horizontalHeader()->hide();
    view->setShowGrid(false);
    form->SetCellHints(0);
    // The selection shows only while the list has the focus.
    QPalette pal = view->palette();
    // The row stays selected; its inactive colours are merely set to those of an ordinary row, so
    // it does not stand out.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    view->setPalette(pal);
    TColumnDataSource* titles = form->Source(0);
    form->OnDblClick(0, [titles](int ARecord, Qt::MouseButton) {
        // A record without values opens nothing, and its number is read only after this test.
        if (titles->Values(ARecord))
            ShowArticle(C_CMD_ARTICLE, C_TZZA_ARTICLE_TABLE, titles->Value(ARecord, C_TZZA_ID).toInt());
    });
    form->SetScrollBarSize(7);
    FillForm(form, view);
    TPluginBase::InitStyles(form);
    return form;
}

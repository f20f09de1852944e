/*
 * Builds the article table and its request texts. A static column list says which reply fields are
 * read and how they look, and NewJaspeTable attaches it to grid 0 of a new form. The plug-in later
 * fills source 0, from which the double-click handler takes the article number.
 */
#include "JaspeTable.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "PanelForms.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// The first number is the field's place in the reply row, so field 2 is skipped. The order of the
// entries must agree with C_JASPE_ID and C_JASPE_TIME, which index this list.
const TGridColumn kArticles[] = {
    {0, TGridFieldType::Integer, nullptr, TCellFormat::AsIs, stDefText},
    {1, TGridFieldType::Date, "时间", TCellFormat::ListDate, stDate, 54},
    {3, TGridFieldType::Text, "标题", TCellFormat::AsIs, stDefText},
};

}  // namespace

QString JaspeRequest(int AUserLv) {
    return QString::fromUtf8("sp_JMW_专家团 0,%1").arg(AUserLv);
}

QString JaspeCacheText() {
    // A fixed 16 gives users of every level one shared cache text.
    return JaspeRequest(16);
}

TGridColumns JaspeColumns() {
    return kArticles;
}

TColumnGridForm* NewJaspeTable() {
    auto* form = new TColumnTableForm;
    form->setObjectName(QStringLiteral("fmJaspeTable"));
    QTableView* view = form->Grid(form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kArticles));
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(40);
    TColumnDataSource* list = form->Source(0);
    form->OnDblClick(0, [list](int ARecord, Qt::MouseButton) {
        // Without values for the record there is no article number to open.
        if (list->Values(ARecord))
            ShowArticle(C_CMD_ARTICLE, C_JASPE_ARTICLE_TBL, list->Value(ARecord, C_JASPE_ID).toInt());
    });
    // The address of a static object in this library identifies the module. The version repeats
    // the one in TPluginJaspe::Version().
    form->SetConfigOwner(ModuleHandleOf(&kArticles), QStringLiteral("1.1"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    FillForm(form, view);
    form->resize(470, 230);
    TPluginBase::InitStyles(form);
    return form;
}

/*
 * Builds a news-list window from one row of a constant table and writes the request text that
 * fills it. The list kind is the link: it picks the table row, goes to the server as the first
 * request argument and indexes FerrulForms, where the reply finds its window. Double-clicking an
 * item passes its number and the kind's article table to the article plug-in.
 */
#include "FerrulList.h"

#include "ArticleCommands.h"
#include "GridTable.h"

#include <QHeaderView>
#include <QTableView>

TColumnGridForm* FerrulForms[C_FERRUL_KINDS] = {};

// A row's position is its kind number in requests and menu commands, so moving a row changes which
// list its window asks for.
const TFerrulKind C_FerrulKinds[C_FERRUL_KINDS] = {
    {"异动点评", "fmFerrulYDDP", 2, false, 472, 243, 0, 0, "Tahoma", 11},
    {"事件点评", "fmFerrulSJDP", 2, false, 698, 383, 110, 340, "Tahoma", 11},
    {"业绩点评", "fmFerrulYJDP", 2, true, 472, 243, 0, 0, "Tahoma", 11},
    {"公司公告", "fmFerrulGSGG", 0, false, 472, 243, 0, 0, "Tahoma", 11},
    {"公司新闻", "fmFerrulGSXW", 0, true, 472, 243, 0, 0, "Tahoma", 11},
    {"港股追踪", "fmFerrulGGZZ", 1, false, 472, 243, 0, 0, "Tahoma", 11},
    {"板块风云", "fmFerrulBKFY", 5, false, 472, 243, 0, 0, "宋体", 12},
    {"财经新闻", "fmFerrulCJXW", 1, false, 472, 243, 0, 0, "Tahoma", 11},
    {"大盘分析", "fmFerrulDPFX", 5, false, 472, 243, 0, 0, "Tahoma", 11},
};

QString FerrulRequest(int AKind, int AUserLv) {
    // Kind 3 for level 5 gives "sp_JMW_Harrowin资讯 3,5".
    return QString::fromUtf8("sp_JMW_Harrowin资讯 %1,%2").arg(AKind).arg(AUserLv);
}

namespace {

using F = TGridFieldType;
using C = TCellFormat;

const TGridColumn kLenient[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},
    {1, F::Date, "日期", C::DatePattern, stDate, 0, "YY-MM-DD HH:NN"},
    {2, F::Text, "标题", C::AsIs, stDefText},
};
const TGridColumn kStrict[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},
    {1, F::StrictDate, "日期", C::DatePattern, stDate, 0, "YY-MM-DD HH:NN"},
    {2, F::Text, "标题", C::AsIs, stDefText},
};

}  // namespace

TGridColumns FerrulColumns(bool AStrictDate) {
    return AStrictDate ? TGridColumns(kStrict) : TGridColumns(kLenient);
}

// AKind indexes the table unchecked; OpenList tests the range first.
TColumnGridForm* NewFerrulList(int AKind) {
    const TFerrulKind& k = C_FerrulKinds[AKind];
    auto* form = new TColumnGridForm;
    form->setObjectName(QString::fromLatin1(k.FormName));
    form->setWindowTitle(QString::fromUtf8(k.Capton));
    QFont f(QString::fromUtf8(k.FontFamily));
    f.setPixelSize(k.FontPixels);
    form->setFont(f);
    form->resize(k.Width, k.Height);

    QTableView* view =
        form->Grid(form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), FerrulColumns(k.StrictDate)));
    view->setShowGrid(false);
    view->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid #c0c0c0; }"));
    view->horizontalHeader()->setStretchLastSection(true);
    if (k.DateWidth > 0) view->setColumnWidth(0, k.DateWidth);
    // View columns skip the hidden article number, so 0 is the date and 1 the title. Without a
    // title width the date gets 110, replacing any DateWidth set just above, and the title
    // stretches over the rest.
    if (k.TitleWidth > 0)
        view->setColumnWidth(1, k.TitleWidth);
    else
        view->setColumnWidth(0, 110);
    TColumnDataSource* list = form->Source(0);
    form->OnDblClick(0, [list, tbl = k.Tbl](int ARecord, Qt::MouseButton) {
        // Values is tested first because a double-click need not hit a record.
        if (list->Values(ARecord)) ShowArticle(C_CMD_ARTICLE, tbl, list->Value(ARecord, 0).toInt());
    });
    form->SetConfigOwner(ModuleHandleOf(&FerrulForms), QStringLiteral("1.0"));
    FillForm(form, view);
    TPluginBase::InitStyles(form);
    return form;
}

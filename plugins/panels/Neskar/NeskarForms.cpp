/*
 * Builds the four hot-sector windows from static column tables and wires their double-clicks. A
 * click on the sector pane opens the sector table, a click there sends the sector's code with two
 * further commands, and a click in the detail's article grid opens an article; the reports pane
 * opens its articles directly. The builders only lay out and connect, and the rows come later
 * through each form's Source. The column tables and the double-click handlers depend on each
 * other, because the handlers read values by column position.
 */
#include "NeskarForms.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "PanelForms.h"
#include "gbkText.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

void NeskarOpenCommand(int ACmd, const QByteArray& ACode);  // Neskar.Plugin.cpp

// The sign and size of the gain pick a row, and the record index picks a phrase within it, so
// neighbouring cards with similar gains read differently while the same card keeps its phrase. A
// gain of 3.2 on record 11 falls in band 1, and 11 % 6 = 5 gives "盘中拉高"; a gain of -3 on record 7
// falls in band 3, and 7 % 5 = 2 gives "小幅滑落".
QString NeskarPhrase(double x, int r) {
    static const char* const kPhrases[6][6] = {
        {"强势上攻", "快速飙升", "强势井喷", "发力狂拉", "一飞冲天", nullptr},
        {"急速拉升", "大幅上涨", "急速上扬", "快速上涨", "大幅拉升", "盘中拉高"},
        {"微幅上涨", "小幅上扬", "稳步攀升", "悄然拉抬", "震荡爬升", nullptr},
        {"小幅下挫", "微幅下跌", "小幅滑落", "今日回调", "微幅下调", nullptr},
        {"大幅下跌", "急速下挫", "快速下行", "展开调整", "盘中急挫", nullptr},
        {"大幅暴跌", "盘中狂跌", "加速下行", "深幅下调", "大幅跳水", nullptr},
    };
    // Must come before the bands: a zero would otherwise land in band 3 as a fall, NaN fails every
    // comparison and would end in band 5, and a negative r would give a negative index.
    if (x == 0 || std::isnan(x) || r < 0) return QString();  // 0 (and a gain that is no number) has no phrase
    int band;
    // The lower edge belongs to the band: 6 is band 0, 3 is band 1, -3 is band 3 and -6 is band 4.
    if (x >= 6)
        band = 0;
    else if (x >= 3)
        band = 1;
    else if (x > 0)
        band = 2;
    else if (x >= -3)
        band = 3;
    else if (x >= -6)
        band = 4;
    else
        band = 5;
    // Only row 1 holds six phrases. The other rows end in nullptr, and the modulus of 5 keeps that
    // slot from being reached.
    const int k = r % (band == 1 ? 6 : 5);
    return QString::fromUtf8(kPhrases[band][k]);
}

namespace {

using F = TGridFieldType;
using C = TCellFormat;
using S = TCellStyle;

QString phraseText(const QVariant& ARise, int ARecord) {
    return NeskarPhrase(ARise.toDouble(), ARecord);
}

// The pane: the sector, its phrase and its gain, in the pane's own grey.
const TGridColumn kSectorPane[] = {
    {1, F::Text, "", C::AsIs, stDefText, 0, nullptr, S::None},
    {2, F::Double, "", C::Custom, stDefText, 0, nullptr, S::None, -1, phraseText},
    {2, F::Double, "", C::Pattern, stDefText, 0, "0.00%", S::None},
};

const TGridColumn kSectorTable[] = {
    {0, F::Text, nullptr, C::AsIs, stDefText},  // the code the detail asks by
    {1, F::Text, "板块", C::AsIs, stOrg},
    {2, F::Double, "领先涨幅", C::Pattern, stDefNum, 0, "0.00", S::RiseFall},
    {3, F::Text, "龙头", C::AsIs, stName},
};

const TGridColumn kSectorCard[] = {
    {0, F::Text, nullptr, C::AsIs, stDefText},  // the code it was asked by
    {1, F::Text, "板块", C::AsIs, stOrg},
    {2, F::Double, "领先涨幅", C::Pattern, stDefNum, 0, "0.00", S::RiseFall},
    {3, F::Integer, "上涨家数", C::AsIs, stDefNum},
    {4, F::Integer, "下跌家数", C::AsIs, stDefNum},
};

// The date is reply field 3 but stands ahead of the title, field 2. The two leading entries must
// keep positions 0 and 1, since the double-click reads them there.
const TGridColumn kSectorArticles[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},  // the article's table
    {1, F::Integer, nullptr, C::AsIs, stDefText},  // and its number
    {3, F::Date, "", C::ListDate, stDate},
    {2, F::Text, "", C::AsIs, stDefText},
};

// The table and detail layouts are kept per version of this library.
TModuleHandle layoutModule() {
    // An address inside this library is enough to identify it; kSectorTable serves as that
    // address.
    return ModuleHandleOf(&kSectorTable);
}

void setSongFont(QWidget* AForm) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    AForm->setFont(f);
}

// The cell text is Unicode, while the open commands take the code as GBK bytes, hence the
// conversion by way of UTF-8.
QByteArray sectorCode(const TColumnDataSource& ASource, int ARecord) {
    return QByteArray::fromStdString(
        platform::utf8ToGbk(ASource.Value(ARecord, C_NESKAR_SECTOR_CODE).toString().toStdString()));
}

}  // namespace

TColumnGridForm* NewNeskarPane() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmNeskarGrid"));
    setSongFont(form);
    form->AddCards(QStringLiteral("grdcvgrd1CardView1"), kSectorPane, TGridKind::Pane);
    form->Cards(0)->SetContentStyle(PanelGreyStyle());
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    // The left button anywhere on the pane opens the sector table.
    form->OnDblClick(0, [](int, Qt::MouseButton AButton) {
        if (AButton == Qt::LeftButton) NeskarOpenCommand(2, QByteArray());
    });
    FillForm(form, form->View(0));
    return form;
}

TColumnGridForm* NewNeskarTable() {
    auto* form = new TColumnTableForm;
    form->setObjectName(QString::fromLatin1(C_NESKAR_TABLE));
    form->setWindowTitle(QStringLiteral("热点直击"));
    form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kSectorTable);
    SetPanelTableLook(form->Grid(0));
    form->Grid(0)->horizontalHeader()->setStretchLastSection(false);
    form->SetConfigOwner(layoutModule(), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    TColumnDataSource* sectors = form->Source(0);
    form->OnDblClick(0, [sectors](int ARecord, Qt::MouseButton) {
        // A record without values has no code to send, so the click is dropped.
        if (!sectors->Values(ARecord)) return;
        // Taken once, so both commands ask about the same sector.
        const QByteArray code = sectorCode(*sectors, ARecord);
        NeskarOpenCommand(3, code);
        NeskarOpenCommand(4, code);
    });
    FillForm(form, form->View(0));
    TPluginBase::InitStyles(form);
    return form;
}

TColumnGridForm* NewNeskarDetail() {
    auto* form = new TColumnDetailForm;
    form->setObjectName(QString::fromLatin1(C_NESKAR_DETAIL));
    form->setWindowTitle(QStringLiteral("相关信息"));
    form->AddCards(QStringLiteral("grdcvgrd2CardView1"), kSectorCard, TGridKind::Cards);
    TGridCardView* card = form->Cards(0);
    TCardViewOptions o;
    o.CardAutoWidth = true;
    o.CardIndent = 7;
    o.HideSelection = true;
    o.FocusRect = false;
    card->SetOptions(o);
    // Fits the card area to one card: its height, an indent of 7 above and below, and 4 more
    // pixels, so a card 60 high gives 78. With this height fixed, the layout gives the remaining
    // space to the articles.
    card->setFixedHeight(card->CardSize().height() + 2 * o.CardIndent + 4);

    form->AddGrid(QStringLiteral("grdtvgrd1TableView1"), kSectorArticles);
    QTableView* articles = form->Grid(C_NESKAR_ARTICLES);
    SetPanelTableLook(articles);
    articles->horizontalHeader()->hide();
    articles->horizontalHeader()->setStretchLastSection(false);
    // The call without an index sets every section, so it has to precede the one for section 0; in
    // reverse order it would undo the fit to contents.
    articles->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    articles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TColumnDataSource* list = form->Source(C_NESKAR_ARTICLES);
    form->OnDblClick(C_NESKAR_ARTICLES, [list](int ARecord, Qt::MouseButton) {
        // Here the article's table comes from the row itself, unlike the reports pane, which
        // passes a constant 2.
        if (list->Values(ARecord))
            ShowArticle(C_CMD_ARTICLE, list->Value(ARecord, 0).toInt(),
                        list->Value(ARecord, C_NESKAR_ARTICLE_ID).toInt());
    });
    form->SetConfigOwner(layoutModule(), QStringLiteral("1.0"));
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);

    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(card);
    lay->addWidget(articles);
    TPluginBase::InitStyles(form);
    return form;
}

TColumnGridForm* NewNeskarReports() {
    auto* form = new TColumnPaneForm;
    form->setObjectName(QStringLiteral("fmNeskar_Neskar"));
    form->AddCards(QStringLiteral("grdcvgrd1CardView1"), C_PanelTitleCards, TGridKind::Pane);
    form->Cards(0)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->SetScrollBarSize(C_PANEL_SCROLL_BAR);
    TColumnDataSource* reports = form->Source(0);
    form->OnDblClick(0, [reports](int ARecord, Qt::MouseButton) {
        if (reports->Values(ARecord)) ShowArticle(C_CMD_ARTICLE_SKIN, 2, reports->Value(ARecord, 0).toInt());
    });
    FillForm(form, form->View(0));
    return form;
}

/*
 * Builds a panel of a caption, a skin strip and a five-column stock table, and fills the table
 * from a text reply. The constructor creates the child widgets without placing them; resizeEvent
 * sets their geometry and leaves a gap in which paintEvent draws the strip. FillPool lets the
 * reader cut the reply into rows, parses each one with the help of the store and turns it into
 * table cells.
 */
#include "DruneGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>

#include "JMWProtocol_V1.h"
#include "gbkText.h"
#include "programPath.h"

namespace {

constexpr int kCaptionHeight = 21;

QString FromGbk(const std::string& AGbk) {
    return QString::fromStdString(platform::gbkToUtf8(AGbk));
}

QTableWidgetItem* Cell(const QString& AText, Qt::Alignment AAlign) {
    auto* item = new QTableWidgetItem(AText);
    item->setTextAlignment(AAlign | Qt::AlignVCenter);
    return item;
}

}  // namespace

TfmDruneGrid::TfmDruneGrid(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmDruneGrid"));
    resize(580, 243);
    // A failed load leaves a null image of size 0 x 0, and paintEvent then draws no strip.
    FSubHeader.load(QString::fromStdString(
        platform::resolvePath(platform::programDir(), "skins/ColumnSkin/SubHeader.bmp").string()));
    cxgrpbx1 = new QLabel(QString::fromUtf8("Brimsel选股器"), this);
    cxgrpbx1->setObjectName(QStringLiteral("cxgrpbx1"));
    cxgrpbx1->setAlignment(Qt::AlignCenter);
    cxGrid1TableView1 = new QTableWidget(0, 5, this);
    cxGrid1TableView1->setObjectName(QStringLiteral("cxGrid1TableView1"));
    cxGrid1TableView1->setHorizontalHeaderLabels(
        {QString::fromUtf8("代码"), QString::fromUtf8("名称"), QString::fromUtf8("入选日期"),
         QString::fromUtf8("累积涨幅"), QString::fromUtf8("选股票池")});
    const int widths[] = {56, 62, 62, 58, 62};
    for (int c = 0; c < 5; ++c) cxGrid1TableView1->setColumnWidth(c, widths[c]);
    cxGrid1TableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1TableView1->verticalHeader()->hide();
    cxGrid1TableView1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1TableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Must stay off while FillPool runs: with sorting on, setItem could move row n before its
    // other cells are set.
    cxGrid1TableView1->setSortingEnabled(false);
    TPluginBase::InitStyles(this);
}

TfmDruneGrid::~TfmDruneGrid() = default;

void TfmDruneGrid::resizeEvent(QResizeEvent* e) {
    TPluginStockFormBase::resizeEvent(e);
    cxgrpbx1->setGeometry(0, 0, width(), kCaptionHeight);
    // The 25 pixels hold the strip that paintEvent draws from y = 23 to 44. At the initial height
    // of 243 the table gets 243 - 21 - 25 = 197; a very low window gives 0 instead of a negative
    // height.
    cxGrid1TableView1->setGeometry(0, kCaptionHeight + 25, width(),
                                   std::max(0, height() - kCaptionHeight - 25));
}

void TfmDruneGrid::paintEvent(QPaintEvent* e) {
    TPluginStockFormBase::paintEvent(e);
    // The header strip: the skin picture without its one-pixel border, stretched.
    if (FSubHeader.width() <= 2 || FSubHeader.height() <= 2) return;
    QPainter p(this);
    p.drawImage(QRect(0, kCaptionHeight + 2, width(), kCaptionHeight), FSubHeader,
                QRect(1, 1, FSubHeader.width() - 2, FSubHeader.height() - 2));
}

// The old rows go first, so an empty reply leaves an empty table.
void TfmDruneGrid::FillPool(const QString& AReply, IDruneStore* AStore) {
    QTableWidget* t = cxGrid1TableView1;
    t->setRowCount(0);
    TReplyRowReader reader(ReplyView(AReply));
    std::u16string_view row;
    while (reader.Next(row)) {
        TDrunePanelRow r;
        DruneParsePanelRow(AStore, &r, row);
        const int n = t->rowCount();
        t->insertRow(n);
        t->setItem(n, 0, Cell(ReplyString(r.Code), Qt::AlignLeft));
        t->setItem(n, 1, Cell(FromGbk(r.Name), Qt::AlignLeft));
        t->setItem(n, 2, Cell(QString::fromStdString(IntDateMonthDay(r.Date)), Qt::AlignHCenter));
        // Rise is already in percent: 3.16 shows as "3.2%".
        t->setItem(n, 3, Cell(QString::number(r.Rise, 'f', 1) + QLatin1Char('%'), Qt::AlignRight));
        t->setItem(n, 4, Cell(ReplyString(r.PoolText), Qt::AlignHCenter));
    }
    // Asked after the loop, when the reader has stopped; rows read up to then stay in the table.
    LogReplyRefusal(reader, "picker panel");
}

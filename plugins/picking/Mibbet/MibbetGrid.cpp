/*
 * Turns a pool reply into table rows and draws the panel around them. ShowPool passes the text to
 * MibbetParsePool, which logs each record and copies it into a row, and then fills the table cell
 * by cell with the name, the rise and the day as text. The header strip is not a widget:
 * paintEvent draws it in the gap that LayoutChildren leaves between caption and table, so both
 * have to work from the same CaptionHeight.
 */
#include "MibbetGrid.h"

#include "FrameworkLog.h"
#include "Global.h"
#include "LogUtils.h"
#include "MibbetPool.h"
#include "QolmUtils.h"
#include "dateTime.h"
#include "gbkText.h"
#include "stkFiles.h"
#include "stkRealtimeFiles.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>

namespace {

QTableWidgetItem* cell(const QString& AText, Qt::Alignment AAlign) {
    auto* item = new QTableWidgetItem(AText);
    item->setTextAlignment(AAlign | Qt::AlignVCenter);
    // Without ItemIsEditable a cell stays read-only whatever edit triggers the view is given.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

std::vector<TMibbetPoolRow> MibbetParsePool(const QString& AText) {
    std::vector<TMibbetPoolRow> rows;
    std::string refusal;
    // The call runs once, before the first pass, so refusal is already set when the loop starts.
    // r.Text is a view into the reply and is used only inside the loop; the row keeps its own copy
    // of the code.
    for (const TMibbetPoolRecord& r : MibbetPoolRecords(ReplyView(AText), &refusal)) {
        // Positions are logged counting from 1, so a record at the very start gives iSt=1. The
        // record's text goes in with the last arg, so a percent sign in it is not taken for a
        // placeholder.
        if (Global().G_Log)
            Global().G_Log->AddLog(QStringLiteral("iSt=%1 iPos=%2 stmp=%3")
                                       .arg(r.Start + 1)
                                       .arg(r.Pos + 1)
                                       .arg(QString::fromUtf16(r.Text.data(), qsizetype(r.Text.size()))),
                                   true, true, true);
        rows.push_back({QString::fromStdU16String(r.Code), r.Market, r.BDate, r.Rise});
    }
    if (!refusal.empty()) FrameworkLog(refusal);
    return rows;
}

QString MibbetRiseText(double ARise) {
    return FormatFloatPattern(ARise, QStringLiteral("0.0%"));
}

QString MibbetStockName(const QString& ACode, int AMarket) {
    // StoreStockName takes the market first, the reverse of the order here.
    return StoreStockName(AMarket, ACode);
}

TfmMibbetGrid::TfmMibbetGrid(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmMibbetGrid"));
    // Qt holds the resize event of a widget that is not yet shown back until it is, so resizeEvent
    // does not run here, before the children exist.
    resize(472, 243);

    grpbx1 = new QLabel(QString::fromUtf8("Tovrin炒股器"), this);
    grpbx1->setObjectName(QStringLiteral("grpbx1"));
    grpbx1->setAlignment(Qt::AlignCenter);
    grpbx1->setFrameShape(QFrame::Box);

    cxGrid1TableView1 = new QTableWidget(0, colCount, this);
    cxGrid1TableView1->setObjectName(QStringLiteral("cxGrid1TableView1"));
    cxGrid1TableView1->setHorizontalHeaderLabels({QString::fromUtf8("代码"), QString::fromUtf8("名称"),
                                                  QString::fromUtf8("累积涨幅"),
                                                  QString::fromUtf8("发出B点")});
    cxGrid1TableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1TableView1->setColumnWidth(colRise, 72);
    cxGrid1TableView1->setColumnWidth(colBPoint, 112);
    cxGrid1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1TableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1TableView1->verticalHeader()->hide();
    // With sorting on, setItem could move a row while ShowPool is still filling it, and its
    // remaining cells would land in another row.
    cxGrid1TableView1->setSortingEnabled(false);

    FSubHeader.load(SubHeaderFile());
    LayoutChildren();
    TPluginBase::InitStyles(this);
}

TfmMibbetGrid::~TfmMibbetGrid() = default;

QString TfmMibbetGrid::SubHeaderFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/skins/ColumnSkin/SubHeader.bmp");
}

void TfmMibbetGrid::ShowPool(const QString& AText) {
    const std::vector<TMibbetPoolRow> rows = MibbetParsePool(AText);
    // Going through zero rows deletes the old cells, so nothing of the previous reply stays
    // behind; a reply without records leaves the table empty.
    cxGrid1TableView1->setRowCount(0);
    cxGrid1TableView1->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TMibbetPoolRow& row = rows[size_t(r)];
        cxGrid1TableView1->setItem(r, colCode, cell(row.Code, Qt::AlignLeft));
        cxGrid1TableView1->setItem(r, colName, cell(MibbetStockName(row.Code, row.Market), Qt::AlignLeft));
        cxGrid1TableView1->setItem(r, colRise, cell(MibbetRiseText(row.Rise), Qt::AlignRight));
        cxGrid1TableView1->setItem(r, colBPoint,
                                   cell(QString::fromStdString(IntDateMonthDay(row.BDate)), Qt::AlignCenter));
    }
}

void TfmMibbetGrid::DoChangeScrollBarSize() {
    ChangeScrollBarSize(cxGrid1TableView1, 7);
}

void TfmMibbetGrid::LayoutChildren() {
    grpbx1->setGeometry(0, 0, width(), CaptionHeight);
    // The caption ends at 21, the strip covers 23 to 43 and the table starts at 46. At the initial
    // height of 243 the table gets 197; below 46 qMax holds it at 0.
    const int top = CaptionHeight + 25;
    cxGrid1TableView1->setGeometry(0, top, width(), qMax(0, height() - top));
}

void TfmMibbetGrid::resizeEvent(QResizeEvent* e) {
    TPluginStockFormBase::resizeEvent(e);
    LayoutChildren();
}

void TfmMibbetGrid::paintEvent(QPaintEvent* e) {
    TPluginStockFormBase::paintEvent(e);
    QPainter p(this);
    const QRect strip(0, CaptionHeight + 2, width(), CaptionHeight);
    // More than two pixels each way are needed so that something is left once the frame is taken
    // off. A picture that failed to load has size 0 and takes the other branch.
    if (FSubHeader.width() > 2 && FSubHeader.height() > 2) {
        // The picture's one-pixel frame is left out so that stretching does not smear it.
        p.drawPixmap(strip, FSubHeader, QRect(1, 1, FSubHeader.width() - 2, FSubHeader.height() - 2));
    } else {
        // No skin installed: a plain strip of the same place keeps the panel's shape.
        QLinearGradient g(strip.topLeft(), strip.bottomLeft());
        g.setColorAt(0, QColor(0x5a, 0x5a, 0x5a));
        g.setColorAt(1, QColor(0x30, 0x30, 0x30));
        p.fillRect(strip, g);
    }
}

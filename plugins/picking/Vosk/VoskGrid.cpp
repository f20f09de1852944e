/*
 * Shows the pool as a read-only table under a caption and a painted picture strip. The constructor
 * builds the widgets and loads the picture; after that, rows come in through SetRows, which
 * rebuilds the model from scratch, and RowCount and CellText read from that same model. Place
 * alone sets the children's geometry and runs again on each resize, while paintEvent draws the
 * strip into the gap that Place leaves free.
 */
#include "VoskGrid.h"

#include "dateTime.h"
#include "programPath.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kCaptionHeight = 21;
// Room for the painted strip, which covers y 23 to 43, while the table starts at 46. A taller
// strip needs a larger gap, or the table hides its lower part.
constexpr int kGridGap = 25;

struct TColumnDef {
    const char* Caption;
    int Width;
    Qt::Alignment Align;
};
// Entries stand in TColumn order, and SetRows and the header loop index them by it. A new enum
// value without an entry here would get a null caption and zero width.
constexpr TColumnDef kColumns[TfmVoskGrid::colCount] = {
    {"代码", 62, Qt::AlignLeft | Qt::AlignVCenter},
    {"名称", 66, Qt::AlignLeft | Qt::AlignVCenter},
    {"入选日期", 70, Qt::AlignCenter},
    {"累积涨幅", 62, Qt::AlignRight | Qt::AlignVCenter},
    {"诊股票池", 70, Qt::AlignCenter},
};

}  // namespace

TfmVoskGrid::TfmVoskGrid(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmVoskGrid"));
    resize(498, 243);
    // Without this a child widget does not paint its own palette's window colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 0, 0));
    setPalette(pal);

    cxgrpbx1 = new QLabel(QString::fromUtf8("Quelmar诊股器"), this);
    cxgrpbx1->setObjectName(QStringLiteral("cxgrpbx1"));
    cxgrpbx1->setAlignment(Qt::AlignCenter);
    QPalette cap = cxgrpbx1->palette();
    cap.setColor(QPalette::WindowText, Qt::white);
    cxgrpbx1->setPalette(cap);

    FModel = new QStandardItemModel(0, colCount, this);
    for (int c = 0; c < colCount; ++c) {
        auto* head = new QStandardItem(QString::fromUtf8(kColumns[c].Caption));
        head->setTextAlignment(Qt::AlignCenter);
        FModel->setHorizontalHeaderItem(c, head);
    }
    cxGrid1TableView1 = new QTableView(this);
    cxGrid1TableView1->setObjectName(QStringLiteral("cxGrid1TableView1"));
    cxGrid1TableView1->setModel(FModel);
    cxGrid1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1TableView1->setSortingEnabled(false);
    cxGrid1TableView1->verticalHeader()->hide();
    cxGrid1TableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < colCount; ++c) cxGrid1TableView1->setColumnWidth(c, kColumns[c].Width);

    // A picture that fails to load leaves a null image of size 0, which paintEvent skips.
    FSubHeader.load(QString::fromStdString((platform::programDir() / kSubHeader).string()));
    // Qt holds back the resize event of a hidden widget, so the first layout is done here, once
    // both children exist.
    Place();
}

TfmVoskGrid::~TfmVoskGrid() = default;

void TfmVoskGrid::SetRows(const std::vector<TVoskPoolRow>& ARows, const std::vector<QString>& ANames) {
    // Deletes the old cells but keeps the header items and column widths.
    FModel->setRowCount(0);
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TVoskPoolRow& r = ARows[i];
        // The texts must follow TColumn order. A names list shorter than the rows leaves the
        // remaining names blank.
        const QString texts[colCount] = {r.Code, i < ANames.size() ? ANames[i] : QString(),
                                         QString::fromStdString(IntDateMonthDay(r.Date)),
                                         VoskRiseText(r.Rise), r.Pool};
        QList<QStandardItem*> items;
        for (int c = 0; c < colCount; ++c) {
            auto* item = new QStandardItem(texts[c]);
            item->setTextAlignment(kColumns[c].Align);
            items << item;
        }
        // The number itself stays with the cell, for whoever reads the value rather than the text.
        items[colRise]->setData(r.Rise, Qt::UserRole);
        // The model takes ownership of the items.
        FModel->appendRow(items);
    }
}

int TfmVoskGrid::RowCount() const {
    return FModel->rowCount();
}

QString TfmVoskGrid::CellText(int ARow, int ACol) const {
    // A row or column outside the table gives an invalid index and so an empty text.
    return FModel->index(ARow, ACol).data().toString();
}

void TfmVoskGrid::DoChangeScrollBarSize() {
    ChangeScrollBarSize(cxGrid1TableView1, 7);
}

void TfmVoskGrid::Place() {
    cxgrpbx1->setGeometry(0, 0, width(), kCaptionHeight);
    const int top = kCaptionHeight + kGridGap;
    // At the initial height of 243 the table gets 197 pixels; a panel lower than 46 would give a
    // negative height, so it is held at 0.
    cxGrid1TableView1->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TfmVoskGrid::resizeEvent(QResizeEvent* AEvent) {
    Place();
    TPluginStockFormBase::resizeEvent(AEvent);
}

void TfmVoskGrid::paintEvent(QPaintEvent* AEvent) {
    // The base paints first so that the strip lies on top of whatever it draws.
    TPluginStockFormBase::paintEvent(AEvent);
    // The picture without its one-pixel frame, stretched over the strip under the caption.
    if (FSubHeader.width() <= 2 || FSubHeader.height() <= 2) return;
    QPainter p(this);
    p.drawImage(QRect(0, kCaptionHeight + 2, width(), kCaptionHeight), FSubHeader,
                QRect(1, 1, FSubHeader.width() - 2, FSubHeader.height() - 2));
}

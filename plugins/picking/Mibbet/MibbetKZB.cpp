/*
 * Shows a list of days and, for the day that is double-clicked, its advice text and a pie of two
 * slices. ShowDay takes the day's record from the data source and writes it to the text box and to
 * a small memory dataset. The pie holds only a pointer to that dataset: it repaints on the model's
 * change signals and works out its shares anew on each paint. The position table at the right is
 * fixed text and takes no part in this flow.
 */
#include "MibbetKZB.h"

#include "GridTable.h"
#include "MibbetList.h"
#include "QolmUtils.h"
#include "cxGridExt.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QTextEdit>
#include <QtMath>

// AData is not owned and must be alive whenever the pie paints or is asked for a caption. The
// signals lead to update(), which only schedules a paint, so a run of changes such as ShowDay
// makes ends in one repaint.
TMibbetPie::TMibbetPie(TMemDataSet* AData, QWidget* AParent) : QWidget(AParent), FData(AData) {
    connect(AData, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    connect(AData, &QAbstractItemModel::rowsInserted, this, qOverload<>(&QWidget::update));
    connect(AData, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
}

TMibbetPie::~TMibbetPie() = default;

// Negative values count as 0 here and in the same way in SliceCaption and paintEvent. The three
// must agree, or the slices would no longer close the circle: 30 and -5 give a total of 30.
double TMibbetPie::Total() const {
    double total = 0;
    for (int r = 0; r < FData->RecordCount(); ++r)
        total += qMax(0.0, FData->FieldValue(r, QStringLiteral("V")).toDouble());
    return total;
}

QString TMibbetPie::SliceCaption(int ARecord) const {
    const double total = Total();
    // The test on the total also keeps the division below from dividing by zero. With the values
    // 30 and 70, record 0 gets 30 * 100 / 100, shown as 30.0%.
    if (total <= 0 || ARecord < 0 || ARecord >= FData->RecordCount()) return QString();
    const double v = qMax(0.0, FData->FieldValue(ARecord, QStringLiteral("V")).toDouble());
    return FData->FieldValue(ARecord, QStringLiteral("Cap")).toString() + QStringLiteral(": ") +
           FormatFloatPattern(v * 100 / total, QStringLiteral("0.0%"));
}

void TMibbetPie::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double total = Total();
    if (total <= 0) return;
    // Room is kept free around the circle, where the captions go. In the 497 x 240 box the form
    // gives it, the side is min(337, 200) = 200; a tiny widget still gets 10.
    const int side = qMax(10, qMin(width() - 160, height() - 40));
    const QRectF pie((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    static const QColor colours[] = {QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 160, 255),
                                     QColor(0, 200, 0)};
    double angle = 90;  // the first slice starts at the top
    p.setPen(palette().color(QPalette::WindowText));
    for (int r = 0; r < FData->RecordCount(); ++r) {
        const double v = qMax(0.0, FData->FieldValue(r, QStringLiteral("V")).toDouble());
        // Angles run counter-clockwise in Qt, so a negative span goes clockwise. A value of 25 out
        // of 100 spans -90 degrees: from 90 at the top to 0 at the right.
        const double span = -360.0 * v / total;
        p.setBrush(colours[r % 4]);
        // drawPie counts in sixteenths of a degree. Only the arguments are cut to whole numbers;
        // angle stays a double, so the rounding does not add up from slice to slice.
        p.drawPie(pie, int(angle * 16), int(span * 16));
        // The caption sits outside the slice, at its middle.
        const double mid = qDegreesToRadians(angle + span / 2);
        const QPointF c = pie.center();
        const double rad = side / 2.0 + 12;
        // Screen y grows downwards, hence the minus before the sine.
        const QPointF at(c.x() + rad * std::cos(mid), c.y() - rad * std::sin(mid));
        const QString text = SliceCaption(r);
        const int w = p.fontMetrics().horizontalAdvance(text);
        // On the left half the text is moved back by its own width, so that it ends at the anchor
        // point instead of running into the pie.
        p.drawText(QPointF(std::cos(mid) >= 0 ? at.x() : at.x() - w, at.y() + 5), text);
        angle += span;
    }
}

QVariant TfmMibbetKZB::TcustDataSource1::DoGetValue(int ARecordIndex, int AColumnTag) const {
    // An index outside the list, like an unknown tag below, gives an invalid QVariant, which a
    // view shows as an empty cell.
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TRec1 r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagDate:
            return Qolm_FormatDateTime(r.Date, QStringLiteral("yyyy-mm-dd"));
        case tagTrend:
            return r.Trend;
        case tagCond:
            return r.Cond;
        case tagIlvo:
            return FormatFloatPattern(r.Ilvo, QStringLiteral("0.00"));
        default:
            return {};
    }
}

TfmMibbetKZB::TfmMibbetKZB(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmMibbetKZB"));
    setWindowTitle(QString::fromUtf8("仓位控制器"));
    resize(885, 652);
    // A child widget fills its own background only with this set; otherwise the black below would
    // not show when the form sits in an owner. The white WindowText passes down to the pie, which
    // draws its outlines and captions with it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    lbl18 = new QLabel(QString::fromUtf8("仓 位 控 制 器"), this);
    lbl18->setObjectName(QStringLiteral("lbl18"));
    QFont bold(font());
    bold.setBold(true);
    bold.setPixelSize(16);
    lbl18->setFont(bold);
    lbl18->setStyleSheet(QStringLiteral("color: rgb(255, 255, 192);"));
    lbl18->move(198, 13);
    lbl18->adjustSize();

    ds = new TcustDataSource1(this);
    ds->AddColumn(tagDate, QString::fromUtf8("日期"));
    ds->AddColumn(tagTrend, QString::fromUtf8("大盘走势"));
    ds->AddColumn(tagCond, QString::fromUtf8("仓位比例"));
    ds->AddColumn(tagIlvo, QString::fromUtf8("Ilvo资金(亿）"));
    DataSource = ds;
    grd1TableView1 = new QTableView(this);
    grd1TableView1->setObjectName(QStringLiteral("grd1TableView1"));
    TTableViewHelper(grd1TableView1).SetDataSource(ds);
    grd1TableView1->setGeometry(22, 39, 497, 136);
    grd1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd1TableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd1TableView1->verticalHeader()->hide();
    // Widths go by column position, counted from 0 in the order of the AddColumn calls, whereas
    // the tags start at 1. They add up to 466 of the 497 pixels.
    const int widths[] = {87, 146, 130, 103};
    for (int c = 0; c < 4; ++c) grd1TableView1->setColumnWidth(c, widths[c]);
    OnRowDblClick(grd1TableView1, this, [this](int ARecord) { ShowDay(ARecord); });

    dxMemData1 = new TMemDataSet(this);
    // The order of the fields matters: ShowDay writes them by number, 0 for V and 1 for Cap, while
    // the pie reads them by name.
    dxMemData1->AddField(QStringLiteral("V"), TFieldType::ftFloat);
    dxMemData1->AddField(QStringLiteral("Cap"), TFieldType::ftString);
    cxGrid1 = new TMibbetPie(dxMemData1, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGeometry(22, 175, 497, 240);

    redt1 = new QTextEdit(this);
    redt1->setObjectName(QStringLiteral("redt1"));
    redt1->setReadOnly(true);
    redt1->setFrameShape(QFrame::NoFrame);
    redt1->setGeometry(22, 414, 497, 96);
    redt1->setStyleSheet(QStringLiteral("QTextEdit { background: black; color: white; font-size: 16px; }"));

    BuildPositionTable();
    TPluginBase::InitStyles(this);
}

TfmMibbetKZB::~TfmMibbetKZB() {
    // Left to the base class, children are deleted in the order they were added, and ds was
    // created before the view. Deleting the view here also takes it off the child list, so it is
    // not deleted twice.
    delete grd1TableView1;  // before its data source
    grd1TableView1 = nullptr;
}

void TfmMibbetKZB::BuildPositionTable() {
    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(540, 39, 320, 471);
    auto* grid = new QGridLayout(pnl1);
    auto add = [&](const char* AText, int ARow, int ACol, int ASpan = 1) {
        auto* l = new QLabel(QString::fromUtf8(AText), pnl1);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, ARow, ACol, 1, ASpan);
    };
    add("仓位控制表", 0, 0, 3);
    add("仓位", 1, 0);
    const char* const groups[] = {"重仓", "半仓", "轻仓"};
    const char* const ranges[][3] = {
        {"80%-100%", "70%-80%", "60%-70%"}, {"40%-60%", "30%-40%", "20%-30%"}, {"10%-20%", "0%-10%", "空仓"}};
    const char* const advice[] = {"加大攻击仓位，持仓待涨。", "逐步提高仓位，循序渐进。",
                                  "严格控制仓位，等待机会。"};
    // Each group takes three grid rows from 2 + g * 3 on: the second starts at row 5 and ends at
    // row 7. Its name and advice stand in the first of them, the ranges in all three.
    for (int g = 0; g < 3; ++g) {
        add(groups[g], 2 + g * 3, 0);
        for (int r = 0; r < 3; ++r) add(ranges[g][r], 2 + g * 3 + r, 1);
        add(advice[g], 2 + g * 3, 2);
    }
    // An explicit hide() keeps the panel hidden when the form is shown; otherwise it would appear
    // along with its parent.
    pnl1->hide();
}

void TfmMibbetKZB::DoChangeScrollBarSize() {
    ChangeScrollBarSize(grd1TableView1, 7);
}

void TfmMibbetKZB::ShowDay(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= ds->GetRecordCount()) return;
    const TRec1 r = ds->GetRecords(ARecordIndex);
    redt1->setPlainText(r.Info);
    dxMemData1->Clear();
    // The second slice is whatever the first leaves of 100: a Va of 35 gives 35 and 65. With a Va
    // above 100 the rest is negative, which the pie counts as 0, so the stocks fill the whole
    // circle.
    const std::pair<double, const char*> slices[] = {{r.Va, "持有股票"}, {100.0 - r.Va, "持有资金"}};
    for (const auto& [v, cap] : slices) {
        const int rec = dxMemData1->Append();
        dxMemData1->SetValue(rec, 0, v);
        dxMemData1->SetValue(rec, 1, QString::fromUtf8(cap));
    }
    cxGrid1->update();
}

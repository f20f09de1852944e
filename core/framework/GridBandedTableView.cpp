/*
 * Adds a row of band captions above a table's column captions and undoes drags that split a band.
 * The header stores only the band captions and one band number per logical column; rectangles,
 * heights and hit tests are worked out from these and the current section order whenever they are
 * needed. Painting runs in two passes: the base class draws the sections, with banded ones
 * shortened from the top, then the bands fill the strip left above them. Bands must be added
 * before columns are assigned to them, because a number that is not yet a band is stored as no
 * band.
 */
#include "GridBandedTableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TGridBandedHeader

TGridBandedHeader::TGridBandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A band spans several sections: whatever changes one of them changes the band's place.
    auto repaint = [this] { viewport()->update(); };
    connect(this, &QHeaderView::sectionResized, this, repaint);
    connect(this, &QHeaderView::sectionMoved, this, repaint);
    connect(this, &QHeaderView::sectionCountChanged, this, repaint);
    connect(this, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // Only a move made while the base class handles a mouse release is recorded, so a
        // moveSection call from code is not taken for a drag and stays in place.
        if (FInRelease) FUserMove = {true, from, to};
    });
}

TGridBandedHeader::~TGridBandedHeader() = default;

int TGridBandedHeader::AddBand(const QString& ACaption) {
    FBands.push_back(ACaption);
    // The first band makes the header taller, so layouts have to ask for the size hint again.
    updateGeometry();
    viewport()->update();
    return BandCount() - 1;
}

QString TGridBandedHeader::BandCaption(int ABand) const {
    return ABand >= 0 && ABand < BandCount() ? FBands[static_cast<size_t>(ABand)] : QString();
}

void TGridBandedHeader::SetColumnBand(int AColumn, int ABand) {
    if (AColumn < 0) return;
    // The list grows on demand and fills gaps with -1: giving column 4 a band while the list is
    // empty makes five entries, the first four without a band.
    if (static_cast<size_t>(AColumn) >= FColumnBand.size())
        FColumnBand.resize(static_cast<size_t>(AColumn) + 1, -1);
    FColumnBand[static_cast<size_t>(AColumn)] = ABand >= 0 && ABand < BandCount() ? ABand : -1;
    viewport()->update();
}

int TGridBandedHeader::ColumnBand(int AColumn) const {
    return AColumn >= 0 && static_cast<size_t>(AColumn) < FColumnBand.size()
               ? FColumnBand[static_cast<size_t>(AColumn)]
               : -1;
}

// The base class's hint is called by name. The virtual sizeHint() adds this height, so calling it
// here would recurse without end.
int TGridBandedHeader::BandRowHeight() const {
    return FBands.empty() ? 0 : QHeaderView::sizeHint().height();
}

QSize TGridBandedHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    if (!FBands.empty()) size.setHeight(size.height() + BandRowHeight());
    return size;
}

void TGridBandedHeader::SetBandStyle(TGridStyle* AStyle) {
    FBandStyle = AStyle;
    viewport()->update();
}

// Walks the columns in visual order; open says whether the last shown column belonged to the band.
// A hidden column neither extends nor ends a run. With four columns 50 wide in bands 0, 0, 1, 0
// and no scrolling, band 0 gets x 0 to 99 and x 150 to 199.
QVector<QRect> TGridBandedHeader::BandRects(int ABand) const {
    QVector<QRect> rects;
    if (ABand < 0 || ABand >= BandCount()) return rects;
    const int height = BandRowHeight();
    bool open = false;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        if (ColumnBand(logical) != ABand) {
            open = false;
            continue;
        }
        const int x = sectionViewportPosition(logical);
        const int width = sectionSize(logical);
        if (open)
            rects.back().setRight(x + width - 1);
        else
            rects.append(QRect(x, 0, width, height));
        open = true;
    }
    return rects;
}

// A band is unbroken when its span of visual positions equals its number of columns. Positions 2,
// 3 and 5 span 4 places for 3 columns, so the result is false. Hidden columns count here, unlike
// in BandRects.
bool TGridBandedHeader::BandsContiguous() const {
    for (int band = 0; band < BandCount(); ++band) {
        int first = count(), last = -1, members = 0;
        for (int logical = 0; logical < count(); ++logical) {
            if (ColumnBand(logical) != band) continue;
            const int visual = visualIndex(logical);
            first = std::min(first, visual);
            last = std::max(last, visual);
            ++members;
        }
        if (members > 0 && last - first + 1 != members) return false;
    }
    return true;
}

// A column without a band fills both rows and stays clickable over its full height. Past the last
// section the logical index is -1, which has no band either.
bool TGridBandedHeader::InBandRow(const QPoint& APos) const {
    if (FBands.empty() || APos.y() >= BandRowHeight()) return false;
    return ColumnBand(logicalIndexAt(APos)) >= 0;
}

void TGridBandedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QRect caption = rect;
    // setTop moves only the upper edge, so the caption loses the band row's height and its bottom
    // stays put.
    if (ColumnBand(logicalIndex) >= 0) caption.setTop(rect.top() + BandRowHeight());
    QHeaderView::paintSection(painter, caption, logicalIndex);
}

void TGridBandedHeader::PaintBand(QPainter& APainter, const QRect& ARect, const QString& ACaption) const {
    if (!FBandStyle) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = ARect;
        option.text = ACaption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        option.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_Header, &option, &APainter, this);
        return;
    }
    // An invalid colour in the style means that it sets none, and the palette's is used; the text
    // colour below works the same way.
    APainter.fillRect(ARect, FBandStyle->Color.isValid() ? QBrush(FBandStyle->Color) : palette().button());
    APainter.setPen(palette().color(QPalette::Mid));
    // Only the right and bottom edges are drawn, so neighbouring bands share a single line between
    // them.
    APainter.drawLine(ARect.topRight(), ARect.bottomRight());
    APainter.drawLine(ARect.bottomLeft(), ARect.bottomRight());
    APainter.setFont(FBandStyle->HasFont ? FBandStyle->Font : font());
    APainter.setPen(FBandStyle->TextColor.isValid() ? FBandStyle->TextColor
                                                    : palette().color(QPalette::ButtonText));
    APainter.drawText(ARect, Qt::AlignCenter, ACaption);
}

void TGridBandedHeader::paintEvent(QPaintEvent* e) {
    // The sections go first because the bands are painted over the strip that they leave.
    QHeaderView::paintEvent(e);
    if (FBands.empty()) return;
    QPainter painter(viewport());
    for (int band = 0; band < BandCount(); ++band)
        for (const QRect& rect : BandRects(band)) PaintBand(painter, rect, FBands[static_cast<size_t>(band)]);
}

// The band row answers no clicks: bands neither sort nor move, and sections are resized
// from the caption row.
void TGridBandedHeader::mousePressEvent(QMouseEvent* e) {
    if (InBandRow(e->position().toPoint())) {
        e->accept();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void TGridBandedHeader::mouseDoubleClickEvent(QMouseEvent* e) {
    if (InBandRow(e->position().toPoint())) {
        e->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(e);
}

void TGridBandedHeader::mouseReleaseEvent(QMouseEvent* e) {
    // A drag ends here; one that took a column out of its band (or into another band) is undone.
    FUserMove = {};
    FInRelease = true;
    QHeaderView::mouseReleaseEvent(e);
    FInRelease = false;
    // Swapping the two positions reverses the move: a drag from 1 to 4 is undone by moving 4 to 1.
    // FInRelease is already false, so this move is not recorded. A drag that leaves every band
    // unbroken, such as one within a band, stands.
    if (FUserMove.Moved && !BandsContiguous()) moveSection(FUserMove.To, FUserMove.From);
    FUserMove = {};
}

// ---------------------------------------------------------------------------------------------
// TGridBandedTableView

TGridBandedTableView::TGridBandedTableView(QWidget* parent)
    : QTableView(parent), FHeader(new TGridBandedHeader(this)) {
    // The view takes ownership of the header; FHeader only keeps the typed pointer for the band
    // calls.
    setHorizontalHeader(FHeader);
}

TGridBandedTableView::~TGridBandedTableView() = default;

int TGridBandedTableView::AddBand(const QString& ACaption) {
    int band = FHeader->AddBand(ACaption);
    updateGeometries();  // the header grew by the band row
    return band;
}

void TGridBandedTableView::SetColumnBand(int AColumn, int ABand) {
    FHeader->SetColumnBand(AColumn, ABand);
}

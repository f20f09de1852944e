#include "GridCardView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int kTextMargin = 3;  // between a cell's edge and its text

QFont fontOf(const TGridStyle* style, const QFont& fallback) {
    return style && style->HasFont ? style->Font : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGridCardDelegate

TGridCardDelegate::TGridCardDelegate(TGridCardView* AView) : QStyledItemDelegate(AView), FView(AView) {}

TGridCardDelegate::~TGridCardDelegate() = default;

void TGridCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    FView->PaintCard(painter, option, index.row());
}

QSize TGridCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return FView->ItemSize();
}

bool TGridCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !FView->FOptions.CellHints || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const int row = FView->RowAt(event->pos());
    const std::vector<TCardRow> rows = FView->ShownRows();
    const QRect cell = FView->CellRect(index.row(), row);
    const QString text = FView->CellText(index.row(), row);
    const QFontMetrics fm(row >= 0 ? fontOf(FView->RowStyle(rows[static_cast<size_t>(row)]), FView->font())
                                   : FView->font());
    bool cutOff = false;
    if (row >= 0 && !text.isEmpty()) {
        const int textWidth = cell.width() - 2 * kTextMargin;
        if (rows[static_cast<size_t>(row)].MemoLines > 1)
            cutOff = fm.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text).height() >
                     cell.height();
        else
            cutOff = fm.horizontalAdvance(text) > textWidth;
    }
    if (cutOff) {
        QToolTip::showText(event->globalPos(), text, FView->viewport(), cell);
    } else {
        QToolTip::hideText();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TGridCardView

TGridCardView::TGridCardView(QWidget* parent) : QListView(parent), FDelegate(new TGridCardDelegate(this)) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(FDelegate);
}

TGridCardView::~TGridCardView() = default;

void TGridCardView::SetDataSource(TCustomDataSourceBase* ASource) {
    FSource = ASource;
    setModel(ASource);
    setModelColumn(0);
}

void TGridCardView::SetRows(std::vector<TCardRow> ARows) {
    FRows = std::move(ARows);
    Relayout();
}

std::vector<TCardRow> TGridCardView::Rows() const {
    if (!FRows.empty() || !FSource) return FRows;
    std::vector<TCardRow> rows;
    for (int c = 0; c < FSource->columnCount(); ++c) {
        TCardRow row;
        row.Tag = FSource->ColumnTag(c);
        row.Caption = FSource->headerData(c, Qt::Horizontal).toString();
        rows.push_back(row);
    }
    return rows;
}

std::vector<TCardRow> TGridCardView::ShownRows() const {
    std::vector<TCardRow> rows = Rows();
    std::erase_if(rows, [](const TCardRow& r) { return !r.Visible; });
    return rows;
}

void TGridCardView::SetOptions(const TCardViewOptions& AOptions) {
    FOptions = AOptions;
    FOptions.CardWidth = std::max(1, FOptions.CardWidth);
    FOptions.CardBorderWidth = std::max(0, FOptions.CardBorderWidth);
    FOptions.CardIndent = std::max(0, FOptions.CardIndent);
    FOptions.SeparatorWidth = std::max(0, FOptions.SeparatorWidth);
    Relayout();
}

void TGridCardView::SetContentStyle(TGridStyle* AStyle) {
    FContentStyle = AStyle;
    Relayout();
}
void TGridCardView::SetCaptionRowStyle(TGridStyle* AStyle) {
    FCaptionRowStyle = AStyle;
    Relayout();
}
void TGridCardView::SetCategoryRowStyle(TGridStyle* AStyle) {
    FCategoryRowStyle = AStyle;
    Relayout();
}
void TGridCardView::SetRowCaptionStyle(TGridStyle* AStyle) {
    FRowCaptionStyle = AStyle;
    Relayout();
}

void TGridCardView::SetGetStyle(TGetStyleEvent AGetStyle) {
    FGetStyle = std::move(AGetStyle);
    viewport()->update();
}

void TGridCardView::Relayout() {
    // Item sizes follow rows, fonts and options; a new layout asks for them again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TGridCardView::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    if (FOptions.CardAutoWidth) Relayout();
}

int TGridCardView::RowHeight() const {
    int h = fontMetrics().height();
    for (const TGridStyle* s : {FContentStyle, FCaptionRowStyle, FCategoryRowStyle, FRowCaptionStyle})
        h = std::max(h, QFontMetrics(fontOf(s, font())).height());
    return h + 4;
}

QSize TGridCardView::CardSize() const {
    const int border = FOptions.CardBorderWidth;
    int width = FOptions.CardAutoWidth ? viewport()->width() - 2 * FOptions.CardIndent : FOptions.CardWidth;
    // A line is as high as its tallest row.
    int lines = 0, lineLines = 0;
    const std::vector<TCardRow> rows = ShownRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || !rows[i].SameLine) {
            lines += lineLines;
            lineLines = 0;
        }
        lineLines = std::max(lineLines, RowLines(rows[i]));
    }
    lines += lineLines;
    int height = 2 * border + lines * RowHeight();
    return {std::max(width, 2 * border + 1), height};
}

QSize TGridCardView::ItemSize() const {
    QSize card = CardSize();
    return {card.width() + 2 * FOptions.CardIndent,
            card.height() + 2 * FOptions.CardIndent + FOptions.SeparatorWidth};
}

QRect TGridCardView::CardRectIn(const QRect& AItem) const {
    return QRect(AItem.topLeft() + QPoint(FOptions.CardIndent, FOptions.CardIndent), CardSize());
}

int TGridCardView::CaptionWidth(const std::vector<TCardRow>& ARows) const {
    if (FOptions.CaptionWidth > 0) return FOptions.CaptionWidth;
    QFontMetrics fm(fontOf(FRowCaptionStyle, font()));
    int width = 0;
    for (const TCardRow& r : ARows)
        if (r.Kind == crData && r.ShowCaption) {
            QString text = r.Caption;
            if (!FOptions.CaptionSeparator.isNull()) text += FOptions.CaptionSeparator;
            width = std::max(width, fm.horizontalAdvance(text) + 2 * kTextMargin);
        }
    return std::min(width, CardSize().width() / 2);
}

QColor TGridCardView::LineColour() const {
    return FOptions.SeparatorColor.isValid() ? FOptions.SeparatorColor : palette().color(QPalette::Mid);
}

QRect TGridCardView::CellRect(int ARecord, int ARow) const {
    if (!FSource || ARecord < 0 || ARecord >= FSource->rowCount()) return {};
    std::vector<TCardRow> rows = ShownRows();
    if (ARow < 0 || ARow >= static_cast<int>(rows.size())) return {};
    QRect item = visualRect(FSource->index(ARecord, 0));
    if (!item.isValid()) return {};
    const int border = FOptions.CardBorderWidth;
    QRect inner = CardRectIn(item).adjusted(border, border, -border, -border);
    return PlaceRows(rows, inner)[static_cast<size_t>(ARow)].Value;
}

std::vector<TGridCardView::TRowPlace> TGridCardView::PlaceRows(const std::vector<TCardRow>& ARows,
                                                               const QRect& AInner) const {
    std::vector<TRowPlace> places(ARows.size());
    const int rowHeight = RowHeight();
    const int captionWidth = CaptionWidth(ARows);
    int top = AInner.top();
    for (size_t first = 0; first < ARows.size();) {
        // The rows of one line: this one and those that follow it on the same line.
        size_t end = first + 1;
        while (end < ARows.size() && ARows[end].SameLine) ++end;
        const int count = static_cast<int>(end - first);
        int lines = 0;
        for (size_t i = first; i < end; ++i) lines = std::max(lines, RowLines(ARows[i]));
        const int height = lines * rowHeight;
        // The line's width shared evenly; the last row takes what division leaves over.
        const int share = AInner.width() / count;
        for (size_t i = first; i < end; ++i) {
            const int k = static_cast<int>(i - first);
            const int left = AInner.left() + k * share;
            const int width = i + 1 == end ? AInner.right() + 1 - left : share;
            const TCardRow& r = ARows[i];
            QRect value(left, top, width, RowLines(r) * rowHeight);
            if (r.Kind == crData && r.ShowCaption) {
                const int caption = std::min(captionWidth, width);
                places[i].Caption = QRect(left, top, caption, value.height());
                value.setLeft(left + caption);
            }
            places[i].Value = value;
        }
        top += height;
        first = end;
    }
    return places;
}

int TGridCardView::RowAt(const QPoint& APos) const {
    QModelIndex index = indexAt(APos);
    if (!index.isValid()) return -1;
    const int border = FOptions.CardBorderWidth;
    QRect inner = CardRectIn(visualRect(index)).adjusted(border, border, -border, -border);
    if (!inner.contains(APos)) return -1;
    const std::vector<TRowPlace> places = PlaceRows(ShownRows(), inner);
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].Value.contains(APos) || places[i].Caption.contains(APos)) return static_cast<int>(i);
    return -1;
}

QString TGridCardView::CellText(int ARecord, int ARow) const {
    std::vector<TCardRow> rows = ShownRows();
    if (ARow < 0 || ARow >= static_cast<int>(rows.size())) return {};
    return ValueText(ARecord, rows[static_cast<size_t>(ARow)]);
}

TGridStyle* TGridCardView::RowStyle(const TCardRow& ARow) const {
    switch (ARow.Kind) {
        case crCaption:
            return FCaptionRowStyle;
        case crCategory:
            return FCategoryRowStyle;
        default:
            return FContentStyle;
    }
}

QString TGridCardView::ValueText(int ARecord, const TCardRow& ARow) const {
    if (ARow.Kind == crCategory) return ARow.Caption;
    int column = FSource ? FSource->ColumnOfTag(ARow.Tag) : -1;
    if (column < 0) return {};
    QVariant v = FSource->data(FSource->index(ARecord, column), Qt::DisplayRole);
    return v.isValid() ? FDelegate->displayText(v, locale()) : QString();
}

void TGridCardView::PaintCard(QPainter* painter, const QStyleOptionViewItem& option, int ARecord) const {
    const std::vector<TCardRow> rows = ShownRows();
    const QRect item = option.rect;
    const QRect card = CardRectIn(item);
    const int border = FOptions.CardBorderWidth;
    const bool selected = !FOptions.HideSelection && (option.state & QStyle::State_Selected);

    painter->save();
    if (FOptions.SeparatorWidth > 0)
        painter->fillRect(QRect(item.left(), item.bottom() - FOptions.SeparatorWidth + 1, item.width(),
                                FOptions.SeparatorWidth),
                          LineColour());
    if (border > 0) painter->fillRect(card, LineColour());
    const QRect inner = card.adjusted(border, border, -border, -border);
    painter->fillRect(inner, FContentStyle && FContentStyle->Color.isValid()
                                 ? QBrush(FContentStyle->Color)
                                 : palette().brush(QPalette::Base));

    // One cell: its base style, then the window's choice for values, then the selection.
    auto paintCell = [&](const QRect& rect, const QString& text, const TGridStyle* style,
                         Qt::Alignment alignment, int tag, bool value, bool wrap = false) {
        QStyleOptionViewItem cell;
        cell.rect = rect;
        cell.font = fontOf(style, font());
        cell.palette = palette();
        if (style && style->Color.isValid()) cell.backgroundBrush = style->Color;
        if (style && style->TextColor.isValid()) cell.palette.setColor(QPalette::Text, style->TextColor);
        if (value)
            TTableViewHelper::DefaultDraw(const_cast<TGridCardView*>(this), cell, tag, ARecord, FGetStyle);
        if (selected && value) {
            cell.backgroundBrush = palette().brush(QPalette::Highlight);
            cell.palette.setColor(QPalette::Text, palette().color(QPalette::HighlightedText));
        }
        if (cell.backgroundBrush.style() != Qt::NoBrush) painter->fillRect(rect, cell.backgroundBrush);
        QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(QPalette::Text));
        if (wrap) {
            // A memo fills its lines from the top and is cut at its bottom edge.
            painter->save();
            painter->setClipRect(textRect.intersected(inner), Qt::IntersectClip);
            painter->drawText(
                textRect,
                static_cast<int>((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop) | Qt::TextWordWrap,
                text);
            painter->restore();
        } else {
            painter->drawText(textRect, static_cast<int>(alignment),
                              QFontMetrics(cell.font).elidedText(text, Qt::ElideRight, textRect.width()));
        }
    };

    painter->setClipRect(inner);
    const std::vector<TRowPlace> places = PlaceRows(rows, inner);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TCardRow& r = rows[i];
        const TRowPlace& place = places[i];
        switch (r.Kind) {
            case crCategory:
                paintCell(place.Value, r.Caption, RowStyle(r), Qt::AlignLeft | Qt::AlignVCenter, r.Tag,
                          false);
                break;
            case crCaption:
                paintCell(place.Value, ValueText(ARecord, r), RowStyle(r), r.Alignment, r.Tag, true);
                break;
            case crData:
                if (r.ShowCaption) {
                    QString caption = r.Caption;
                    if (!FOptions.CaptionSeparator.isNull()) caption += FOptions.CaptionSeparator;
                    // A memo's caption stands beside its first line; one too long for a narrow
                    // caption column goes on over the memo's lines instead of being cut.
                    QRect captionRect = place.Caption;
                    captionRect.setHeight(std::min(captionRect.height(), RowHeight()));
                    const bool fitsOneLine =
                        QFontMetrics(fontOf(FRowCaptionStyle, font())).horizontalAdvance(caption) <=
                        captionRect.width() - 2 * kTextMargin;
                    if (!fitsOneLine && captionRect.height() < place.Caption.height()) {
                        paintCell(place.Caption, caption, FRowCaptionStyle, Qt::AlignLeft, r.Tag, false,
                                  true);
                    } else {
                        if (captionRect.height() < place.Caption.height())
                            paintCell(place.Caption, QString(), FRowCaptionStyle, Qt::AlignLeft, r.Tag,
                                      false);
                        paintCell(captionRect, caption, FRowCaptionStyle, Qt::AlignLeft | Qt::AlignVCenter,
                                  r.Tag, false);
                    }
                }
                paintCell(place.Value, ValueText(ARecord, r), RowStyle(r), r.Alignment, r.Tag, true,
                          r.MemoLines > 1);
                break;
        }
    }
    painter->setClipping(false);

    if (FOptions.FocusRect && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inner;
        focus.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

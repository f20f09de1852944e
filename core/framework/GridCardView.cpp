/*
 * Shows each record of a data source as a card in a vertical list, with captions and values
 * stacked in rows. The delegate hands painting, item sizes and hints back to the view. All cards
 * share one geometry, so rows, fonts, caption texts and rectangles are worked out once in a
 * placement, which painting, hit testing and sizing all read. Setters and structural changes of
 * the source drop it through Relayout, and Placement builds it again on the next request. Row
 * numbers passed between these methods count shown rows only, and cell rectangles are stored
 * relative to the inside of the card's border.
 */
#include "GridCardView.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int kTextMargin = 3;  // between a cell's edge and its text

// Returns a reference to one of its arguments' fonts, not a copy, so a result that is kept needs
// the style or the fallback to stay alive.
const QFont& fontOf(const TGridStyle* style, const QFont& fallback) {
    return style && style->HasFont ? style->Font : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGridCardDelegate

TGridCardDelegate::TGridCardDelegate(TGridCardView* AView) : QStyledItemDelegate(AView), FView(AView) {}

TGridCardDelegate::~TGridCardDelegate() = default;

// The list item is the whole card, so only the record number matters here; the view finds the
// columns through the rows' tags.
void TGridCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    FView->PaintCard(painter, option, index.row());
}

QSize TGridCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return FView->ItemSize();
}

// Shows a cell's full text as a hint, but only when the text does not fit its cell. A position on
// no row gives row -1 and an empty text, which ends in hiding the hint.
bool TGridCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !FView->FOptions.CellHints || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const int row = FView->RowAt(event->pos());
    // Held for the whole method, because rows refers into it and a later call may replace the
    // view's own placement.
    const auto placement = FView->Placement();
    const std::vector<TCardRow>& rows = placement->Rows;
    const QRect cell = FView->CellRect(index.row(), row);
    const QString text = FView->CellText(index.row(), row);
    const QFontMetrics fm(row >= 0 ? fontOf(FView->RowStyle(rows[static_cast<size_t>(row)]), FView->font())
                                   : FView->font());
    bool cutOff = false;
    if (row >= 0 && !text.isEmpty()) {
        // The same margins as in painting are taken off both sides: a cell 80 wide has 74 for its
        // text.
        const int textWidth = cell.width() - 2 * kTextMargin;
        // A memo is cut at the bottom, so its wrapped height is compared; the huge rectangle
        // height keeps the measurement from being limited. Other cells are cut at the right, so
        // the text's width decides.
        if (rows[static_cast<size_t>(row)].MemoLines > 1)
            cutOff = fm.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text).height() >
                     cell.height();
        else
            cutOff = fm.horizontalAdvance(text) > textWidth;
    }
    if (cutOff) {
        // Passing the cell's rectangle makes the hint go away once the mouse leaves that cell,
        // although the list item under it is still the same.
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
    // A card can be many rows high, and scrolling by whole items would jump from card to card.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(FDelegate);
}

TGridCardView::~TGridCardView() = default;

void TGridCardView::SetDataSource(TCustomDataSourceBase* ASource) {
    // The old source is disconnected first; otherwise its signals would go on dropping the layout
    // of the new one.
    for (const QMetaObject::Connection& c : FSourceConnections) disconnect(c);
    FSourceConnections.clear();
    FSource = ASource;
    setModel(ASource);
    setModelColumn(0);
    if (ASource) {
        // Without rows of its own a card shows the source's columns under their captions; a
        // reset may also move the columns the rows' tags stand for.
        auto forget = [this] { Relayout(); };
        // Changed values and added or removed records are not in this list: the placement depends
        // on rows and columns, never on a record's data.
        FSourceConnections = {
            connect(ASource, &QAbstractItemModel::modelReset, this, forget),
            connect(ASource, &QAbstractItemModel::layoutChanged, this, forget),
            connect(ASource, &QAbstractItemModel::headerDataChanged, this, forget),
            connect(ASource, &QAbstractItemModel::columnsInserted, this, forget),
            connect(ASource, &QAbstractItemModel::columnsRemoved, this, forget),
            connect(ASource, &QAbstractItemModel::columnsMoved, this, forget),
        };
    }
    Relayout();
}

void TGridCardView::SetRows(std::vector<TCardRow> ARows) {
    FRows = std::move(ARows);
    Relayout();
}

// Rows set by the caller win. Without them each column of the source yields one row with default
// settings, built anew on every call; without a source the result is empty.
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

// The placement is built from this list, so a row number in CellRect, CellText and RowAt is an
// index among the visible rows, not into Rows().
std::vector<TCardRow> TGridCardView::ShownRows() const {
    std::vector<TCardRow> rows = Rows();
    std::erase_if(rows, [](const TCardRow& r) { return !r.Visible; });
    return rows;
}

void TGridCardView::SetOptions(const TCardViewOptions& AOptions) {
    FOptions = AOptions;
    // Negative sizes would turn rectangles inside out. CaptionWidth is left as it is, because zero
    // or less asks for automatic width.
    FOptions.CardWidth = std::max(1, FOptions.CardWidth);
    FOptions.CardBorderWidth = std::max(0, FOptions.CardBorderWidth);
    FOptions.CardIndent = std::max(0, FOptions.CardIndent);
    FOptions.SeparatorWidth = std::max(0, FOptions.SeparatorWidth);
    Relayout();
}

// The pointer is kept, so the style has to live as long as it is set here. Its font counts towards
// the row height, which is why this and the next three setters lay out again instead of only
// repainting.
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

// A repaint is enough: the placement never asks this event, so a larger font chosen by it does not
// make the rows higher.
void TGridCardView::SetGetStyle(TGetStyleEvent AGetStyle) {
    FGetStyle = std::move(AGetStyle);
    viewport()->update();
}

void TGridCardView::Relayout() {
    // Item sizes follow rows, fonts and options; a new layout asks for them again.
    ForgetPlacement();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TGridCardView::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    // Cards of fixed width keep their size whatever the viewport does.
    if (FOptions.CardAutoWidth) Relayout();
}

void TGridCardView::changeEvent(QEvent* e) {
    QListView::changeEvent(e);
    // A new font or widget style may measure the same font differently.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) Relayout();
}

// With automatic width, a viewport of 400 and an indent of 10 give a card of 380. The lower limit
// leaves at least one pixel inside the border, so a border of 1 means a width of 3 or more.
int TGridCardView::CardWidthNow() const {
    const int width =
        FOptions.CardAutoWidth ? viewport()->width() - 2 * FOptions.CardIndent : FOptions.CardWidth;
    return std::max(width, 2 * FOptions.CardBorderWidth + 1);
}

// The order is fixed: Place takes entry 4 for measuring row captions. A style without a font
// contributes the view's own.
std::array<QFont, 5> TGridCardView::PlacementFonts() const {
    const QFont own = font();
    return {own, fontOf(FContentStyle, own), fontOf(FCaptionRowStyle, own), fontOf(FCategoryRowStyle, own),
            fontOf(FRowCaptionStyle, own)};
}

// Builds the placement on first use and checks on later calls that it still fits. Callers keep the
// returned pointer while they read, so a rebuild in between does not pull the data away from them.
std::shared_ptr<const TGridCardView::TPlacement> TGridCardView::Placement() const {
    if (!FPlacement) {
        FPlacement = Place();
    } else if (FPlacement->CardWidth != CardWidthNow() || FPlacement->Fonts != PlacementFonts()) {
        // Nothing said so: a style's font changed in place (a new skin). The items must take the
        // new card size too.
        const QSize before = FPlacement->CardSize;
        FPlacement = Place();
        // The item layout itself comes through here by way of ItemSize, so it is scheduled only
        // when the size really changed.
        if (FPlacement->CardSize != before) const_cast<TGridCardView*>(this)->scheduleDelayedItemsLayout();
    }
    return FPlacement;
}

// Works in three steps: columns and caption texts, then the common caption width, then the lines
// from top to bottom. The rectangles start at 0, 0 inside the border; users of the placement shift
// them to each card.
std::shared_ptr<const TGridCardView::TPlacement> TGridCardView::Place() const {
    auto placed = std::make_shared<TPlacement>();
    TPlacement& placement = *placed;
    placement.CardWidth = CardWidthNow();
    placement.Fonts = PlacementFonts();
    placement.Rows = ShownRows();
    const std::vector<TCardRow>& rows = placement.Rows;
    const QFontMetrics captionMetrics(placement.Fonts[4]);

    int rowHeight = 0;
    // One height serves all rows, taken from the tallest of the five fonts: heights of 15 and 18
    // give rows of 22.
    for (const QFont& f : placement.Fonts) rowHeight = std::max(rowHeight, QFontMetrics(f).height());
    rowHeight += 4;
    placement.RowHeight = rowHeight;

    const int border = FOptions.CardBorderWidth;
    const int innerWidth = placement.CardWidth - 2 * border;
    std::vector<TRowPlace>& places = placement.Places;
    places.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TCardRow& r = rows[i];
        // A category row shows only its own caption and needs no column.
        if (r.Kind != crCategory && FSource) places[i].Column = FSource->ColumnOfTag(r.Tag);
        if (r.Kind == crData && r.ShowCaption) {
            places[i].CaptionText = r.Caption;
            // The separator is added before the captions are measured, so the automatic width has
            // room for it.
            if (!FOptions.CaptionSeparator.isNull()) places[i].CaptionText += FOptions.CaptionSeparator;
        }
    }

    // Row captions: a fixed width, or the widest caption up to half the card.
    int captionWidth = FOptions.CaptionWidth;
    if (captionWidth <= 0) {
        captionWidth = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Kind == crData && rows[i].ShowCaption)
                captionWidth = std::max(
                    captionWidth, captionMetrics.horizontalAdvance(places[i].CaptionText) + 2 * kTextMargin);
        // A widest caption of 90 asks for 96 with its margins; on a card 160 wide it is held to
        // 80.
        captionWidth = std::min(captionWidth, placement.CardWidth / 2);
    }

    int top = 0;
    for (size_t first = 0; first < rows.size();) {
        // The rows of one line: this one and those that follow it on the same line. A line is
        // as high as its tallest row.
        size_t end = first + 1;
        while (end < rows.size() && rows[end].SameLine) ++end;
        const int count = static_cast<int>(end - first);
        int lines = 0;
        for (size_t i = first; i < end; ++i) lines = std::max(lines, RowLines(rows[i]));
        // The line's width shared evenly; the last row takes what division leaves over.
        const int share = innerWidth / count;
        for (size_t i = first; i < end; ++i) {
            const int k = static_cast<int>(i - first);
            const int left = k * share;
            const int width = i + 1 == end ? innerWidth - left : share;
            const TCardRow& r = rows[i];
            TRowPlace& place = places[i];
            // Each row keeps the height of its own lines; beside a taller memo the space under a
            // short row belongs to no cell.
            QRect value(left, top, width, RowLines(r) * rowHeight);
            if (r.Kind == crData && r.ShowCaption) {
                // A caption never reaches into the next row of the same line; in a very narrow
                // share it may take everything and leave the value no width.
                const int caption = std::min(captionWidth, width);
                place.Caption = QRect(left, top, caption, value.height());
                // setLeft keeps the right edge, so the value shrinks: with a width of 160 and a
                // caption of 60 it covers 60 to 159.
                value.setLeft(left + caption);
                // A memo's caption stands beside its first line; one too long for a narrow
                // caption column goes on over the memo's lines instead of being cut.
                place.CaptionLine = place.Caption;
                place.CaptionLine.setHeight(std::min(place.Caption.height(), rowHeight));
                const bool fitsOneLine = captionMetrics.horizontalAdvance(place.CaptionText) <=
                                         place.CaptionLine.width() - 2 * kTextMargin;
                // Wrapping needs a second line to go to, so in a row of one line a caption that is
                // too long is shortened with an ellipsis.
                place.CaptionWraps = !fitsOneLine && place.CaptionLine.height() < place.Caption.height();
                // The caption is the same on every card: cut to its line once.
                if (!place.CaptionWraps)
                    place.CaptionShown = captionMetrics.elidedText(
                        place.CaptionText, Qt::ElideRight, place.CaptionLine.width() - 2 * kTextMargin);
            }
            place.Value = value;
        }
        top += lines * rowHeight;
        first = end;
    }
    // The borders are added here because top counts rows only: four lines of 22 and a border of 1
    // make a height of 90.
    placement.CardSize = {placement.CardWidth, 2 * border + top};
    return placed;
}

int TGridCardView::RowHeight() const {
    return Placement()->RowHeight;
}

QSize TGridCardView::CardSize() const {
    return Placement()->CardSize;
}

// The indent lies on all four sides and the separator only below: a card of 200 by 90 with an
// indent of 5 and a separator of 2 needs 210 by 102.
QSize TGridCardView::ItemSize() const {
    QSize card = CardSize();
    return {card.width() + 2 * FOptions.CardIndent,
            card.height() + 2 * FOptions.CardIndent + FOptions.SeparatorWidth};
}

// Only the item's top left corner is used, so an item wider than its hint does not stretch the
// card.
QRect TGridCardView::CardRectIn(const QRect& AItem) const {
    return QRect(AItem.topLeft() + QPoint(FOptions.CardIndent, FOptions.CardIndent), CardSize());
}

// The placement's rectangles are relative to this rectangle's corner. PaintCard works out the same
// one, and the two must agree or clicks and hints miss the painted cells.
QRect TGridCardView::InnerRectIn(const QRect& AItem) const {
    const int border = FOptions.CardBorderWidth;
    return CardRectIn(AItem).adjusted(border, border, -border, -border);
}

QColor TGridCardView::LineColour() const {
    return FOptions.SeparatorColor.isValid() ? FOptions.SeparatorColor : palette().color(QPalette::Mid);
}

// Gives the value's part of the row in viewport coordinates, without the caption. A missing
// source, a number out of range or an item without a place yields an empty rectangle.
QRect TGridCardView::CellRect(int ARecord, int ARow) const {
    if (!FSource || ARecord < 0 || ARecord >= FSource->rowCount()) return {};
    const auto placement = Placement();
    if (ARow < 0 || ARow >= static_cast<int>(placement->Places.size())) return {};
    QRect item = visualRect(FSource->index(ARecord, 0));
    if (!item.isValid()) return {};
    return placement->Places[static_cast<size_t>(ARow)].Value.translated(InnerRectIn(item).topLeft());
}

// Does the reverse of CellRect: the point is moved into the card's inner coordinates and compared
// with each row. A caption counts as part of its row; border, indent, separator and unused space
// give -1.
int TGridCardView::RowAt(const QPoint& APos) const {
    QModelIndex index = indexAt(APos);
    if (!index.isValid()) return -1;
    const QRect inner = InnerRectIn(visualRect(index));
    if (!inner.contains(APos)) return -1;
    const QPoint at = APos - inner.topLeft();
    const auto placement = Placement();
    const std::vector<TRowPlace>& places = placement->Places;
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].Value.contains(at) || places[i].Caption.contains(at)) return static_cast<int>(i);
    return -1;
}

QString TGridCardView::CellText(int ARecord, int ARow) const {
    const auto placement = Placement();
    if (ARow < 0 || ARow >= static_cast<int>(placement->Rows.size())) return {};
    const size_t row = static_cast<size_t>(ARow);
    return ValueText(ARecord, placement->Rows[row], placement->Places[row].Column);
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

// A category's text is its caption, the same for each record. Other values pass through the
// delegate's displayText, which formats numbers and dates by the view's locale. A tag without a
// column gives an empty text.
QString TGridCardView::ValueText(int ARecord, const TCardRow& ARow, int AColumn) const {
    if (ARow.Kind == crCategory) return ARow.Caption;
    if (AColumn < 0 || !FSource) return {};
    QVariant v = FSource->data(FSource->index(ARecord, AColumn), Qt::DisplayRole);
    return v.isValid() ? FDelegate->displayText(v, locale()) : QString();
}

// Paints from back to front: separator, border, content background, cells, focus frame. The
// painter serves the other items too, so its state is saved first and restored at the end.
void TGridCardView::PaintCard(QPainter* painter, const QStyleOptionViewItem& option, int ARecord) const {
    const auto placement = Placement();
    const std::vector<TCardRow>& rows = placement->Rows;
    const QRect item = option.rect;
    const QRect card = CardRectIn(item);
    const int border = FOptions.CardBorderWidth;
    const bool selected = !FOptions.HideSelection && (option.state & QStyle::State_Selected);
    const QPalette& pal = palette();

    painter->save();
    // QRect's bottom is the last pixel inside, hence the + 1: an item 102 high starting at 0 ends
    // at 101, and a separator of 2 covers 100 and 101.
    if (FOptions.SeparatorWidth > 0)
        painter->fillRect(QRect(item.left(), item.bottom() - FOptions.SeparatorWidth + 1, item.width(),
                                FOptions.SeparatorWidth),
                          LineColour());
    // The whole card is filled with the line colour, and the content background then covers all
    // but the frame.
    if (border > 0) painter->fillRect(card, LineColour());
    const QRect inner = card.adjusted(border, border, -border, -border);
    if (FContentStyle && FContentStyle->Color.isValid())
        painter->fillRect(inner, FContentStyle->Color);
    else
        painter->fillRect(inner, pal.brush(QPalette::Base));

    // A card repaints often and shows a dozen cells: each cell takes its colours and font by
    // reference, without a style option, a palette or a brush of its own, and the painter's font
    // is set only when it changes (setting even the same font makes the next text look its glyphs
    // up again).
    const QFont* painterFont = nullptr;
    // Comparing addresses settles the common case cheaply. Equal fonts are also compared by
    // resolve mask, since they may differ in which attributes were set explicitly.
    auto useFont = [&](const QFont& AFont) {
        if (painterFont && (painterFont == &AFont ||
                            (*painterFont == AFont && painterFont->resolveMask() == AFont.resolveMask())))
            return;
        painter->setFont(AFont);
        // The address is kept for the following cells, so a style handed out by the style event
        // has to stay alive until the card is finished.
        painterFont = &AFont;
    };
    // One cell: its base style, then the window's choice for values, then the selection.
    auto paintCell = [&](const QRect& rect, const QString& text, const TGridStyle* style,
                         Qt::Alignment alignment, int tag, bool value, bool wrap = false,
                         bool elided = false) {
        const QFont* cellFont = &fontOf(style, font());
        const QColor* back = style && style->Color.isValid() ? &style->Color : nullptr;
        const QColor* ink =
            style && style->TextColor.isValid() ? &style->TextColor : &pal.color(QPalette::Text);
        // Row captions and categories pass false for value: the event is not asked about them and
        // the selection does not colour them.
        if (value && FGetStyle) {
            // What TTableViewHelper::DefaultDraw makes of the window's style for this cell.
            TGridStyle* chosen = nullptr;
            FGetStyle(const_cast<TGridCardView*>(this), tag, ARecord, chosen);
            // Each attribute is taken over on its own, so a style that sets only a text colour
            // leaves the background and font of the row's style.
            if (chosen) {
                if (chosen->Color.isValid()) back = &chosen->Color;
                if (chosen->TextColor.isValid()) ink = &chosen->TextColor;
                if (chosen->HasFont) cellFont = &chosen->Font;
            }
        }
        // The highlight replaces the cell's own background. If the palette's highlight has no
        // brush, the content background stays visible and only the text colour changes.
        if (selected && value) {
            const QBrush& highlight = pal.brush(QPalette::Highlight);
            if (highlight.style() != Qt::NoBrush) painter->fillRect(rect, highlight);
            ink = &pal.color(QPalette::HighlightedText);
        } else if (back) {
            painter->fillRect(rect, *back);
        }
        const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        useFont(*cellFont);
        painter->setPen(*ink);
        if (wrap) {
            // A memo fills its lines from the top and is cut at its bottom edge.
            painter->save();
            // The clip is narrowed, not replaced, and the inner save and restore bring the card's
            // clip back. The font was set before that save, so painterFont still matches
            // afterwards.
            painter->setClipRect(textRect.intersected(inner), Qt::IntersectClip);
            painter->drawText(
                textRect,
                static_cast<int>((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop) | Qt::TextWordWrap,
                text);
            painter->restore();
        } else if (elided) {
            painter->drawText(textRect, static_cast<int>(alignment), text);
        } else {
            painter->drawText(textRect, static_cast<int>(alignment),
                              QFontMetrics(*cellFont).elidedText(text, Qt::ElideRight, textRect.width()));
        }
    };

    painter->setClipRect(inner);
    const QPoint origin = inner.topLeft();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TCardRow& r = rows[i];
        const TRowPlace& place = placement->Places[i];
        const QRect value = place.Value.translated(origin);
        switch (r.Kind) {
            case crCategory:
                paintCell(value, r.Caption, RowStyle(r), Qt::AlignLeft | Qt::AlignVCenter, r.Tag, false);
                break;
            case crCaption:
                paintCell(value, ValueText(ARecord, r, place.Column), RowStyle(r), r.Alignment, r.Tag, true);
                break;
            case crData:
                if (r.ShowCaption) {
                    const QRect caption = place.Caption.translated(origin);
                    if (place.CaptionWraps) {
                        paintCell(caption, place.CaptionText, FRowCaptionStyle, Qt::AlignLeft, r.Tag, false,
                                  true);
                    } else {
                        const QRect captionLine = place.CaptionLine.translated(origin);
                        // The caption of a memo covers more than its first line, so an empty cell
                        // first paints the background over the full height; otherwise the space
                        // under the caption would keep the content colour.
                        if (captionLine.height() < caption.height())
                            paintCell(caption, QString(), FRowCaptionStyle, Qt::AlignLeft, r.Tag, false);
                        paintCell(captionLine, place.CaptionShown, FRowCaptionStyle,
                                  Qt::AlignLeft | Qt::AlignVCenter, r.Tag, false, false, true);
                    }
                }
                paintCell(value, ValueText(ARecord, r, place.Column), RowStyle(r), r.Alignment, r.Tag, true,
                          r.MemoLines > 1);
                break;
        }
    }
    painter->setClipping(false);

    // Comes after the cells, whose backgrounds would otherwise cover the frame.
    if (FOptions.FocusRect && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inner;
        focus.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

#pragma once
// Card view: one card per record of a grid data source, cards stacked top to bottom, each card
// showing chosen columns (by tag) as rows one under the other or side by side on a shared line,
// a memo row taking several lines. The panes of the panel plug-ins and their detail cards show
// their rows this way.
//
// The view is read-only. It has no card sizing, row filtering or layered rows; the style set-up
// switches those off for every card view anyway.
#include "StyleRepository.h"
#include "cxGridExt.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

enum TCardRowKind : uint8_t {
    crData,      // caption (when shown) and value
    crCaption,   // the value across the card, in the caption-row style (a card title)
    crCategory,  // the caption across the card, in the category-row style (a group heading)
};

struct TCardRow {
    int Tag = 0;  // column tag in the data source
    QString Caption;
    TCardRowKind Kind = crData;
    bool ShowCaption = true;  // data rows: caption left of the value
    bool Visible = true;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;  // of the value
    int MemoLines = 0;      // data rows: above 1, the row is that many lines high and its value wraps
    bool SameLine = false;  // right of the row before, sharing its line's width
};

struct TCardViewOptions {
    bool CardAutoWidth = false;  // cards as wide as the view
    int CardWidth = 200;         // without auto width
    int CardBorderWidth = 1;
    int CardIndent = 7;                         // space around each card
    int SeparatorWidth = 2;                     // line under each card
    QColor SeparatorColor;                      // also the border colour; invalid: the palette's mid colour
    bool FocusRect = true;                      // focus frame around the current card
    bool HideSelection = false;                 // the current card is never highlighted
    bool CellHints = false;                     // a cut-off cell shows its whole text as a tool tip
    QChar CaptionSeparator = QLatin1Char(':');  // after a row caption; null for none
    int CaptionWidth = 0;                       // of row captions; 0: the widest caption
};

class TGridCardView;

// Draws whole cards; installed by the view itself.
class TGridCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridCardDelegate(TGridCardView* AView);
    ~TGridCardDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    TGridCardView* FView;
};

class TGridCardView : public QListView {
    Q_OBJECT
public:
    explicit TGridCardView(QWidget* parent = nullptr);
    ~TGridCardView() override;

    // Shows ASource, one card per record, in record order (no sorting).
    void SetDataSource(TCustomDataSourceBase* ASource);
    TCustomDataSourceBase* DataSource() const { return FSource; }

    // The rows of every card. With none set, each column of the source is a data row with
    // its header caption.
    void SetRows(std::vector<TCardRow> ARows);
    std::vector<TCardRow> Rows() const;  // the rows in use, defaults included

    void SetOptions(const TCardViewOptions& AOptions);
    const TCardViewOptions& Options() const { return FOptions; }

    // Styles of the view (null: the palette and font of the view): values, caption rows,
    // category rows and row captions.
    void SetContentStyle(TGridStyle* AStyle);
    void SetCaptionRowStyle(TGridStyle* AStyle);
    void SetCategoryRowStyle(TGridStyle* AStyle);
    void SetRowCaptionStyle(TGridStyle* AStyle);
    TGridStyle* ContentStyle() const { return FContentStyle; }
    TGridStyle* CaptionRowStyle() const { return FCaptionRowStyle; }
    TGridStyle* CategoryRowStyle() const { return FCategoryRowStyle; }
    TGridStyle* RowCaptionStyle() const { return FRowCaptionStyle; }

    // Per-cell styles of the window (ColIndex is the row's tag, RecordIndex the card's record),
    // applied to values through TTableViewHelper::DefaultDraw.
    void SetGetStyle(TGetStyleEvent AGetStyle);

    int RowHeight() const;   // of one line; a memo row is several lines high
    QSize CardSize() const;  // the card itself, without indent and separator
    // Where the value of shown row ARow of record ARecord stands (viewport coordinates);
    // empty when there is no such card or row.
    QRect CellRect(int ARecord, int ARow) const;
    // The shown row (caption or value) under a viewport point, -1 when none.
    int RowAt(const QPoint& APos) const;
    // What a cell shows.
    QString CellText(int ARecord, int ARow) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class TGridCardDelegate;
    // Where a shown row stands inside a card's inner rectangle, from its top left corner.
    struct TRowPlace {
        QRect Caption;      // empty when the row shows none
        QRect CaptionLine;  // the caption's text when it does not go on over a memo's lines
        QRect Value;
        QString CaptionText;        // with its separator
        QString CaptionShown;       // the caption cut to its line (when it does not go on)
        bool CaptionWraps = false;  // too long for its column: goes on over the memo's lines
        int Column = -1;            // of the row's tag in the data source
    };
    // The placement every card shares. Cards differ only in their texts and styles, none of
    // which moves a row, so it is worked out once and kept until what it was made from changes:
    // rows, options and styles say so when they are set, the data source by its signals; the
    // card width and the fonts are compared on every use (a style's font may change in place,
    // and the view's width with auto width).
    struct TPlacement {
        int CardWidth = 0;
        std::array<QFont, 5> Fonts;  // the view's, then those of the four styles
        std::vector<TCardRow> Rows;  // the shown rows
        std::vector<TRowPlace> Places;
        int RowHeight = 0;
        QSize CardSize;
    };
    // Shared, so that a card being painted keeps its placement even if a window's style
    // callback changes what it was made from.
    std::shared_ptr<const TPlacement> Placement() const;
    std::shared_ptr<const TPlacement> Place() const;
    std::array<QFont, 5> PlacementFonts() const;
    int CardWidthNow() const;
    void PaintCard(QPainter* painter, const QStyleOptionViewItem& option, int ARecord) const;
    QSize ItemSize() const;
    int RowLines(const TCardRow& ARow) const { return std::max(1, ARow.MemoLines); }
    std::vector<TCardRow> ShownRows() const;
    QRect CardRectIn(const QRect& AItem) const;
    QRect InnerRectIn(const QRect& AItem) const;
    QString ValueText(int ARecord, const TCardRow& ARow, int AColumn) const;
    TGridStyle* RowStyle(const TCardRow& ARow) const;  // of the row's value (or category caption)
    QColor LineColour() const;
    void Relayout();
    void ForgetPlacement() { FPlacement.reset(); }

    TCustomDataSourceBase* FSource = nullptr;
    std::vector<TCardRow> FRows;
    TCardViewOptions FOptions;
    TGridStyle* FContentStyle = nullptr;
    TGridStyle* FCaptionRowStyle = nullptr;
    TGridStyle* FCategoryRowStyle = nullptr;
    TGridStyle* FRowCaptionStyle = nullptr;
    TGetStyleEvent FGetStyle;
    TGridCardDelegate* FDelegate;
    mutable std::shared_ptr<const TPlacement> FPlacement;  // null until placed
    std::vector<QMetaObject::Connection> FSourceConnections;
};

// Card views and banded table views: geometry, hit testing, painting with styles, the style
// set-up for them, and one picture of both for a look.
#include "GridBandedTableView.h"
#include "GridCardView.h"
#include "PluginBase.h"
#include "TestSupport.h"
#include "cxGridExt.h"
#include "gbkText.h"
#include "programPath.h"

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QToolTip>
#include <functional>

namespace {

// Builds the GBK bytes stored in the records; the tests then check the Unicode text that the views
// make of them.
QByteArray gbk(const char* utf8) {
    return QByteArray::fromStdString(platform::utf8ToGbk(utf8));
}

// One row of an A/H share comparison: Hong Kong side, A side, premium.
struct TAHRow {
    // Codes and names are byte arrays because the source hands them out as stored, names in GBK.
    QByteArray HCode, HName;
    double HPrice, HRise;
    QByteArray Code, Name;
    // In the sample rows V1 is HRise less Rise, 1.35 - 0.84 = 0.51, and V2 is how far Price lies
    // above HPrice in percent, 6.01 / 5.12 giving 17.38. Both are stored values; the source
    // computes nothing.
    double Price, Rise, V1, V2;
};

// Serves ten columns with tags 1 to 10. Four captions occur twice, once for each market, so a
// column can be told only by its tag.
class TAHSource : public TCustomListDataSource<TAHRow> {
public:
    TAHSource() {
        const char* captions[] = {"代码", "名称", "最新", "涨幅", "代码",
                                  "名称", "最新", "涨幅", "对比", "溢价率"};
        // Tags start at 1 and the array at 0, hence tag - 1. The column position is also tag - 1,
        // which the band tests rely on when they count columns from 0.
        for (int tag = 1; tag <= 10; ++tag) AddColumn(tag, QString::fromUtf8(captions[tag - 1]));
    }
    QVariant DoGetValue(int r, int tag) const override {
        const TAHRow& row = *FRecordList.at(static_cast<size_t>(r));
        switch (tag) {
            case 1:
                return row.HCode;
            case 2:
                return row.HName;
            case 3:
                return row.HPrice;
            case 4:
                return row.HRise;
            case 5:
                return row.Code;
            case 6:
                return row.Name;
            case 7:
                return row.Price;
            case 8:
                return row.Rise;
            case 9:
                return row.V1;
            case 10:
                return row.V2;
            default:
                // Reached by tag 11, which one test adds as a column: its cells are simply empty.
                return {};
        }
    }
    void fillSample() {
        Clear();
        // The braces fill the members in their declared order, so reordering TAHRow would mix up
        // prices and changes without a compile error. Record 0 rose on both sides, record 1 fell
        // on both, and record 2 is unchanged on the first and up on the second.
        Add({"00939", gbk("建设银行"), 5.12, 1.35, "601939", gbk("建设银行"), 6.01, 0.84, 0.51, 17.38});
        Add({"01398", gbk("工商银行"), 4.05, -0.74, "601398", gbk("工商银行"), 4.88, -0.41, -0.33, 20.49});
        Add({"00857", gbk("中国石油"), 6.70, 0.0, "601857", gbk("中国石油"), 7.95, 0.25, -0.25, 18.66});
        DataChanged();
    }
};

TGridStyle* style(const QString& name, QColor back, QColor text) {
    TGridStyle* s = StyleRepository().Add(name);
    s->Color = back;
    s->TextColor = text;
    return s;
}

// The styles of a dark scheme, as the data module builds them.
struct TSchemeStyles {
    // Constructing a TSchemeStyles registers all the styles through the member initialisers. A
    // test therefore creates one before it calls InitStyles(), and uses the pointers for the
    // expected colours.
    TGridStyle* content = style(QStringLiteral("Table默认"), Qt::black, QColor(0xC0, 0xC0, 0xC0));
    TGridStyle* title1 =
        style(QStringLiteral("Table标题1"), QColor(0x30, 0x30, 0x30), QColor(0xFF, 0xFF, 0x80));
    TGridStyle* title2 =
        style(QStringLiteral("Table标题2"), QColor(0x18, 0x18, 0x40), QColor(0xFF, 0xFF, 0xFF));
    TGridStyle* lines = style(QStringLiteral("Table分隔线"), QColor(0x80, 0x00, 0x00), QColor());
    TGridStyle* rise = style(QStringLiteral("Table涨"), QColor(0x30, 0x00, 0x00), QColor(0xFF, 0x54, 0x54));
    TGridStyle* fall = style(QStringLiteral("Table跌"), QColor(0x00, 0x28, 0x28), QColor(0x00, 0xFF, 0xFF));
    TGridStyle* number = style(QStringLiteral("Table数字"), Qt::black, QColor(0x80, 0x80, 0x80));
    TGridStyle* code = style(QStringLiteral("Table代码"), Qt::black, QColor(0xFF, 0xFF, 0xFF));
    TGridStyle* name = style(QStringLiteral("Table名称"), Qt::black, QColor(0xFF, 0xFF, 0x00));
};

void settle() {
    // One pass is not enough when handling an event posts another, as a resize does that leads to
    // a new layout and then to a repaint.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class GridViews : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        // Every test starts from the same three records. The source belongs to the fixture, so it
        // outlives the views created inside a test body.
        source.fillSample();
    }
    TAHSource source;
};

// A card view showing name, price and rise of each record.
struct TCards {
    TGridCardView view;
    // The geometry checks work with the numbers set here: an indent of 4 on each side makes 8, a
    // border of 1 on each side makes 2, and the separator adds 2 below each card.
    explicit TCards(TCustomDataSourceBase* source, int width = 300) {
        TTableViewHelper(&view).SetDataSource(source);
        TCardViewOptions options;
        options.CardAutoWidth = true;
        options.CardIndent = 4;
        options.CardBorderWidth = 1;
        options.SeparatorWidth = 2;
        options.FocusRect = false;
        options.HideSelection = true;
        // The same colour paints both the line between cards and the border round each card.
        options.SeparatorColor = QColor(0xFF, 0x00, 0x00);
        view.SetOptions(options);
        // A caption row has no caption column of its own: its value, here the name under tag 6,
        // runs over the full width of the card.
        TCardRow title{6, QString(), crCaption};
        title.Alignment = Qt::AlignCenter;
        // Rows are later addressed by their place in this list and not by tag: row 0 is the name,
        // row 1 the price and row 2 the rise.
        view.SetRows({title, TCardRow{7, QStringLiteral("最新")}, TCardRow{8, QStringLiteral("涨幅")}});
        view.resize(width, 400);
        view.show();
        // Showing and settling in the constructor gives the caller a view whose viewport already
        // has its final size.
        settle();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Card view

TEST_F(GridViews, CardsStackOneRecordEach) {
    TCards cards(&source);
    TGridCardView& view = cards.view;
    ASSERT_EQ(view.model()->rowCount(), 3);
    const int rowHeight = view.RowHeight();
    // The width is the viewport less the two indents, and the height is two border lines plus
    // three rows.
    EXPECT_EQ(view.CardSize(), QSize(view.viewport()->width() - 8, 2 + 3 * rowHeight));
    // One list item is the card, an indent above and below, and the separator, so record r starts
    // at r times this height.
    const int itemHeight = view.CardSize().height() + 8 + 2;
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        QRect item = view.visualRect(view.model()->index(r, 0));
        EXPECT_EQ(item.top(), r * itemHeight);
        EXPECT_EQ(item.height(), itemHeight);
        EXPECT_EQ(item.width(), view.viewport()->width());
        // The title spans the card; data rows leave room for their captions.
        QRect title = view.CellRect(r, 0), price = view.CellRect(r, 1);
        // The content begins behind the indent and the border, and it loses a border on each side
        // of its width.
        EXPECT_EQ(title.left(), item.left() + 4 + 1);
        EXPECT_EQ(title.width(), view.CardSize().width() - 2);
        EXPECT_EQ(price.top(), title.bottom() + 1);
        EXPECT_GT(price.left(), title.left() + view.fontMetrics().horizontalAdvance(QStringLiteral("最新")));
        EXPECT_EQ(price.right(), title.right());
        // Hit testing has two levels: indexAt() finds the record, and RowAt() the row within its
        // card.
        EXPECT_EQ(view.indexAt(price.center()).row(), r);
        EXPECT_EQ(view.RowAt(price.center()), 1);
    }
    EXPECT_EQ(view.CellText(1, 0), QStringLiteral("工商银行"));
    EXPECT_EQ(view.CellText(1, 2), QStringLiteral("-0.41"));
    EXPECT_EQ(view.RowAt(QPoint(1, 1)), -1) << "the indent belongs to no row";
    // A record or a row past the end gives an empty rectangle. Three records and three rows make
    // index 3 the first one outside.
    EXPECT_TRUE(view.CellRect(3, 0).isEmpty());
    EXPECT_TRUE(view.CellRect(0, 3).isEmpty());

    // Auto width follows the view; a hidden row makes every card shorter.
    view.resize(420, 400);
    settle();
    EXPECT_EQ(view.visualRect(view.model()->index(2, 0)).width(), view.viewport()->width());
    EXPECT_EQ(view.CellRect(2, 0).width(), view.viewport()->width() - 8 - 2);
    std::vector<TCardRow> rows = view.Rows();
    rows[1].Visible = false;
    view.SetRows(rows);
    settle();
    // A hidden row takes up no space and no number, so the rows behind it move up by one, and the
    // next card starts one row height earlier.
    EXPECT_EQ(view.CardSize().height(), 2 + 2 * rowHeight);
    EXPECT_EQ(view.visualRect(view.model()->index(1, 0)).top(), view.CardSize().height() + 10);
    EXPECT_EQ(view.CellText(0, 1), QStringLiteral("0.84")) << "row 1 is now the rise";

    // Without rows of its own a card shows every column with its caption.
    TGridCardView plain;
    // Columns become rows in column order, each with the column's tag and caption. The view is
    // never shown, so reading texts does not depend on a layout on screen.
    plain.SetDataSource(&source);
    ASSERT_EQ(plain.Rows().size(), 10u);
    EXPECT_EQ(plain.Rows()[9].Tag, 10);
    EXPECT_EQ(plain.Rows()[9].Caption, QStringLiteral("溢价率"));
    EXPECT_EQ(plain.CellText(0, 9), QStringLiteral("17.38"));
}

TEST_F(GridViews, CardCellsPaintInTheirStyles) {
    TSchemeStyles scheme;
    TCards cards(&source);
    TGridCardView& view = cards.view;
    TPluginBase::InitStyles(&view, 0, false);
    TTableViewHelper(&view).SetGetStyle([&](QObject* sender, int tag, int record, TGridStyle*& out) {
        // The view itself must be the sender, so that one handler can serve several views. The
        // check runs on every call made while painting.
        EXPECT_EQ(sender, &view);
        // Null leaves the choice to the view, which falls back on the content style, as the second
        // card's price shows.
        out = tag == 7 && record == 0 ? scheme.rise : nullptr;  // only the first card's price
        return true;
    });
    settle();
    QImage shot = view.viewport()->grab().toImage();
    auto rightEdge = [&](int record, int row) {
        QRect cell = view.CellRect(record, row);
        // One pixel in from the corner stays inside the cell and clear of its text.
        return shot.pixelColor(cell.right() - 1, cell.bottom() - 1);
    };
    EXPECT_EQ(rightEdge(0, 1), scheme.rise->Color) << "chosen by the window";
    EXPECT_EQ(rightEdge(1, 1), scheme.content->Color) << "content style";
    EXPECT_EQ(rightEdge(0, 0), scheme.title2->Color) << "caption row";
    QRect price = view.CellRect(0, 1);
    // The value's rectangle starts to the right of the caption, so a point two pixels left of it
    // falls into the caption column.
    EXPECT_EQ(shot.pixelColor(price.left() - 2, price.bottom() - 1), scheme.title2->Color) << "row caption";
    QRect item = view.visualRect(view.model()->index(0, 0));
    // The separator is drawn at the very bottom of the item, so the last pixel line carries its
    // colour. The border below is met right behind the four pixels of indent.
    EXPECT_EQ(shot.pixelColor(item.center().x(), item.bottom()), QColor(0xFF, 0x00, 0x00)) << "separator";
    EXPECT_EQ(shot.pixelColor(item.left() + 4, item.center().y()), QColor(0xFF, 0x00, 0x00)) << "card border";
}

// The selection outranks the window's choice on values only: captions keep their style, and the
// next card its own look.
TEST_F(GridViews, SelectedCardShowsItsValuesInTheHighlight) {
    TSchemeStyles scheme;
    TCards cards(&source);
    TGridCardView& view = cards.view;
    TCardViewOptions options = view.Options();
    // TCards hides the selection, so it has to be switched on here. Options are changed by copying
    // them, editing the copy and setting it again.
    options.HideSelection = false;
    view.SetOptions(options);
    // The highlight is a background that none of the scheme's styles uses, so finding it proves
    // that the selection was painted.
    const QColor highlight(0x00, 0x40, 0x80), highlightedText(0xFF, 0xFF, 0x00);
    QPalette pal = view.palette();
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, highlightedText);
    view.setPalette(pal);
    TPluginBase::InitStyles(&view, 0, false);
    TTableViewHelper(&view).SetGetStyle([&](QObject*, int tag, int, TGridStyle*& out) {
        // Every price gets the same style, which makes the two cards comparable: on the selected
        // one the highlight covers it, on the next it must still be visible.
        out = tag == 7 ? scheme.rise : nullptr;  // every price
        return true;
    });
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    settle();
    const QImage shot = view.viewport()->grab().toImage();
    auto rightEdge = [&](int record, int row) {
        const QRect cell = view.CellRect(record, row);
        return shot.pixelColor(cell.right() - 1, cell.bottom() - 1);
    };
    // Pixels of the cell's text in AInk.
    auto inked = [&](int record, int row, const QColor& AInk) {
        const QRect cell = view.CellRect(record, row);
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) n += shot.pixelColor(x, y) == AInk;
        return n;
    };
    // This covers all three cells, the title row's included. What keeps its own style is the
    // caption column beside a value, checked below.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(rightEdge(0, row), highlight) << row;
    EXPECT_GT(inked(0, 1, highlightedText), 0) << "the selected price's text";
    const QRect price = view.CellRect(0, 1);
    EXPECT_EQ(shot.pixelColor(price.left() - 2, price.bottom() - 1), scheme.title2->Color) << "row caption";
    EXPECT_EQ(rightEdge(1, 1), scheme.rise->Color) << "the next card's price, as the window chose";
    EXPECT_EQ(rightEdge(1, 2), scheme.content->Color);
    // None of the highlighted text colour may appear in a card that is not selected.
    EXPECT_EQ(inked(1, 1, highlightedText), 0);
}

TEST_F(GridViews, HelperReadsTheFocusedCard) {
    TCards cards(&source);
    TTableViewHelper helper(&cards.view);
    EXPECT_EQ(helper.DataSource(), &source);
    EXPECT_EQ(helper.SortProxy(), nullptr) << "cards are not sorted";
    // An invalid index takes the focus away, and the helper then answers -1 for the record.
    cards.view.setCurrentIndex(QModelIndex());
    EXPECT_EQ(helper.GetRecordIndex(), -1);
    // The source's own index can be used directly because no sort proxy stands between it and a
    // card view. For the same reason row and record are equal.
    cards.view.setCurrentIndex(source.index(2, 0));
    EXPECT_EQ(helper.GetRecordIndex(), 2);
    EXPECT_EQ(helper.GetRowIndex(), 2);
    // Items of a card view are its rows.
    EXPECT_EQ(helper.GetValueAsString(0), QStringLiteral("中国石油"));
    EXPECT_EQ(helper.GetValueAsFloat(1), 7.95);
    EXPECT_EQ(helper.GetValueAsFloat(2), 0.25);
    EXPECT_FALSE(helper.GetValue(3).isValid());
}

TEST_F(GridViews, CutOffCellsShowTheirTextAsHint) {
    // At 90 pixels the long name added below cannot fit, which is the condition for a hint.
    TCards cards(&source, 90);
    TGridCardView& view = cards.view;
    TCardViewOptions options = view.Options();
    options.CellHints = true;
    view.SetOptions(options);
    TAHRow long_row{"00001", gbk("长和"), 1, 1, "600000", gbk("一个很长很长的股票名称"), 1, 1, 1, 1};
    source.Add(long_row);
    // Adding the record does not tell the view; after DataChanged() the fourth card exists as
    // record 3.
    source.DataChanged();
    settle();
    QRect title = view.CellRect(3, 0);
    ASSERT_FALSE(title.isEmpty());
    // The help event is made by hand and sent to the viewport, since no pointer hovers over an
    // offscreen window. It needs the position both within the viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, title.center(), view.viewport()->mapToGlobal(title.center()));
    QCoreApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("一个很长很长的股票名称"));
    // The tooltip is shared by the whole application, so it is taken down before other tests run.
    QToolTip::hideText();
}

// Rows on lines of their own or side by side, memo rows several lines high, captions of a fixed
// width: each row's place, the card's height and what a point hits.
TEST_F(GridViews, CardRowsShareLinesAndSpanSeveral) {
    // The expected place is given in whole lines and in shares of the width, not in pixels, so the
    // table below holds for any font and window size.
    struct TPlace {
        int Line, Lines;  // the value's top and height, in lines
        int Slot, Slots;  // which share of its line's width
        bool Caption;
    };
    struct TCase {
        const char* Name;
        int CaptionWidth;  // 0: the widest caption
        std::vector<TCardRow> Rows;
        int CardLines;
        std::vector<TPlace> Places;
    };
    // Builds a row with its own caption. A memo count of 0 means an ordinary row; sameLine asks
    // for a place beside the row before it.
    auto row = [](int tag, const char* caption, int memo = 0, bool sameLine = false) {
        TCardRow r{tag, QString::fromUtf8(caption)};
        r.MemoLines = memo;
        r.SameLine = sameLine;
        return r;
    };
    TCardRow title{6, QString(), crCaption};
    const TCase cases[] = {
        {"one row a line",
         0,
         {title, row(7, "最新"), row(8, "涨幅")},
         3,
         {{0, 1, 0, 1, false}, {1, 1, 0, 1, true}, {2, 1, 0, 1, true}}},
        {"memo rows",
         34,
         {row(6, "名称", 2), row(7, "最新"), row(9, "对比", 3), row(8, "涨幅", 1)},
         7,
         {{0, 2, 0, 1, true}, {2, 1, 0, 1, true}, {3, 3, 0, 1, true}, {6, 1, 0, 1, true}}},
        {"same line",
         34,
         {row(5, "代码"), row(6, "名称", 0, true), row(7, "最新"), row(8, "涨幅", 0, true),
          row(9, "对比", 0, true)},
         2,
         {{0, 1, 0, 2, true},
          {0, 1, 1, 2, true},
          {1, 1, 0, 3, true},
          {1, 1, 1, 3, true},
          {1, 1, 2, 3, true}}},
        {"memo beside a plain row",
         34,
         {row(6, "名称"), row(9, "对比", 3, true), row(7, "最新")},
         4,
         {{0, 1, 0, 2, true}, {0, 3, 1, 2, true}, {3, 1, 0, 1, true}}},
        {"fixed caption width",
         50,
         {row(7, "最新"), row(10, "溢价率")},
         2,
         {{0, 1, 0, 1, true}, {1, 1, 0, 1, true}}},
        {"the first row has no line to share",
         34,
         {row(7, "最新", 0, true), row(8, "涨幅")},
         2,
         {{0, 1, 0, 1, true}, {1, 1, 0, 1, true}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCards cards(&source);
        TGridCardView& view = cards.view;
        TCardViewOptions options = view.Options();
        options.CaptionWidth = c.CaptionWidth;
        view.SetOptions(options);
        view.SetRows(c.Rows);
        settle();
        const int rh = view.RowHeight();
        // All positions below are derived from the card's height, so a wrong one ends the test
        // instead of producing a long list of follow-up failures.
        ASSERT_EQ(view.CardSize().height(), 2 + c.CardLines * rh);
        const int itemHeight = view.CardSize().height() + 8 + 2;
        EXPECT_EQ(view.visualRect(view.model()->index(1, 0)).top(), itemHeight);

        // The widest caption with its separator, as cards have always had it.
        int captionWidth = c.CaptionWidth;
        if (captionWidth == 0)
            for (const TCardRow& r : c.Rows)
                if (r.Kind == crData)
                    captionWidth = std::max(
                        captionWidth, view.fontMetrics().horizontalAdvance(r.Caption + QLatin1Char(':')) + 6);
        for (int record = 0; record < 2; ++record) {
            // This is the area inside the border of the given record's card, in viewport
            // coordinates: 5 pixels in from the left and from the item's top, and 10 narrower than
            // the viewport.
            const QRect inner(4 + 1, record * itemHeight + 4 + 1, view.viewport()->width() - 8 - 2,
                              c.CardLines * rh);
            for (size_t i = 0; i < c.Places.size(); ++i) {
                SCOPED_TRACE(i);
                const TPlace& p = c.Places[i];
                const int share = inner.width() / p.Slots;
                const int left = inner.left() + p.Slot * share;
                // Integer division can leave pixels over, and the last slot takes them. An inner
                // width of 290 in three slots gives shares of 96, 96 and 98.
                const int right = p.Slot + 1 == p.Slots ? inner.right() : left + share - 1;
                const QRect value = view.CellRect(record, int(i));
                // A QRect made from two points includes both of them, hence the - 1 at the bottom.
                // The caption is taken from the left of the row's own slot, not from the left of
                // the card.
                EXPECT_EQ(value,
                          QRect(QPoint(left + (p.Caption ? captionWidth : 0), inner.top() + p.Line * rh),
                                QPoint(right, inner.top() + (p.Line + p.Lines) * rh - 1)));
                // Hits: the value's corners and middle, and its caption.
                for (QPoint at : {value.topLeft(), value.center(), value.bottomRight()}) {
                    // The corners matter most, since an error of one pixel at an edge would hit
                    // the neighbouring row or the next card.
                    EXPECT_EQ(view.RowAt(at), int(i)) << at.x() << "," << at.y();
                    EXPECT_EQ(view.indexAt(at).row(), record);
                }
                // A caption belongs to its row over the full height, so even its lowest line
                // beside a memo still counts as a hit.
                if (p.Caption) EXPECT_EQ(view.RowAt(QPoint(left + captionWidth / 2, value.bottom())), int(i));
            }
        }
    }

    // Below a one-line row that shares its line with a memo there is no row.
    TCards cards(&source);
    cards.view.SetRows({row(6, "名称"), row(9, "对比", 3, true)});
    settle();
    const QRect name = cards.view.CellRect(0, 0), memo = cards.view.CellRect(0, 1);
    EXPECT_EQ(cards.view.RowAt(QPoint(name.center().x(), memo.bottom())), -1);
    EXPECT_EQ(cards.view.RowAt(QPoint(memo.center().x(), memo.bottom())), 1);
}

// A memo's text runs on over its lines instead of being cut at the first.
TEST_F(GridViews, MemoRowsWrapTheirText) {
    TAHRow long_row{
        "00001", gbk("长和"), 1, 1, "600000", gbk("一个很长很长很长很长很长很长很长很长的股票名称"),
        1,       1,           1, 1};
    // The record is added before the view exists, so it is record 3 from the start and no change
    // has to reach the view.
    source.Add(long_row);
    source.DataChanged();
    TCards cards(&source, 200);
    TGridCardView& view = cards.view;
    // Sets the name as the only row with the given number of lines, then counts from the picture
    // how many of them hold text.
    auto inkLines = [&](int memoLines) {
        TCardRow name{6, QStringLiteral("名称")};
        name.MemoLines = memoLines;
        view.SetRows({name});
        settle();
        QImage shot = view.viewport()->grab().toImage();
        const QRect cell = view.CellRect(3, 0);
        // The upper right corner gives the background to compare with; any other colour in a line
        // counts as text.
        const QColor back = shot.pixelColor(cell.right() - 1, cell.top() + 1);
        // Count the lines holding any text pixel.
        int lines = 0;
        // The height divided by the row height gives the number of lines: one for an ordinary row
        // and three for a memo of three.
        for (int line = 0; line < cell.height() / view.RowHeight(); ++line) {
            bool ink = false;
            for (int y = cell.top() + line * view.RowHeight(); y < cell.top() + (line + 1) * view.RowHeight();
                 ++y)
                for (int x = cell.left(); x < cell.right() && !ink; ++x) ink = shot.pixelColor(x, y) != back;
            lines += ink;
        }
        return lines;
    };
    EXPECT_EQ(inkLines(0), 1);
    EXPECT_EQ(inkLines(3), 2) << "the name takes two lines of three";
}

// A caption wider than a fixed caption column goes on over a memo's lines; a one-line row cuts it.
TEST_F(GridViews, ALongCaptionGoesOnOverItsMemoLines) {
    TCards cards(&source, 200);
    TGridCardView& view = cards.view;
    TCardViewOptions options = view.Options();
    // The caption column is fixed at 34 pixels, too narrow for four characters, and the separator
    // is removed so that only those characters can cause a second line.
    options.CaptionWidth = 34;
    options.CaptionSeparator = QChar();
    view.SetOptions(options);
    auto captionInkLines = [&](int memoLines) {
        TCardRow info{6, QStringLiteral("重点信息")};
        info.MemoLines = memoLines;
        view.SetRows({info});
        settle();
        const QImage shot = view.viewport()->grab().toImage();
        const QRect value = view.CellRect(0, 0);
        // CellRect() covers the value only, so the caption's area is rebuilt from it: the 34
        // pixels to its left, with the same height.
        const QRect caption(value.left() - 34, value.top(), 34, value.height());
        // The background is taken from the lower left corner here, away from the first characters.
        const QColor back = shot.pixelColor(caption.left() + 1, caption.bottom() - 1);
        int lines = 0;
        for (int line = 0; line < caption.height() / view.RowHeight(); ++line) {
            bool ink = false;
            for (int y = caption.top() + line * view.RowHeight();
                 y < caption.top() + (line + 1) * view.RowHeight() && !ink; ++y)
                for (int x = caption.left(); x < caption.right() && !ink; ++x)
                    ink = shot.pixelColor(x, y) != back;
            lines += ink;
        }
        return lines;
    };
    // The same caption is cut to one line in an ordinary row and spread over two lines once the
    // memo offers them.
    EXPECT_EQ(captionInkLines(0), 1);
    EXPECT_EQ(captionInkLines(2), 2) << "two characters a line over the memo's two lines";
}

// ---------------------------------------------------------------------------------------------
// Card placement: worked out once per view and kept, so every change it depends on must show.

namespace {

// What a card view is set to; a view changed step by step must look like one made afresh.
struct TCardSettings {
    std::vector<TCardRow> Rows;
    TCardViewOptions Options;
    // Both styles are only pointed to. Whoever fills the settings keeps them alive as long as any
    // view uses them.
    TGridStyle* Content = nullptr;
    TGridStyle* RowCaptions = nullptr;
    QFont Font;
    int Width = 300;
};

// Brings a view into the state described by the settings and waits until it is laid out. A setting
// added to TCardSettings must be applied here too, or fresh views would lack it.
void applyAll(TGridCardView& AView, TCustomDataSourceBase* ASource, const TCardSettings& ASettings) {
    TTableViewHelper(&AView).SetDataSource(ASource);
    AView.setFont(ASettings.Font);
    AView.SetOptions(ASettings.Options);
    AView.SetContentStyle(ASettings.Content);
    AView.SetRowCaptionStyle(ASettings.RowCaptions);
    AView.SetRows(ASettings.Rows);
    AView.resize(ASettings.Width, 400);
    AView.show();
    settle();
}

// Lines of a cell holding any pixel other than the cell's background.
int inkLines(const QImage& AShot, const QRect& ACell, int ARowHeight) {
    // The lower right corner serves as background, so the text must not reach it. A line is left
    // as soon as one different pixel is found.
    const QColor back = AShot.pixelColor(ACell.right() - 1, ACell.bottom() - 1);
    int lines = 0;
    for (int line = 0; line < ACell.height() / ARowHeight; ++line) {
        bool ink = false;
        for (int y = ACell.top() + line * ARowHeight; y < ACell.top() + (line + 1) * ARowHeight && !ink; ++y)
            for (int x = ACell.left(); x < ACell.right() && !ink; ++x) ink = AShot.pixelColor(x, y) != back;
        lines += ink;
    }
    return lines;
}

// The card's size and where each row of the first record stands.
std::vector<QRect> cardGeometry(const TGridCardView& AView) {
    // The card's size is entered as a first rectangle at the origin. Comparing two lists then
    // notices a changed card even when no row has moved.
    std::vector<QRect> places{QRect(QPoint(), AView.CardSize())};
    for (int row = 0; row < static_cast<int>(AView.Rows().size()); ++row)
        places.push_back(AView.CellRect(0, row));
    return places;
}

// The same geometry and the same picture as a fresh view of ASettings.
void expectLikeAFreshView(TGridCardView& AView, TCustomDataSourceBase* ASource,
                          const TCardSettings& ASettings) {
    TGridCardView fresh;
    applyAll(fresh, ASource, ASettings);
    // Different viewport sizes would make every later comparison fail for the wrong reason, so
    // this one stops the function.
    ASSERT_EQ(AView.viewport()->size(), fresh.viewport()->size());
    EXPECT_EQ(AView.RowHeight(), fresh.RowHeight());
    EXPECT_EQ(AView.CardSize(), fresh.CardSize());
    // All records are compared and not just the first, because a wrong item height shows only from
    // the second card on.
    for (int record = 0; record < ASource->rowCount(); ++record)
        for (int row = 0; row < static_cast<int>(fresh.Rows().size()); ++row)
            EXPECT_EQ(AView.CellRect(record, row), fresh.CellRect(record, row)) << record << "/" << row;
    // The picture catches what geometry cannot: a wrong font, colour or line break inside a cell
    // of the right size.
    EXPECT_TRUE(AView.viewport()->grab().toImage() == fresh.viewport()->grab().toImage());
}

}  // namespace

TEST_F(GridViews, ACardViewChangedStepByStepLooksLikeOneMadeAfresh) {
    // The views keep pointers to these styles. Declared ahead of the view, they are destroyed
    // after it.
    TGridStyle captions, content;
    captions.Color = QColor(0x18, 0x18, 0x40);
    captions.TextColor = Qt::white;
    captions.HasFont = true;
    captions.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"), 9);
    content.Color = Qt::black;
    content.TextColor = QColor(0xC0, 0xC0, 0xC0);

    TCardSettings settings;
    TCardRow title{6, QString(), crCaption};
    title.Alignment = Qt::AlignCenter;
    TCardRow info{2, QStringLiteral("重点信息")};
    info.MemoLines = 2;
    settings.Rows = {title, TCardRow{7, QStringLiteral("最新")}, info, TCardRow{8, QStringLiteral("涨幅")}};
    settings.Options.CardAutoWidth = true;
    settings.Options.CardIndent = 4;
    settings.Options.FocusRect = false;
    settings.Options.HideSelection = true;
    settings.Content = &content;
    settings.RowCaptions = &captions;
    settings.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"), 9);

    TGridCardView view;
    applyAll(view, &source, settings);

    // Each step changes one thing, the same way in the settings and in the view.
    struct TStep {
        // Change receives both the settings and the view and must alter them alike, since the
        // settings are what the fresh view is later built from.
        const char* Name;
        std::function<void(TCardSettings&, TGridCardView&)> Change;
    };
    // The steps build on one another, so each one starts from all earlier changes. The caption
    // font step calls no method of the view: it edits the style object that the view already
    // points to, and the view has to notice this by itself.
    const TStep steps[] = {
        {"narrower", [](TCardSettings& s, TGridCardView& v) { v.resize(s.Width = 160, 400); }},
        {"fixed caption width",
         [](TCardSettings& s, TGridCardView& v) {
             s.Options.CaptionWidth = 34;
             v.SetOptions(s.Options);
         }},
        {"caption font grows in its style",
         [&](TCardSettings&, TGridCardView&) { captions.Font.setPointSize(14); }},
        {"widest caption without separator",
         [](TCardSettings& s, TGridCardView& v) {
             s.Options.CaptionWidth = 0;
             s.Options.CaptionSeparator = QChar();
             v.SetOptions(s.Options);
         }},
        {"view font",
         [](TCardSettings& s, TGridCardView& v) { v.setFont(s.Font = QFont(s.Font.family(), 16)); }},
        {"content style with a font of its own",
         [&](TCardSettings& s, TGridCardView& v) {
             content.HasFont = true;
             content.Font = QFont(QStringLiteral("WenQuanYi Micro Hei"), 20);
             // The view already holds this very pointer; only the fields behind it have changed.
             // Setting it again must take the new font into account all the same.
             v.SetContentStyle(s.Content = &content);
         }},
        {"rows share a line",
         [](TCardSettings& s, TGridCardView& v) {
             // The card keeps five lines here: before, 1 + 1 + 2 + 1, and now 1 + 1 + 3 with the
             // last row beside the memo. A check of the height alone would miss the change, but
             // the rows' rectangles differ.
             s.Rows[3].SameLine = true;
             s.Rows[2].MemoLines = 3;
             v.SetRows(s.Rows);
         }},
        {"fixed card width",
         [](TCardSettings& s, TGridCardView& v) {
             s.Options.CardAutoWidth = false;
             s.Options.CardWidth = 250;
             v.SetOptions(s.Options);
         }},
        {"wider with auto width again",
         [](TCardSettings& s, TGridCardView& v) {
             s.Options.CardAutoWidth = true;
             v.SetOptions(s.Options);
             v.resize(s.Width = 420, 400);
         }},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        // Taken before the change, so that the step can be shown to have had an effect.
        const std::vector<QRect> before = cardGeometry(view);
        step.Change(settings, view);
        settle();
        // A style changed in place shows at the next paint.
        view.viewport()->repaint();
        settle();
        // A step that moved nothing would also pass with an outdated placement and would prove
        // nothing, so each one must alter at least one rectangle.
        EXPECT_NE(cardGeometry(view), before) << "every step moves something";
        expectLikeAFreshView(view, &source, settings);
    }
}

// Without rows of its own a card shows the columns of its source; a new column is a new row.
TEST_F(GridViews, CardsWithoutRowsOfTheirOwnFollowTheSourcesColumns) {
    TCardSettings settings;
    // The settings name no rows, and applyAll() passes on the empty list. The view then derives
    // its rows from the source.
    settings.Options.CardAutoWidth = true;
    settings.Options.FocusRect = false;
    settings.Options.HideSelection = true;
    TGridCardView view;
    applyAll(view, &source, settings);
    const QSize before = view.CardSize();
    ASSERT_EQ(view.Rows().size(), 10u);
    // Indent and border are left at their defaults here and together take 8 pixels. Behind them
    // comes the widest caption with its colon and the gap of 6.
    EXPECT_EQ(view.CellRect(0, 0).left(),
              7 + 1 + view.fontMetrics().horizontalAdvance(QStringLiteral("溢价率:")) + 6);

    // The new column reaches the view without DataChanged(). The source has no value for tag 11,
    // yet the row is there with its caption and makes the card one row higher.
    source.AddColumn(11, QStringLiteral("很长的一列标题"));
    settle();
    ASSERT_EQ(view.Rows().size(), 11u);
    EXPECT_EQ(view.CardSize().height(), before.height() + view.RowHeight());
    EXPECT_FALSE(view.CellRect(0, 10).isEmpty());
    // Values stand right of the widest caption with its separator: now the new one.
    EXPECT_EQ(view.CellRect(0, 0).left(),
              7 + 1 + view.fontMetrics().horizontalAdvance(QStringLiteral("很长的一列标题:")) + 6);
    expectLikeAFreshView(view, &source, settings);
}

// A record's text that grows over a memo's lines after a data change shows on them, and a narrower
// view wraps it again.
TEST_F(GridViews, AMemoShowsItsTextAgainAfterADataChangeAndAResize) {
    TCardSettings settings;
    settings.Options.CardAutoWidth = true;
    settings.Options.FocusRect = false;
    settings.Options.HideSelection = true;
    TCardRow name{6, QStringLiteral("名称")};
    name.MemoLines = 3;
    settings.Rows = {name};
    settings.Width = 260;
    TGridCardView view;
    applyAll(view, &source, settings);
    // Counts the lines that hold text in the first card's memo, reading the cell's rectangle and
    // the picture afresh on every call.
    auto memoLines = [&] {
        return inkLines(view.viewport()->grab().toImage(), view.CellRect(0, 0), view.RowHeight());
    };
    EXPECT_EQ(memoLines(), 1);

    // The same number of records: the grids see a change of data, not a reset.
    int resets = 0;
    // The counter shows which way the news reached the view. A reset would make it start over in
    // any case, so only a plain data change tests whether the wrapped text is worked out again.
    QObject::connect(&source, &QAbstractItemModel::modelReset, &view, [&] { ++resets; });
    std::vector<TAHRow> rows;
    // The records are copied out first because Clear() destroys them.
    for (int r = 0; r < source.GetRecordCount(); ++r) rows.push_back(source.GetRecords(r));
    rows[0].Name = gbk("一个很长很长很长很长很长很长很长很长很长的股票名称");
    source.Clear();
    for (const TAHRow& r : rows) source.Add(r);
    // Clearing and refilling happens before the views are told, so they find three records as
    // before and see only changed contents.
    source.DataChanged();
    settle();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(memoLines(), 2);
    expectLikeAFreshView(view, &source, settings);

    // The width is assigned inside the call, so the settings and the view cannot drift apart
    // before the comparison below.
    view.resize(settings.Width = 160, 400);
    settle();
    EXPECT_EQ(memoLines(), 3) << "a narrower card wraps the text over all three lines";
    expectLikeAFreshView(view, &source, settings);
}

// ---------------------------------------------------------------------------------------------
// Banded table view

namespace {

struct TBanded {
    TGridBandedTableView view;
    explicit TBanded(TCustomDataSourceBase* source) {
        TTableViewHelper(&view).SetDataSource(source);
        // AddBand() returns the number under which columns refer to the band, counting from 0 in
        // the order of the calls.
        int hk = view.AddBand(QStringLiteral("港股"));
        int a = view.AddBand(QStringLiteral("A股"));
        int other = view.AddBand(QStringLiteral("其它"));
        // Columns 0 to 3 go to the first band, 4 to 7 to the second, and 8 and 9 to the third, the
        // split that the tests below count on.
        for (int c = 0; c < 10; ++c) view.SetColumnBand(c, c < 4 ? hk : c < 8 ? a : other);
        view.resize(900, 300);
        view.show();
        settle();
    }
    TGridBandedHeader* header() { return view.BandedHeader(); }
    // Gives the band's rectangle only if the band is in one piece. A split or empty band yields an
    // empty QRect, which fails any comparison with a real place.
    QRect band(int b) {
        QVector<QRect> rects = header()->BandRects(b);
        return rects.size() == 1 ? rects[0] : QRect();
    }
    // Adds up the widths of columns first to last by column number, not by place on screen. It
    // equals a band's width only while the band's columns stand together.
    int span(int first, int last) {
        int w = 0;
        for (int c = first; c <= last; ++c) w += header()->sectionSize(c);
        return w;
    }
    // A press, a drag and a release on the caption row of the header.
    void drag(int fromColumn, int toColumn) {
        QWidget* vp = header()->viewport();
        // Four pixels above the lower edge lies in the caption row; the band row is above it.
        const int y = header()->height() - 4;
        auto centre = [&](int c) {
            return header()->sectionViewportPosition(c) + header()->sectionSize(c) / 2;
        };
        // Past the middle of the target, where the header takes it as the new place.
        QPoint from(centre(fromColumn), y), to(centre(toColumn) + (toColumn > fromColumn ? 6 : -6), y);
        QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
        // The header follows a drag through its moves, so the way is covered in four equal steps,
        // the last of which lands exactly on the target. A move event names no button of its own
        // but reports the left one as held.
        for (int step = 1; step <= 4; ++step) {
            QPoint at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &release);
    }
    // Press and release go to the same point, because a header reports a click only when both fall
    // on one section.
    void click(QPoint at) {
        QWidget* vp = header()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &release);
    }
};

}  // namespace

TEST_F(GridViews, BandsStandOverTheirColumns) {
    TBanded banded(&source);
    TGridBandedHeader* header = banded.header();
    const int row = header->BandRowHeight();
    ASSERT_GT(row, 0);
    EXPECT_EQ(header->height(), 2 * row) << "band row above the caption row";
    EXPECT_EQ(header->BandCount(), 3);
    EXPECT_EQ(header->BandCaption(1), QStringLiteral("A股"));
    EXPECT_EQ(header->ColumnBand(9), 2);
    // A column that does not exist answers -1, the same as one without a band.
    EXPECT_EQ(header->ColumnBand(10), -1);

    // Each band starts where the columns before it end and is as wide as its own columns together.
    EXPECT_EQ(banded.band(0), QRect(0, 0, banded.span(0, 3), row));
    EXPECT_EQ(banded.band(1), QRect(banded.span(0, 3), 0, banded.span(4, 7), row));
    EXPECT_EQ(banded.band(2), QRect(banded.span(0, 7), 0, banded.span(8, 9), row));

    header->resizeSection(1, 150);
    // The rectangles follow a resize at once, without waiting for events, and the next band moves
    // along.
    EXPECT_EQ(banded.band(0).width(), banded.span(0, 3));
    EXPECT_EQ(banded.band(1).left(), banded.span(0, 3));
    header->hideSection(5);
    // Qt reports a size of 0 for a hidden section, so the sum already leaves column 5 out.
    EXPECT_EQ(banded.band(1).width(), banded.span(4, 7) - header->sectionSize(5));

    // Moved by code (a restored layout), a column may split its band.
    header->moveSection(header->visualIndex(0), header->visualIndex(6));
    // The columns now stand in the order 1 2 3 4 5 6 0 7 8 9. Band 0 consists of 1 to 3 and a lone
    // 0, and band 1 of 4 to 6 and a lone 7.
    EXPECT_EQ(header->BandRects(0).size(), 2);
    EXPECT_EQ(header->BandRects(1).size(), 2);

    // A column without a band and a plain header.
    header->SetColumnBand(9, -1);
    EXPECT_EQ(banded.band(2).width(), header->sectionSize(8));
    // A column given an unknown band leaves its old one. With column 9 released above, band 2 has
    // no columns left and therefore no rectangle.
    header->SetColumnBand(8, 7);  // no such band
    EXPECT_TRUE(header->BandRects(2).isEmpty());
    TGridBandedHeader plain;
    // An ordinary Qt header over the same model shows what the size should be, since the size hint
    // depends on the captions.
    QHeaderView reference(Qt::Horizontal);
    plain.setModel(&source);
    reference.setModel(&source);
    EXPECT_EQ(plain.BandRowHeight(), 0);
    EXPECT_EQ(plain.sizeHint(), reference.sizeHint()) << "no bands, no band row";
}

TEST_F(GridViews, DraggedColumnsStayInTheirBand) {
    TBanded banded(&source);
    TGridBandedHeader* header = banded.header();
    banded.drag(1, 2);  // within its band
    // Columns 1 and 2 have changed places, so a drag inside a band is an ordinary move.
    EXPECT_EQ(header->visualIndex(1), 2);
    EXPECT_EQ(header->visualIndex(2), 1);
    banded.drag(1, 6);  // into another band: goes back
    // After the second drag column 1 is back at place 2, where the first had put it, and not at
    // its original place. The columns of the other band are undisturbed.
    EXPECT_EQ(header->visualIndex(1), 2);
    EXPECT_EQ(header->logicalIndex(6), 6);
    // Whatever the user drags, each band must stay in one piece; only code may split one.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(header->BandRects(b).size(), 1);
}

TEST_F(GridViews, BandRowTakesNoClicks) {
    TBanded banded(&source);
    TTableViewHelper helper(&banded.view);
    TGridBandedHeader* header = banded.header();
    // Both clicks use the same horizontal position, so only the height decides whether the column
    // is sorted.
    const int x = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;  // under band "A股"
    banded.click(QPoint(x, header->BandRowHeight() / 2));
    // A sort column of -1 means that nothing has been sorted yet, so the click on the band row had
    // no effect.
    EXPECT_EQ(helper.SortProxy()->sortColumn(), -1);
    banded.click(QPoint(x, header->height() - 3));
    EXPECT_EQ(helper.SortProxy()->sortColumn(), 5);
}

// ---------------------------------------------------------------------------------------------
// Style set-up

TEST_F(GridViews, StylesOfBandedViews) {
    TSchemeStyles scheme;
    TBanded banded(&source);
    // The last argument decides between two looks: false turns the grid lines off and selects
    // whole rows, true, used further down, keeps the lines and selects single cells.
    TPluginBase::InitStyles(&banded.view, false);
    EXPECT_FALSE(banded.view.showGrid());
    EXPECT_EQ(banded.view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(banded.view.palette().color(QPalette::Base), scheme.content->Color);
    // The very pointer is compared, not just the colours: the header refers to the registered
    // style, so later changes to it can show.
    EXPECT_EQ(banded.header()->BandStyle(), scheme.title1);
    EXPECT_FALSE(banded.view.styleSheet().contains("#800000"))
        << "banded views keep their own grid-line colour";
    settle();
    QImage header = banded.header()->viewport()->grab().toImage();
    QRect band = banded.band(0);
    // The sample lies close to the band's upper left corner, away from its caption.
    EXPECT_EQ(header.pixelColor(band.left() + 3, band.top() + 2), scheme.title1->Color) << "band row";

    TGridBandedTableView own;
    TPluginBase::InitStyles(&own, true);
    EXPECT_TRUE(own.showGrid());
    EXPECT_EQ(own.selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_EQ(own.BandedHeader()->BandStyle(), scheme.title1);

    TPluginForm form;
    form.LoadDefaultStyleSheet(&own);  // no effect, no answer
    EXPECT_TRUE(own.showGrid());
}

TEST_F(GridViews, StylesOfCardViewsByStyleID) {
    TSchemeStyles scheme;
    // Default options to compare with: a style set that does not touch the options must leave them
    // equal to these.
    const TCardViewOptions defaults;
    // Sets 0 and 1 use the same styles, but only 1 also changes the options. Set 2 gives titles
    // the content style, and an unknown number, above or below the range, leaves all styles null.
    struct Case {
        int id;
        TGridStyle* content;
        TGridStyle* titles;
        bool detailOptions;
    } cases[] = {
        {0, scheme.content, scheme.title2, false},
        {1, scheme.content, scheme.title2, true},
        {2, scheme.content, scheme.content, false},
        {3, nullptr, nullptr, false},
        {-1, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new view for every case, since styles left over from the case before would hide a set
        // that assigns none.
        TGridCardView view;
        TPluginBase::InitStyles(&view, c.id, true);
        EXPECT_EQ(view.ContentStyle(), c.content);
        EXPECT_EQ(view.CaptionRowStyle(), c.titles);
        EXPECT_EQ(view.CategoryRowStyle(), c.titles);
        EXPECT_EQ(view.RowCaptionStyle(), c.titles);
        const TCardViewOptions& o = view.Options();
        if (c.detailOptions) {
            EXPECT_TRUE(o.CellHints);
            EXPECT_TRUE(o.HideSelection);
            EXPECT_TRUE(o.CardAutoWidth);
            EXPECT_EQ(o.CardBorderWidth, 1);
            EXPECT_EQ(o.CardIndent, 0);
            EXPECT_FALSE(o.FocusRect);
            EXPECT_EQ(o.SeparatorColor, QColor(0xC0, 0xC0, 0xC0));
            EXPECT_TRUE(o.CaptionSeparator.isNull());
        } else {
            EXPECT_EQ(o.CardAutoWidth, defaults.CardAutoWidth);
            EXPECT_EQ(o.CardIndent, defaults.CardIndent);
            EXPECT_EQ(o.CaptionSeparator, defaults.CaptionSeparator);
        }
        TPluginForm form;
        // Card views are accepted here, unlike banded ones, and the call leaves the styles chosen
        // above in place.
        EXPECT_TRUE(form.LoadDefaultStyleSheet(&view));
        EXPECT_EQ(view.ContentStyle(), c.content);
    }
}

// ---------------------------------------------------------------------------------------------
// A pane of cards beside a banded comparison table, drawn offscreen; the picture is kept.

namespace {

// Shows one source in two views side by side. The form does not own the source, so the source must
// live longer than the form.
class TfmAHCompare : public TPluginStockFormBase {
public:
    explicit TfmAHCompare(TAHSource* source) {
        setWindowTitle(QStringLiteral("AH股对比"));
        auto* layout = new QHBoxLayout(this);
        cards = new TGridCardView(this);
        cards->setFixedWidth(170);
        TTableViewHelper(cards).SetDataSource(source);
        TCardRow title{6, QString(), crCaption};
        title.Alignment = Qt::AlignCenter;
        TCardRow price{7, QStringLiteral("最新")}, rise{8, QStringLiteral("涨幅")};
        // The cards repeat only three of the ten columns, all of them from the second market.
        cards->SetRows({title, price, rise});
        banded = new TGridBandedTableView(this);
        TTableViewHelper helper(banded);
        helper.SetDataSource(source);
        for (const char* caption : {"港股", "A股", "其它"}) banded->AddBand(QString::fromUtf8(caption));
        // The bands are addressed by number here, 0 to 2 in the order in which the loop above adds
        // them.
        for (int c = 0; c < 10; ++c) banded->SetColumnBand(c, c < 4 ? 0 : c < 8 ? 1 : 2);
        layout->addWidget(cards);
        layout->addWidget(banded);
        TPluginBase::InitStyles(this);
        TPluginBase::InitStyles(banded, false);
        TPluginBase::InitStyles(cards, 1, false);
        // Both views use this one function. That works because it goes by tag and record, which
        // mean the same in a table and in a card; the source pointer is captured by value and
        // stays usable after the constructor returns.
        auto getStyle = [this, source](QObject*, int tag, int record, TGridStyle*& out) {
            const TAHRow row = source->GetRecords(record);
            switch (tag) {
                case 1:
                case 5:
                    out = Styles[stCode][sttNormal];
                    break;
                case 2:
                case 6:
                    out = Styles[stName][sttNormal];
                    break;
                case 3:
                // Price and change of a market share the colour of that market's change: tags 3
                // and 4 follow HRise, 7 and 8 follow Rise. A stock can therefore be up on one side
                // of a row and down on the other.
                case 4:
                    out = GetStyle_RiseFall(row.HRise, sttNormal);
                    break;
                case 7:
                case 8:
                    out = GetStyle_RiseFall(row.Rise, sttNormal);
                    break;
                case 9:
                    out = GetStyle_RiseFall(row.V1, sttNormal);
                    break;
                // Tag 10 is the one column that ends up here; it is coloured by the sign of V2.
                default:
                    out = GetStyle_RiseFall(row.V2, sttNormal);
            }
            return out != nullptr;
        };
        helper.SetGetStyle(getStyle);
        TTableViewHelper(cards).SetGetStyle(getStyle);
        banded->horizontalHeader()->setDefaultSectionSize(64);
    }
    TGridCardView* cards;
    TGridBandedTableView* banded;
};

}  // namespace

TEST_F(GridViews, ScreenshotOfCardPaneAndBandedTable) {
    // Must come before the form, whose constructor sets up the styles.
    TSchemeStyles scheme;
    TfmAHCompare form(&source);
    form.resize(860, 260);
    form.show();
    // Lets the layout place both views before the form is drawn into the picture.
    settle();
    QImage shot = form.grab().toImage();
    const auto png = platform::programDir() / "framework-grid-views.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));

    // Rows keep their colours under the bands: 工商银行 fell on both markets.
    QTableView* table = form.banded;
    // Column 3 carries tag 4, the first market's change. For record 1 that is -0.74, so the
    // falling style's background is expected.
    QRect cell = table->visualRect(table->model()->index(1, 3));
    EXPECT_EQ(table->viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.bottom() - 2),
              scheme.fall->Color);
}

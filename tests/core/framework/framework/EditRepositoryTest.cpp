// The data module's repository of grid cell editors: the three items by name, their delegates on
// grid columns (painting, button clicks, no editor over a read-only cell), and one picture.
#include "EditRepository.h"
#include "TestSupport.h"
#include "cjkFonts.h"
#include "cxGridExt.h"
#include "programPath.h"
#include "udmMain.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <tuple>
#include <vector>

namespace {

struct TNewsRow {
    QByteArray Title;
    QByteArray Date;
    int ID;
};

class TNewsSource : public TCustomListDataSource<TNewsRow> {
public:
    TNewsSource() {
        AddColumn(0, QStringLiteral("主题"));
        AddColumn(1, QStringLiteral("日期"));
        AddColumn(6, QStringLiteral("详文"));
        AddColumn(7, QStringLiteral("原文"));
    }
    QVariant DoGetValue(int r, int tag) const override {
        const TNewsRow& row = *FRecordList.at(static_cast<size_t>(r));
        switch (tag) {
            case 0:
                return row.Title;
            case 1:
                return row.Date;
            case 6:
            case 7:
                return row.ID;
            default:
                return {};
        }
    }
};

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void click(QWidget* w, const QPoint& at) {
    sendMouse(w, QEvent::MouseButtonPress, at);
    sendMouse(w, QEvent::MouseButtonRelease, at);
}

// The clicks a delegate reports: (row, column, button).
struct TClicks {
    std::vector<std::tuple<int, int, int>> Seen;
    std::vector<QModelIndex> Cells;
    explicit TClicks(TEditItemDelegate* d) {
        QObject::connect(d, &TEditItemDelegate::ButtonClick, [this](const QModelIndex& index, int button) {
            Seen.emplace_back(index.row(), index.column(), button);
            Cells.push_back(index);
        });
    }
};

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class EditRepositoryGrid : public ::testing::Test {
protected:
    void SetUp() override {
        InstallCjkFontSubstitutes();
        source.Add({"Shanghai composite closes higher", "05-03", 5021});
        source.Add({"Bank shares lead", "05-02", 5022});
        helper.SetDataSource(&source);
        view.resize(560, 160);
        view.horizontalHeader()->resizeSection(0, 230);
        view.horizontalHeader()->resizeSection(3, 60);
        viewDelegate = EditRepository().AssignToColumn(QString::fromLatin1(kViewButtonItem), &view, 2);
        labelDelegate = EditRepository().AssignToColumn(QString::fromLatin1(kDateTimeMMDDItem), &view, 1);
        ellipsisDelegate =
            EditRepository().AssignToColumn(QString::fromLatin1(kEllipsisButtonItem), &view, 3);
        view.show();
        settle();
    }
    QRect cell(int row, int column) const { return view.visualRect(view.model()->index(row, column)); }

    QApplication* app = testApp();  // before any widget of the fixture
    TNewsSource source;
    QTableView view;
    TTableViewHelper helper{&view};
    TEditItemDelegate* viewDelegate = nullptr;
    TEditItemDelegate* labelDelegate = nullptr;
    TEditItemDelegate* ellipsisDelegate = nullptr;
};

}  // namespace

TEST(EditRepository, HoldsTheModuleItemsByName) {
    testApp();
    TEditRepository& r = EditRepository();
    EXPECT_EQ(&r, &TdmMain::cxdtrpstry1());
    ASSERT_EQ(r.Count(), 3);

    const TEditRepositoryItem* view = r.Find(QStringLiteral("ViewButtonItem"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Kind, eikButton);
    EXPECT_TRUE(view->ReadOnly);
    EXPECT_TRUE(view->HideText);
    ASSERT_EQ(view->Buttons.size(), 1u);
    EXPECT_EQ(view->Buttons[0].Kind, ebkText);
    EXPECT_EQ(view->Buttons[0].Caption, QStringLiteral("查看"));
    EXPECT_TRUE(view->Buttons[0].Default);

    const TEditRepositoryItem* label = r.Find(QStringLiteral("DateTimeMMDD"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Kind, eikLabel);
    EXPECT_TRUE(label->Buttons.empty());

    const TEditRepositoryItem* ellipsis = r.Find(QStringLiteral("cxdtrpstrybtntmcxdtrpstry1ButtonItem1"));
    ASSERT_NE(ellipsis, nullptr);
    EXPECT_EQ(ellipsis->Kind, eikButton);
    EXPECT_TRUE(ellipsis->ReadOnly);
    ASSERT_EQ(ellipsis->Buttons.size(), 1u);
    EXPECT_EQ(ellipsis->Buttons[0].Kind, ebkEllipsis);
    EXPECT_FALSE(ellipsis->Buttons[0].Default);

    // Names compare with regard to case; unknown names give no delegate and leave the column.
    EXPECT_EQ(r.Find(QStringLiteral("datetimemmdd")), nullptr);
    QTableView other;
    QAbstractItemDelegate* before = other.itemDelegateForColumn(0);
    EXPECT_EQ(r.AssignToColumn(QStringLiteral("NoSuchItem"), &other, 0), nullptr);
    EXPECT_EQ(other.itemDelegateForColumn(0), before);
    EXPECT_EQ(r.CreateDelegate(QStringLiteral("NoSuchItem"), &other), nullptr);
}

TEST_F(EditRepositoryGrid, ButtonClicksReportTheCellAndTheButton) {
    ASSERT_NE(viewDelegate, nullptr);
    ASSERT_NE(ellipsisDelegate, nullptr);
    TClicks viewClicks(viewDelegate), ellipsisClicks(ellipsisDelegate);

    // A click on the 查看 button of the second row, then on the ellipsis of the first.
    click(view.viewport(), viewDelegate->ButtonRect(cell(1, 2), 0).center());
    click(view.viewport(), ellipsisDelegate->ButtonRect(cell(0, 3), 0).center());
    ASSERT_EQ(viewClicks.Seen.size(), 1u);
    ASSERT_EQ(ellipsisClicks.Seen.size(), 1u);
    EXPECT_EQ(viewClicks.Seen[0], std::make_tuple(1, 2, 0));
    EXPECT_EQ(ellipsisClicks.Seen[0], std::make_tuple(0, 3, 0));
    // The record behind the clicked row, as the window opens its article.
    EXPECT_EQ(viewClicks.Cells[0].data(TCustomDataSourceBase::ValueRole).toInt(), 5022);
    EXPECT_EQ(ellipsisClicks.Cells[0].data(TCustomDataSourceBase::ValueRole).toInt(), 5021);

    // Pressed on the button but released elsewhere, or pressed beside it: no click.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, viewDelegate->ButtonRect(cell(0, 2), 0).center());
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, cell(0, 0).center());
    click(view.viewport(), cell(0, 1).center());
    EXPECT_EQ(viewClicks.Seen.size(), 1u);
    EXPECT_EQ(ellipsisClicks.Seen.size(), 1u);

    // After the user sorts, a click still names the record of the clicked row.
    helper.SortProxy()->sort(0, Qt::AscendingOrder);  // "Bank ..." first
    settle();
    click(view.viewport(), viewDelegate->ButtonRect(cell(0, 2), 0).center());
    ASSERT_EQ(viewClicks.Cells.size(), 2u);
    EXPECT_EQ(viewClicks.Cells[1].data(TCustomDataSourceBase::ValueRole).toInt(), 5022);
}

TEST_F(EditRepositoryGrid, ReadOnlyCellsOpenNoEditor) {
    view.setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int column : {1, 2, 3}) {
        const QModelIndex index = view.model()->index(0, column);
        view.setCurrentIndex(index);
        view.edit(index);
        settle();
        EXPECT_EQ(view.indexWidget(index), nullptr) << column;
        EXPECT_EQ(view.findChildren<QLineEdit*>().size(), 0) << column;
        EXPECT_FALSE(view.isPersistentEditorOpen(index)) << column;
    }
}

TEST_F(EditRepositoryGrid, PaintsButtonsOverTheWholeCell) {
    const QImage shot = view.grab().toImage();
    const auto png = platform::programDir() / "framework-edit-repository.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));

    // Buttons only: the 查看 button covers the cell but for its one-pixel frame; the label and
    // the title show their text.
    const QRect button = viewDelegate->ButtonRect(cell(0, 2), 0);
    EXPECT_EQ(button, cell(0, 2).adjusted(1, 1, -1, -1));
    const QRect ellipsis = ellipsisDelegate->ButtonRect(cell(0, 3), 0);
    EXPECT_EQ(ellipsis, cell(0, 3).adjusted(1, 1, -1, -1));
    EXPECT_TRUE(viewDelegate->ButtonRect(cell(0, 2), 1).isNull()) << "one button only";
    EXPECT_TRUE(labelDelegate->ButtonRect(cell(0, 1), 0).isNull()) << "a label has no buttons";

    // The button face differs from the cell background behind the label.
    const QPoint offset = view.viewport()->mapTo(&view, QPoint(0, 0));
    const QColor face = shot.pixelColor(button.center() + offset);
    const QColor base = shot.pixelColor(cell(0, 1).topLeft() + QPoint(2, 2) + offset);
    EXPECT_NE(face, base);
    // Something is drawn in each button: the caption or the ellipsis is darker than the face.
    auto darkest = [&](const QRect& r) {
        int least = 255;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.right() - 1; ++x)
                least = std::min(least, qGray(shot.pixel(QPoint(x, y) + offset)));
        return least;
    };
    EXPECT_LT(darkest(button), qGray(face.rgb()) - 60);
    EXPECT_LT(darkest(ellipsis), qGray(face.rgb()) - 60);
}

#pragma once
// Cell editors that plug-in grids share by name: the data module keeps them in one repository,
// and a window puts one on a grid column (or any item view column) as that column's delegate.
//
// The items are read-only: they draw the cell and report button clicks, and never open an
// editor over the cell, so a grid's records stay what its data source says.
#include <QObject>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QAbstractItemView;

enum TEditButtonKind : uint8_t {
    ebkText,      // shows its caption
    ebkEllipsis,  // shows "…", a narrow button at the cell's right
};

struct TEditButton {
    TEditButtonKind Kind = ebkEllipsis;
    QString Caption;  // ebkText only
    bool Default = false;
};

enum TEditItemKind : uint8_t {
    eikButton,  // the cell's text (unless hidden) with buttons on its right
    eikLabel,   // the cell's text, nothing to edit
};

struct TEditRepositoryItem {
    QString Name;
    TEditItemKind Kind = eikLabel;
    bool ReadOnly = true;
    bool HideText = false;  // buttons only: the buttons take the whole cell
    std::vector<TEditButton> Buttons;
};

// Draws one repository item in the cells of a column and reports clicks on its buttons.
class TEditItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TEditItemDelegate(const TEditRepositoryItem& AItem, QObject* AParent);
    ~TEditItemDelegate() override;

    const TEditRepositoryItem& Item() const { return FItem; }
    // Where button AButton of the item stands in a cell of rectangle ACell; empty for no such
    // button.
    QRect ButtonRect(const QRect& ACell, int AButton) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

signals:
    // Button AButton (its position in the item's buttons) was clicked in the cell AIndex.
    void ButtonClick(const QModelIndex& AIndex, int AButton);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int ButtonAt(const QRect& ACell, const QPoint& APos) const;

    TEditRepositoryItem FItem;
    // The button under the mouse while it is held, and its cell: drawn sunken, clicked on release.
    QPersistentModelIndex FPressedIndex;
    int FPressedButton = -1;
};

class TEditRepository {
public:
    // The item of that name, added empty when there is none yet.
    TEditRepositoryItem& Add(const QString& AName);
    // Names compare with regard to case; nullptr when there is none.
    const TEditRepositoryItem* Find(const QString& AName) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    const TEditRepositoryItem& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

    // A delegate drawing item AName, owned by AParent; nullptr for an unknown name.
    TEditItemDelegate* CreateDelegate(const QString& AName, QObject* AParent) const;
    // Puts item AName on column AColumn of AView (the view owns the delegate). nullptr, and the
    // column left as it was, for an unknown name.
    TEditItemDelegate* AssignToColumn(const QString& AName, QAbstractItemView* AView, int AColumn) const;

private:
    std::vector<std::unique_ptr<TEditRepositoryItem>> FItems;
};

// The data module's repository of grid cell editors (main thread only):
// - "ViewButtonItem": read-only, buttons only, one default text button "查看";
// - "DateTimeMMDD": a label;
// - "cxdtrpstrybtntmcxdtrpstry1ButtonItem1": read-only, buttons only, one ellipsis button.
TEditRepository& EditRepository();

inline constexpr const char* kViewButtonItem = "ViewButtonItem";
inline constexpr const char* kDateTimeMMDDItem = "DateTimeMMDD";
inline constexpr const char* kEllipsisButtonItem = "cxdtrpstrybtntmcxdtrpstry1ButtonItem1";

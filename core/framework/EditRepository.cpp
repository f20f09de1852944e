/*
 * Draws buttons inside item view cells, turns mouse events on them into a signal, and keeps the
 * named descriptions such delegates are made from. A description is found by name and copied into
 * a delegate, which then works from its own copy. Painting and hit testing both take a button's
 * place from ButtonRect, so the two agree. A click spans two events: the press stores cell and
 * button in the delegate, and the release compares against them and clears them.
 */
#include "EditRepository.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr int kEllipsisWidth = 17;  // the narrow button of the grids
// Added on both sides of a caption, so a caption 30 pixels wide makes a button of 46. ButtonRect
// and sizeHint have to use the same sum, or a column sized by its hint would cut its buttons.
constexpr int kTextButtonMargin = 8;

const QString& ellipsisText() {
    static const QString text(QChar(0x2026));
    return text;
}

QString buttonText(const TEditButton& AButton) {
    return AButton.Kind == ebkText ? AButton.Caption : ellipsisText();
}

const QStyle* styleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEditItemDelegate

TEditItemDelegate::TEditItemDelegate(const TEditRepositoryItem& AItem, QObject* AParent)
    : QStyledItemDelegate(AParent), FItem(AItem) {}

TEditItemDelegate::~TEditItemDelegate() = default;

QRect TEditItemDelegate::ButtonRect(const QRect& ACell, int AButton) const {
    if (FItem.Kind != eikButton || AButton < 0 || AButton >= static_cast<int>(FItem.Buttons.size()))
        return {};
    // One pixel stays free on each side, which is why sizeHint starts its sum at 2. A cell 100
    // wide at x 0 leaves 1 to 98, and a lone ellipsis button beside text takes 82 to 98.
    const QRect area = ACell.adjusted(1, 1, -1, -1);
    // Captions are measured in the application's font, not the view's, because paint draws them in
    // that font.
    const QFontMetrics metrics(QApplication::font());
    auto natural = [&](const TEditButton& b) {
        return b.Kind == ebkText ? metrics.horizontalAdvance(b.Caption) + 2 * kTextButtonMargin
                                 : kEllipsisWidth;
    };
    // Buttons stand right to left from the last one; with the text hidden the first button also
    // takes what the others leave of the cell.
    int right = area.right() + 1;
    for (int i = static_cast<int>(FItem.Buttons.size()) - 1; i >= 0; --i) {
        int width = natural(FItem.Buttons[static_cast<size_t>(i)]);
        if (i == 0 && FItem.HideText) width = right - area.left();
        // In a cell too narrow for all, the buttons nearest the right edge are served first. Two
        // ellipsis buttons in a cell 19 wide: the last gets its full 17, the first is left with 0
        // and is neither drawn nor hit.
        width = std::max(0, std::min(width, right - area.left()));
        if (i == AButton) return QRect(right - width, area.top(), width, area.height());
        right -= width;
    }
    return {};
}

int TEditItemDelegate::ButtonAt(const QRect& ACell, const QPoint& APos) const {
    for (int i = 0; i < static_cast<int>(FItem.Buttons.size()); ++i)
        if (ButtonRect(ACell, i).contains(APos)) return i;
    return -1;
}

void TEditItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle* style = styleOf(cell);
    if (FItem.Kind != eikButton) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The cell's background and, unless hidden, its text left of the buttons.
    int textRight = option.rect.right();
    if (!FItem.Buttons.empty()) textRight = ButtonRect(option.rect, 0).left() - 1;
    // Two passes, since the background has to span the whole cell while the text must stop at the
    // buttons. The second pass drops the background brush and the focus flag, so neither is drawn
    // again over the narrower rectangle.
    QStyleOptionViewItem back = cell;
    back.text.clear();
    back.features &= ~QStyleOptionViewItem::HasDisplay;
    style->drawControl(QStyle::CE_ItemViewItem, &back, painter, cell.widget);
    if (!FItem.HideText && textRight > option.rect.left()) {
        QStyleOptionViewItem text = cell;
        text.rect.setRight(textRight);
        text.backgroundBrush = Qt::NoBrush;
        text.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, cell.widget);
    }
    for (int i = 0; i < static_cast<int>(FItem.Buttons.size()); ++i) {
        const TEditButton& b = FItem.Buttons[static_cast<size_t>(i)];
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect, i);
        if (button.rect.isEmpty()) continue;
        button.text = buttonText(b);
        button.fontMetrics = QFontMetrics(QApplication::font());
        button.palette = QApplication::palette();
        button.state = QStyle::State_Enabled;
        // The index is compared too because one delegate serves every row of its column; by button
        // number alone, all rows would show the button sunken.
        const bool pressed = FPressedButton == i && FPressedIndex == index;
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (b.Default) button.features |= QStyleOptionButton::DefaultButton;
        painter->save();
        painter->setFont(QApplication::font());
        style->drawControl(QStyle::CE_PushButton, &button, painter, cell.widget);
        painter->restore();
    }
}

QSize TEditItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (FItem.Kind != eikButton) return size;
    const QFontMetrics metrics(QApplication::font());
    int buttons = 2;
    for (const TEditButton& b : FItem.Buttons)
        buttons +=
            b.Kind == ebkText ? metrics.horizontalAdvance(b.Caption) + 2 * kTextButtonMargin : kEllipsisWidth;
    // With the text shown the buttons come on top of the base width: 60 and one ellipsis button
    // give 60 + 2 + 17 = 79. With it hidden the buttons alone count, though the result never falls
    // below the base width.
    const int width = FItem.HideText ? buttons : size.width() + buttons;
    return QSize(std::max(size.width(), width), std::max(size.height(), metrics.height() + 8));
}

QWidget* TEditItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    if (FItem.ReadOnly) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

bool TEditItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (FItem.Kind != eikButton || FItem.Buttons.empty())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto repaint = [&] {
        if (auto* view = qobject_cast<QAbstractItemView*>(parent())) view->viewport()->update(option.rect);
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press of a quick pair, so it has to
        // arm the button as well.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const int button = ButtonAt(option.rect, mouse->position().toPoint());
            if (button < 0) break;
            FPressedIndex = index;
            FPressedButton = button;
            repaint();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || FPressedButton < 0) break;
            const int pressed = FPressedButton;
            const bool same =
                FPressedIndex == index && ButtonAt(option.rect, mouse->position().toPoint()) == pressed;
            // Cleared before the signal, because a slot may open a dialog or change the model and
            // must find no button still held. A release over another button clears the state too
            // but emits nothing.
            FPressedButton = -1;
            FPressedIndex = QPersistentModelIndex();
            repaint();
            if (same) emit ButtonClick(index, pressed);
            return true;
        }
        default:
            break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------------------------------------
// TEditRepository

TEditRepositoryItem& TEditRepository::Add(const QString& AName) {
    // A name already present returns its item with its settings kept, not reset. Each item is
    // allocated on its own, so references handed out stay valid while the list grows.
    for (auto& item : FItems)
        if (item->Name == AName) return *item;
    FItems.push_back(std::make_unique<TEditRepositoryItem>());
    FItems.back()->Name = AName;
    return *FItems.back();
}

const TEditRepositoryItem* TEditRepository::Find(const QString& AName) const {
    for (const auto& item : FItems)
        if (item->Name == AName) return item.get();
    return nullptr;
}

TEditItemDelegate* TEditRepository::CreateDelegate(const QString& AName, QObject* AParent) const {
    const TEditRepositoryItem* item = Find(AName);
    return item ? new TEditItemDelegate(*item, AParent) : nullptr;
}

TEditItemDelegate* TEditRepository::AssignToColumn(const QString& AName, QAbstractItemView* AView,
                                                   int AColumn) const {
    if (!AView || AColumn < 0) return nullptr;
    TEditItemDelegate* delegate = CreateDelegate(AName, AView);
    if (!delegate) return nullptr;
    QAbstractItemDelegate* old = AView->itemDelegateForColumn(AColumn);
    AView->setItemDelegateForColumn(AColumn, delegate);
    // The view does not own column delegates, so the replaced one is freed here if the view is its
    // parent; one with another parent is left alone. Deletion is deferred because this call may
    // come from a slot of the old delegate's own signal.
    if (old && old->parent() == AView) old->deleteLater();
    return delegate;
}

TEditRepository& EditRepository() {
    static TEditRepository repository = [] {
        TEditRepository r;
        TEditRepositoryItem& view = r.Add(QString::fromLatin1(kViewButtonItem));
        view.Kind = eikButton;
        view.ReadOnly = true;
        view.HideText = true;
        view.Buttons.push_back({ebkText, QStringLiteral("查看"), true});
        TEditRepositoryItem& label = r.Add(QString::fromLatin1(kDateTimeMMDDItem));
        label.Kind = eikLabel;
        label.ReadOnly = true;
        TEditRepositoryItem& ellipsis = r.Add(QString::fromLatin1(kEllipsisButtonItem));
        ellipsis.Kind = eikButton;
        ellipsis.ReadOnly = true;
        ellipsis.HideText = true;
        ellipsis.Buttons.push_back({ebkEllipsis, QString(), false});
        return r;
    }();
    return repository;
}

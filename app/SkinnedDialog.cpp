/*
 * Gives dialogs a close button and a background, each using the skin's picture when it loads and a
 * plain drawn form otherwise.
 */
#include "SkinnedDialog.h"

#include <QDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "ConfigPaths.h"

QPushButton* NewSkinCloseButton(QDialog* AOwner) {
    auto* b = new QPushButton(QStringLiteral("X"), AOwner);
    b->setObjectName(QStringLiteral("btnClose"));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // The letter goes only once the picture has loaded, so the button is never blank.
    if (QPixmap close = configpaths::SkinPicture("skins/Login/Close.png"); !close.isNull()) {
        b->setText(QString());
        b->setIcon(close);
    }
    QObject::connect(b, &QPushButton::clicked, AOwner, &QDialog::reject);
    return b;
}

// To be called from the widget's paint event, where a QPainter may draw on it.
void PaintSkinnedDialog(QWidget* AWidget, const QPixmap& APicture, int ATitleLeft) {
    QPainter p(AWidget);
    if (!APicture.isNull()) {
        p.drawPixmap(0, 0, APicture);
        return;
    }
    const QRect r = AWidget->rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x24, 0x3b, 0x5a));
    g.setColorAt(1, QColor(0x12, 0x1e, 0x2e));
    p.fillRect(r, g);
    p.setPen(Qt::white);
    p.drawText(QRect(ATitleLeft, 8, AWidget->width() - 60, 24), Qt::AlignVCenter, AWidget->windowTitle());
    p.setPen(QColor(0x4a, 0x6a, 0x92));
    // A one-pixel outline reaches one pixel past the rectangle's size, so it is shrunk to keep the
    // right and bottom edges visible.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

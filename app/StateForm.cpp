/*
 * Draws a start-up screen over the primary screen's available area, with a picture, a label and a
 * progress bar grouped in the middle. The constructor computes one pair of offsets; it moves the
 * two child widgets by them and paintEvent places the picture with the same pair, so the three
 * stay aligned. New text and new positions end in Refresh, which paints before it returns, so
 * progress shows even while the caller keeps the event loop waiting.
 */
#include "StateForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include "ConfigPaths.h"

TfmStateForm::TfmStateForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmStateForm"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8("正在加载相关系统文件"));
    constexpr int kWidth = 347, kHeight = 182;
    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(69, 72, 208, 16);
    lbl1->setStyleSheet(QStringLiteral(
        "color: #f3b0b1; background: transparent;"));  // colour 11645427 (blue, green, red bytes)
    prgbr1 = new QProgressBar(this);
    prgbr1->setObjectName(QStringLiteral("prgbr1"));
    prgbr1->setGeometry(55, 93, 237, 18);
    prgbr1->setTextVisible(true);
    FPicture = configpaths::SkinPicture("skins/Login/Loading.png");

    const QRect work = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, kWidth, kHeight);
    // With a work area of 1920 by 1040 the offsets are (1920 - 347) / 2 = 786 and (1040 - 182) / 2
    // = 429, so lbl1 goes from x 69 to 855. Without a screen both are 0.
    iOffsetX = (work.width() - kWidth) / 2;
    iOffsetY = (work.height() - kHeight) / 2;
    setGeometry(work);
    for (QWidget* child : {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(prgbr1)})
        child->move(child->x() + iOffsetX, child->y() + iOffsetY);
}

TfmStateForm::~TfmStateForm() = default;

void TfmStateForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0b, 0x12, 0x1c));
    if (!FPicture.isNull()) p.drawPixmap(iOffsetX, iOffsetY, FPicture);
}

void TfmStateForm::Refresh() {
    if (!isVisible()) show();
    repaint();
}

void TfmStateForm::SetStateText(const QString& ATxt) {
    lbl1->setText(ATxt);
    Refresh();
}

void TfmStateForm::SetMax(int AMax) {
    prgbr1->setMaximum(AMax);
}

void TfmStateForm::SetPos(int APos) {
    prgbr1->setValue(APos);
    Refresh();
}

void TfmStateForm::Hide() {
    QWidget::hide();
}

int TfmStateForm::GetPos() {
    return prgbr1->value();
}

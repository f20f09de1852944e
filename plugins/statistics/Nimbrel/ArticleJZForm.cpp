/*
 * Loads the frame's pictures once when the window is built, sets the browser's margins from their
 * sizes, and paints the frame and title behind it. FramePlaces works out the positions afresh from
 * the current client size, and paintEvent draws from its result, so a resize needs no stored
 * state.
 */
#include "ArticleJZForm.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

#include "programPath.h"

namespace {

QImage SkinPicture(const char* AName) {
    const std::string path = "skins/JZSkin/" + std::string(AName);
    // A missing picture is an empty one: that part of the frame is left out.
    return QImage(QString::fromStdString(platform::resolvePath(platform::programDir(), path).string()));
}

}  // namespace

TfmArticleJZForm::TfmArticleJZForm(QWidget* AOwner) : TWebForm(AOwner) {
    setObjectName(QStringLiteral("fmArticleJZForm"));
    bmpTop = SkinPicture("d_top.gif");
    bmpLeftTop = SkinPicture("d_cen.gif");
    bmpLeftBottom = SkinPicture("d_endaa.gif");
    bmpRightTop = SkinPicture("d_cena.gif");
    bmpRightBottom = SkinPicture("d_cenaaa.gif");
    bmpLeftTitle = SkinPicture("d_left.jpg");
    bmpRightTitle = SkinPicture("d_right.jpg");
    bmpBottom = SkinPicture("d_enda.gif");
    ShowTitle = true;
    TopMarg = 30;
    LeftMarg = 50;
    BottomMarg = 30;
    RightMarg = 50;
    // The browser keeps clear of the frame, and of nothing else.
    setContentsMargins(0, 0, 0, 0);
    // Runs after the pictures are loaded because their sizes become the margins. A picture that
    // failed to load measures 0, so the browser takes that side's space.
    layout()->setContentsMargins(bmpLeftTop.width(), bmpTop.height(), bmpRightTop.width(),
                                 bmpBottom.height());
    setAutoFillBackground(false);
    // The title is painted inside the client area, so a change of title has to ask for a repaint.
    connect(this, &QWidget::windowTitleChanged, this, [this] { update(); });
}

// Everything hangs on the top band, centred in the client width. With a client 1000 wide, a band
// of 800 and a right piece of 60, x0 is 100 and rightX is 100 + 800 - 60 = 840. The lower pieces
// are measured up from the client's bottom edge.
TfmArticleJZForm::TFramePlaces TfmArticleJZForm::FramePlaces() const {
    TFramePlaces p;
    const int w = width(), h = height();
    const int x0 = (w - bmpTop.width()) / 2;
    const int rightX = x0 + bmpTop.width() - bmpRightTop.width();
    p.Top = {x0, 0};
    p.LeftTop = {x0, bmpTop.height()};
    p.LeftBottom = {x0, h - bmpBottom.height() - bmpLeftBottom.height()};
    p.RightTop = {rightX, bmpTop.height()};
    p.RightBottom = {rightX, h - bmpBottom.height() - bmpRightBottom.height()};
    p.Bottom = {x0, h - bmpBottom.height()};
    p.Title = QRect(x0 + LeftMarg, TopMarg, bmpTop.width() - LeftMarg - RightMarg,
                    bmpTop.height() - TopMarg - BottomMarg);
    return p;
}

void TfmArticleJZForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const TFramePlaces at = FramePlaces();
    p.drawImage(at.Top, bmpTop);
    p.drawImage(at.LeftTop, bmpLeftTop);
    p.drawImage(at.LeftBottom, bmpLeftBottom);
    p.drawImage(at.RightTop, bmpRightTop);
    p.drawImage(at.RightBottom, bmpRightBottom);
    p.drawImage(at.Bottom, bmpBottom);
    // Without the top picture the title rectangle has a negative size, is not valid, and no text
    // is drawn.
    if (!ShowTitle || windowTitle().isEmpty() || !at.Title.isValid()) return;
    QFont f = font();
    // Two thirds of the rectangle's height, but at least 12 pixels: a height of 30 gives 20, a
    // height of 15 gives 12 instead of 10.
    f.setPixelSize(std::max(12, at.Title.height() * 2 / 3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xCE, 0xCE, 0x00));
    p.drawText(at.Title, Qt::AlignCenter,
               QFontMetrics(f).elidedText(windowTitle(), Qt::ElideRight, at.Title.width()));
}

#pragma once
// TfmArticleJZForm: the article window in a picture frame. Eight pictures of the program folder's
// skins/JZSkin/ make the frame: a band across the top (the window's title written into it), the
// upper and lower pieces of both sides and a band across the bottom; the browser fills what the
// frame leaves. The two title pictures are read with the others and not drawn. No command opens
// this window: the skinned article (command 9) shows in a plain web window.
#include <QImage>

#include "WebFormBase.h"

class TfmArticleJZForm : public TWebForm {
    Q_OBJECT
public:
    explicit TfmArticleJZForm(QWidget* AOwner = nullptr);

    // Where each drawn picture goes for the present client size, and the title's rectangle
    // (inside the top band by the four margins).
    struct TFramePlaces {
        QPoint Top, LeftTop, LeftBottom, RightTop, RightBottom, Bottom;
        QRect Title;
    };
    TFramePlaces FramePlaces() const;

    QImage bmpTop, bmpLeftTop, bmpLeftBottom, bmpRightTop, bmpRightBottom, bmpLeftTitle, bmpRightTitle,
        bmpBottom;
    bool ShowTitle = false;
    int TopMarg = 0, LeftMarg = 0, BottomMarg = 0, RightMarg = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

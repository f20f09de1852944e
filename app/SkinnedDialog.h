#pragma once
// What the frameless dialogs of the main program share: the close button of the login skin and
// the painted background used when the skin has no picture for the dialog.
class QDialog;
class QPixmap;
class QPushButton;
class QWidget;

// A flat "X" button (the skin's close picture where there is one) named btnClose; a click
// rejects the dialog. The caller places it.
QPushButton* NewSkinCloseButton(QDialog* AOwner);

// The skin picture at the top left, or, without one, the house gradient with a frame and the
// window title at ATitleLeft.
void PaintSkinnedDialog(QWidget* AWidget, const QPixmap& APicture, int ATitleLeft);

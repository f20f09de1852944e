#pragma once
// The font choice of the options dialog: Qt's font dialog with a colour choice beside it, as the
// item being edited keeps a font colour with its font.
#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLabel;

// Fills a colour box: "(未定义)" first when AWithUndefined, then the X11 colour names, each with
// its swatch; the box takes typed colours too ("#rrggbb" or a name).
void FillColorBox(QComboBox* ABox, bool AWithUndefined);
// The colour a colour box's text names; invalid for "(未定义)", an empty text or no colour.
QColor ColorOfBoxText(const QString& AText);
// Shows AColour in a colour box: its name's line when listed, else its "#rrggbb" text.
void ShowColorInBox(QComboBox* ABox, const QColor& AColour);

class TfmFontColor : public QDialog {
    Q_OBJECT
public:
    TfmFontColor(const QFont& AFont, const QColor& AColour, QWidget* AOwner = nullptr);

    QFont SelectedFont() const;
    // The colour chosen; the preset one while the box names none.
    QColor SelectedColor() const;

    QFontDialog* fontDialog = nullptr;
    QComboBox* cmbFontColor = nullptr;
    QLabel* lblSwatch = nullptr;  // the colour chosen

private:
    void ShowSwatch();
    QColor FPreset;
};

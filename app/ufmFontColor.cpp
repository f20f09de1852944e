/*
 * Puts a Qt font dialog and an editable colour box into one dialog, with helper functions that
 * fill a colour box, read it and set it. The text of the box is what counts: SelectedColor parses
 * it on each call, and the swatch is painted from that result. When the text names no colour, the
 * preset given to the constructor stands in for it.
 */
#include "ufmFontColor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString undefinedText() {
    return QString::fromUtf8("(未定义)");
}

}  // namespace

void FillColorBox(QComboBox* ABox, bool AWithUndefined) {
    ABox->setEditable(true);  // own colours: "#rrggbb" or any colour name
    if (AWithUndefined) ABox->addItem(undefinedText());
    for (const QString& name : QColor::colorNames()) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(name));
        ABox->addItem(QIcon(swatch), name);
    }
}

// The text is trimmed and then parsed by QColor, so " #ff0000 " gives red while a half-typed
// "#ff00" gives an invalid colour. Callers have to test isValid().
QColor ColorOfBoxText(const QString& AText) {
    const QString t = AText.trimmed();
    if (t.isEmpty() || t == undefinedText()) return {};
    return QColor(t);
}

void ShowColorInBox(QComboBox* ABox, const QColor& AColour) {
    if (!AColour.isValid()) {
        // A box filled without the undefined line gives -1 here, which leaves nothing selected.
        const int undefined = ABox->findText(undefinedText());
        ABox->setCurrentIndex(undefined);
        return;
    }
    // Lines are compared by colour value, not by name, so of two names for one colour the first
    // wins: #00ffff selects "aqua", never "cyan".
    for (int i = 0; i < ABox->count(); ++i)
        if (ABox->itemText(i) != undefinedText() && QColor(ABox->itemText(i)) == AColour) {
            ABox->setCurrentIndex(i);
            return;
        }
    ABox->setEditText(AColour.name());
}

// An invalid AColour becomes black, so FPreset is valid in every case and SelectedColor has a
// colour to fall back on.
TfmFontColor::TfmFontColor(const QFont& AFont, const QColor& AColour, QWidget* AOwner)
    : QDialog(AOwner), FPreset(AColour.isValid() ? AColour : QColor(Qt::black)) {
    setWindowTitle(QString::fromUtf8("字体"));
    fontDialog = new QFontDialog(this);
    // The font dialog as a part of this one: its own buttons would close it alone.
    fontDialog->setWindowFlags(Qt::Widget);
    fontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fontDialog->setCurrentFont(AFont);

    cmbFontColor = new QComboBox(this);
    cmbFontColor->setObjectName(QStringLiteral("cmbFontColor"));
    cmbFontColor->setMinimumContentsLength(16);
    FillColorBox(cmbFontColor, false);
    lblSwatch = new QLabel(this);
    lblSwatch->setObjectName(QStringLiteral("lblSwatch"));
    lblSwatch->setFixedSize(48, 20);
    lblSwatch->setFrameShape(QFrame::Box);
    // A typed name of the list selects its line (and so its icon); the swatch shows the colour.
    connect(cmbFontColor, &QComboBox::currentTextChanged, this, [this](const QString& AText) {
        // MatchFixedString ignores case, so typing "RED" selects the line "red". Signals are
        // blocked while the line is set, as the changed text would otherwise call this handler
        // again from within itself.
        const int i = cmbFontColor->findText(AText.trimmed(), Qt::MatchFixedString);
        if (i >= 0 && i != cmbFontColor->currentIndex()) {
            const QSignalBlocker block(cmbFontColor);
            cmbFontColor->setCurrentIndex(i);
        }
        ShowSwatch();
    });
    ShowColorInBox(cmbFontColor, FPreset);
    // Needed as well as the handler: the first line added to the box is already current, so a
    // preset of "aliceblue" changes no text and sends no signal.
    ShowSwatch();
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QString::fromUtf8("颜色"), this));
    colourRow->addWidget(cmbFontColor);
    colourRow->addWidget(lblSwatch);
    colourRow->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(fontDialog, 1);
    lay->addLayout(colourRow);
    lay->addWidget(buttons);
}

QFont TfmFontColor::SelectedFont() const {
    return fontDialog->currentFont();
}

void TfmFontColor::ShowSwatch() {
    lblSwatch->setStyleSheet(QStringLiteral("background: %1;").arg(SelectedColor().name()));
}

// While "#ff" is still being typed the preset is returned, so the swatch and the caller get a
// usable colour at each moment.
QColor TfmFontColor::SelectedColor() const {
    const QColor c = ColorOfBoxText(cmbFontColor->currentText());
    return c.isValid() ? c : FPreset;
}

#pragma once
// The loading screen shown while the main window builds its layout and loads plug-ins: a
// borderless full-work-area window with the loading picture, a text and a progress bar in its
// middle. Reached by the plug-ins through Global().StateFormIntf.
#include <QPixmap>
#include <QWidget>

#include "PluginBaseIntf.h"

class QLabel;
class QProgressBar;

class TfmStateForm : public QWidget, public IPluginStateForm {
    Q_OBJECT
public:
    explicit TfmStateForm(QWidget* parent = nullptr);
    ~TfmStateForm() override;

    void SetStateText(const QString& ATxt) override;
    void SetMax(int AMax) override;
    void SetPos(int APos) override;
    void Hide() override;
    int GetPos() override;

    QLabel* lbl1 = nullptr;
    QProgressBar* prgbr1 = nullptr;
    int iOffsetX = 0;
    int iOffsetY = 0;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Refresh();  // shows the screen when hidden and repaints it at once
    QPixmap FPicture;
};

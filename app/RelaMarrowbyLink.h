#pragma once
// Pinning the linked quote program over the main window's central area: the held area cut out
// of the main window (CutMainWnd), pin and release (the messages 0x8004 and 0x8005), the choice of
// another program from the drop-down list, and the placement when the main window closes.
#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The outline of the main window (W × H) with the held area cut out: S0 the width of the right
// dock site, S1 the height of the bottom one, B the status line's height, T the top offset.
std::array<QPoint, 9> CutMainWnd(int W, int H, int S0, int S1, int B, int T);
// The held rectangle in screen coordinates for a main window whose top-left corner is AMainTopLeft.
QRect HeldRect(const QPoint& AMainTopLeft, const std::array<QPoint, 9>& APa);

struct TMainWndMeasures {
    QRect Frame;  // outer rectangle on the screen
    int S0 = 0, S1 = 0, B = 0;
    int T = 0;  // tab strip + top strip + 8
};

class TRelaMarrowbyLink : public QObject {
    Q_OBJECT
public:
    // AAction carries the pin state in its check mark; AMeasures reads the main window; ARaise
    // brings the main window to the front.
    TRelaMarrowbyLink(QAction* AAction, std::function<TMainWndMeasures()> AMeasures,
                      std::function<void()> ARaise, QObject* AOwner = nullptr);

    void Pin();      // WM_PIN_QUOTE_APP
    void Release();  // WM_UNPIN_QUOTE_APP
    bool Pinned() const;
    // The main window closes: a linked program goes back among the other windows.
    void PlaceOnClose();
    // An entry of the drop-down list: release the old program, pin the new one, store the choice.
    void ChooseProgram(int AIndex);
    // The drop-down list: the wizard entry, a separator, one radio entry per program. The wizard
    // uses this unit, so the caller says how the first entry opens it.
    QMenu* BuildMenu(QWidget* AParent, std::function<void()> AOpenSettings);

    std::array<QPoint, 9> pa{};
    QRect LastRect() const { return FLastRect; }

signals:
    // The chosen program could not be pinned because its window was not found.
    void NotFound(int AIndex);

private:
    void Compute();

    QAction* FAction;
    std::function<TMainWndMeasures()> FMeasures;
    std::function<void()> FRaise;
    QRect FLastRect;
};

// Writes the link into entry LastUser of the login file (created when missing); faults are reported.
void StoreRelaMarrowby(int AIndex, const QString& AExec);

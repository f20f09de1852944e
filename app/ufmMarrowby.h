#pragma once
// The main window: a borderless, resizable MDI frame over the work area with the top strip
// (logo, menu bar, window buttons), the tabbed MDI area, the dock sites of the layout and the
// scrolling status line. It owns the plug-in list and the window lists, answers the program's
// window messages (Qt events numbered as CustomMessages.h says), runs the re-login after a lost
// connection, answers the update program's update-ready question over its local socket, and
// drives the plug-in timer pass.
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

#include "PluginTimer.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTimer;
class TThreadTimer;
class TWindowList;
namespace updateipc {
class TMessageServer;
}

class TStatusLine;
class TMainLayout;
class TRelaMarrowbyLink;
class QToolButton;
struct TMainWndMeasures;

class TfmMarrowby : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMarrowby(QWidget* parent = nullptr);
    ~TfmMarrowby() override;

    // After the first successful login: the layout with its plug-ins, menus and saved sizes, the
    // timer thread and the chart window.
    void InitEnvironment();
    // Builds scheme Index of Config/layout.xml (faults are reported; start-up goes on without
    // the site, menu or window they concern).
    void LoadLayoutConfig(int Index);
    // The sizes of Config/layoutConfig.xml onto the layout, then the corrections by docking code.
    void ApplyLayoutConfig(int Index);
    // The current sizes into Config/layoutConfig.xml (only when one changed); a fault is logged.
    void SaveLayoutConfig(int Index);
    TMainLayout* Layout() const { return FLayout; }
    // Shutdown: ends the timer thread (no keep-alive and no DoTimer afterwards), then frees the
    // plug-ins, the menu actions and the dock lists, before the data module releases the network.
    void StopTimerThread();
    void FreeEnvironment();

    // The handle the update program is given and talks back to: the process id.
    static uint32_t AppHandle();
    // The answer to the update-ready question: the process id after Yes, 2 after No.
    int32_t AnswerUpdateReady();
    bool UpdateListening() const;

    using TQuestionProc = std::function<bool(const QString& Text)>;
    void SetUpdateQuestion(TQuestionProc AProc) { FUpdateQuestion = std::move(AProc); }
    // The login run by a re-login (default: ExecuteLogin).
    void SetReloginProc(std::function<bool()> AProc) { FRelogin = std::move(AProc); }

    TPluginTimerPass& TimerPass() { return *FTimerPass; }
    TThreadTimer* TimerThread() const { return FTimerThread.get(); }
    QMdiArea* MDIArea() const { return FMDIArea; }
    TWindowList* List1() const { return FList1; }
    TWindowList* List2() const { return FList2; }
    QWidget* TopStrip() const { return pnl2; }
    TStatusLine* StatusLine() const { return stbrMain1; }
    bool ReloginRunning() const { return FInRelogin; }

    bool bUpdated = false;  // restart the program when the window goes
    // Whether what cannot be written (UnwritableReport.h) is shown in a message box: at the first
    // show what was said so far, later each as it comes. Off where standard error is all a user
    // sees (it was said there already).
    void SetShowUnwritable(bool AShow) { FShowUnwritable = AShow; }

    // Actions of the form.
    QAction* actClose = nullptr;
    QAction* actMin = nullptr;
    QAction* actMax = nullptr;
    QAction* actWindowCloseAll = nullptr;
    QAction* actWindowsCloseOther = nullptr;
    QAction* actCloseActive = nullptr;
    QAction* actLogout = nullptr;
    QAction* actKLine = nullptr;
    QAction* actRelMarrowby = nullptr;
    QMenuBar* brMainMenu = nullptr;
    QAction* mnuTables = nullptr;  // the first of the bar's fixed links; plug-in menus go before it
    QMenu* dxBarPopupMenu1 = nullptr;
    QMenu* pmRelStockList = nullptr;
    QToolButton* btnRelMarrowby = nullptr;
    TRelaMarrowbyLink* RelLink() const { return FRelLink; }
    // The main window as the held area of the linked program is cut from it.
    TMainWndMeasures MainWndMeasures() const;

signals:
    // After each re-login: whether it succeeded (a failed one closes the window).
    void ReloginFinished(bool AOk);
    // Once, when the first picture of the window (with its children) has been painted; the web
    // pages of the first screen are made after it.
    void FirstPainted();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The information site's start page in the web-page window of the article plug-in.
    void OpenStartPage();

private:
    void BuildTopStrip();
    void BuildMenus();
    void BuildTabPopup();
    void BuildRelStock();
    void UpdateWindowActions();
    void ActiveChildChanged(QMdiSubWindow* AWindow);
    void CloseChildren(QMdiSubWindow* AKeep);
    void Relogin();
    void ToggleMaximized();
    void AfterFirstPicture();

    QWidget* pnl2 = nullptr;
    QMdiArea* FMDIArea = nullptr;
    TMainLayout* FLayout = nullptr;
    TStatusLine* stbrMain1 = nullptr;
    TWindowList* FList1 = nullptr;
    TWindowList* FList2 = nullptr;
    std::unique_ptr<TPluginTimerPass> FTimerPass;
    std::unique_ptr<TThreadTimer> FTimerThread;
    updateipc::TMessageServer* FUpdateServer = nullptr;
    TQuestionProc FUpdateQuestion;
    std::function<bool()> FRelogin;
    bool FFirstShow = true;
    bool FFirstPaint = true;
    bool FShowUnwritable = true;
    bool FReloginQueued = false;
    bool FInRelogin = false;
    bool FClosing = false;
    TRelaMarrowbyLink* FRelLink = nullptr;
};

// The scrolling status line: Global().sstbrMain moves 2 pixels to the left every 100 ms and
// re-enters from the right once it has left on the left.
class TStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget* parent = nullptr);
    void Step();  // one tick of the timer
    int StatusTextX = 0;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* tmr1 = nullptr;
};

extern TfmMarrowby* fmMarrowby;

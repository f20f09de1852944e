#pragma once
// The main program's windows as the framework needs them: the application's main window
// (receiver of WM_CHILD_ACTIVATED) and its MDI area, in which CreateMDIChild opens windows.
// The main window registers both when it is created and clears them when it goes.
class QWidget;
class QMdiArea;

void SetAppMainForm(QWidget* AMainForm);
QWidget* AppMainForm();
void SetAppMDIArea(QMdiArea* AArea);
QMdiArea* AppMDIArea();

#include <functional>

class QObject;
class QString;

// Work the first screen can do without until the main window has painted its first picture:
// starting the embedded web engine, which takes longer than all the rest of that screen, for the
// web windows the first screen opens. Their windows are in place at the first picture and their
// pages follow it. The main window holds such work from its first show until that picture is
// painted; at any other time, and in programs without a main window, the work runs at once.
// Main thread only.
void HoldForFirstPaint();
// The first picture is painted: the work that waited runs, in the order it came (work of an owner
// that is gone was dropped with it); later work runs at once.
void FirstPaintDone();
bool WaitingForFirstPaint();
// Runs AWork now, or after the first picture while AOwner still exists.
void AfterFirstPaint(QObject* AOwner, std::function<void()> AWork);

// Message boxes of the framework and the protocol plug-ins go through one function, so that
// tests and headless runs can record them instead of blocking on a modal dialog.
enum class TMsgIcon { Information, Warning, Error, Question };
using TMessageBoxProc = std::function<void(const QString& Text, const QString& Caption, TMsgIcon Icon)>;
// Shows a QMessageBox on the GUI thread (queued there from another thread) unless a hook is set;
// without a GUI application the text goes to the framework log.
void AppMessageBox(const QString& Text, const QString& Caption, TMsgIcon Icon);
// An empty proc puts the real box back.
void SetMessageBoxProc(TMessageBoxProc Proc);

// The program is asked to end (a stop signal): every open dialog and message box is rejected so
// that its modal loop returns, and from then on no new box is shown (its text goes to the log)
// and no new modal loop should start (AppStopRequested).
void RequestAppStop();
bool AppStopRequested();

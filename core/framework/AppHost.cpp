#include "AppHost.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

#include <QPointer>
#include <QWidget>
#include "FrameworkLog.h"

namespace {
// Guarded, so a window that is gone is never posted to.
QPointer<QWidget> g_mainForm;
QPointer<QMdiArea> g_mdiArea;
}  // namespace

void SetAppMainForm(QWidget* AMainForm) {
    g_mainForm = AMainForm;
}
QWidget* AppMainForm() {
    return g_mainForm.data();
}
void SetAppMDIArea(QMdiArea* AArea) {
    g_mdiArea = AArea;
}
QMdiArea* AppMDIArea() {
    return g_mdiArea.data();
}

namespace {
struct TFirstPaintWork {
    QObject* Owner;
    std::function<void()> Work;
};
bool g_holdForFirstPaint = false;
std::vector<TFirstPaintWork> g_firstPaintWork;
}  // namespace

void HoldForFirstPaint() {
    g_holdForFirstPaint = true;
}

void FirstPaintDone() {
    g_holdForFirstPaint = false;
    // One at a time: work may open windows whose own work then runs at once, and an owner that
    // the work before it deletes takes its work with it.
    while (!g_firstPaintWork.empty()) {
        std::function<void()> work = std::move(g_firstPaintWork.front().Work);
        g_firstPaintWork.erase(g_firstPaintWork.begin());
        work();
    }
}

bool WaitingForFirstPaint() {
    return g_holdForFirstPaint;
}

void AfterFirstPaint(QObject* AOwner, std::function<void()> AWork) {
    if (!g_holdForFirstPaint || !AOwner) {
        AWork();
        return;
    }
    g_firstPaintWork.push_back({AOwner, std::move(AWork)});
    // The work goes with its owner (and so before the library of its code may be unloaded).
    QObject::connect(AOwner, &QObject::destroyed, [AOwner] {
        std::erase_if(g_firstPaintWork, [AOwner](const TFirstPaintWork& w) { return w.Owner == AOwner; });
    });
}

namespace {
std::mutex g_boxLock;
TMessageBoxProc g_boxProc;
std::atomic<bool> g_stopRequested{false};

void showBox(const QString& Text, const QString& Caption, TMsgIcon Icon) {
    if (g_stopRequested.load()) {
        FrameworkLog((Caption + QStringLiteral(": ") + Text).toStdString());
        return;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (Icon) {
        case TMsgIcon::Information:
            icon = QMessageBox::Information;
            break;
        case TMsgIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case TMsgIcon::Error:
            icon = QMessageBox::Critical;
            break;
        case TMsgIcon::Question:
            icon = QMessageBox::Question;
            break;
    }
    QMessageBox box(icon, Caption, Text, QMessageBox::Ok, g_mainForm.data());
    box.exec();
}
}  // namespace

void SetMessageBoxProc(TMessageBoxProc Proc) {
    std::lock_guard lock(g_boxLock);
    g_boxProc = std::move(Proc);
}

void AppMessageBox(const QString& Text, const QString& Caption, TMsgIcon Icon) {
    TMessageBoxProc proc;
    {
        std::lock_guard lock(g_boxLock);
        proc = g_boxProc;
    }
    if (proc) {
        proc(Text, Caption, Icon);
        return;
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        FrameworkLog((Caption + QStringLiteral(": ") + Text).toStdString());
        return;
    }
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [Text, Caption, Icon] { showBox(Text, Caption, Icon); }, Qt::QueuedConnection);
        return;
    }
    showBox(Text, Caption, Icon);
}

void RequestAppStop() {
    g_stopRequested.store(true);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Innermost first does not matter: each rejected dialog leaves its own loop, and the loops
    // unwind as control returns to them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
}

bool AppStopRequested() {
    return g_stopRequested.load();
}

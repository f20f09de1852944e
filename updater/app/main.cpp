// The update program: one instance per user, one window, started by the main program after a
// login (hidden, with a command line) or by hand.
#include <QApplication>
#include <QLockFile>

#include <cstdio>

#include "LocalMessage.h"
#include "RTLExProcessor.h"
#include "programPath.h"
#include "uHttpDown.h"

int main(int argc, char* argv[]) {
    if (!RTLEx::Processor::StartupCheck()) {
        std::fprintf(stderr, "update: this processor lacks a feature the program needs\n");
        return 216;
    }
    QApplication app(argc, argv);
    app.setApplicationName("update");
    app.setQuitOnLastWindowClosed(false);

    const QString lockName = updateipc::UpdaterLockFile();
    if (lockName.isEmpty()) return 1;
    QLockFile lock(lockName);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;  // an update program is already running

    QApplication::setApplicationDisplayName(QString::fromUtf8("Velmora更新器"));
    TfmHttpDown form(QString::fromStdString(platform::programDir().string()));
    form.ListenForRequests(updateipc::UpdaterServerName());
    QStringList args = app.arguments();
    args.removeFirst();
    if (!form.Start(args)) return 0;
    if (args.isEmpty()) form.show();
    const int rc = app.exec();
    lock.unlock();
    return rc;
}

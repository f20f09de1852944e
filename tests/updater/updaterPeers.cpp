/*
 * Starts the helper processes of the tests and produces their payload files by running Python
 * scripts. The fixture is built lazily: payloads() asks fixtureDir(), whose first call runs
 * makeFixture(), and later calls reuse the results kept in function-local statics.
 * isolateUserFolders() works by changing the environment, so it has to run before any code looks
 * up the user's folders.
 */
#include "updaterPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

namespace updpeers {

void isolateUserFolders() {
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/cfg").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    QDir().mkpath(home.path() + "/run");
    // The XDG specification wants the runtime folder accessible to its owner alone.
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool startFaultServer(Peer& p, const QString& root) {
    return p.start(findProgram("python3"),
                   {QString(UPDATER_TEST_SOURCE) + "/faultServer.py", root, p.dir() + "/port.txt"}, 0, {},
                   p.dir() + "/port.txt");
}

std::string startProxy(Peer& p, ProxyPeer kind) {
    QString why;
    if (testpeers::startProxyPeer(p, kind, freePort(), why) == testpeers::PeerStart::Started) return {};
    return why.isEmpty() ? std::string("proxy did not start") : why.toStdString();
}

bool makeFixture(const QString& dir, int bigMb) {
    QProcess py;
    py.start(findProgram("python3"),
             {QString(UPDATER_TEST_SOURCE) + "/makeFixture.py", dir, QString::number(bigMb)});
    return py.waitForFinished(300000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

QString fixtureDir() {
    static QTemporaryDir dir;
    // A failure is remembered too: later calls return an empty string without running the script
    // again.
    static bool made = makeFixture(dir.path(), 0);
    return made ? dir.path() : QString();
}

const std::map<QString, Payload>& payloads() {
    static const std::map<QString, Payload> m = [] {
        std::map<QString, Payload> out;
        const QString d = fixtureDir();
        for (const QString& line : readText(d + "/manifest.txt").split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            // A name containing a space would split into more than five fields, and its row would
            // be skipped.
            if (f.size() != 5) continue;
            out[f[0]] = Payload{f[0], f[1], f[2], f[3], f[4] == "1"};
        }
        return out;
    }();
    return m;
}

}  // namespace updpeers

/*
 * Sends each message to the Qt log category and to a day file, which is opened at the first
 * message, changed when the date changes and flushed after each write. One mutex guards the
 * folder, the open file and its day. It is not recursive, so folder() takes no lock and expects
 * its callers to hold it.
 */
#include "CodeSiteHelper.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QMutex>

#include "programPath.h"

Q_LOGGING_CATEGORY(lcUpdate, "velmora.update", QtInfoMsg)

namespace CodeSiteHelper {

namespace {

QMutex gLock;
QString gFolder;
QFile* gFile = nullptr;
QDate gDay;

QString folder() {
    if (gFolder.isEmpty())
        gFolder = QString::fromStdString((platform::programDir() / "CodeSite.Log").string());
    return gFolder;
}

void writeLine(const QByteArray& line) {
    QMutexLocker lock(&gLock);
    const QDate today = QDate::currentDate();
    // gFile and gDay are set only after a successful open, so a failed open loses this line and
    // the next message tries again.
    if (!gFile || gDay != today) {
        delete gFile;
        gFile = nullptr;
        QDir().mkpath(folder());
        auto* f = new QFile(folder() + "/Log_" + today.toString("yyyyMMdd") + ".csl");
        if (!f->open(QIODevice::Append | QIODevice::Text)) {
            delete f;
            return;
        }
        gFile = f;
        gDay = today;
    }
    gFile->write(line);
    gFile->flush();
}

}  // namespace

void SetLogFolder(const QString& f) {
    QMutexLocker lock(&gLock);
    gFolder = f;
    delete gFile;
    gFile = nullptr;
}

QString LogFolder() {
    QMutexLocker lock(&gLock);
    return folder();
}

void SafeSend(const QString& text) {
    try {
        qCInfo(lcUpdate).noquote() << text;
        writeLine((QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz ") +
                   QHostInfo::localHostName() + " update: " + text + "\n")
                      .toUtf8());
    } catch (...) {
    }
}

void SafeSendHex(const QString& title, const char* buffer, int length) {
    try {
        // Checked before the dump is built, since toHex(' ') makes nearly three characters of each
        // byte.
        if (!lcUpdate().isDebugEnabled()) return;
        QByteArray hex = QByteArray(buffer, length).toHex(' ');
        qCDebug(lcUpdate).noquote() << title << hex;
        writeLine((title + ": ").toUtf8() + hex + "\n");
    } catch (...) {
    }
}

void FreeCodeSiteDestination() {
    QMutexLocker lock(&gLock);
    delete gFile;
    gFile = nullptr;
}

}  // namespace CodeSiteHelper

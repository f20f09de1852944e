/*
 * Turns a failed write into one line of text that is stored, printed to standard error and passed
 * to a handler. All state sits in one function-local static behind its mutex. The first call with
 * a given AWhat does the work and repeats return early until a reset, which forgets the reports
 * but keeps the handler.
 */
#include "UnwritableReport.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace {

struct TReports {
    std::mutex Lock;
    std::set<QString> Said;
    QStringList Lines;
    std::function<void(const QString&)> Handler;
};

TReports& reports() {
    static TReports r;
    return r;
}

}  // namespace

void ReportUnwritable(const QString& AWhat, const std::filesystem::path& AWhere, const QString& AReason) {
    TReports& r = reports();
    std::function<void(const QString&)> handler;
    QString line;
    {
        std::lock_guard lock(r.Lock);
        if (!r.Said.insert(AWhat).second) return;
        line = QString::fromUtf8("无法写入%1: %2").arg(AWhat, QString::fromStdString(AWhere.string()));
        if (!AReason.isEmpty()) line += QStringLiteral(" (") + AReason + QLatin1Char(')');
        r.Lines << line;
        handler = r.Handler;
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
    // Runs on a copy after the lock is gone: the mutex is not recursive, so a handler that reads
    // the reports or reports again would deadlock inside it.
    if (handler) handler(line);
}

QStringList UnwritableReports() {
    std::lock_guard lock(reports().Lock);
    return reports().Lines;
}

void SetUnwritableHandler(std::function<void(const QString&)> AHandler) {
    std::lock_guard lock(reports().Lock);
    reports().Handler = std::move(AHandler);
}

void ResetUnwritableReports() {
    std::lock_guard lock(reports().Lock);
    reports().Said.clear();
    reports().Lines.clear();
}

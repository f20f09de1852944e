/*
 * Appends log entries to one file per day and passes them on to an optional handler. The short
 * AddLog forms all end in the four-argument AddLog, which takes the lock, reads the clock, lets
 * EnsureFile open or change the day's file and hands one buffer to WriteBytes; AddLogTyped goes
 * the same way with its own line layout. FCS guards the descriptor, the opened day, the cached
 * time and the handler, so EnsureFile, WriteBytes and Now rely on their caller holding it.
 */
#include "LogUtils.h"

#include "UnwritableReport.h"
#include "programPath.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

Q_LOGGING_CATEGORY(lcLog, "velmora.log")

namespace {

// "yyyy-mm-dd hh:nn:ss" and "yyyymmdd.log", by hand: cheaper than a format pattern, and the stamp
// is written once per line.
template <class T>
void appendStamp(std::string& out, const T& t) {
    // The digit pairs below hold exactly two digits, so a negative or larger value must not get
    // past this test.
    auto inRange = [](int v, int hi) { return v >= 0 && v <= hi; };
    if (!inRange(t.Year, 9999) || !inRange(t.Month, 99) || !inRange(t.Day, 99) || !inRange(t.Hour, 99) ||
        !inRange(t.Minute, 99) || !inRange(t.Second, 99)) {
        // Six ints of at most 11 characters and five separators make 71, so the text always fits.
        char buf[80];  // a clock out of the usual range: as printf spells it
        const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                                    t.Hour, t.Minute, t.Second);
        // snprintf returns a negative number on failure; nothing is appended then.
        out.append(buf, static_cast<std::size_t>(std::max(n, 0)));
        return;
    }
    // Exactly the 19 characters of the stamp, with no terminator, so it is appended by size.
    char buf[19];
    auto two = [&](int at, int v) {
        buf[at] = static_cast<char>('0' + v / 10);
        buf[at + 1] = static_cast<char>('0' + v % 10);
    };
    // The year is written as two pairs: 2024 gives 20 and 24.
    two(0, t.Year / 100);
    two(2, t.Year % 100);
    buf[4] = '-';
    two(5, t.Month);
    buf[7] = '-';
    two(8, t.Day);
    buf[10] = ' ';
    two(11, t.Hour);
    buf[13] = ':';
    two(14, t.Minute);
    buf[16] = ':';
    two(17, t.Second);
    out.append(buf, sizeof buf);
}

template <class T>
std::string dayFileName(const T& t) {
    // Three ints of up to 11 characters, ".log" and the terminator need 38 bytes at most.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d.log", t.Year, t.Month, t.Day);
    return buf;
}

// FRootPath is const and set in the initializer list, so a folder that cannot be created must
// still yield a path here instead of ending the construction.
std::filesystem::path makeRoot(const std::filesystem::path& base) {
    try {
        return platform::ensureDir(base, "Log");
    } catch (const std::exception&) {
        // The first entry tries to create it again and reports the failure there.
        return platform::resolvePath(base, "Log");
    }
}

}  // namespace

TLogSystem::TLogSystem(const std::filesystem::path& ABaseDir, bool ExclusiveMode)
    : FExclusiveMode(ExclusiveMode), FRootPath(makeRoot(ABaseDir)) {}

// Closes without taking FCS, so no other thread may still be using the log.
TLogSystem::~TLogSystem() {
    CloseFile();
}

void TLogSystem::SetDebugMode(bool Value) {
    std::lock_guard lock(FCS);
    FDebugMode = Value;
}

void TLogSystem::SetOnAddLog(TAddLogEvent Value) {
    std::lock_guard lock(FCS);
    FOnAddLog = std::move(Value);
}

void TLogSystem::SetClock(TClock Value) {
    std::lock_guard lock(FCS);
    FClock = std::move(Value);
}

// Call with FCS held, since the cached second and its broken-down time change even in this const
// method.
TLogSystem::TLocalTime TLogSystem::Now() const {
    // A clock that was set is asked on every call and bypasses the cache.
    if (FClock) {
        QDateTime t = FClock();
        return {t.date().year(), t.date().month(),  t.date().day(),
                t.time().hour(), t.time().minute(), t.time().second()};
    }
    // Broken down once a second: lines come in bursts, and the time zone lookup of localtime_r
    // cost as much as the write itself.
    const std::time_t now = std::time(nullptr);
    // FLastSecond starts at -1, so the first call fills the cache.
    if (now != FLastSecond) {
        std::tm tm{};
        localtime_r(&now, &tm);
        // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        FLastLocal = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        FLastSecond = now;
    }
    return FLastLocal;
}

QDateTime TLogSystem::TLocalTime::ToDateTime() const {
    return QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second));
}

std::filesystem::path TLogSystem::GetLogFileName() const {
    std::lock_guard lock(FCS);
    return FRootPath / dayFileName(Now());
}

void TLogSystem::CloseFile() {
    if (FLogFile >= 0) ::close(FLogFile);  // also releases the file lock
    FLogFile = -1;
    FOpenedFile.clear();
}

// Returns true when a file for ANow's date is open. Only the date is compared: an entry at
// 23:59:59 on 5 January keeps 20240105.log, the next one at 00:00:00 opens 20240106.log.
bool TLogSystem::EnsureFile(const TLocalTime& ANow) {
    if (FLogFile >= 0 && ANow.Year == FOpenedDay.Year && ANow.Month == FOpenedDay.Month &&
        ANow.Day == FOpenedDay.Day)
        return true;
    std::filesystem::path name = FRootPath / dayFileName(ANow);
    // The old day is closed first, so if the new file fails to open, entries are not added to
    // yesterday's.
    CloseFile();
    std::error_code ec;
    // The error is dropped because a missing folder makes the open below fail, which is reported.
    std::filesystem::create_directories(FRootPath, ec);
    // O_APPEND puts each write at the end even when another log shares the file, O_RDWR lets
    // ReadLog read through the same descriptor, and O_CLOEXEC keeps started programs from
    // inheriting it and the lock with it.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Said once: every entry tries again, and a folder without write rights stays so.
        ReportUnwritable(QString::fromUtf8("日志"), name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB makes a held file an immediate failure; without it the entry would block until the
    // other log closes.
    if (::flock(fd, (FExclusiveMode ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        qCWarning(lcLog) << "log file" << name.c_str() << "is held by another log:" << std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Recorded only after both open and lock succeed, so a failure leaves FLogFile at -1 and the
    // next entry retries.
    FLogFile = fd;
    FOpenedFile = name;
    FOpenedDay = ANow;
    return true;
}

// Needs a successful EnsureFile before it. write may take only part of the bytes, so the loop goes
// on from where it stopped.
bool TLogSystem::WriteBytes(const std::string& ABytes) {
    const char* p = ABytes.data();
    std::size_t left = ABytes.size();
    while (left > 0) {
        ssize_t n = ::write(FLogFile, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            qCWarning(lcLog) << "cannot write log file" << FOpenedFile.c_str() << ":" << std::strerror(errno);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The handler is called even when the file could not be opened, so it can show entries that the
// file lacks.
void TLogSystem::AddLog(const QString& AInfo, bool ASaveTime, bool ANewLine, bool ANotCallOnLog) {
    try {
        std::lock_guard lock(FCS);
        TLocalTime now = Now();
        // The whole line in one buffer and one write: the prefix is its first prefixLength bytes.
        std::string bytes;
        if (ASaveTime) {
            appendStamp(bytes, now);
            bytes += '\t';
        }
        // Taken before the text is added, so the handler's prefix can be cut from the same buffer.
        const std::size_t prefixLength = bytes.size();
        if (EnsureFile(now)) {
            bytes += AInfo.toStdString();
            if (ANewLine) bytes += '\n';
            WriteBytes(bytes);
        }
        if ((FDebugMode || !ANotCallOnLog) && FOnAddLog) {
            // Caught separately, because the entry may already be in the file and must not be
            // reported as lost.
            try {
                // Runs with FCS held. The mutex is recursive, so the handler may call the log on
                // this thread, but it must not wait for another thread that logs.
                FOnAddLog(this, -1, now.ToDateTime(),
                          QString::fromLatin1(bytes.data(), static_cast<qsizetype>(prefixLength)) + AInfo);
            } catch (...) {
                qCWarning(lcLog) << "add-log handler failed";
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcLog) << "log entry lost:" << e.what();
    } catch (...) {
        qCWarning(lcLog) << "log entry lost";
    }
}

// Hands the given result back, so a caller can log and return in one statement.
bool TLogSystem::AddLog(bool ABool_Result, const QString& Info, bool ASaveTime, bool ANewLine) {
    AddLog(Info, ASaveTime, ANewLine, false);
    return ABool_Result;
}

bool TLogSystem::AddLog(bool ACond, const QString& TrueInfo, const QString& FalseInfo, bool ASaveTime,
                        bool ANewLine) {
    return AddLog(ACond, ACond ? TrueInfo : FalseInfo, ASaveTime, ANewLine);
}

// The line is left open, so the next entry continues it unless AddEof comes first.
bool TLogSystem::AddLogTrue_OK(bool ABool, const QString& AInfo) {
    return AddLog(ABool, (ABool ? QStringLiteral("Ok: ") : QStringLiteral("Fail: ")) + AInfo, true, false);
}

bool TLogSystem::AddLogTrue_Fail(bool ABool, const QString& AInfo) {
    return AddLog(ABool, (ABool ? QStringLiteral("Fail:") : QStringLiteral("Ok:")) + AInfo, true, false);
}

// Goes to the file alone unless debug mode is on, because ANotCallOnLog is set.
bool TLogSystem::AddLogOk() {
    AddLog(QStringLiteral("Ok"), true, false, true);
    return true;
}

bool TLogSystem::AddLogFail() {
    return AddLog(false, QStringLiteral("Fail"), false, true);
}

void TLogSystem::AddEof() {
    AddLog(QString(), false, true, false);
}

void TLogSystem::AddLogTyped(int TypeID, const QString& Info) {
    TLocalTime now{};
    // Copied under the lock and called after it, so a slow handler does not hold up other threads'
    // entries.
    TAddLogEvent handler;
    try {
        std::lock_guard lock(FCS);
        now = Now();
        handler = FOnAddLog;
        if (EnsureFile(now)) {
            std::string bytes(4, '\0');
            auto id = static_cast<std::uint32_t>(TypeID);
            // Lowest byte first: 258 is stored as 02 01 00 00, and -1 as four FF bytes.
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
            appendStamp(bytes, now);
            bytes += " | ";
            bytes += Info.toStdString();
            bytes += '\n';
            WriteBytes(bytes);
        }
    } catch (const std::exception& e) {
        qCWarning(lcLog) << "log entry lost:" << e.what();
    }
    if (handler) handler(this, TypeID, now.ToDateTime(), Info);
}

std::int64_t TLogSystem::GetLogSize() {
    std::lock_guard lock(FCS);
    struct stat st {};
    if (FLogFile < 0 || ::fstat(FLogFile, &st) != 0) return 0;
    return st.st_size;
}

bool TLogSystem::ReadLog(void* Buf, int BufLen) {
    std::lock_guard lock(FCS);
    if (FLogFile < 0 || BufLen < 0) return false;
    // Read into a buffer of its own, so that Buf stays untouched if the file turns out too short.
    std::string bytes(static_cast<std::size_t>(BufLen), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // pread takes its offset as an argument and leaves the descriptor's position alone.
        ssize_t n = ::pread(FLogFile, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end of the file came before BufLen bytes.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::memcpy(Buf, bytes.data(), bytes.size());
    return true;
}

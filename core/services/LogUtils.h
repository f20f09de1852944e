#pragma once
// The application log: one text file a day in the folder Log/ below a base folder, named by the
// date ("20240105.log"), entries appended under one lock. The files are for people on Linux:
// UTF-8 with LF line ends (the texts are the system's own); nothing reads them back. A failing write never
// throws into the caller: it is reported on the "velmora.log" logging category and the next entry tries
// again.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

class TLogSystem {
public:
    using TAddLogEvent =
        std::function<void(TLogSystem* Sender, int TypeID, const QDateTime& ATime, const QString& Info)>;
    using TClock = std::function<QDateTime()>;

    // The log folder is ABaseDir/Log (an existing folder of another spelling, such as "log", is
    // used), created with its missing parents. ExclusiveMode: the day's file is held under an
    // exclusive lock so that no other log opens it; otherwise under a shared lock, which other
    // non-exclusive logs share and an exclusive one refuses. No file is opened before the first
    // entry.
    TLogSystem(const std::filesystem::path& ABaseDir, bool ExclusiveMode);
    ~TLogSystem();
    TLogSystem(const TLogSystem&) = delete;
    TLogSystem& operator=(const TLogSystem&) = delete;

    // ASaveTime: prefix "yyyy-mm-dd hh:nn:ss" and a tab; ANewLine: end with LF; the add-log
    // event is called unless ANotCallOnLog (always in debug mode).
    void AddLog(const QString& AInfo, bool ASaveTime, bool ANewLine, bool ANotCallOnLog);
    bool AddLog(bool ABool_Result, const QString& Info, bool ASaveTime, bool ANewLine);
    bool AddLog(bool ACond, const QString& TrueInfo, const QString& FalseInfo, bool ASaveTime, bool ANewLine);
    // A text literal in the third place would pick the two-text form's Boolean silently.
    bool AddLog(bool, const QString&, const char*, bool) = delete;

    bool AddLogTrue_OK(bool ABool, const QString& AInfo);    // "Ok: AInfo" / "Fail: AInfo"
    bool AddLogTrue_Fail(bool ABool, const QString& AInfo);  // "Fail:AInfo" / "Ok:AInfo"
    bool AddLogOk();                                         // "Ok", time, no line end
    bool AddLogFail();                                       // "Fail", line end, no time
    void AddEof();                                           // a line end: ends the open line

    // The typed entry: TypeID as four little-endian bytes, the date and time, " | ", Info, LF;
    // then the add-log event, outside the lock (an exception of the handler reaches the caller).
    void AddLogTyped(int TypeID, const QString& Info);

    std::filesystem::path GetLogFileName() const;  // today's file (by the log's clock)
    std::int64_t GetLogSize();                     // of the open file; 0 before the first entry
    // The first BufLen bytes of the open file. False, with Buf untouched, when no file is open
    // yet or it holds fewer bytes.
    bool ReadLog(void* Buf, int BufLen);

    void SetDebugMode(bool Value);
    void SetOnAddLog(TAddLogEvent Value);
    void SetClock(TClock Value);  // the local time source; for tests of the day change

    const std::filesystem::path& RootPath() const { return FRootPath; }

private:
    // Local time as the log writes it: broken down, since QDateTime's local time reads the zone
    // file on every call and would cost more than the write.
    struct TLocalTime {
        int Year, Month, Day, Hour, Minute, Second;
        QDateTime ToDateTime() const;
    };

    bool EnsureFile(const TLocalTime& ANow);  // under FCS
    bool WriteBytes(const std::string& ABytes);
    void CloseFile();
    TLocalTime Now() const;

    const bool FExclusiveMode;
    const std::filesystem::path FRootPath;
    int FLogFile = -1;
    std::filesystem::path FOpenedFile;
    TLocalTime FOpenedDay{};                // the date FOpenedFile was opened for
    mutable std::int64_t FLastSecond = -1;  // the last second Now broke down (under FCS)
    mutable TLocalTime FLastLocal{};
    mutable std::recursive_mutex FCS;
    TAddLogEvent FOnAddLog;
    TClock FClock;
    bool FDebugMode = false;
};

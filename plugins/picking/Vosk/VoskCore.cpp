/*
 * Builds request texts from stock codes, turns replies into rows, scores and display sentences,
 * and keeps a numbered score history in an ini file. The parsers share one path: ReplyView gives a
 * view of the reply, TReplyRowReader cuts it into records, and GetDataByIndex picks fields by
 * position. The score request and the single-record parsers answer an empty optional when there is
 * nothing usable, so a caller tests before use. No state stays in memory between calls; the
 * history's Append and Read agree through the key names alone.
 */
#include "VoskCore.h"

#include "IniFiles.h"
#include "JMWProtocol_V1.h"
#include "RequestText.h"
#include "gbkText.h"
#include "programPath.h"
#include "stkDayFiles.h"

#include <cmath>
#include <exception>
#include <system_error>

namespace {

constexpr const char* kSection = "Vosk";

// The first row of a reply (with its "ГΕ"); nothing when the reply has none, and a refused
// first row goes to the log. Only the first row counts, so the rows after it are not walked.
std::optional<std::u16string_view> firstRecord(std::u16string_view AText, std::string_view AWhere) {
    // The result is a view and no copy, so the reply text must stay alive while the caller reads
    // fields from it.
    TReplyRowReader reader(AText);
    std::u16string_view row;
    if (reader.Next(row)) return row;
    LogReplyRefusal(reader, AWhere);
    return std::nullopt;
}

std::string gbk(const QString& AText) {
    return platform::utf8ToGbk(AText.toStdString());
}

}  // namespace

QString VoskPoolRequest() {
    return QStringLiteral("sp_jmw_Free 1");
}

QString VoskStatusRequest() {
    return QStringLiteral("sp_jmw_Free 5");
}

std::optional<QString> VoskScoreRequest(const QString& ACode) {
    // The argument comes back with its quotes on, so %1 stands bare in the request text.
    const std::optional<QString> code = StockCodeRequestArg(ACode);
    if (!code) return std::nullopt;
    // The server's table keeps the trailing blank of this text: it is part of the cached name.
    return QString::fromUtf8("sp_jmw_诊股器 11,16,%1 ").arg(*code);
}

std::optional<QString> VoskPickedRequest(const QString& ACode) {
    const std::optional<QString> code = StockCodeRequestArg(ACode);
    if (!code) return std::nullopt;
    return QString::fromUtf8("sp_JMW_选股器 9,16,%1").arg(*code);
}

// Looks at the first character alone, so a leading blank or an empty text gives 2; callers pass a
// trimmed code.
int VoskMarketOf(const QString& ACode) {
    return ACode.startsWith(QLatin1Char('6')) ? 1 : 2;
}

std::vector<TVoskPoolRow> VoskParsePool(const QString& AText) {
    std::vector<TVoskPoolRow> rows;
    TReplyRowReader reader(ReplyView(AText));
    std::u16string_view rec;
    while (reader.Next(rec)) {
        TVoskPoolRow r;
        r.Code = ReplyString(GetDataByIndex(rec, 0));
        // The last argument is the value for a field that gives none, and 0 or 0.0 also sets
        // whether an int or a double is read.
        r.Market = GetDataByIndex(rec, 1, 0);
        r.Date = GetDataByIndex(rec, 2, 0);
        r.Pool = ReplyString(GetDataByIndex(rec, 3));
        r.Rise = GetDataByIndex(rec, 4, 0.0);
        rows.push_back(r);
    }
    // Next ends the loop in the same way for a finished and for a refused reply, so the reader is
    // asked afterwards which it was.
    LogReplyRefusal(reader, "diagnosed pool");
    return rows;
}

QString VoskRiseText(double ARise) {
    // An infinite or NaN value leaves the cell blank instead of showing "nan%".
    if (!std::isfinite(ARise)) return QString();
    return QString::number(ARise, 'f', 1) + QLatin1Char('%');
}

std::optional<TVoskScore> VoskParseScore(const QString& AText) {
    const std::optional<std::u16string_view> rec = firstRecord(ReplyView(AText), "diagnosis score");
    if (!rec) return std::nullopt;
    TVoskScore s;
    s.Score = GetDataByIndex(*rec, 0, 0.0);
    s.Rank = GetDataByIndex(*rec, 1, 0);
    s.PrevScore = GetDataByIndex(*rec, 2, 0.0);
    s.PrevRank = GetDataByIndex(*rec, 3, 0);
    s.Total = GetDataByIndex(*rec, 4, 0);
    return s;
}

std::optional<QString> VoskFirstField(const QString& AText) {
    const std::optional<std::u16string_view> rec = firstRecord(ReplyView(AText), "diagnoser reply");
    if (!rec) return std::nullopt;
    return ReplyString(GetDataByIndex(*rec, 0));
}

QString VoskScoreText(double AScore) {
    return QString::number(AScore, 'f', 2);
}

// A smaller rank is the better one, hence the reversed comparison for it. Score 85.5 and rank 120
// after 83.25 and 150, with a total of 5000, give 4880 stocks beaten, up 2.25 points, up 30
// places. The 64-bit differences cannot overflow for any int ranks.
QString VoskCompareLine(const TVoskScore& S) {
    const QString up = QString::fromUtf8("上升"), down = QString::fromUtf8("下降");
    return QString::fromUtf8("击败%1只股票，较昨日%2%3分，%4%5名。")
        .arg(qint64(S.Total) - S.Rank)
        .arg(S.Score > S.PrevScore ? up : down)
        .arg(VoskScoreText(std::fabs(S.Score - S.PrevScore)))
        .arg(S.Rank < S.PrevRank ? up : down)
        .arg(std::llabs(qint64(S.Rank) - S.PrevRank));
}

std::optional<std::filesystem::path> TVoskHistory::FileOf(const std::filesystem::path& AProgramDir,
                                                          const QString& AUserId) {
    // The check runs on the GBK bytes because those same bytes become part of the path.
    const std::string id = gbk(AUserId);
    if (!IsPlainFolderName(id)) return std::nullopt;
    try {
        return platform::resolvePath(AProgramDir, "UserData/" + id + "/voskHistory.ini");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool TVoskHistory::Append(const std::filesystem::path& AFile, const TVoskHistoryEntry& E) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(AFile.parent_path(), ec);
        TMemIniFile ini(AFile);
        // Entries are numbered from 1: with Count at 2 this one is written as Date3, Time3, Score3
        // and Code3, and Count becomes 3.
        const int n = ini.ReadInteger(kSection, "Count", 0) + 1;
        const std::string i = std::to_string(n);
        ini.WriteInteger(kSection, "Count", n);
        ini.WriteInteger(kSection, "Date" + i, E.Date);
        ini.WriteInteger(kSection, "Time" + i, E.Time);
        ini.WriteString(kSection, "Score" + i, QString::number(E.Score, 'g', 15).toStdString());
        ini.WriteString(kSection, "Code" + i, gbk(E.Code));
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<TVoskHistoryEntry> TVoskHistory::Read(const std::filesystem::path& AFile) {
    std::vector<TVoskHistoryEntry> out;
    try {
        const TMemIniFile ini(AFile);
        const int n = ini.ReadInteger(kSection, "Count", 0);
        // A Count of zero or less gives no entries, and a missing key within the range gives its
        // default, so positions still match the numbers in the file.
        for (int k = 1; k <= n; ++k) {
            const std::string i = std::to_string(k);
            TVoskHistoryEntry e;
            e.Date = ini.ReadInteger(kSection, "Date" + i, 0);
            e.Time = ini.ReadInteger(kSection, "Time" + i, 0);
            e.Score = QString::fromStdString(ini.ReadString(kSection, "Score" + i, "0")).toDouble();
            e.Code = QString::fromStdString(platform::gbkToUtf8(ini.ReadString(kSection, "Code" + i, "")));
            out.push_back(e);
        }
    } catch (const std::exception&) {
        // All or nothing: a failure halfway drops the entries already read.
        out.clear();
    }
    return out;
}

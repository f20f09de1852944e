#pragma once
// The diagnoser's commands, its request texts and what its replies mean: the pool rows, the
// score line and the per-user history of scores. No windows here, so all of it is testable on
// its own.
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

inline constexpr int C_CMD_DIAG_SHOW = 0;
inline constexpr int C_CMD_DIAG_POOL = 1;
inline constexpr int C_CMD_DIAG_SCORE = 3;
inline constexpr int C_CMD_DIAG_RUN = 100;
inline constexpr int C_CMD_DIAG_PICKED = 113;
inline constexpr int C_CMD_DIAG_STATUS = 123;
inline constexpr int C_CMD_VIDEO_PLAY = 201;
// Asked of the trading tool and the stock picker: 1 when one of their pools holds the code.
inline constexpr int C_CMD_POOL_HAS = 200;

// Minutes between two refreshes of the pool panel.
inline constexpr double C_VOSK_POOL_MINUTES = 2;

QString VoskPoolRequest();    // the day's diagnosed pool
QString VoskStatusRequest();  // the main window's scrolling text
// The score and the pool remark of a stock: nothing unless ACode is six digits (blanks around
// it dropped), so a typed text never reaches the server's procedure call.
std::optional<QString> VoskScoreRequest(const QString& ACode);
std::optional<QString> VoskPickedRequest(const QString& ACode);

// 1 (Shanghai) for a code beginning with "6", else 2 (Shenzhen; indexes such as 000001 too).
int VoskMarketOf(const QString& ACode);

// One record of the pool reply, as the panel shows it.
struct TVoskPoolRow {
    QString Code;
    int Market = 0;
    int Date = 0;  // yyyymmdd
    double Rise = 0;
    QString Pool;
    bool operator==(const TVoskPoolRow&) const = default;
};
// The records of a pool reply in reply order; each ends with "ГΕ". A malformed row or text
// after the last record that is not blank ends the list with the records before it, and the
// refusal goes to the framework log.
std::vector<TVoskPoolRow> VoskParsePool(const QString& AText);
// One decimal and a percent sign, the value as it is (12.34 -> "12.3%").
QString VoskRiseText(double ARise);

// The first record of a score reply.
struct TVoskScore {
    double Score = 0;
    int Rank = 0;
    double PrevScore = 0;
    int PrevRank = 0;
    int Total = 0;
};
// Nothing when the reply's first row is missing or refused (a refusal goes to the framework log).
std::optional<TVoskScore> VoskParseScore(const QString& AText);
// Field 0 of the first record; nothing when that record is missing or refused.
std::optional<QString> VoskFirstField(const QString& AText);
// "0.00"
QString VoskScoreText(double AScore);
// "击败N只股票，较昨日上升|下降S分，上升|下降R名。"
QString VoskCompareLine(const TVoskScore& AScore);

// The diagnosis history of one user: section "Vosk" of UserData/<user id>/voskHistory.ini below
// the program folder; entries 1..Count in the order they were written.
struct TVoskHistoryEntry {
    int Date = 0;  // yyyymmdd
    int Time = 0;  // hhnnss
    double Score = 0;
    QString Code;  // "SH600000"
    bool operator==(const TVoskHistoryEntry&) const = default;
};
class TVoskHistory {
public:
    // The file of AUserId; nothing for an id that is not a plain folder name (it could leave
    // the user folder), and such a user keeps no history.
    static std::optional<std::filesystem::path> FileOf(const std::filesystem::path& AProgramDir,
                                                       const QString& AUserId);
    // Appends one entry (the folder is made when missing); false when the file could not be read
    // or written, and the file is then left as it was.
    static bool Append(const std::filesystem::path& AFile, const TVoskHistoryEntry& AEntry);
    // The entries of the file; a missing file has none.
    static std::vector<TVoskHistoryEntry> Read(const std::filesystem::path& AFile);
};

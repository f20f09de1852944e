/*
 * Holds the process-wide state object and what works on it: sending to the server and a file cache
 * of replies; a phrase picker for scores stands apart and uses none of that state. InitGlobal has
 * to run before the cache is used, since it sets the folder; until then nothing is read or
 * written. A request text becomes a digest and the digest a path, and both reading and writing get
 * that path from ReplyCacheFile. LoadLocalData also decodes the stored package.
 */
#include "Global.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <filesystem>

#include "FrameworkLog.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MD5.h"
#include "gbkText.h"
#include "programPath.h"
#include "socketClient.h"

TGlobalState& Global() {
    static TGlobalState state;
    return state;
}

void InitGlobal() {
    const auto dir = platform::programDir();
    try {
        platform::ensureDir(dir, "data/other");
    } catch (const std::exception&) {
        // A program folder without write rights: the store, opened next, keeps the market data
        // elsewhere for this run and says so.
    }
    const auto cache = platform::resolvePath(dir, "Data/Cache");
    // ReplyCacheFile appends the name directly, so the slash has to be added here.
    Global().G_Path_Cache = QString::fromStdString(cache.string()) + QLatin1Char('/');
}

// Empty on purpose: what Global() points at is freed by its owners before the program calls this.
void UninitGlobal() {}

bool SendData(const void* Data, uint32_t Len) {
    TGlobalState& g = Global();
    // SendBuffer is given an int; a larger length would turn negative in the cast.
    if (Len > uint32_t(INT32_MAX)) return false;
    // The mutex is recursive, so a caller already holding it while it builds a packet in s_buffer
    // can call this without blocking itself.
    std::lock_guard lock(g.G_Send_Locker);
    // The original paced each thread by 20 ms after a send; the socket's own queue keeps packets
    // whole and in order, and a pause here would freeze the main window.
    if (!g.Client || !g.Client->Connected()) return false;
    return g.Client->SendBuffer(Data, int(Len)) >= 0;
}

std::string ReplyCacheName(const QString& ASQL) {
    return SQLDigest(platform::utf8ToGbk(ASQL.toStdString()));
}

QString ReplyCacheFile(const std::string& Name) {
    const QString& folder = Global().G_Path_Cache;
    // Accepting only hexadecimal digits also rules out separators and dots, so the result lies
    // directly in the cache folder.
    if (!IsMD5Hex(Name) || folder.isEmpty()) return {};
    return folder + QString::fromLatin1(Name.data(), qsizetype(Name.size()));
}

bool ReadReplyCacheFile(const std::string& Name, QByteArray& Bytes) {
    const QString path = ReplyCacheFile(Name);
    if (path.isEmpty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Read into a local first, so a failure halfway leaves Bytes as it was. An empty file counts
    // as success.
    QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    Bytes = std::move(all);
    return true;
}

bool WriteReplyCacheFile(const std::string& Name, const void* Data, uint32_t Len) {
    const QString path = ReplyCacheFile(Name);
    if (path.isEmpty()) return false;
    std::error_code ec;
    // The error code is ignored because a missing folder makes the open below fail, and that is
    // logged.
    std::filesystem::create_directories(std::filesystem::path(Global().G_Path_Cache.toStdString()), ec);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        FrameworkLog(QStringLiteral("reply cache: cannot write %1").arg(path).toStdString());
        return false;
    }
    // commit runs only after all bytes were accepted. On a short write the QSaveFile is destroyed
    // uncommitted, which drops its temporary file and leaves the earlier reply in place.
    if (f.write(static_cast<const char*>(Data), qint64(Len)) != qint64(Len) || !f.commit()) {
        FrameworkLog(QStringLiteral("reply cache: cannot write %1").arg(path).toStdString());
        return false;
    }
    return true;
}

bool LoadLocalData(const QString& ASQL, QByteArray& AData) {
    QByteArray file;
    if (!ReadReplyCacheFile(ReplyCacheName(ASQL), file)) return false;
    try {
        const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
        const auto& reply = ReadReplyPackage<TjmwResponse_SQL2>(p, uint32_t(file.size()));
        const std::string text = reply.ReadData();
        AData = QByteArray(text.data(), qsizetype(text.size()));
        // The zero byte counts in the size: a reply text of 5 bytes gives AData 6.
        AData.append('\0');
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Both bounds are inclusive. Neither list may be empty, as its length is the divisor when a phrase
// is picked.
struct TBand {
    int Low, High;
    std::vector<const char*> Up, Down;
};

// The order and number of phrases matter: adding or removing one changes which phrase a given code
// and day select from that list.
const std::vector<TBand>& phraseBands() {
    static const std::vector<TBand> bands = {
        {0,
         49,
         {"底部蛰伏，等待时机，蓄势待发", "蓄势待发，放量上探，密切跟踪",
          "有望止跌，建议谨慎，保持关注走势不明朗，建议观望为好"},
         {"股性偏弱，无人关注，还需时日", "横盘休整，后市不明，谨慎观望", "低位徘徊，难以判断趋势，观望",
          "底部震荡，趋势难判，适当关注", "弱无可弱，随时突破，等待机会", "继续下跌，弱势不改，观望为宜",
          "均线反压，下调为主，观望为主", "空方占优，低位调整，谨慎观望", "短线趋弱，振荡加剧，建议观望",
          "弱势不改，关注量能，警惕风险", "弱势不改，阴跌不止，持币观望"}},
        {50,
         59,
         {"小幅反弹，或将延续，积极关注", "低位反弹，后市可期，保持关注", "均线上翘，成交放大，伺机而动"},
         {"股价止跌，弱势横盘，暂时观望", "横盘整理，暂无机会，多看少动", "跟随大盘，机会不定，还看大势",
          "横盘整理，蓄势为主，多看少动", "量能不足，易守难攻，注意风控", "持续走弱，资金流出，观望为宜",
          "跌破均线，短期走弱，观望为主", "消化抛压，夯实为主，建议观望", "振幅加大，走势反复，多看少动"}},
        {60,
         69,
         {"持续走高，股性活跃，有望发力", "缓慢上扬，量能跟进，值得期待", "上涨无量，或难持续，谨慎为好",
          "趋势上探，市场关注，适度关注", "走势好转，有转强迹象，积极关注"},
         {"上下两难，关注资金，暂时观望", "小幅震荡，涨跌难料，谨慎为好", "横盘整理，趋势不明，多看少动",
          "横盘震荡，整理未变，观望为主", "上升乏力，资金松动，关注量能", "下跌中继，还未企稳，暂时观望",
          "弱势震荡，机会不大，建议观望", "趋势回调，多空角力，思定后动"}},
        {70,
         79,
         {"走势向好，后市明朗，适度关注", "上攻遇阻，后市整固，观望为主", "持续走高，或成热点，追涨不宜",
          "震荡上行，趋势向好，保持关注", "小幅反弹，空间有限，建议观望"},
         {"短线休整，等待信号，积极关注", "面临调整，上下为难，耐心等待", "均线震荡，整理为主，多看少动",
          "获利回吐，抛压渐重，持币为主", "放量滞涨，资金松动，保持谨慎", "形态走坏，资金松动，观望为主",
          "走势渐弱，谨慎关注量价变化"}},
        {80,
         89,
         {"强势显现，主力活跃，关注量能", "价位偏高，谨防风险，控制仓位", "加速上行，强势继续，多加留意",
          "涨势趋缓，关注量能，控制风险", "上升途中，支撑良好，建议关注", "稳步上行，形态完好，机会仍在",
          "重心上移，攀升为主，继续关注", "屡创新高，资金追捧，强势明显"},
         {"平台运行，上攻无力，风险加大", "震荡整理，关注量能，控制仓位", "上涨受阻，调整在即，保持谨慎",
          "上涨乏力，关注支撑，严控仓位"}},
        {90,
         101,
         {"连续拔高，风险已大，控制仓位", "短线爆发，强势突破，关注量能", "均线金叉，有量看高，积极关注",
          "多头排列，趋势看好，密切跟踪", "高位徘徊，主力犹豫，等待明朗"},
         {"高位盘整，后市难定，保持谨慎", "重心拔高，高位震荡，待机而动", "上涨遇阻，短期回探，注意量变",
          "高位运行，风险加大，提高警惕", "高位滞涨，关注支撑，密切追踪"}},
    };
    return bands;
}

}  // namespace

QString GetTextResultForDay(const QString& ACode, float AScore, bool AFlag, int ADayOfYear) {
    // The open bounds fit the truncation below: -0.5 passes and becomes 0, 101.9 passes and
    // becomes 101, the top of the last band.
    if (!(AScore > -1.0f && AScore < 102.0f)) return {};  // also refuses NaN
    const int n = int(AScore);                            // toward zero
    for (const TBand& band : phraseBands()) {
        if (n < band.Low || n > band.High) continue;
        const auto& phrases = AFlag ? band.Up : band.Down;
        bool ok = false;
        const qlonglong code = ACode.toLongLong(&ok);
        // Code 600000 on day 12 with score 75.9 and AFlag set: band 70 to 79, five phrases, 600012
        // % 5 = 2, so the third. A code that is not a plain number counts as 0, so all such codes
        // share the day's phrase within a list.
        const qlonglong sum = qlonglong(ADayOfYear) + (ok ? code : 0);
        // A negative code can pull the sum below zero, and the remainder would then be no valid
        // index.
        if (sum < 0) return {};
        return QString::fromUtf8(phrases[size_t(sum % qlonglong(phrases.size()))]);
    }
    return {};
}

QString GetTextResult(const QString& ACode, float AScore, bool AFlag) {
    // The date is the local one, so with score band and flag unchanged a code keeps its phrase all
    // day and moves to the next in the list the day after.
    return GetTextResultForDay(ACode, AScore, AFlag, QDate::currentDate().dayOfYear());
}

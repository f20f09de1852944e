/*
 * Fills the tables sp_reply_rows and sp_procedures with sample replies derived from the market
 * data already in the database. One Content object loads stocks, bars, scores, sectors, the pool
 * and indexes into memory, clears both tables, then runs one writer method per group of replies.
 * The writers share a single random source, so their order and the number of draws each makes
 * shape everything that follows. Titles become articles through article(), which returns the
 * number a list stores, and the collected texts are written at the end. Rows pass through a small
 * helper that numbers them per procedure and argument key.
 */
#include "procedureContent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sampleNames.h"
#include "sampleRng.h"

namespace sample {

namespace {

using Rng = TSampleRng;

// The format must hold exactly one floating-point conversion, since v is the only argument passed.
// Output beyond 63 characters is cut off by snprintf, not written past the buffer.
std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}
// Values that would round to zero are replaced by plain 0.0, because "%.2f" prints -0.003 as
// "-0.00". With the check it comes out as "0.00", while -0.006 still gives "-0.01".
std::string f2(double v) {
    return fmt("%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
}
std::string num(int64_t v) {
    return std::to_string(v);
}

// Dates are integers in the form YYYYMMDD and are taken apart by decimal digits: 20240315 / 10000
// is 2024, 20240315 / 100 % 100 is 3 and 20240315 % 100 is 15, giving "2024-03-15".
std::string dateText(uint32_t d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u", d / 10000, d / 100 % 100, d % 100);
    return b;
}
// The time is an integer HHMM, so 1405 splits into 14 and 05 and the text ends in "14:05:00".
// Seconds are fixed at zero.
std::string dateTimeText(uint32_t d, int hhmm) {
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02d:%02d:00", d / 10000, d / 100 % 100, d % 100, hhmm / 100,
                  hhmm % 100);
    return b;
}
// Doubles each single quote inside the text, as in an SQL literal. The result is used as the last
// part of an argument key, so a code 600000 becomes '600000' with the quotes included, and a
// lookup has to carry them too.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out + "'";
}

// Escapes quotes, backslashes and control characters, which JSON does not allow raw in a string.
// Bytes from 0x80 up are copied unchanged, so multi-byte text such as the Chinese phrases here
// passes through whole.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The cast matters where char is signed: a byte of a Chinese character would be negative
        // there, pass the test for below 0x20 and be escaped as a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", u);
            out += b;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

using Fields = std::vector<std::string>;

// Rows of the procedure tables. Each (procedure, argument key) gets its rows numbered in the
// order added, which is the order they are shown.
class Rows {
public:
    // The insert is set up once and reused by add(), which only rebinds its five parameters for
    // each row.
    explicit Rows(TDBConnection& db) : FDb(db), FIns(&db) {
        FIns.SQL =
            "INSERT INTO sp_reply_rows(name, args, row_no, fields, field_end) VALUES(?1, ?2, ?3, ?4, ?5)";
    }
    // The fields are stored as one JSON array of strings, so {"a", "b"} becomes ["a","b"]. The end
    // text is stored beside it in field_end; lists that need another one than the default pass it
    // explicitly.
    void add(const std::string& name, const std::string& args, const Fields& fields, const char* end = "Г") {
        std::string json = "[";
        for (size_t i = 0; i < fields.size(); ++i) json += (i ? "," : "") + jsonString(fields[i]);
        json += "]";
        // A key seen for the first time starts at 0 in the map, so its first row gets number 1.
        // The counters live in this object and know nothing of rows already in the table, which is
        // why the table is emptied before the first add().
        const int row = ++FNext[{name, args}];
        FIns.SetParam(1, name);
        FIns.SetParam(2, args);
        FIns.SetParam(3, static_cast<int64_t>(row));
        FIns.SetParam(4, json);
        FIns.SetParam(5, end);
        FIns.ExecSQL();
    }
    // An explicit answer without rows: keeps a lookup from falling back to a shorter key.
    void none(const std::string& name, const std::string& args) { add(name, args, {}); }

private:
    TDBConnection& FDb;
    TDBQuery FIns;
    std::map<std::pair<std::string, std::string>, int> FNext;
};

// One stock with its recent bars. The seven vectors run in parallel: index i means the same
// trading day in each of them, so they have to be filled, reversed or cut together. A rank of 0
// means the stock had no score on that day, and a sector of -1 means it belongs to none.
struct StockInfo {
    int market = 0;
    std::string code, name;
    int sector = -1;
    std::vector<uint32_t> dates;  // the last trading days, oldest first
    std::vector<double> open, close, high, low, amount, volume;
    double last = 0, yclose = 0;
    double score = 0, prevScore = 0;
    int rank = 0, prevRank = 0;
    // Percent change against yclose: a last price of 11 and a yclose of 10 give 10. Without a
    // positive yclose the result is 0, which avoids a division by zero.
    double rise() const { return yclose > 0 ? (last / yclose - 1.0) * 100.0 : 0.0; }
    // Percent change from the close of the given day (or the first one after it) to the last price.
    double gainSince(uint32_t d) const {
        for (size_t i = 0; i < dates.size(); ++i)
            if (dates[i] >= d && close[i] > 0) return (last / close[i] - 1.0) * 100.0;
        return 0.0;
    }
    // Takes the first bar on or after d, so a day on which the stock has no bar uses its next one.
    // If d lies after the last bar, or there are no bars, the last price stands in.
    double closeOn(uint32_t d) const {
        for (size_t i = 0; i < dates.size(); ++i)
            if (dates[i] >= d) return close[i];
        return last;
    }
};

// The members are positions in FStocks, not codes. The rise is the plain average of the members'
// own percent changes, and up and down leave out unchanged stocks.
struct SectorInfo {
    std::string code, name;
    std::vector<size_t> members;
    double rise = 0;
    int up = 0, down = 0;
};

// Instances are filled by position, so the order of these members must match the column order of
// the index query in load() and the fallback values in indexFutures().
struct IndexInfo {
    std::string code, name;
    double last = 0, open = 0, high = 0, low = 0, yclose = 0;
};

// The code stays empty for an article that is not about a single stock.
struct Article {
    std::string title, author, date, code, source, origin, body;
};

// Phrase tables of the sample's news and commentary.
constexpr const char* kEvents[] = {
    "发布年度业绩预增公告", "获机构调研",     "签订重大合同", "拟定向增发募资", "控股股东增持股份",
    "中标重点项目",         "新产品通过认证", "发布分红预案", "获得政府补助",   "设立全资子公司"};
constexpr const char* kMarketViews[] = {"两市震荡整理，量能温和放大", "大盘缩量调整，热点轮动加快",
                                        "指数冲高回落，短线注意风险", "权重股护盘，市场情绪回暖",
                                        "题材股活跃，赚钱效应显现",   "成交萎缩，观望气氛浓厚"};
constexpr const char* kComment[] = {"短期有望延续强势", "中线趋势向好", "注意高位回调风险",
                                    "可逢低关注",       "量价配合良好", "资金持续流入"};
constexpr const char* kMacro[] = {"央行开展逆回购操作",           "统计局公布居民消费价格指数",
                                  "国务院常务会议部署稳增长举措", "外汇储备规模保持稳定",
                                  "财政部发行特别国债",           "海关公布进出口数据",
                                  "证监会发布上市公司监管新规",   "发改委批复重点基建项目"};
constexpr const char* kPositions[] = {"董事长",     "总经理", "副总经理", "财务总监",
                                      "董事会秘书", "监事",   "董事"};
constexpr const char* kChangeWhy[] = {"二级市场买卖", "竞价交易", "大宗交易", "股权激励行权", "增持计划实施"};
constexpr const char* kPools[] = {"热点票池", "稳健票池", "超级票池"};
constexpr const char* kDiagPools[] = {"强势股池", "稳健股池", "潜力股池"};

// Holds the loaded market and writes all replies from it. Stocks are passed around as positions in
// FStocks, so that vector must not be reordered or shortened once load() has built it.
class Content {
public:
    // The seed is mixed with a fixed constant before it reaches the random source, so the sequence
    // here starts from a different value than one seeded with the plain seed.
    Content(TDBConnection& db, uint64_t seed) : FDb(db), FRng(seed ^ 0x5D3F0A61C2B48E97ull), FRows(db) {}

    // load() comes first because the writers below read only what it has put into memory. It also
    // throws before anything is deleted, so a database without a market or stocks keeps its old
    // replies.
    void run() {
        load();
        // Both tables are emptied because row numbers start again at 1 in this run; leftover rows
        // would mix with the new ones under the same keys.
        FDb.ExecuteDirect("DELETE FROM sp_reply_rows; DELETE FROM sp_procedures;");
        procedures();
        freeLists();
        diagnoser();
        picker();
        pickerPools();
        titles();
        basics();
        welcome();
        calendarEvents();
        toolbox();
        fundReports();
        newsKinds();
        hotSectors();
        fundFlows();
        indexFutures();
        newsColumns();
        experts();
        videos();
        headlines();
        anomalies();
        overseas();
        articles();  // last: every list above has taken its articles from the pool
    }

private:
    // ---- the market already written -------------------------------------------------------
    void load() {
        {
            TDBQuery q(&FDb);
            // One date serves as today for the whole content: that of the market with the lowest
            // number.
            q.SQL = "SELECT trade_date FROM markets ORDER BY market LIMIT 1";
            q.Open();
            if (q.Eof()) throw std::runtime_error("no market to describe");
            FToday = static_cast<uint32_t>(q.AsInteger(0));
        }
        {
            TDBQuery q(&FDb);
            // The inner join drops stocks without a quote. The fixed sort order makes positions in
            // FStocks repeatable, and random picks by position depend on that.
            q.SQL =
                "SELECT s.market, s.code, s.name, q.close, q.yclose FROM stocks s JOIN quotes q "
                "ON q.market = s.market AND q.code = s.code WHERE s.is_index = 0 ORDER BY s.market, s.code";
            for (q.Open(); !q.Eof(); q.Next()) {
                StockInfo s;
                s.market = static_cast<int>(q.AsInteger(0));
                s.code = q.AsString(1);
                s.name = q.AsString(2);
                s.last = q.AsFloat(3);
                s.yclose = q.AsFloat(4);
                FStocks.push_back(std::move(s));
            }
        }
        if (FStocks.empty()) throw std::runtime_error("no stocks to describe");
        TDBQuery bars(&FDb);
        // The newest 60 bars are wanted, so the query sorts by date descending before the limit.
        // That leaves them newest first, and they are turned round after reading.
        bars.SQL =
            "SELECT date, close, high, low, amount, volume, open FROM day_bars WHERE market = ?1 AND code = "
            "?2 "
            "ORDER BY date DESC LIMIT 60";
        for (size_t i = 0; i < FStocks.size(); ++i) {
            auto& s = FStocks[i];
            // Market and code together form the key, so the same code can exist in two markets.
            // The later queries use this map to turn their rows into positions in FStocks.
            FByCode[{s.market, s.code}] = i;
            bars.SetParam(1, static_cast<int64_t>(s.market));
            bars.SetParam(2, s.code);
            for (bars.Open(); !bars.Eof(); bars.Next()) {
                s.dates.push_back(static_cast<uint32_t>(bars.AsInteger(0)));
                s.close.push_back(bars.AsFloat(1));
                s.high.push_back(bars.AsFloat(2));
                s.low.push_back(bars.AsFloat(3));
                s.amount.push_back(bars.AsFloat(4));
                s.volume.push_back(bars.AsFloat(5));
                s.open.push_back(bars.AsFloat(6));
            }
            // The query is closed before the next pass binds another stock and opens it again.
            bars.Close();
            // From here on index 0 is the oldest bar and the last index the newest. All seven
            // vectors are reversed, since one left out would pair its values with the wrong dates.
            std::reverse(s.dates.begin(), s.dates.end());
            std::reverse(s.close.begin(), s.close.end());
            std::reverse(s.high.begin(), s.high.end());
            std::reverse(s.low.begin(), s.low.end());
            std::reverse(s.amount.begin(), s.amount.end());
            std::reverse(s.volume.begin(), s.volume.end());
            std::reverse(s.open.begin(), s.open.end());
        }
        {
            TDBQuery q(&FDb);
            // The trading calendar is taken from the bars of all stocks together, so a day counts
            // as soon as one stock has a bar on it. Dates after today are left out.
            q.SQL = "SELECT DISTINCT date FROM day_bars WHERE date <= ?1 ORDER BY date DESC LIMIT 60";
            q.SetParam(1, static_cast<int64_t>(FToday));
            for (q.Open(); !q.Eof(); q.Next()) FDays.push_back(static_cast<uint32_t>(q.AsInteger(0)));
            std::reverse(FDays.begin(), FDays.end());
            // day() needs at least one entry, so without any bars today alone serves as the
            // calendar.
            if (FDays.empty()) FDays.push_back(FToday);
        }
        // Ranks of the last two scored days.
        for (int back = 0; back < 2; ++back) {
            // The offset picks the scored day: 0 is the latest, 1 the one before it. If there is
            // no such day the subquery yields nothing, no row matches, and scores and ranks stay
            // at 0.
            TDBQuery q(&FDb);
            q.SQL =
                "SELECT market, code, score FROM score_days WHERE date = (SELECT DISTINCT date FROM "
                "score_days "
                "ORDER BY date DESC LIMIT 1 OFFSET ?1) ORDER BY score DESC, market, code";
            q.SetParam(1, static_cast<int64_t>(back));
            int rank = 0;
            for (q.Open(); !q.Eof(); q.Next()) {
                auto it = FByCode.find({static_cast<int>(q.AsInteger(0)), q.AsString(1)});
                // The rank is raised before the stock is looked up, so scored stocks that are not
                // in FStocks still take a place. If the third row is unknown, the next known one
                // is ranked 4, and FRanked counts all rows of the day.
                ++rank;
                if (it == FByCode.end()) continue;
                auto& s = FStocks[it->second];
                (back ? s.prevScore : s.score) = q.AsFloat(2);
                (back ? s.prevRank : s.rank) = rank;
            }
            (back ? FPrevRanked : FRanked) = rank;
        }
        {
            TDBQuery q(&FDb);
            q.SQL = "SELECT code, name FROM sectors ORDER BY seq";
            // The empty braces are the member list, which is filled by the second query; rise and
            // the counts start at 0.
            for (q.Open(); !q.Eof(); q.Next()) FSectors.push_back({q.AsString(0), q.AsString(1), {}});
            TDBQuery m(&FDb);
            m.SQL = "SELECT sector_code, market, code FROM sector_members ORDER BY sector_code, idx";
            for (m.Open(); !m.Eof(); m.Next()) {
                auto sec = std::find_if(FSectors.begin(), FSectors.end(),
                                        [&](const SectorInfo& x) { return x.code == m.AsString(0); });
                auto it = FByCode.find({static_cast<int>(m.AsInteger(1)), m.AsString(2)});
                // Members of an unknown sector or stock are skipped, so a position in a member
                // list can be used without a check.
                if (sec == FSectors.end() || it == FByCode.end()) continue;
                sec->members.push_back(it->second);
                // A stock listed in several sectors stays a member of each, but keeps only the
                // last one, in order of sector code, as its own.
                FStocks[it->second].sector = static_cast<int>(sec - FSectors.begin());
            }
            // Unchanged stocks count neither as up nor as down but still weigh in the average:
            // members at 3, -1 and 1 and one at 0 give up 2, down 1 and a rise of 0.75. A sector
            // without members gets 0 instead of a division by zero.
            for (auto& sec : FSectors) {
                double sum = 0;
                for (size_t i : sec.members) {
                    const double r = FStocks[i].rise();
                    sum += r;
                    if (r > 0)
                        ++sec.up;
                    else if (r < 0)
                        ++sec.down;
                }
                sec.rise = sec.members.empty() ? 0.0 : sum / static_cast<double>(sec.members.size());
            }
        }
        {
            // Each pool entry pairs a position in FStocks with the date the stock was picked. The
            // order of idx is kept, because the writers hand out pool names and days by position
            // in this list.
            TDBQuery q(&FDb);
            q.SQL = "SELECT market, code, date FROM pool_members ORDER BY idx";
            for (q.Open(); !q.Eof(); q.Next()) {
                auto it = FByCode.find({static_cast<int>(q.AsInteger(0)), q.AsString(1)});
                if (it != FByCode.end()) FPool.push_back({it->second, static_cast<uint32_t>(q.AsInteger(2))});
            }
        }
        {
            TDBQuery q(&FDb);
            // The selected columns follow the member order of IndexInfo, which is filled by
            // position below.
            q.SQL =
                "SELECT s.code, s.name, q.close, q.open, q.high, q.low, q.yclose FROM stocks s JOIN quotes q "
                "ON q.market = s.market AND q.code = s.code WHERE s.is_index = 1 ORDER BY s.market, s.seq";
            for (q.Open(); !q.Eof(); q.Next())
                FIndexes.push_back({q.AsString(0), q.AsString(1), q.AsFloat(2), q.AsFloat(3), q.AsFloat(4),
                                    q.AsFloat(5), q.AsFloat(6)});
        }
    }

    // Counts trading days backwards from the newest. With 60 days, day(0) is entry 59 and day(3)
    // entry 56, while day(100) is clamped to entry 0, the oldest. Short histories therefore repeat
    // their oldest date instead of reading outside the vector.
    uint32_t day(int back) const {
        const int n = static_cast<int>(FDays.size());
        return FDays[static_cast<size_t>(std::clamp(n - 1 - back, 0, n - 1))];
    }
    // A publication time: back trading days ago, later for more recent items.
    std::string stamp(int back, int hhmm) const { return dateTimeText(day(back), hhmm); }
    // Times of a list of n items, newest first.
    std::vector<std::string> stamps(int n, int perDay = 3) {
        std::vector<std::string> out;
        static const int times[] = {1520, 1405, 1130, 1010, 930, 830};
        for (int i = 0; i < n; ++i) out.push_back(stamp(i / perDay, times[(i % perDay) * 6 / perDay]));
        return out;
    }
    // Relies on load() having refused an empty market. Each call takes a draw, even where the
    // caller ends up not using the stock.
    const StockInfo& anyStock() {
        return FStocks[static_cast<size_t>(FRng.below(static_cast<int>(FStocks.size())))];
    }
    // Returns n different positions in FStocks, or all of them if there are fewer.
    std::vector<size_t> someStocks(int n) {
        std::set<size_t> chosen;
        // Without this cap the loop below would not end when n exceeds the number of stocks,
        // because the set could not grow that far.
        n = std::min<int>(n, static_cast<int>(FStocks.size()));
        while (static_cast<int>(chosen.size()) < n)
            chosen.insert(static_cast<size_t>(FRng.below(static_cast<int>(FStocks.size()))));
        // The set hands its entries over in ascending order, so the picks are shuffled from the
        // back, each place swapped with a random one at or before it.
        std::vector<size_t> out(chosen.begin(), chosen.end());
        // A stable but shuffled order.
        for (size_t i = out.size(); i > 1; --i)
            std::swap(out[i - 1], out[static_cast<size_t>(FRng.below(static_cast<int>(i)))]);
        return out;
    }
    // Positions of the sectors, strongest first. Sectors without members are left out, so callers
    // may read the first member of any sector returned. Equal rises keep the sectors' own order.
    std::vector<size_t> sectorsByRise() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < FSectors.size(); ++i)
            if (!FSectors[i].members.empty()) out.push_back(i);
        std::stable_sort(out.begin(), out.end(),
                         [&](size_t a, size_t b) { return FSectors[a].rise > FSectors[b].rise; });
        return out;
    }
    // A stock without a sector gets a general industry name, so texts built from it have no gap.
    std::string sectorNameOf(const StockInfo& s) const {
        return s.sector >= 0 ? FSectors[static_cast<size_t>(s.sector)].name : "综合行业";
    }

    // An article of the pool; lists refer to it by its number.
    int article(const std::string& title, const StockInfo* about = nullptr) {
        Article a;
        a.title = title;
        a.author = expert();
        // One of the last five trading days, on a full hour from 08:00 to 15:00.
        a.date = stamp(FRng.below(5), 800 + FRng.below(8) * 100);
        if (about) a.code = about->code;
        a.source = source();
        a.origin = FRng.below(2) ? "本站综合" : "";
        std::string body;
        // Three to five paragraphs: the first depends on whether a stock is given, the others are
        // general phrases, and a fixed disclaimer closes the text.
        const int paragraphs = 3 + FRng.below(3);
        for (int p = 0; p < paragraphs; ++p) {
            body += "<p style=\"LINE-HEIGHT: 17pt\">　　";
            if (p == 0 && about)
                body += about->name + "（" + about->code + "）最新价" + f2(about->last) + "元，涨幅" +
                        f2(about->rise()) + "%。所属" + sectorNameOf(*about) + "今日" +
                        (FSectors.empty() || about->sector < 0
                             ? std::string("表现平稳")
                             : (FSectors[static_cast<size_t>(about->sector)].rise >= 0 ? "整体走强"
                                                                                       : "整体回落")) +
                        "。";
            else if (p == 0)
                body += std::string(FRng.pick(kMarketViews)) + "。" + FRng.pick(kMacro) + "，市场人士认为" +
                        FRng.pick(kComment) + "。";
            else
                body += std::string("分析人士指出，") + FRng.pick(kMarketViews) + "，" + FRng.pick(kComment) +
                        "。投资者宜控制仓位，关注业绩确定性较强的品种。";
            body += "</p>";
        }
        body +=
            "<p style=\"LINE-HEIGHT: "
            "17pt\">　　（本文仅供参考，不构成投资建议。市场有风险，投资需谨慎。）</p>";
        a.body = body;
        FArticles.push_back(a);
        // The number is the position in FArticles plus kFirstArticle, so the first article is
        // 10001 and the third 10003. articles() uses the same sum to form its keys.
        return kFirstArticle + static_cast<int>(FArticles.size()) - 1;
    }

    // Names of the sample's own firms, sources and people (one draw each).
    const char* source() { return FRng.pick(names::Newspapers()); }
    const char* expert() { return FRng.pick(names::Experts()); }
    const char* researchHouse() { return FRng.pick(names::ResearchHouses()); }
    const char* holder() { return FRng.pick(names::Holders()); }
    // A trading seat of a big trade: one in six the institutions' seat, else a branch.
    std::string seat() {
        const uint64_t r = FRng.next();
        if (r % 6 == 0) return names::kInstitutionSeat;
        return names::Branch(static_cast<size_t>(r / 6 % 64), static_cast<size_t>(r / 384 % 64),
                             static_cast<size_t>(r / 24576 % 64));
    }

    std::string newsTitle(const StockInfo& s) { return s.name + "：" + FRng.pick(kEvents); }
    std::string marketTitle() { return std::string(FRng.pick(kMarketViews)); }

    // Row fields are given in braces, which C++ evaluates from left to right, so draws made inside
    // them follow the order of the fields. Moving a field that draws changes the values of those
    // after it.
    void add(const char* name, const std::string& args, const Fields& f, const char* end = "Г") {
        FRows.add(name, args, f, end);
    }
    void none(const char* name, const std::string& args) { FRows.none(name, args); }

    // ---- the procedures ----------------------------------------------------------------------
    void procedures() {
        static const char* names[] = {
            "诊股器",   "选股器",   "选股器_专属报告", "炒股器",   "基本数据",     "Free",     "显示文章",
            "Welcome",  "大事早知", "百宝箱",          "Ilvo综合", "Harrowin资讯", "热点解密", "Ilvo资金",
            "公告速递", "股指期货", "重要指数",        "重要期货", "重要指数期货", "专家团",   "Harrowin视频",
            "三顾茅庐", "关键趋势", "Ilvo点津",        "机构晨会", "强弱异常",     "今日头条", "外围行情"};
        TDBQuery q(&FDb);
        q.SQL = "INSERT INTO sp_procedures(name, data_date, data_time, note) VALUES(?1, ?2, ?3, 'sample')";
        // The time is an integer HHMMSS, so adding 100 moves it by one minute. The 28 names run
        // from 150000 to 152700; more than 60 would carry the minutes past 59.
        int t = 150000;
        for (const char* n : names) {
            q.SetParam(1, n);
            q.SetParam(2, static_cast<int64_t>(FToday));
            q.SetParam(3, static_cast<int64_t>(t));
            q.ExecSQL();
            t += 100;  // one minute apart: each list has its own time
        }
    }

    // Pools of the diagnoser (1), the picker (2), the trading tool (3) and the status line (5).
    void freeLists() {
        // Positions are sorted instead of the stocks themselves, which leaves FStocks in place for
        // the stored positions.
        std::vector<size_t> byScore(FStocks.size());
        for (size_t i = 0; i < byScore.size(); ++i) byScore[i] = i;
        std::stable_sort(byScore.begin(), byScore.end(),
                         [&](size_t a, size_t b) { return FStocks[a].score > FStocks[b].score; });
        for (size_t k = 0; k < byScore.size() && k < 10; ++k) {
            const auto& s = FStocks[byScore[k]];
            // The pick date is invented: 3 to 17 trading days back. The gain shown beside it is
            // worked out from the real bars since that date.
            const uint32_t d = day(3 + FRng.below(15));
            add("Free", "1", {s.code, num(s.market), num(d), kDiagPools[k % 3], f2(s.gainSince(d))});
        }
        // The whole pool is listed with its real pick dates, and the three pool names are handed
        // out in turn by position. picker() uses the same k % 3, so a stock shows the same pool
        // name in both replies.
        for (size_t k = 0; k < FPool.size(); ++k) {
            const auto& s = FStocks[FPool[k].first];
            add("Free", "2",
                {s.code, num(s.market), num(FPool[k].second), kPools[k % 3],
                 f2(s.gainSince(FPool[k].second))});
        }
        TDBQuery q(&FDb);
        // One row per stock with its latest point of type 1 in the last 20 trading days, newest
        // first and at most ten.
        q.SQL =
            "SELECT market, code, max(date) AS d FROM bs_points WHERE ztype = 1 AND date >= ?1 "
            "GROUP BY market, code ORDER BY d DESC, market, code LIMIT 10";
        q.SetParam(1, static_cast<int64_t>(day(20)));
        for (q.Open(); !q.Eof(); q.Next()) {
            auto it = FByCode.find({static_cast<int>(q.AsInteger(0)), q.AsString(1)});
            if (it == FByCode.end()) continue;
            const auto& s = FStocks[it->second];
            const auto d = static_cast<uint32_t>(q.AsInteger(2));
            add("Free", "3", {s.code, num(s.market), num(d), f2(s.gainSince(d))});
            FTradePool.push_back(it->second);
        }
        add("Free", "5",
            {"今日" + std::string(FRng.pick(kMarketViews)) + "，诊股器已更新" + num(FRanked) +
             "只股票的评分，欢迎使用。"});
    }

    // One reply per scored stock with its current and previous score and rank and the number of
    // stocks ranked. Unscored stocks get no key of their own and are covered by the empty answer
    // at the end.
    void diagnoser() {
        for (const auto& s : FStocks) {
            if (s.rank == 0) continue;
            // A stock that was not scored the day before has a previous rank of 0. Its current
            // rank is put there instead, so it shows no movement in rank.
            add("诊股器", "11,*," + quoted(s.code),
                {f2(s.score), num(s.rank), f2(s.prevScore), num(s.prevRank ? s.prevRank : s.rank),
                 num(FRanked)});
        }
        none("诊股器", "11,*,*");
    }

    // Writes the pool list, the reports and advice for each pool stock, and three tables of
    // figures. The keys with a quoted code serve one stock each; the empty answers under a literal
    // * cover the rest.
    void picker() {
        for (size_t k = 0; k < FPool.size(); ++k) {
            const auto& s = FStocks[FPool[k].first];
            const uint32_t d = FPool[k].second;
            add("选股器", "0,*", {s.code, num(s.market), num(d), num(1 + FRng.below(31)), f2(s.closeOn(d))});
        }
        for (size_t k = 0; k < FPool.size(); ++k) {
            const auto& s = FStocks[FPool[k].first];
            const std::string key = quoted(s.code);
            // Two reports per stock, the first titled as a study and the second as a follow-up.
            // Each creates its own article, and the row carries both the article's number and its
            // title.
            for (int r = 0; r < 2; ++r) {
                const std::string title =
                    s.name + (r ? "：跟踪报告，" : "：深度研究，") + FRng.pick(kComment);
                add("选股器", "6,*," + key, {"2", num(article(title, &s)), title});
            }
            // The two limits are fixed shares of the last price: at 10.00 they are 11.20 above and
            // 9.30 below. The score tables further down use the same factors, so the figures
            // agree.
            add("选股器", "9,*," + key,
                {"已入选" + std::string(kPools[k % 3]) + "，止盈位" + f2(s.last * 1.12) + "元，止损位" +
                 f2(s.last * 0.93) + "元"});
            const std::string report = s.name + "专属报告：" + FRng.pick(kComment);
            add("选股器_专属报告", "1," + key, {"2", num(article(report, &s)), report});
        }
        none("选股器", "6,*,*");
        none("选股器", "9,*,*");
        none("选股器_专属报告", "1,*");
        for (const auto& [i, d] : FPool) {
            const auto& s = FStocks[i];
            const size_t n = s.close.size();
            // The newest bar is close[n - 1], so close[n - 4] lies three trading days before it
            // and close[n - 6] five. The checks on n keep the index from going below zero, and a
            // shorter history shows 0.
            const double d3 = n > 3 ? (s.last / s.close[n - 4] - 1.0) * 100.0 : 0.0;
            const double d5 = n > 5 ? (s.last / s.close[n - 6] - 1.0) * 100.0 : 0.0;
            add("选股器", "7", {s.code, num(s.market), f2(d3), f2(d5), num(d)});
        }
        // The limits are inclusive: 70 still counts as strong and 50 as sideways, while 49.9 falls
        // into the weak text.
        auto verdict = [&](const StockInfo& s) {
            return s.score >= 70   ? "强势持有，关注量能"
                   : s.score >= 50 ? "震荡整理，逢低关注"
                                   : "走势偏弱，注意止损";
        };
        for (const auto& [i, d] : FPool) {
            const auto& s = FStocks[i];
            add("选股器", "11",
                {s.code, num(s.market), num(day(0)), f2(s.score), f2(s.score - s.prevScore),
                 f2(s.last * 1.12), f2(s.last * 0.93), verdict(s)});
        }
        // Stocks with rank 0 have no score and are left out before sorting, as they would
        // otherwise come first. The 30 best ranks are listed.
        std::vector<size_t> scored;
        for (size_t i = 0; i < FStocks.size(); ++i)
            if (FStocks[i].rank) scored.push_back(i);
        std::stable_sort(scored.begin(), scored.end(),
                         [&](size_t a, size_t b) { return FStocks[a].rank < FStocks[b].rank; });
        for (size_t k = 0; k < scored.size() && k < 30; ++k) {
            const auto& s = FStocks[scored[k]];
            add("选股器", "12",
                {s.code, num(s.market), num(day(0)), f2(s.score), f2(s.score - s.prevScore),
                 f2(s.last * 1.12), f2(s.last * 0.93), verdict(s)});
        }
    }

    // The picker's five pools: the picks of the last five trading days, oldest first, each
    // captioned with its weekday. Drawn from the stock pool without the random source (the rest
    // of the content stays as it was): each of its stocks is in two of the days.
    void pickerPools() {
        static const char* const weekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
        static const char* const times[] = {"09:45", "10:30", "13:15", "14:20"};
        for (size_t i = 0; i < 5; ++i) {
            // Pool 0 takes the day four trading days back and pool 4 the newest. With fewer than
            // five trading days the first pools share the oldest date.
            const uint32_t d = day(4 - static_cast<int>(i));
            const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(d / 10000)),
                                                  std::chrono::month(d / 100 % 100),
                                                  std::chrono::day(d % 100)};
            // c_encoding() counts from Sunday as 0, which is the order of the weekday table.
            const char* caption = weekdays[std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding()];
            for (size_t k = 0; k < FPool.size(); ++k) {
                // Stock k belongs to day k % 5 and to day (k + 2) % 5. Stock 0 is in days 0 and 2,
                // stock 3 in days 3 and 0, so every run of five stocks gives each day two of them.
                if (k % 5 != i && (k + 2) % 5 != i) continue;
                const auto& s = FStocks[FPool[k].first];
                const double price = s.closeOn(d);
                // The price limits start from the close on the day of the pick, not from the last
                // price. At 10.00 they are 11.20, 9.30 and 9.60. The remaining numbers come from k
                // and i alone, so they repeat without a draw.
                add("选股器", "13,*",
                    {num(static_cast<int64_t>(i)), caption, num(d), s.code, num(s.market), num(d),
                     num(static_cast<int64_t>(1 + k % 7)), f2(price), f2(price * 1.12), f2(price * 0.93),
                     f2(price * 0.96), num(static_cast<int64_t>(1 + (k * 7 + i) % 63)), times[(k + i) % 4],
                     "智能选股"});
            }
        }
        // The rows above use this very key, so the empty answer is written only if there were
        // none.
        if (FPool.empty()) none("选股器", "13,*");
    }

    void titles() {
        for (int k = 0; k < 15; ++k) {
            // The stock is drawn in each pass, also for every third title, which is about the
            // market and leaves its article without a stock.
            const auto& s = anyStock();
            const std::string t = k % 3 ? newsTitle(s) : marketTitle();
            add("炒股器", "19", {num(article(t, k % 3 ? &s : nullptr)), t});
        }
    }

    // Basic figures of each stock; no window shows them, the texts are only sent.
    void basics() {
        for (const auto& s : FStocks) {
            // Rounded to a whole number first, so the second figure is a share of 50 to 100
            // percent of the value shown.
            const double total = std::round(FRng.range(2e4, 5e5));
            const double eps = FRng.range(-0.2, 1.8);
            add("基本数据", "1", {s.code, num(s.market), s.name});
            // The last field is the price divided by eps: 12.00 and 0.6 give 20.00. With eps at or
            // below zero the ratio has no useful meaning and would divide by zero at 0, so "0.00"
            // is written.
            add("基本数据", "2," + quoted(s.code),
                {s.code, s.name, sectorNameOf(s), f2(total), f2(total * FRng.range(0.5, 1.0)),
                 fmt("%.3f", eps), f2(FRng.range(2, 12)), eps > 0 ? f2(s.last / eps) : "0.00"});
            add("基本数据", "3," + quoted(s.code),
                {dateText(day(10)), num(20000 + FRng.below(200000)), f2(FRng.range(1000, 20000))});
            add("基本数据", "4," + quoted(s.code),
                {dateText(day(40)), "10派" + f2(FRng.range(0.5, 5)) + "元(含税)"});
        }
        // Lists 2 to 4 are asked by code, so each needs its own empty answer for a code that is
        // not in the market.
        for (const char* sub : {"2,*", "3,*", "4,*"}) none("基本数据", sub);
    }

    void welcome() {
        add("Welcome", "0", {"祝福语", "祝您投资顺利，身体健康，万事如意！"});
        // substr(5) cuts the year and its dash off the date, leaving "03-15" of "2024-03-15".
        add("Welcome", "0",
            {"历史上的今天", dateText(FToday).substr(5) + "：往年同日两市成交活跃，市场情绪平稳。"});
        add("Welcome", "0", {"每日名言", "投资最重要的是不要亏损；第二条，记住第一条。"});
        static const char* modules[] = {"JMW_SWZS", "JMW_VARQ",   "JMW_ILVOMD", "JMW_CJPC", "JMW_ZBDE",
                                        "JMW_GGJJ", "JMW_Neskar", "JMW_QSJQ",   "JMW_WURRA"};
        // One random stock per module name, with its gain since a day 5 to 14 trading days back.
        for (const char* m : modules) {
            const auto& s = anyStock();
            const uint32_t d = day(5 + FRng.below(10));
            add("Welcome", "1", {m, s.name, f2(s.gainSince(d))});
        }
    }

    // Upcoming company events (大事早知 2, 3 by code, 5 by date) and the economic calendar (9).
    void calendarEvents() {
        static const char* events[] = {"召开股东大会", "年报披露",   "限售股解禁", "分红派息实施",
                                       "股权登记日",   "业绩说明会", "停牌核查",   "增发新股上市"};
        for (int k = 0; k < 20; ++k) {
            const auto& s = anyStock();
            // Two events per trading day, from nine days back for k = 0 and 1 to the newest day
            // for k = 18 and 19.
            const uint32_t d = day(std::max(0, 9 - k / 2));
            const Fields f{s.code, s.name, s.name + events[k % 8], num(k % 4 == 0 ? 1 : 0), dateText(d)};
            // The same fields go under three keys, so the full list, the search by code and the
            // search by date show identical rows. A code or date drawn more than once collects
            // several rows under its key.
            add("大事早知", "2,*", f);
            add("大事早知", "3,*," + quoted(s.code), f);
            add("大事早知", "5,*," + quoted(dateText(d)), f);
        }
        none("大事早知", "3,*,*");
        none("大事早知", "5,*,*");
        // One entry per trading day, oldest first, with every third one flagged "1", starting with
        // the first.
        for (int k = 0; k < 10; ++k)
            add("大事早知", "9,*", {FRng.pick(kMacro), num(k % 3 == 0 ? 1 : 0), dateText(day(9 - k))});
    }

    // The statistics windows of the toolbox; each list is also asked by code (1xx) and by date.
    void toolbox() {
        // Block trades: 15 (all), 15 with a code, 16 with a date.
        for (int k = 0; k < 15; ++k) {
            // Three trades a day over the last five trading days, newest day first.
            const auto& s = anyStock();
            const uint32_t d = day(k / 3);
            const double close = s.closeOn(d);
            // Price and volume are rounded to two decimals before they are multiplied, so the
            // amount fits the figures shown. With a close of 10.00, a price of 9.50 and a volume
            // of 100.00 the amount is 950.00 and the difference to the close -5.00 percent.
            const double price = std::round(close * FRng.range(0.9, 1.02) * 100) / 100;
            const double vol = std::round(FRng.range(20, 800) * 100) / 100;
            const Fields f{dateText(d),     s.code, s.name, f2(price), f2(vol),
                           f2(price * vol), seat(), seat(), f2(close), f2((price / close - 1) * 100)};
            add("百宝箱", "15,*", f);
            add("百宝箱", "15,*," + quoted(s.code), f);
            add("百宝箱", "16,*," + quoted(dateText(d)), f);
        }
        none("百宝箱", "15,*,*");
        none("百宝箱", "16,*,*");
        // Executives' trades: 6, 107 by code, 7 by date.
        for (int k = 0; k < 15; ++k) {
            const auto& s = anyStock();
            const uint32_t d = day(k / 2);
            // The change can be negative. The holding two fields further on is its size plus at
            // least 10, so a sale is never larger than what is shown as held.
            const double per = std::round(FRng.range(-50, 80) * 100) / 100;
            const Fields f{s.code,
                           s.name,
                           FRng.pick(names::Executives()),
                           FRng.pick(kPositions),
                           f2(per),
                           f2(s.closeOn(d)),
                           f2(std::fabs(per) + FRng.range(10, 500)),
                           dateText(d),
                           FRng.pick(kChangeWhy)};
            add("百宝箱", "6,*", f);
            add("百宝箱", "107,*," + quoted(s.code), f);
            add("百宝箱", "7,*," + quoted(dateText(d)), f);
        }
        none("百宝箱", "107,*,*");
        none("百宝箱", "7,*,*");
        // Major holders' changes: 4, 105 by code, 5 by date (field 5 is not shown).
        for (int k = 0; k < 12; ++k) {
            const auto& s = anyStock();
            const uint32_t d = day(k / 2);
            // The empty text holds a place: without it the date would move one field forward.
            const Fields f{s.code,           s.name, holder(),   f2(FRng.range(-300, 500)),
                           f2(s.closeOn(d)), "",     dateText(d)};
            add("百宝箱", "4,*", f);
            add("百宝箱", "105,*," + quoted(s.code), f);
            add("百宝箱", "5,*," + quoted(dateText(d)), f);
        }
        none("百宝箱", "105,*,*");
        none("百宝箱", "5,*,*");
        // Shareholders' increases and decreases (2, 102 by code) and lock-up expiries (3, 103 by code).
        for (int k = 0; k < 12; ++k) {
            const auto& s = anyStock();
            const double per = FRng.range(0.1, 3);
            // The period starts three trading days before it ends. The total share is per plus at
            // least 1, so it stays above the part that changed.
            const Fields f{dateText(day(k + 3)),
                           dateText(day(k)),
                           s.code,
                           s.name,
                           holder(),
                           f2(s.closeOn(day(k))),
                           f2(FRng.range(50, 2000)),
                           f2(per),
                           f2(per + FRng.range(1, 20)),
                           k % 2 ? "增持" : "减持"};
            add("百宝箱", "2,*", f);
            add("百宝箱", "102,*," + quoted(s.code), f);
            // Uses the stock drawn for the row above, so both lists name the same stocks in the
            // same order. The first date lies 40 or more trading days back, or at the oldest known
            // day if the history is shorter.
            const Fields g{dateText(day(40 + k)),
                           s.code,
                           s.name,
                           dateText(day(std::max(0, 8 - k))),
                           f2(FRng.range(100, 9000)),
                           f2(FRng.range(0.5, 30)),
                           "自上市之日起十二个月内不转让所持股份"};
            add("百宝箱", "3,*", g);
            add("百宝箱", "103,*," + quoted(s.code), g);
        }
        none("百宝箱", "102,*,*");
        none("百宝箱", "103,*,*");
        // The daily article (kind 8) in the article's own columns.
        {
            const std::string t = "每日必读：" + marketTitle();
            const int id = article(t);
            // The reference points into FArticles, which may move its storage when it grows, so it
            // must be used before the next call of article().
            const Article& a = FArticles[static_cast<size_t>(id - kFirstArticle)];
            add("百宝箱", "11,*", {a.title, a.author, a.date, a.code, a.source, a.origin, a.body});
        }
        breadth();
    }

    // Market breadth from the sample's bars: new highs and lows over 20 days, limit ups and downs.
    void breadth() {
        // A day needs 20 earlier bars to be judged, so the first 20 days of the calendar drop out.
        // A calendar of 60 days allows the full 20 rows and one of 25 only 5.
        const int days = std::min<int>(20, static_cast<int>(FDays.size()) - 20);
        struct Count {
            int high = 0, low = 0, up = 0, down = 0;
            double amount = 0;
        };
        std::map<uint32_t, Count> perDay;
        // Collects the counts per date over all stocks. A stock with 20 bars or fewer adds
        // nothing.
        for (const auto& s : FStocks) {
            const size_t n = s.dates.size();
            for (size_t t = 20; t < n; ++t) {
                Count& c = perDay[s.dates[t]];
                // The starting values lie beyond any real price, so the first bar of the window
                // replaces both. The window is the 20 bars before t and leaves out t itself, as a
                // day could not exceed a high that includes its own.
                double hi = 0, lo = 1e18;
                for (size_t k = t - 20; k < t; ++k) {
                    hi = std::max(hi, s.high[k]);
                    lo = std::min(lo, s.low[k]);
                }
                if (s.high[t] > hi) ++c.high;
                if (s.low[t] < lo) ++c.low;
                // Limit moves are recognised by the close alone, at more than 9.5 percent either
                // way: from 10.00 to 10.96 counts as up, to 10.94 it does not.
                const double r = s.close[t] / s.close[t - 1] - 1.0;
                if (r > 0.095) ++c.up;
                if (r < -0.095) ++c.down;
                c.amount += s.amount[t];
            }
        }
        double prevAmount = 0;
        int id = 1;
        std::vector<std::pair<uint32_t, Count>> rows(perDay.begin(), perDay.end());
        // The map is sorted by date, so dropping from the front keeps the newest days. The test
        // for days > 0 matters because a zero or negative count would move the cut to or past the
        // end.
        if (static_cast<int>(rows.size()) > days && days > 0) rows.erase(rows.begin(), rows.end() - days);
        std::vector<Fields> daily;
        // Runs from oldest to newest because each row compares its amount with the day before. The
        // first row has nothing to compare with and shows 0. Amounts are divided by 1e8 to show
        // them in units of a hundred million.
        for (const auto& [d, c] : rows) {
            daily.push_back({num(id++), dateText(d), f2(c.amount / 1e8),
                             f2(prevAmount > 0 ? (c.amount / prevAmount - 1) * 100 : 0), num(c.high),
                             num(c.low), num(30000 + FRng.below(40000)), num(c.up), num(c.down),
                             fmt("%.4f", 7.10 + FRng.range(-0.05, 0.05))});
            prevAmount = c.amount;
        }
        for (auto it = daily.rbegin(); it != daily.rend(); ++it) add("百宝箱", "12,*", *it);  // newest first
        // Weeks and months of the same counts.
        std::map<int, Count> weeks, months;
        // Weeks and months use every counted day, including those cut from the daily rows above.
        for (const auto& [d, c] : perDay) {
            const int y = static_cast<int>(d / 10000), m = static_cast<int>(d / 100 % 100),
                      dd = static_cast<int>(d % 100);
            // Treats each month as 31 days long, so weeks are blocks of seven in that count, not
            // calendar weeks. March 15 gives 2 * 31 + 15 = 77 and week 77 / 7 + 1 = 12, stored for
            // 2024 under 202412. The week number stays at 54 or less, so it cannot run into the
            // year.
            const int yday = (m - 1) * 31 + dd;
            Count& w = weeks[y * 100 + yday / 7 + 1];
            Count& mo = months[y * 100 + m];
            for (Count* t : {&w, &mo}) {
                t->high += c.high;
                t->low += c.low;
                t->up += c.up;
                t->down += c.down;
            }
        }
        // The keys grow with time, so walking the map backwards lists the newest week first; the
        // months below work the same way.
        for (auto it = weeks.rbegin(); it != weeks.rend(); ++it)
            add("百宝箱", "20,*",
                {num(it->first), num(it->second.high), num(it->second.low), num(it->second.up),
                 num(it->second.down), num(150000 + FRng.below(200000))});
        // The key splits back into its parts: 202403 / 100 is 2024 and 202403 % 100 is 3, shown as
        // "2024-03".
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            char ym[16];
            std::snprintf(ym, sizeof ym, "%04d-%02d", it->first / 100, it->first % 100);
            add("百宝箱", "21,*",
                {ym, num(it->second.high), num(it->second.low), num(it->second.up), num(it->second.down),
                 num(600000 + FRng.below(900000)), f2(FRng.range(-0.5, 3.0)), f2(FRng.range(-3, 5)),
                 num(8000 + FRng.below(9000))});
        }
    }

    void fundReports() {
        static const int times[] = {1505, 1135, 1005};
        int id = 3001;
        // Three entries a day over four trading days, newest first, numbered from 3001 on.
        for (int k = 0; k < 12; ++k) add("Ilvo综合", "0,*", {num(id++), stamp(k / 3, times[k % 3])});
    }

    // The nine news and commentary kinds of the news-list windows.
    void newsKinds() {
        static const char* kinds[] = {"异动点评", "事件点评", "业绩点评", "公司公告", "公司新闻",
                                      "港股追踪", "板块风云", "财经新闻", "大盘分析"};
        // The position of a kind in the table is also its argument, so the first kind answers
        // "0,*" and the last "8,*". Reordering the table changes which window gets which news.
        for (int k = 0; k < 9; ++k) {
            const auto when = stamps(12);
            for (int r = 0; r < 12; ++r) {
                std::string t;
                // Drawn for every row, including the kinds whose title does not use it.
                const StockInfo& s = anyStock();
                switch (k) {
                    case 5:
                        t = "港股" + std::string(FRng.pick(kMarketViews));
                        break;
                    case 6:
                        // Picking from an empty list is avoided by using a market phrase when
                        // there are no sectors.
                        t = FSectors.empty()
                                ? marketTitle()
                                : FRng.pick(FSectors).name + (FRng.below(2) ? "领涨两市" : "资金回流");
                        break;
                    case 7:
                        t = FRng.pick(kMacro);
                        break;
                    case 8:
                        t = marketTitle();
                        break;
                    default:
                        t = s.name + "：" + kinds[k] + "，" + FRng.pick(kComment);
                }
                // Only the first five kinds speak of a single stock, so only their articles are
                // tied to one.
                add("Harrowin资讯", num(k) + ",*",
                    {num(article(t, k <= 4 ? &s : nullptr)), when[static_cast<size_t>(r)], t});
            }
        }
    }

    void hotSectors() {
        const auto order = sectorsByRise();
        // The short list holds the eight strongest sectors, while the loop below covers each
        // sector that has members.
        for (size_t k = 0; k < order.size() && k < 8; ++k) {
            const auto& sec = FSectors[order[k]];
            add("热点解密", "4,*", {sec.code, sec.name, f2(sec.rise)});
        }
        for (size_t k : order) {
            auto& sec = FSectors[k];
            // Sorts a copy, because the order of the member list itself is left as loaded.
            std::vector<size_t> m = sec.members;
            std::stable_sort(m.begin(), m.end(),
                             [&](size_t a, size_t b) { return FStocks[a].rise() > FStocks[b].rise(); });
            // m[0] exists because sectorsByRise() leaves out sectors without members. The second
            // name is empty for a sector with a single one.
            add("热点解密", "6,*",
                {sec.code, sec.name, f2(sec.rise), FStocks[m[0]].name,
                 m.size() > 1 ? FStocks[m[1]].name : ""});
            add("热点解密", "5,*," + quoted(sec.code),
                {sec.code, sec.name, f2(sec.rise), num(sec.up), num(sec.down)});
            const auto when = stamps(4);
            for (int r = 0; r < 4; ++r) {
                // The four headlines take the strongest members in turn and start over when there
                // are fewer than four: with three members the order is 0, 1, 2, 0.
                const auto& s = FStocks[m[static_cast<size_t>(r) % m.size()]];
                const std::string t = sec.name + "：" + s.name + (r % 2 ? "受资金追捧" : FRng.pick(kEvents));
                add("热点解密", "9,*," + quoted(sec.code),
                    {"2", num(article(t, &s)), t, when[static_cast<size_t>(r)]});
            }
        }
        none("热点解密", "5,*,*");
        none("热点解密", "9,*,*");
        for (int k = 0; k < 6; ++k) {
            const auto& s = anyStock();
            const std::string t1 = s.name + "研究报告";
            add("热点解密", "10,*",
                {num(article(t1 + "：" + FRng.pick(kComment), &s)), t1, FRng.pick(kComment), researchHouse()},
                "`");
        }
    }

    // Money flows: per stock and day an inflow and an outflow in whole yuan that make up its
    // turnover; a sector's flow is the sum of its members', a period's the sum of its days'.
    void fundFlows() {
        const int maxDays = 7;
        // flows[i] holds (in, out) pairs of stock i with the newest day first, the opposite of the
        // bar vectors.
        std::vector<std::vector<std::pair<int64_t, int64_t>>> flows(FStocks.size());
        for (size_t i = 0; i < FStocks.size(); ++i) {
            const auto& s = FStocks[i];
            const size_t n = s.amount.size();
            // A day needs the close before it, so the oldest bar gets no flow. Stocks with fewer
            // than eight bars simply have shorter lists.
            for (int d = 0; d < maxDays && static_cast<size_t>(d) + 1 < n; ++d) {
                const size_t t = n - 1 - static_cast<size_t>(d);
                const double r = s.close[t] / s.close[t - 1] - 1.0;
                // The inflow share starts at one half and leans with the day's move: a rise of 4
                // percent gives 0.60, give or take 0.05. The clamp keeps both sides at 20 percent
                // or more, even on a strong move.
                const double share = std::clamp(0.5 + 2.5 * r + FRng.range(-0.05, 0.05), 0.2, 0.8);
                const auto total =
                    static_cast<int64_t>(std::llround(s.amount[t] * 0.3));  // the large orders' part
                // Only the inflow is rounded, and the outflow is what remains, so the two add up
                // to the total exactly. An amount of 1,000,000 gives a total of 300,000; at a
                // share of 0.6 that is 180,000 in, 120,000 out and 60,000 net.
                const auto in = static_cast<int64_t>(std::llround(static_cast<double>(total) * share));
                flows[i].push_back({in, total - in});
            }
        }
        // Sums the newest days of one stock. If fewer are on record it sums those, so longer
        // periods can equal shorter ones.
        auto stockFlow = [&](size_t i, int days) {
            std::pair<int64_t, int64_t> f{0, 0};
            for (int d = 0; d < days && static_cast<size_t>(d) < flows[i].size(); ++d) {
                f.first += flows[i][static_cast<size_t>(d)].first;
                f.second += flows[i][static_cast<size_t>(d)].second;
            }
            return f;
        };
        struct Net {
            size_t sector;
            int64_t in, out;
        };
        static const int periods[] = {1, 3, 5, 7};
        // The four periods answer under "7,*" to "10,*". The one-day figures are written a second
        // time under "11,*", in the same order but without the net value.
        for (int p = 0; p < 4; ++p) {
            std::vector<Net> rows;
            for (size_t k = 0; k < FSectors.size(); ++k) {
                if (FSectors[k].members.empty()) continue;
                Net n{k, 0, 0};
                for (size_t i : FSectors[k].members) {
                    const auto f = stockFlow(i, periods[p]);
                    n.in += f.first;
                    n.out += f.second;
                }
                rows.push_back(n);
            }
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Net& a, const Net& b) { return a.in - a.out > b.in - b.out; });
            for (const auto& n : rows) {
                const auto& sec = FSectors[n.sector];
                add("Ilvo资金", num(7 + p) + ",*",
                    {sec.code, sec.name, num(n.in - n.out), num(n.in), num(n.out)});
                if (p == 0) add("Ilvo资金", "11,*", {sec.code, sec.name, num(n.in), num(n.out)});
            }
            // The rows are sorted by net flow, so the first is the leader. Its summary line for
            // each period goes into the one list "6,*".
            if (!rows.empty()) {
                const auto& top = rows.front();
                add("Ilvo资金", "6,*",
                    {num(periods[p]) + "日净流入最多：" + FSectors[top.sector].name, num(top.in - top.out),
                     num(periods[p])},
                    "`");
            }
        }
        for (const auto& sec : FSectors) {
            std::vector<size_t> m = sec.members;
            // The net flow of the newest day decides the order. Whole yuan are compared, so no
            // rounding can upset the sorting.
            std::stable_sort(m.begin(), m.end(), [&](size_t a, size_t b) {
                const auto fa = stockFlow(a, 1), fb = stockFlow(b, 1);
                return fa.first - fa.second > fb.first - fb.second;
            });
            for (size_t i : m) {
                const auto f = stockFlow(i, 1);
                add("Ilvo资金", "13,*," + quoted(sec.code),
                    {num(FStocks[i].market), FStocks[i].code, FStocks[i].name, num(f.first), num(f.second)});
            }
        }
        none("Ilvo资金", "13,*,*");
    }

    void indexFutures() {
        add("股指期货", "0,*", {"1", "股指期货", "期指实时行情", "主力合约一览"}, "`");
        add("股指期货", "0,*", {"2", "期指研报", "机构观点", "策略周报"}, "`");
        add("股指期货", "0,*", {"3", "期指学院", "入门知识", "套期保值"}, "`");
        // The first index serves as the base. Without one, a fixed set of prices at 3000 keeps the
        // contracts from showing zeros.
        const IndexInfo base = FIndexes.empty()
                                   ? IndexInfo{"000001", "上证指数", 3000, 3000, 3000, 3000, 3000}
                                   : FIndexes.front();
        const uint32_t ym = FToday / 100;
        for (int k = 0; k < 4; ++k) {
            // The current month, the next and the two quarter months after.
            int y = static_cast<int>(ym / 100), m = static_cast<int>(ym % 100) + (k < 2 ? k : 3 * k - 1);
            // A month past December moves into the next year: month 13 of 2024 becomes month 1 of
            // 2025.
            while (m > 12) {
                m -= 12;
                ++y;
            }
            char code[16], name[64];
            std::snprintf(code, sizeof code, "IF%02d%02d", y % 100, m);
            std::snprintf(name, sizeof name, "沪深300指数期货%02d%02d", y % 100, m);
            // All prices of a contract are the index prices times one factor, so high, low and
            // last keep their relation. An index at 3000 gives 3420.00 for the first contract and
            // 3426.00 for the second.
            const double f = 1.14 + 0.002 * k;
            add("股指期货", "1,*",
                {code, name, f2(base.last * f), f2(base.open * f), f2(base.high * f), f2(base.low * f),
                 f2(base.yclose * f)});
        }
        for (int sub = 2; sub <= 3; ++sub) {
            // Two entries a day over four trading days.
            const auto when = stamps(8, 2);
            for (int r = 0; r < 8; ++r) {
                const std::string t =
                    sub == 2 ? std::string("股指期货策略：") + FRng.pick(kComment)
                             : std::string("期指学院：") + (r % 2 ? "保证金与结算制度" : "基差与升贴水");
                add("股指期货", num(sub) + ",*", {num(article(t)), when[static_cast<size_t>(r)], t});
            }
        }
    }

    // News columns: a pane of three headline lines, a list and the items the list opens.
    void newsColumns() {
        const auto order = sectorsByRise();
        // Name and rise of the strongest or weakest sector, or an empty text if there is none.
        // With a single sector both calls name the same one.
        auto plate = [&](bool rising) {
            if (order.empty()) return std::string();
            const auto& sec = FSectors[rising ? order.front() : order.back()];
            return sec.name + " " + f2(sec.rise) + "%";
        };
        // Important indices (items 1) and futures (items 1); both lists also feed the index-futures column.
        std::vector<std::pair<int, std::string>> indexItems, futuresItems;
        {
            const auto when = stamps(10);
            for (int r = 0; r < 10; ++r) {
                const int id = 5001 + r;
                // Ten items are needed whatever the number of indexes, so they are reused in turn.
                // Without any, an empty entry stands in and the check on yclose below keeps its
                // rise at 0.
                const IndexInfo ix =
                    FIndexes.empty() ? IndexInfo{} : FIndexes[static_cast<size_t>(r) % FIndexes.size()];
                const double rise = ix.yclose > 0 ? (ix.last / ix.yclose - 1) * 100 : 0;
                const std::string t = ix.name + (rise >= 0 ? "收涨" : "收跌") + f2(std::fabs(rise)) + "%，" +
                                      FRng.pick(kMarketViews);
                // Number and title are kept, because the pane and the joint column further down
                // repeat them and must point to the same items.
                indexItems.push_back({id, t});
                add("重要指数", "2,*", {num(id), "0", when[static_cast<size_t>(r)], "0", t});
                add("重要指数", "1,*," + num(id),
                    {t, source(), when[static_cast<size_t>(r)],
                     ix.name + "报" + f2(ix.last) + "点，" + FRng.pick(kComment), "领涨：" + plate(true),
                     "领跌：" + plate(false), "个股聚焦：" + anyStock().name});
            }
            for (int r = 0; r < 3; ++r)
                add("重要指数", "0,*",
                    {num(indexItems[static_cast<size_t>(r)].first), r == 0 ? "1" : "0", "0",
                     r == 0 ? "True" : "False", indexItems[static_cast<size_t>(r)].second,
                     FRng.pick(kComment), FRng.pick(kMacro)},
                    "`");
        }
        {
            static const char* goods[] = {"沪铜", "沪铝", "螺纹钢", "橡胶", "大豆",
                                          "白糖", "棉花", "黄金",   "原油", "铁矿石"};
            const auto when = stamps(10);
            for (int r = 0; r < 10; ++r) {
                // These numbers start at 6001, apart from the index items at 5001, so the joint
                // column can hold both without a clash.
                const int id = 6001 + r;
                const double rise = FRng.range(-3, 3);
                const std::string t = std::string(goods[r]) + "主力合约" + (rise >= 0 ? "上涨" : "下跌") +
                                      f2(std::fabs(rise)) + "%";
                futuresItems.push_back({id, t});
                add("重要期货", "2,*", {num(id), "0", when[static_cast<size_t>(r)], "0", t});
                add("重要期货", "1,*," + num(id),
                    {t, source(), when[static_cast<size_t>(r)], "重点信息：" + std::string(FRng.pick(kMacro)),
                     "", "领涨：" + plate(true), "领跌：" + plate(false), "个股聚焦：" + anyStock().name});
            }
            for (int r = 0; r < 3; ++r)
                add("重要期货", "0,*",
                    {num(futuresItems[static_cast<size_t>(r)].first), r == 0 ? "1" : "0", "0", "False",
                     futuresItems[static_cast<size_t>(r)].second, FRng.pick(kComment), FRng.pick(kMacro)},
                    "`");
        }
        {
            const auto when = stamps(10);
            for (int r = 0; r < 10; ++r) {
                // Index and futures items alternate: row 0 is index item 0, row 1 futures item 0,
                // row 2 index item 1. Ten rows therefore use the first five of each, and the last
                // field tells the two apart.
                const bool index = r % 2 == 0;
                const auto& item =
                    index ? indexItems[static_cast<size_t>(r / 2)] : futuresItems[static_cast<size_t>(r / 2)];
                add("重要指数期货", "1,*",
                    {num(item.first), "0", when[static_cast<size_t>(r)], "0", item.second,
                     index ? "2" : "1"});
                if (r < 3)
                    add("重要指数期货", "0,*",
                        {num(item.first), r == 0 ? "1" : "0", "0", "False", index ? "2" : "1", item.second,
                         FRng.pick(kComment), FRng.pick(kMacro)},
                        "`");
            }
        }
        // Key trends, fund tips, commentary and the morning meeting: a pane, a list, items.
        struct Column {
            const char* name;
            const char* pane;
            const char* list;
            const char* item;
            int firstId;
        };
        static const Column columns[] = {{"关键趋势", "2,*", "0,*", "4,*,", 7001},
                                         {"Ilvo点津", "0,*", "1,*", "2,*,", 7101},
                                         {"三顾茅庐", "0,*", "1,*", "2,*,", 7201},
                                         {"机构晨会", "0,*", "1,*", "2,*,", 7301}};
        for (const auto& c : columns) {
            const auto when = stamps(10);
            std::vector<std::string> heads;
            for (int r = 0; r < 10; ++r) {
                const int id = c.firstId + r;
                const auto& s = anyStock();
                const std::string name = c.name;
                std::string t;
                // The title and the item layout below are chosen by the column's name. A name that
                // matches none of the three ends up in the last branch, so a new column needs its
                // own in both places.
                if (name == "关键趋势")
                    t = "趋势研判：" + marketTitle();
                else if (name == "Ilvo点津")
                    t = s.name + "获主力资金" + (s.rise() >= 0 ? "净流入" : "净流出");
                else if (name == "三顾茅庐")
                    t = "大鳄论势：" + std::string(FRng.pick(kComment));
                else
                    t = std::string(researchHouse()) + "晨会纪要：" + FRng.pick(kComment);
                heads.push_back(t);
                const std::string& dt = when[static_cast<size_t>(r)];
                add(c.name, c.list, {num(id), dt, t});
                const std::string summary =
                    std::string(FRng.pick(kMarketViews)) + "，" + FRng.pick(kComment) + "。";
                if (name == "关键趋势")
                    add(c.name, c.item + num(id), {t, summary, dt});
                else if (name == "Ilvo点津")
                    add(c.name, c.item + num(id),
                        {t, dt,
                         summary + s.name + "今日成交" + f2(s.amount.empty() ? 0 : s.amount.back() / 1e8) +
                             "亿元。"});
                else if (name == "三顾茅庐")
                    add(c.name, c.item + num(id),
                        {num(id), t, dt, source(), expert(), num(FRng.below(3) - 1), summary});
                else
                    add(c.name, c.item + num(id),
                        {"<html><body style=\"background:#000000;color:#CECECE\"><h3>" + t + "</h3><p>" +
                         summary + "</p></body></html>"});
            }
            // Written after the loop because it shows the first three titles of the list under the
            // number of the first item.
            add(c.name, c.pane, {num(c.firstId), "1", heads[0], heads[1], heads[2]}, "`");
        }
        // Announcements: pane 13, list 0, items 1, and the article cards 14.
        {
            for (int r = 0; r < 12; ++r) {
                const int id = 8001 + r;
                const auto& s = anyStock();
                const std::string t = s.name + "：" + FRng.pick(kEvents);
                // One set of fields serves the list and, for the first six, the pane, which
                // differs only in its end text. The first two are flagged "1".
                const Fields row{num(id), s.code, s.name, t, f2(s.rise()), r < 2 ? "1" : "0", f2(s.last)};
                add("公告速递", "0,*", row);
                if (r < 6) add("公告速递", "13,*", row, "`");
                add("公告速递", "1,*," + num(id),
                    {s.code, s.name, f2(s.last), f2(s.rise()), t,
                     "重大利好：" + std::string(FRng.pick(kEvents)),
                     "投资机会：" + std::string(FRng.pick(kComment)), num(id), num(90000 + id)});
            }
            for (int r = 0; r < 4; ++r) {
                const auto& s = anyStock();
                const std::string t = s.name + "：" + FRng.pick(kEvents);
                add("公告速递", "14,*", {num(article(t, &s)), t, FRng.pick(kComment), source()}, "`");
            }
        }
        // Items are asked by number, so each of these procedures needs an empty answer for an
        // unknown one. The keys follow the item keys above, which for one column start with 4 and
        // not with 2.
        for (const char* p : {"重要指数", "重要期货"}) none(p, "1,*,*");
        none("关键趋势", "4,*,*");
        for (const char* p : {"Ilvo点津", "三顾茅庐", "机构晨会"}) none(p, "2,*,*");
        none("公告速递", "1,*,*");
    }

    void experts() {
        const auto when = stamps(10);
        for (int r = 0; r < 10; ++r) {
            // The name in the title and the author of the article are separate draws, so they may
            // differ.
            const std::string t = std::string(expert()) + "：" + marketTitle();
            add("专家团", "0,*", {num(article(t)), when[static_cast<size_t>(r)], FRng.pick(kComment), t});
        }
    }

    void videos() {
        static const char* shows[] = {"早盘直播：", "午间点评：", "收评：", "名家讲堂：", "实战课堂："};
        // There are five show names for six rows, so the last repeats the first.
        for (int r = 0; r < 6; ++r) {
            char url[96];
            std::snprintf(url, sizeof url, "http://video.example.com/%u/%02d.flv", FToday, r + 1);
            add("Harrowin视频", "5", {std::string(shows[r % 5]) + marketTitle(), url});
        }
    }

    void headlines() {
        // Groups: 0 bearish, 1 bullish, 2 neutral.
        static const char* bearish[] = {"股东减持计划出炉", "业绩预告大幅下滑", "收到监管问询函",
                                        "重要股东质押平仓风险"};
        static const char* neutral[] = {"召开业绩说明会", "董事会完成换届", "披露投资者关系活动记录",
                                        "回复交易所关注函"};
        int id = 9001;
        // The group number also decides the phrase table: 0 takes the bearish one, 1 the general
        // events and 2 the neutral one.
        for (int more = 0; more < 3; ++more) {
            const int cnt = 3;
            // The item number advances with the inner loop and is not reset, so the three groups
            // of three run from 9001 to 9009. The companion number is 500 higher, 9501 to 9509,
            // and appears in both lists.
            for (int no = 1; no <= cnt; ++no, ++id) {
                const auto& s = anyStock();
                const std::string t = s.name + "：" +
                                      (more == 1   ? FRng.pick(kEvents)
                                       : more == 0 ? FRng.pick(bearish)
                                                   : FRng.pick(neutral));
                const int art = article(t, &s);
                add("今日头条", "12,*",
                    {num(id), num(id + 500), num(more), num(no), num(cnt), t, FRng.pick(kComment), source()},
                    "`");
                // Links the headline to its article number, while the fuller item is written under
                // the headline's own number.
                add("今日头条", "15,*", {num(id), "2", num(art), t, num(id + 500), num(more)});
                // The item is dated today at 09:00, 10:00 or 11:00 by its place in the group. The
                // last field holds two codes: the stock itself and a random second one.
                add("今日头条", "16,*," + num(id),
                    {t, source(), stamp(0, 800 + no * 100), FRng.pick(kMarketViews),
                     "利好板块：" + sectorNameOf(s),
                     "利空板块：" + (FSectors.empty() ? std::string() : FRng.pick(FSectors).name), num(id),
                     s.code + "," + anyStock().code});
            }
        }
        none("今日头条", "16,*,*");
    }

    // Runs and extremes from the sample's bars: new highs and lows, near them, rising and falling runs.
    void anomalies() {
        struct Row {
            size_t i;
            int days;
        };
        std::map<int, std::vector<Row>> lists;
        for (size_t i = 0; i < FStocks.size(); ++i) {
            const auto& s = FStocks[i];
            const size_t n = s.close.size();
            // The newest bar is compared with the 20 before it, so 21 are needed.
            if (n < 21) continue;
            double hi = 0, lo = 1e18;
            for (size_t k = n - 21; k < n - 1; ++k) {
                hi = std::max(hi, s.high[k]);
                lo = std::min(lo, s.low[k]);
            }
            // A stock is either at a new high or near it, not both. Near means at most 3 percent
            // below: with a high of 10.00 the last price must be 9.70 or more. The lows below
            // mirror this, up to 10.30 for a low of 10.00.
            if (s.high[n - 1] > hi)
                lists[1].push_back({i, 20});
            else if (s.last >= hi * 0.97)
                lists[2].push_back({i, 20});
            if (s.low[n - 1] < lo)
                lists[4].push_back({i, -20});
            else if (s.last <= lo * 1.03)
                lists[5].push_back({i, -20});
            int up = 0, down = 0, yang = 0, yin = 0;
            // Counts back from the newest bar until the run breaks. Closes of 10.2, 10.1, 10.3,
            // 10.4 and 10.5 give three rises. An equal close ends a run in either direction, so at
            // most one of the two counts is above zero.
            for (size_t t = n - 1; t > 0 && s.close[t] > s.close[t - 1]; --t) ++up;
            for (size_t t = n - 1; t > 0 && s.close[t] < s.close[t - 1]; --t) ++down;
            // Candles: a day closing above its open is a positive one.
            for (size_t t = n; t-- > 0 && s.close[t] > s.open[t];) ++yang;
            for (size_t t = n; t-- > 0 && s.close[t] < s.open[t];) ++yin;
            // Runs count from three days on. Falling ones are stored as negative numbers, so the
            // sign of the day count shows the direction.
            if (yang >= 3) lists[7].push_back({i, yang});
            if (up >= 3) lists[8].push_back({i, up});
            if (yin >= 3) lists[9].push_back({i, -yin});
            if (down >= 3) lists[10].push_back({i, -down});
        }
        for (int k : {1, 2, 4, 5, 7, 8, 9, 10}) {
            // Looking a list up creates it if no stock was added, so the empty case below is
            // reached and gets its answer.
            auto& v = lists[k];
            // Longer runs come first. For equal length, which is the case throughout the high and
            // low lists, rising lists put the strongest stock first and falling ones the weakest.
            std::stable_sort(v.begin(), v.end(), [&](const Row& a, const Row& b) {
                if (std::abs(a.days) != std::abs(b.days)) return std::abs(a.days) > std::abs(b.days);
                return (k <= 2 || k == 7 || k == 8) ? FStocks[a.i].rise() > FStocks[b.i].rise()
                                                    : FStocks[a.i].rise() < FStocks[b.i].rise();
            });
            if (v.size() > 30) v.resize(30);
            for (const auto& r : v) {
                const auto& s = FStocks[r.i];
                add("强弱异常", "1," + num(k),
                    {num(k), s.code, s.name, num(r.days), f2(s.last), f2(s.rise())});
            }
            if (v.empty()) none("强弱异常", "1," + num(k));
        }
    }

    void overseas() {
        for (const auto& a : names::OverseasStocks()) {
            const auto& s = anyStock();
            const double price = FRng.range(5, 150), rise = FRng.range(-6, 6);
            // Each foreign stock is paired with a random local one, and the last field is the gap
            // between the two rises: 2.50 against 1.00 gives 1.50.
            add("外围行情", "0,*",
                {a.Ticker, a.Name, fmt("%.3f", price), f2(rise), s.code, s.name, f2(s.last), f2(s.rise()),
                 f2(rise - s.rise())});
        }
        // Ten different stocks, so no stock appears twice in this list.
        std::vector<size_t> ah = someStocks(10);
        for (size_t i : ah) {
            const auto& s = FStocks[i];
            char hcode[8];
            std::snprintf(hcode, sizeof hcode, "%05d", 300 + FRng.below(3000));
            // The factor 0.92 turns Hong Kong dollars into yuan here and must be the same in the
            // lines below. At a last price of 9.20 and a draw of 0.5 the price is 5.00; converted
            // back it is 4.60, so the ratio is 2.00 and the premium 100.00 percent.
            const double hPrice = s.last * FRng.range(0.4, 0.95) / 0.92;  // in HK dollars
            const double hRise = s.rise() + FRng.range(-2, 2);
            const double premium = (s.last / (hPrice * 0.92) - 1) * 100;
            add("外围行情", "1,*",
                {hcode, s.name, fmt("%.3f", hPrice), f2(hRise), s.code, s.name, f2(s.last), f2(s.rise()),
                 f2(s.last / (hPrice * 0.92)), f2(premium)});
        }
    }

    // Writes each collected article under its number. An article added after this point would
    // leave a number in some list with no text behind it.
    void articles() {
        for (size_t k = 0; k < FArticles.size(); ++k) {
            const auto& a = FArticles[k];
            add("显示文章", "*," + num(kFirstArticle + static_cast<int>(k)),
                {a.title, a.author, a.date, a.code, a.source, a.origin, a.body});
        }
        none("显示文章", "*,*");
    }

    // Number of the first article. article() adds the position to it and toolbox() subtracts it to
    // get the position back.
    static constexpr int kFirstArticle = 10001;

    TDBConnection& FDb;
    Rng FRng;
    Rows FRows;
    uint32_t FToday = 0;
    // Trading days in ascending order, at most 60; not empty once load() is done.
    std::vector<uint32_t> FDays;
    std::vector<StockInfo> FStocks;
    std::map<std::pair<int, std::string>, size_t> FByCode;
    std::vector<SectorInfo> FSectors;
    // Pairs of a position in FStocks and the date of the pick.
    std::vector<std::pair<size_t, uint32_t>> FPool;
    std::vector<size_t> FTradePool;
    std::vector<IndexInfo> FIndexes;
    std::vector<Article> FArticles;
    int FRanked = 0, FPrevRanked = 0;
};

}  // namespace

// Replaces the contents of both reply tables. The stocks, quotes, bars, scores, sectors and pool
// must have been written before, and a std::runtime_error is thrown if there is no market or no
// stock.
void writeProcedureContent(TDBConnection& db, uint64_t seed) {
    Content(db, seed).run();
}

}  // namespace sample

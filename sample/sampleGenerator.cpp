/*
 * Makes up a market in memory and then writes it to a fresh database inside one transaction.
 * generateSample checks the options and hands them to Generator, whose run makes the calendar, the
 * stock list, then each stock's day bars and last-day minutes, and only then fills the tables. The
 * steps share FCalendar, FStocks and one random stream, FRng, so a draw added, removed or moved in
 * one step changes what later steps produce for the same seed. Minutes must come before any
 * writing, because they rewrite the last day bar that the tables are filled from.
 */
#include "sampleGenerator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "IMCode.h"
#include "gbkText.h"
#include "procedureContent.h"
#include "quoteDatabase.h"
#include "sampleNames.h"
#include "sampleRng.h"
#include "userStore.h"

namespace sample {

namespace {

using Rng = TSampleRng;

// Rows of one table written with multi-row INSERTs of bound values.
class Inserter {
public:
    using Value = std::variant<int64_t, double, std::string>;
    // columnCount must equal both the number of names in columns and the number of values given to
    // each add, because flush finds the row borders by division alone. Only a reference to db is
    // kept, so the connection has to outlive this object.
    Inserter(TDBConnection& db, std::string table, std::string columns, int columnCount)
        : FDb(db), FTable(std::move(table)), FColumns(std::move(columns)), FCount(columnCount) {}
    // Rows still held are written, unless an exception is on its way (then they are dropped with
    // the transaction).
    ~Inserter() noexcept(false) {
        // A flush that threw while another exception unwinds the stack would end the program. On a
        // normal exit the destructor may throw, hence noexcept(false), so a failed last INSERT
        // still reaches the caller.
        if (std::uncaught_exceptions() == 0) flush();
    }
    // A copy would hold the same pending rows and write them a second time.
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // Takes one row, its values in the order of the column list. The whole row is stored before
    // the size check, so a batch is never cut in the middle of a row.
    template <class... T>
    void add(const T&... values) {
        static_assert(sizeof...(T) > 0);
        (FValues.push_back(value(values)), ...);
        if (FValues.size() >= kRowsPerStatement * static_cast<size_t>(FCount)) flush();
    }

    // Builds one INSERT with a placeholder group for each row, such as VALUES(?,?),(?,?) for two
    // rows of two columns, and binds the held values in sequence. With nothing held it returns at
    // once, so the destructor may call it after a batch that came out even.
    void flush() {
        if (FValues.empty()) return;
        const size_t rows = FValues.size() / static_cast<size_t>(FCount);
        std::string sql = "INSERT INTO " + FTable + "(" + FColumns + ") VALUES";
        for (size_t r = 0; r < rows; ++r) {
            sql += r ? ",(" : "(";
            for (int c = 0; c < FCount; ++c) sql += c ? ",?" : "?";
            sql += ")";
        }
        TDBQuery q(&FDb);
        q.SQL = sql;
        for (size_t i = 0; i < FValues.size(); ++i) {
            // Parameters count from 1 across the whole statement: with 4 columns, the first value
            // of the second row is number 5.
            const int n = static_cast<int>(i) + 1;
            if (auto* v = std::get_if<int64_t>(&FValues[i]))
                q.SetParam(n, *v);
            else if (auto* d = std::get_if<double>(&FValues[i]))
                q.SetParam(n, *d);
            else
                q.SetParam(n, std::get<std::string>(FValues[i]));
        }
        q.ExecSQL();
        FValues.clear();
    }

private:
    // Bounds the placeholders in one statement: the widest tables written here have 9 columns,
    // which gives 450.
    static constexpr size_t kRowsPerStatement = 50;
    static Value value(double v) { return v; }
    static Value value(const std::string& v) { return v; }
    static Value value(const char* v) { return std::string(v); }
    // Integer types share the one 64-bit alternative, so dates (uint32_t) and sequence numbers
    // (int) need no cast where add is called.
    template <class I>
    static Value value(I v) requires std::is_integral_v<I> {
        return static_cast<int64_t>(v);
    }

    TDBConnection& FDb;
    std::string FTable, FColumns;
    int FCount;
    std::vector<Value> FValues;
};

// base is the level at which the index's price walk starts; makeStocks stores it in FIndexBase.
struct IndexDef {
    int market;
    const char* code;
    const char* name;
    double base;
};

// The codes must differ from one another even across markets, since FIndexBase is keyed by code
// alone.
constexpr IndexDef kIndexes[] = {
    {1, "000001", "上证指数", 3050.0}, {1, "000016", "上证50", 2400.0},   {1, "000010", "上证180", 8300.0},
    {2, "399001", "深证成指", 9600.0}, {2, "399006", "创业板指", 1900.0}, {2, "399005", "中小板指", 6100.0},
};

// One day or one minute of trading. volume counts lots of 100, as amount is worked out as volume *
// 100 * an average price.
struct Bar {
    uint32_t date;
    double open, high, low, close, volume, amount;
};

// Terms for each share held before the event: dividend is cash, bonus and extension are new shares
// that cost nothing, and issue is new shares paid for at issuePrice. The price formula in makeBars
// treats them so.
struct ExRight {
    uint32_t date;
    double dividend = 0, bonus = 0, extension = 0, issue = 0, issuePrice = 0;
};

// sector is a position in names::Sectors(). It stays -1 for an index, which keeps indexes out of
// the sector sums. bars runs oldest first and ends with today.
struct Stock {
    int market;
    std::string code, name, initials;
    bool isIndex = false;
    int sector = -1;
    std::vector<Bar> bars;
    std::vector<Bar> minutes;  // today's; date holds hhnn
    std::vector<ExRight> exRights;
};

// Pinyin initials of a UTF-8 name, as the quote-file feed makes them.
std::string spellCode(const std::string& utf8) {
    return MakeSpellCode(platform::utf8ToGbk(utf8), imKeepAll, 255);
}

double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Splits by decimal digits: 20240614 gives 2024, 202406 % 100 = 6 and 14. Nothing is checked here,
// so a caller with outside input must ask ok() first.
year_month_day toYmd(uint32_t yyyymmdd) {
    return year_month_day(year(static_cast<int>(yyyymmdd / 10000)), month(yyyymmdd / 100 % 100),
                          day(yyyymmdd % 100));
}

sys_days toDays(uint32_t yyyymmdd) {
    return sys_days(toYmd(yyyymmdd));
}

// The inverse of toDays: 14 June 2024 gives 2024 * 10000 + 6 * 100 + 14 = 20240614. Numbers in
// this form sort in date order, which the range test in isHoliday relies on.
uint32_t fromDays(sys_days d) {
    const year_month_day ymd(d);
    return static_cast<uint32_t>(static_cast<int>(ymd.year()) * 10000 +
                                 static_cast<unsigned>(ymd.month()) * 100 + static_cast<unsigned>(ymd.day()));
}

// Weekends are left to the callers. Fixed dates are compared without the year: 20241003 % 10000 =
// 1003 lies in 1001..1007. The spring weeks move, so they are listed by full date, and a year
// without an entry gets only the fixed dates.
bool isHoliday(uint32_t d) {
    const uint32_t md = d % 10000;
    if (md == 101 || (md >= 501 && md <= 503) || (md >= 1001 && md <= 1007)) return true;
    // Spring festival weeks.
    static const std::pair<uint32_t, uint32_t> spring[] = {
        {20200124, 20200131}, {20210211, 20210217}, {20220131, 20220204}, {20230123, 20230127},
        {20240209, 20240216}, {20250128, 20250204}, {20260216, 20260220}, {20270205, 20270211}};
    for (auto [from, to] : spring)
        if (d >= from && d <= to) return true;
    return false;
}

// The minute ends of a trading day: 09:31 .. 11:30 and 13:01 .. 15:00.
std::vector<int> minuteEnds() {
    std::vector<int> out;
    // Counts minutes since midnight and converts them to hhnn: 571 gives 571 / 60 * 100 + 571 % 60
    // = 931. Each half of the day has 120 entries, 240 together.
    for (int m = 9 * 60 + 31; m <= 11 * 60 + 30; ++m) out.push_back(m / 60 * 100 + m % 60);
    for (int m = 13 * 60 + 1; m <= 15 * 60; ++m) out.push_back(m / 60 * 100 + m % 60);
    return out;
}

class Generator {
public:
    Generator(const SampleOptions& o) : FOpt(o), FRng(o.seed) {}

    void run(const std::string& path) {
        // SQLite finds the -wal and -shm files by the database's name, so those of an earlier run
        // have to go too, or they would lie beside a new file they do not belong to. A file that
        // is not there is no error, as the results are not looked at.
        std::remove(path.c_str());
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        FCalendar = tradingCalendar(FOpt.today, FOpt.tradingDays);
        makeStocks();
        for (auto& s : FStocks) {
            makeBars(s);
            // Changes the last day bar through the reference as well as returning the minutes.
            // bars is not empty here: makeBars leaves at least 41 entries.
            s.minutes = makeMinutes(s.bars.back());
        }
        TDBConnection db;
        quoteserver::openQuoteDatabase(db, path, false);
        db.ExecuteDirect("PRAGMA journal_mode=WAL");
        db.ExecuteDirect("PRAGMA synchronous=NORMAL");
        quoteserver::createSchema(db);
        quoteserver::Transaction tx(db);
        writeSettings(db);
        for (const auto& s : FStocks) writeStock(db, s);
        writeSectors(db);
        writePool(db);
        writeProcedureContent(db, FOpt.seed);
        for (const auto& u : FOpt.users) quoteserver::putUser(db, u.id, u.id, u.password, u.level);
        // Each write method has returned by now, so its Inserters have flushed in their
        // destructors. An Inserter that lived past this line would write its last rows outside the
        // transaction.
        tx.commit();
    }

private:
    void makeStocks() {
        // Names are unique over both markets, codes only within one: 000001 is an index in market
        // 1 and may also be a stock in market 2.
        std::set<std::string> taken;
        std::set<std::pair<int, std::string>> codes;
        int seq = 0;
        for (const auto& ix : kIndexes) {
            Stock s;
            s.market = ix.market;
            s.code = ix.code;
            s.name = ix.name;
            s.initials = spellCode(s.name);
            s.isIndex = true;
            FStocks.push_back(s);
            FIndexBase[ix.code] = ix.base;
            taken.insert(s.name);
            codes.insert({s.market, s.code});
            ++seq;
        }
        for (int market = 1; market <= 2; ++market) {
            for (int n = 0; n < FOpt.stocksPerMarket; ++n) {
                Stock s;
                s.market = market;
                // Draws until the code is new in its market. Market 1 gets 600000..603999; market
                // 2 gets 300001..300999 when below(3) is 0, and 000001..002999 otherwise.
                do {
                    char buf[16];
                    if (market == 1)
                        std::snprintf(buf, sizeof buf, "%06d", 600000 + FRng.below(4000));
                    else if (FRng.below(3) == 0)
                        std::snprintf(buf, sizeof buf, "%06d", 300001 + FRng.below(999));
                    else
                        std::snprintf(buf, sizeof buf, "%06d", 1 + FRng.below(2999));
                    s.code = buf;
                } while (!codes.insert({market, s.code}).second);
                const auto heads = names::StockHeads();
                const auto words = names::IndustryWords();
                // Name, initials and sector are set together in each round, so they belong to the
                // name that is kept. Allowed is asked first, so a refused name is not entered in
                // taken.
                do {
                    const char* head = heads[static_cast<size_t>(FRng.below(static_cast<int>(heads.size())))];
                    const names::TIndustryWord& w =
                        words[static_cast<size_t>(FRng.below(static_cast<int>(words.size())))];
                    s.name = std::string(head) + w.Word;
                    s.initials = spellCode(s.name);
                    s.sector = w.Sector;
                } while (!names::Allowed(s.name) || !taken.insert(s.name).second);
                FStocks.push_back(s);
            }
        }
        // Code tables list each market in code order.
        std::stable_sort(FStocks.begin(), FStocks.end(), [](const Stock& a, const Stock& b) {
            // The sort comes before the bars are made, so this is also the order in which the
            // stocks draw from FRng and in which writeStock numbers them.
            return std::tie(a.market, a.code) < std::tie(b.market, b.code);
        });
    }

    // Walks the price from close to close. The day's return is r = drift + vol * noise: with drift
    // 0.0005, vol 0.02 and noise 1, a close of 20.00 is followed by 20.00 * 1.0205 = 20.41.
    void makeBars(Stock& s) {
        const int total = static_cast<int>(FCalendar.size());
        // A few stocks were listed during the period.
        int first = 0;
        // Even the latest listing leaves 41 days of bars. total - 40 has to be positive, which the
        // 60-day minimum in generateSample ensures.
        if (!s.isIndex && FRng.below(10) == 0) first = FRng.below(total - 40);
        double price = s.isIndex ? FIndexBase[s.code] : round2(FRng.range(3.0, 60.0));
        const double vol = s.isIndex ? 0.011 : FRng.range(0.015, 0.032);
        const double drift = FRng.range(-0.0006, 0.0008);
        const double baseLots = s.isIndex ? FRng.range(8e5, 3e6) : FRng.range(2e4, 4e5);

        // Ex-rights days, chosen before the walk so that the gap appears on them.
        std::map<int, ExRight> events;
        if (!s.isIndex && FRng.below(100) < 35) {
            const int n = 1 + FRng.below(2);
            for (int k = 0; k < n && total - first > 30; ++k) {
                // With first 0 and total 100 the day lies in 10..94, clear of both ends of the
                // history. A second event drawn for the same day replaces the first, since events
                // is keyed by day.
                const int at = first + 10 + FRng.below(total - first - 15);
                ExRight e;
                e.date = FCalendar[static_cast<size_t>(at)];
                switch (FRng.below(4)) {
                    case 0:
                        e.dividend = round3(FRng.range(0.05, 0.6));
                        break;
                    case 1:
                        e.dividend = round3(FRng.range(0.02, 0.3));
                        e.bonus = round2(FRng.range(0.1, 0.5));
                        break;
                    case 2:
                        e.extension = round2(FRng.range(0.1, 0.5));
                        e.dividend = round3(FRng.range(0.0, 0.2));
                        break;
                    default:
                        e.issue = round2(FRng.range(0.1, 0.3));
                        e.issuePrice = 0;  // set from the price below
                        break;
                }
                events[at] = e;
            }
        }

        double prevClose = price;
        for (int t = first; t < total; ++t) {
            if (auto it = events.find(t); it != events.end()) {
                ExRight& e = it->second;
                // The issue price is a share of the close before the event, which is known only
                // when the walk gets here.
                if (e.issue > 0) e.issuePrice = round2(prevClose * FRng.range(0.55, 0.8));
                // Spreads the old value over the new number of shares. From 10.00, a dividend of
                // 0.50 with a bonus of 0.25 gives 9.50 / 1.25 = 7.60; an issue of 0.2 at 7.00
                // alone gives 11.40 / 1.2 = 9.50.
                const double exPrice = (prevClose - e.dividend + e.issue * e.issuePrice) /
                                       (1.0 + e.bonus + e.extension + e.issue);
                // Replacing prevClose makes today's open, return and limits start from the
                // adjusted price, which is what puts the gap between the two bars. The floor of
                // 0.50 keeps the price above zero.
                prevClose = std::max(0.5, round2(exPrice));
                s.exRights.push_back(e);
            }
            Bar b;
            b.date = FCalendar[static_cast<size_t>(t)];
            // Before rounding, all four prices stay within this fraction of prevClose: a stock at
            // 20.00 moves in 18.01..21.99.
            const double limit = s.isIndex ? 0.08 : 0.0995;
            double r = drift + vol * FRng.normal();
            r = std::clamp(r, -limit, limit);
            b.open = prevClose * (1.0 + std::clamp(0.3 * vol * FRng.normal(), -limit, limit));
            b.close = prevClose * (1.0 + r);
            const double top = std::max(b.open, b.close), bottom = std::min(b.open, b.close);
            b.high = std::min(top * (1.0 + std::fabs(0.4 * vol * FRng.normal())), prevClose * (1.0 + limit));
            b.low =
                std::max(bottom * (1.0 - std::fabs(0.4 * vol * FRng.normal())), prevClose * (1.0 - limit));
            b.open = round2(b.open);
            b.close = round2(b.close);
            // Taken again over the rounded open and close, so that the stored bar keeps low <=
            // open and close <= high. The clamp in makeMinutes needs low <= high.
            b.high = round2(std::max({b.high, b.open, b.close}));
            b.low = round2(std::min({b.low, b.open, b.close}));
            // Larger moves bring more trading: a return of 0.05 either way multiplies the lots by
            // 1 + 8 * 0.05 = 1.4. The exp keeps the random factor above zero.
            b.volume = std::round(baseLots * std::exp(0.45 * FRng.normal()) * (1.0 + 8.0 * std::fabs(r)));
            b.amount = std::round(b.volume * 100.0 * (b.open + b.close + b.high + b.low) / 4.0);
            s.bars.push_back(b);
            prevClose = b.close;
        }
    }

    void writeSettings(TDBConnection& db) {
        char today[16];
        std::snprintf(today, sizeof today, "%u", FOpt.today);
        quoteserver::setSetting(db, "schema_version", "1");
        quoteserver::setSetting(db, "sample_seed", std::to_string(FOpt.seed));
        quoteserver::setSetting(db, "free_login", FOpt.freeLoginLevel > 0 ? "1" : "0");
        // With the option at 0 this row still gets a level, 16, while free_login says 0.
        quoteserver::setSetting(db, "free_login_level",
                                std::to_string(FOpt.freeLoginLevel > 0 ? FOpt.freeLoginLevel : 16));
        quoteserver::setSetting(db, "min_version", "");
        quoteserver::setSetting(db, "min_update_version", "");
        quoteserver::setSetting(db, "bsp_check", today);
        quoteserver::setSetting(db, "score_check", today);
        Inserter markets(db, "markets",
                         "market, name, trade_date, trade_time, closed, codes_date, codes_time", 7);
        markets.add(1, "上海", FOpt.today, 150000, 1, FOpt.today, 91500);
        markets.add(2, "深圳", FOpt.today, 150000, 1, FOpt.today, 91500);
    }

    void writeStock(TDBConnection& db, const Stock& s) {
        // A temporary, so its destructor writes the row at the end of this statement. The counters
        // in FSeq start at 0 for each market, because operator[] creates a missing one as 0.
        Inserter(db, "stocks", "market, code, name, simp_code, is_index, seq", 6)
            .add(s.market, s.code, s.name, s.initials, s.isIndex ? 1 : 0, FSeq[s.market]++);
        Inserter day(db, "day_bars", "market, code, date, open, high, low, close, volume, amount", 9);
        const auto& bars = s.bars;
        // Yesterday's close is the last but one bar's; a single bar would use its own open.
        const double yclose = bars.size() > 1 ? bars[bars.size() - 2].close : bars.back().open;
        for (const auto& b : bars) {
            day.add(s.market, s.code, b.date, b.open, b.high, b.low, b.close, b.volume, b.amount);
        }
        Inserter min(db, "minutes", "market, code, hour_minute, open, high, low, close, volume, amount", 9);
        for (const auto& m : s.minutes) {
            min.add(s.market, s.code, m.date, m.open, m.high, m.low, m.close, m.volume, m.amount);
        }
        writeQuote(db, s, bars.back(), yclose);
        Inserter cq(db, "ex_rights", "market, code, date, dividend, bonus, extension, issue, issue_price", 8);
        for (const auto& e : s.exRights) {
            cq.add(s.market, s.code, e.date, e.dividend, e.bonus, e.extension, e.issue, e.issuePrice);
        }
        if (!s.isIndex) {
            writePoints(db, s);
            writeScores(db, s);
            writeIlvoDays(db, s);
        }
    }

    // Each day's amount split into buying and selling by where the close lies in the day's range,
    // and a share of each taken by big orders; drawn from the bar alone so that the other tables
    // keep their rows.
    void writeIlvoDays(TDBConnection& db, const Stock& s) {
        Inserter ins(db, "ilvo_days", "market, code, date, big_buy, big_sell, buys, sells", 7);
        for (const auto& b : s.bars) {
            // With low 10.00, high 11.00 and close 10.75, up is 0.75 and buys take 0.3 + 0.4 *
            // 0.75 = 60% of the amount. A day without a range counts as the middle, 50%. sells is
            // the remainder, so the two add up to the amount.
            const double range = b.high - b.low;
            const double up = range > 0 ? (b.close - b.low) / range : 0.5;
            const double buys = std::round(b.amount * (0.3 + 0.4 * up));
            const double sells = b.amount - buys;
            // Lies in 0.2..0.3 and is varied by the sine of the date, so nothing is drawn from
            // FRng.
            const double share = 0.2 + 0.1 * std::fabs(std::sin(static_cast<double>(b.date)));
            ins.add(s.market, s.code, b.date, std::round(buys * share), std::round(sells * share), buys,
                    sells);
        }
    }

    // 240 minute bars whose sums and extremes give the day's bar; the day's bar is then set from them.
    std::vector<Bar> makeMinutes(Bar& today) {
        const auto ends = minuteEnds();
        std::vector<Bar> out;
        double p = today.open;
        const double n = static_cast<double>(ends.size());
        // The closes follow a straight line from the day's open to its close, with noise around
        // it: from 10.00 to 12.40 the line rises 0.01 a minute.
        const double step = (today.close - today.open) / n;
        const double wiggle = std::max(0.01, (today.high - today.low) / 6.0);
        double vol = 0, amount = 0;
        double hi = 0, lo = 1e18;
        for (size_t i = 0; i < ends.size(); ++i) {
            Bar m;
            m.date = static_cast<uint32_t>(ends[i]);
            m.open = round2(p);
            double target = today.open + step * static_cast<double>(i + 1) + wiggle * FRng.normal() * 0.5;
            // The last minute has to land on the day's close, which is not set again below. The
            // clamp then holds the noise within the range that makeBars gave the day.
            if (i + 1 == ends.size()) target = today.close;
            target = std::clamp(target, today.low, today.high);
            m.close = round2(target);
            m.high = round2(
                std::min(today.high, std::max(m.open, m.close) + std::fabs(FRng.normal()) * wiggle * 0.2));
            m.low = round2(
                std::max(today.low, std::min(m.open, m.close) - std::fabs(FRng.normal()) * wiggle * 0.2));
            // U-shaped volume over the day.
            const double x = static_cast<double>(i) / n;
            // Works out as 0.6 + 4 * (x - 0.5)^2: 1.6 for the first minute and 0.6 in the middle
            // of the day.
            const double shape = 0.6 + 2.0 * (x - 0.5) * (x - 0.5) * 4.0 * 0.5;
            m.volume = std::max(1.0, std::round(today.volume / n * shape * std::exp(0.3 * FRng.normal())));
            m.amount = std::round(m.volume * 100.0 * (m.open + m.close) / 2.0);
            vol += m.volume;
            amount += m.amount;
            hi = std::max(hi, m.high);
            lo = std::min(lo, m.low);
            out.push_back(m);
            p = m.close;
        }
        // The minutes need not reach the old extremes or add up to the old volume, so the day
        // takes over theirs. Open and close already agree, since the first minute starts at the
        // open and the last ends at the close.
        today.high = hi;
        today.low = lo;
        today.volume = vol;
        today.amount = amount;
        return out;
    }

    void writeQuote(TDBConnection& db, const Stock& s, const Bar& b, double yclose) {
        // The order must follow the INSERT's column list: 7 day values, 5 bid pairs, 5 ask pairs
        // and 2 volumes. These 29 values are bound from parameter 3 on, behind market and code.
        std::vector<double> v = {yclose, b.open, b.high, b.low, b.close, b.volume, b.amount};
        std::vector<double> asks;
        for (int level = 0; level < 5; ++level) {
            // A close of 10.00 gives bids 9.99 down to 9.95 and asks 10.00 up to 10.04. Indexes
            // get zeros and draw nothing here. Asks wait in their own list because the bid columns
            // all come first.
            const double bid = s.isIndex ? 0.0 : round2(b.close - 0.01 * (level + 1));
            const double ask = s.isIndex ? 0.0 : round2(b.close + 0.01 * level);
            const double bidVol = s.isIndex ? 0.0 : std::round(FRng.range(5, 900));
            const double askVol = s.isIndex ? 0.0 : std::round(FRng.range(5, 900));
            v.push_back(bid);
            v.push_back(bidVol);
            asks.push_back(ask);
            asks.push_back(askVol);
        }
        v.insert(v.end(), asks.begin(), asks.end());
        const double inner = std::round(b.volume * FRng.range(0.35, 0.65));
        v.push_back(inner);
        v.push_back(b.volume - inner);
        TDBQuery q(&db);
        q.SQL =
            "INSERT INTO quotes(market, code, yclose, open, high, low, close, volume, amount, "
            "b1, b1vol, b2, b2vol, b3, b3vol, b4, b4vol, b5, b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, "
            "s4vol, s5, s5vol, "
            "inner_vol, outer_vol) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, "
            "?, ?, ?, ?)";
        q.SetParam(1, static_cast<int64_t>(s.market));
        q.SetParam(2, s.code);
        for (size_t i = 0; i < v.size(); ++i) q.SetParam(static_cast<int>(i) + 3, v[i]);
        q.ExecSQL();
    }

    // Buy and sell signals where the close crosses its ten-day average.
    void writePoints(TDBConnection& db, const Stock& s) {
        Inserter st(db, "bs_points", "market, code, date, ztype", 4);
        double sum = 0;
        int prevSide = 0;
        for (size_t t = 0; t < s.bars.size(); ++t) {
            sum += s.bars[t].close;
            // Keeps the sum to the last ten closes: at t = 10 close 0 leaves and closes 1..10
            // remain.
            if (t >= 10) sum -= s.bars[t - 10].close;
            if (t < 10) continue;
            const double ma = sum / 10.0;
            const int side = s.bars[t].close > ma ? 1 : -1;
            // prevSide is 0 until the first average, which has no earlier side to cross from, so
            // the earliest signal is at t = 11.
            if (prevSide != 0 && side != prevSide) {
                const bool strong = std::fabs(s.bars[t].close / ma - 1.0) > 0.01;
                // Odd types are buys, even ones sells; 1 and 2 need a close more than 1% away from
                // the average. Against an average of 10.00, crossing up to 10.20 gives 1 and to
                // 10.05 gives 3.
                const int ztype = side > 0 ? (strong ? 1 : 3) : (strong ? 2 : 4);
                st.add(s.market, s.code, s.bars[t].date, ztype);
            }
            prevSide = side;
        }
    }

    // A daily score over the last 120 trading days from the 20-day momentum; train counts the
    // days the score has risen in a row.
    void writeScores(TDBConnection& db, const Stock& s) {
        Inserter st(db, "score_days", "market, code, date, score, train", 5);
        const size_t n = s.bars.size();
        // With 485 bars the scores start at bar 365. With 130 bars n - 120 is only 10, and the max
        // below lifts it to 20, since the momentum looks 20 bars back.
        const size_t from = n > 120 ? n - 120 : 20;
        double prev = -1;
        int train = 0;
        for (size_t t = std::max<size_t>(from, 20); t < n; ++t) {
            const double momentum = s.bars[t].close / s.bars[t - 20].close - 1.0;
            // A gain of 10% over 20 days gives 50 + 40 * tanh(0.6), about 71.5, before the noise.
            // tanh flattens large moves, and the clamp below keeps noise from leaving 0..100.
            double score = 50.0 + 40.0 * std::tanh(momentum * 6.0) + 3.0 * FRng.normal();
            score = std::round(std::clamp(score, 0.0, 100.0) * 10.0) / 10.0;
            // prev is -1 before the first score, so the first day gets 0. An equal or lower score
            // also sets the count back to 0.
            train = prev >= 0 && score > prev ? train + 1 : 0;
            st.add(s.market, s.code, s.bars[t].date, score, train);
            prev = score;
        }
    }

    void writeSectors(TDBConnection& db) {
        Inserter sec(db, "sectors", "code, name, simp_code, seq", 4);
        Inserter mem(db, "sector_members", "sector_code, idx, market, code", 4);
        Inserter quo(db, "sector_quotes", "code, open, high, low, close, yclose, volume, amount", 8);
        const auto sectors = names::Sectors();
        // k is at once the value in Stock::sector, the offset in the sector code and the seq, so
        // the order of names::Sectors() matters.
        for (int k = 0; k < static_cast<int>(sectors.size()); ++k) {
            char code[16];
            std::snprintf(code, sizeof code, "%06d", 880301 + k);
            const char* name = sectors[static_cast<size_t>(k)];
            sec.add(std::string(code), name, spellCode(name), k);
            // The sector's index moves with the average change of its members.
            double chgOpen = 0, chgHigh = 0, chgLow = 0, chgClose = 0, volume = 0, amount = 0;
            int idx = 0;
            for (const auto& s : FStocks) {
                if (s.sector != k || s.bars.size() < 2) continue;
                mem.add(std::string(code), idx++, s.market, s.code);
                const Bar& t = s.bars.back();
                const double y = s.bars[s.bars.size() - 2].close;
                // Sums ratios to yesterday's close, so a cheap stock weighs as much as a dear one:
                // two members at 1.02 and 0.98 leave the sector at its yclose.
                chgOpen += t.open / y;
                chgHigh += t.high / y;
                chgLow += t.low / y;
                chgClose += t.close / y;
                volume += t.volume;
                amount += t.amount;
            }
            const double yclose = round2(1000.0 + 37.0 * k);
            // A sector without members stays flat at yclose, and the 0.0 avoids dividing by zero.
            const double m = idx > 0 ? 1.0 / idx : 0.0;
            quo.add(std::string(code), idx ? round2(yclose * chgOpen * m) : yclose,
                    idx ? round2(yclose * chgHigh * m) : yclose, idx ? round2(yclose * chgLow * m) : yclose,
                    idx ? round2(yclose * chgClose * m) : yclose, yclose, volume, amount);
        }
    }

    void writePool(TDBConnection& db) {
        Inserter st(db, "pool_members", "idx, market, code, date", 4);
        std::set<size_t> chosen;
        const size_t stocks = static_cast<size_t>(
            std::count_if(FStocks.begin(), FStocks.end(), [](const Stock& s) { return !s.isIndex; }));
        // Draws that hit an index or a stock already chosen add nothing and are repeated. The cap
        // at the number of stocks lets the loop end when there are fewer than 12.
        while (chosen.size() < std::min<size_t>(12, stocks)) {
            const size_t i = static_cast<size_t>(FRng.below(static_cast<int>(FStocks.size())));
            if (!FStocks[i].isIndex) chosen.insert(i);
        }
        int idx = 0;
        // The set gives positions in rising order, and FStocks is sorted, so idx runs by market
        // and code.
        for (size_t i : chosen) {
            const auto& s = FStocks[i];
            // One of the last 20 trading days; every stock has bars for these, as the shortest
            // history is 41 days.
            const uint32_t date = FCalendar[FCalendar.size() - 1 - static_cast<size_t>(FRng.below(20))];
            st.add(idx++, s.market, s.code, date);
        }
    }

    SampleOptions FOpt;
    Rng FRng;
    // Oldest first. makeBars uses positions in it as day numbers.
    std::vector<uint32_t> FCalendar;
    std::vector<Stock> FStocks;
    std::map<std::string, double> FIndexBase;
    std::map<int, int> FSeq;
};

}  // namespace

std::vector<uint32_t> tradingCalendar(uint32_t today, int count) {
    std::vector<uint32_t> out;
    sys_days d = toDays(today);
    // Walks back from today and turns the list round at the end. A count of 0 or less gives an
    // empty list.
    while (static_cast<int>(out.size()) < count) {
        const std::chrono::weekday wd(d);
        const uint32_t ymd = fromDays(d);
        if (wd != std::chrono::Saturday && wd != std::chrono::Sunday && !isHoliday(ymd)) out.push_back(ymd);
        d -= std::chrono::days(1);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

void generateSample(const std::string& path, const SampleOptions& options) {
    if (options.stocksPerMarket < 1 || options.stocksPerMarket > 2000)
        throw std::runtime_error("stocks out of range");
    if (options.tradingDays < 60 || options.tradingDays > 5000) throw std::runtime_error("days out of range");
    // Refuses dates such as 20240230, which toDays would otherwise turn into 1 March.
    if (!toYmd(options.today).ok() || options.today < 19000101)
        throw std::runtime_error("today is not a date");
    const std::chrono::weekday wd(toDays(options.today));
    // The calendar leaves out closed days, so on such a date the last bar would be older than the
    // trade_date that writeSettings stores.
    if (wd == std::chrono::Saturday || wd == std::chrono::Sunday || isHoliday(options.today))
        throw std::runtime_error("today must be a trading day");
    Generator g(options);
    g.run(path);
}

}  // namespace sample

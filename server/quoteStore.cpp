/*
 * Reads the server's database through one connection held by reference and turns its rows into
 * plain structs. The methods build a Query, bind the market as ?1 and the code as ?2 where the SQL
 * needs them, open it, and take the first row or walk to the end. Columns are read by position
 * from 0, so a change to a SELECT list must be matched in the reads that go with it. A lookup of
 * one row gives nullopt when no row matches, while the lists come back empty.
 */
#include "quoteStore.h"

#include "gbkText.h"

namespace quoteserver {

namespace {

// Two keys, then 29 values in the order of QuoteRow::v: column 2 is yclose and lands in v[0],
// column 30 is outer_vol and lands in v[28]. readQuote() depends on this order.
constexpr const char* kQuoteColumns =
    "market, code, yclose, open, high, low, close, volume, amount, b1, b1vol, b2, b2vol, b3, b3vol, b4, "
    "b4vol, b5, "
    "b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, s4vol, s5, s5vol, inner_vol, outer_vol";

// A query with the market and, when given, the code bound as ?1 and ?2, opened.
struct Query : TDBQuery {
    // Only sets up the text. The setters return the query so that binding can be chained, and
    // binding comes before open().
    Query(TDBConnection& db, std::string sql) : TDBQuery(&db) { SQL = std::move(sql); }
    Query& market(int m) {
        SetParam(1, static_cast<int64_t>(m));
        return *this;
    }
    Query& code(const std::string& c) {
        SetParam(2, c);
        return *this;
    }
    Query& open() {
        Open();
        return *this;
    }
    uint32_t u32(int f) const { return static_cast<uint32_t>(AsInteger(f)); }
};

// Copies the row the query stands on without moving it, so the caller checks Eof() first and does
// the stepping.
QuoteRow readQuote(const Query& q) {
    QuoteRow r;
    r.market = static_cast<int>(q.AsInteger(0));
    r.code = q.AsString(1);
    for (size_t i = 0; i < r.v.size(); ++i) r.v[i] = q.AsFloat(static_cast<int>(i) + 2);
    return r;
}

// Opens the query itself, so the caller passes it with its parameters bound but not yet open. Day
// bars and minutes share it because both select a time key followed by the same six values.
std::vector<BarRow> readBars(Query& q) {
    std::vector<BarRow> out;
    for (q.open(); !q.Eof(); q.Next()) {
        BarRow b;
        b.date = q.u32(0);
        b.open = q.AsFloat(1);
        b.high = q.AsFloat(2);
        b.low = q.AsFloat(3);
        b.close = q.AsFloat(4);
        b.volume = q.AsFloat(5);
        b.amount = q.AsFloat(6);
        out.push_back(b);
    }
    return out;
}

}  // namespace

std::optional<MarketInfo> QuoteStore::market(int market) {
    Query q(FDb,
            "SELECT trade_date, trade_time, closed, codes_date, codes_time FROM markets WHERE market = ?1");
    q.market(market).open();
    if (q.Eof()) return std::nullopt;
    MarketInfo m;
    m.market = market;
    m.tradeDate = q.u32(0);
    m.tradeTime = q.u32(1);
    m.closed = q.AsInteger(2) != 0;
    m.codesDate = q.u32(3);
    m.codesTime = q.u32(4);
    return m;
}

std::vector<StockRow> QuoteStore::codeTable(int market) {
    // code settles the order of stocks with an equal seq.
    Query q(FDb, "SELECT code, name, simp_code, is_index FROM stocks WHERE market = ?1 ORDER BY seq, code");
    std::vector<StockRow> out;
    for (q.market(market).open(); !q.Eof(); q.Next()) {
        StockRow r;
        r.market = market;
        r.code = q.AsString(0);
        r.nameGbk = platform::utf8ToGbk(q.AsString(1));
        r.simpCode = q.AsString(2);
        r.isIndex = q.AsInteger(3) != 0;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<StockRow> QuoteStore::stock(int market, const std::string& code) {
    Query q(FDb, "SELECT name, simp_code, is_index FROM stocks WHERE market = ?1 AND code = ?2");
    q.market(market).code(code).open();
    if (q.Eof()) return std::nullopt;
    StockRow r;
    // Market and code come from the arguments, as the query does not select them.
    r.market = market;
    r.code = code;
    r.nameGbk = platform::utf8ToGbk(q.AsString(0));
    r.simpCode = q.AsString(1);
    r.isIndex = q.AsInteger(2) != 0;
    return r;
}

std::optional<QuoteRow> QuoteStore::quote(int market, const std::string& code) {
    Query q(FDb, std::string("SELECT ") + kQuoteColumns + " FROM quotes WHERE market = ?1 AND code = ?2");
    q.market(market).code(code).open();
    if (q.Eof()) return std::nullopt;
    return readQuote(q);
}

// The subquery sorts the quotes by their stock's seq, the order codeTable() uses. A quote with no
// row in stocks is still returned, with a null sort key.
std::vector<QuoteRow> QuoteStore::quotes(int market) {
    Query q(FDb,
            std::string("SELECT ") + kQuoteColumns +
                " FROM quotes q WHERE market = ?1 "
                "ORDER BY (SELECT seq FROM stocks s WHERE s.market = q.market AND s.code = q.code), code");
    std::vector<QuoteRow> out;
    for (q.market(market).open(); !q.Eof(); q.Next()) out.push_back(readQuote(q));
    return out;
}

std::vector<BarRow> QuoteStore::dayBars(int market, const std::string& code) {
    Query q(
        FDb,
        "SELECT date, open, high, low, close, volume, amount FROM day_bars WHERE market = ?1 AND code = ?2 "
        "ORDER BY date");
    return readBars(q.market(market).code(code));
}

std::vector<BarRow> QuoteStore::minutes(int market, const std::string& code) {
    Query q(FDb,
            "SELECT hour_minute, open, high, low, close, volume, amount FROM minutes WHERE market = ?1 AND "
            "code = ?2 "
            "ORDER BY hour_minute");
    // hour_minute is column 0 and so ends up in BarRow::date.
    return readBars(q.market(market).code(code));
}

std::vector<IlvoDayRow> QuoteStore::ilvoDays(int market, const std::string& code) {
    Query q(FDb,
            "SELECT date, big_buy, big_sell, buys, sells FROM ilvo_days WHERE market = ?1 AND code = ?2 "
            "ORDER BY date");
    std::vector<IlvoDayRow> out;
    for (q.market(market).code(code).open(); !q.Eof(); q.Next()) {
        IlvoDayRow r;
        r.date = q.u32(0);
        r.bigBuy = q.AsFloat(1);
        r.bigSell = q.AsFloat(2);
        r.buys = q.AsFloat(3);
        r.sells = q.AsFloat(4);
        out.push_back(r);
    }
    return out;
}

std::vector<ExRightBatch> QuoteStore::exRightBatches() {
    Query q(FDb,
            "SELECT date, code, market, dividend, bonus, extension, issue, issue_price FROM ex_rights "
            "ORDER BY date, market, code");
    std::vector<ExRightBatch> out;
    for (q.open(); !q.Eof(); q.Next()) {
        const uint32_t date = q.u32(0);
        // Rows arrive sorted by date, so comparing with the last batch is enough to group them.
        // 120 events on one date give batches of 50, 50 and 20, and the next date opens a new one.
        // The empty test comes first because back() needs an element.
        if (out.empty() || out.back().date != date || out.back().rows.size() == 50) out.push_back({date, {}});
        ExRightRow r;
        r.code = q.AsString(1);
        r.market = static_cast<int>(q.AsInteger(2));
        r.dividend = q.AsFloat(3);
        r.bonus = q.AsFloat(4);
        r.extension = q.AsFloat(5);
        r.issue = q.AsFloat(6);
        r.issuePrice = q.AsFloat(7);
        out.back().rows.push_back(std::move(r));
    }
    return out;
}

std::vector<PointRow> QuoteStore::points(int market, const std::string& code) {
    Query q(FDb, "SELECT date, ztype FROM bs_points WHERE market = ?1 AND code = ?2 ORDER BY date");
    std::vector<PointRow> out;
    for (q.market(market).code(code).open(); !q.Eof(); q.Next())
        out.push_back({q.u32(0), static_cast<uint8_t>(q.AsInteger(1))});
    return out;
}

std::vector<ScoreRow> QuoteStore::scores(int market, const std::string& code) {
    Query q(FDb, "SELECT date, score, train FROM score_days WHERE market = ?1 AND code = ?2 ORDER BY date");
    std::vector<ScoreRow> out;
    for (q.market(market).code(code).open(); !q.Eof(); q.Next())
        out.push_back({q.u32(0), q.AsFloat(1), static_cast<uint16_t>(q.AsInteger(2))});
    return out;
}

// The left join keeps a sector that has no row in sector_quotes; its quote columns are then null.
// Members cost one more query per sector, so they are read only on request.
std::vector<SectorRow> QuoteStore::sectors(bool withMembers) {
    Query q(
        FDb,
        "SELECT s.code, s.name, s.simp_code, q.open, q.high, q.low, q.close, q.yclose, q.volume, q.amount "
        "FROM sectors s LEFT JOIN sector_quotes q ON q.code = s.code ORDER BY s.seq, s.code");
    std::vector<SectorRow> out;
    for (q.open(); !q.Eof(); q.Next()) {
        SectorRow r;
        r.code = q.AsString(0);
        r.nameGbk = platform::utf8ToGbk(q.AsString(1));
        r.simpCode = q.AsString(2);
        // Columns 0 to 2 are the texts, so open in column 3 goes to quote[0] and amount in column
        // 9 to quote[6].
        for (size_t i = 0; i < r.quote.size(); ++i) r.quote[i] = q.AsFloat(static_cast<int>(i) + 3);
        out.push_back(std::move(r));
    }
    if (withMembers) {
        for (auto& s : out) {
            Query m(FDb, "SELECT market, code FROM sector_members WHERE sector_code = ?1 ORDER BY idx");
            // ?1 is the sector code here, so the parameter is set directly instead of through
            // market().
            m.SetParam(1, s.code);
            for (m.open(); !m.Eof(); m.Next())
                s.members.emplace_back(static_cast<int>(m.AsInteger(0)), m.AsString(1));
        }
    }
    return out;
}

std::vector<PoolRow> QuoteStore::pool() {
    // The order is that of idx, not of market, code or date.
    Query q(FDb, "SELECT market, code, date FROM pool_members ORDER BY idx");
    std::vector<PoolRow> out;
    for (q.open(); !q.Eof(); q.Next())
        out.push_back({static_cast<int>(q.AsInteger(0)), q.AsString(1), q.u32(2)});
    return out;
}

}  // namespace quoteserver

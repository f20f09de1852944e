/*
 * Answers the synchronisation's questions with SQL over one SQLite connection that it refers to
 * but does not own. The constructor makes the tables first, so later calls can count on them.
 * Queries of one stock's records share stockRows, which orders by date, an order the passes need
 * when they take the last record as the newest. State rows move in step: States reads them,
 * InsertState adds a missing one, UpdateState levels its current and new values.
 */
#include "syncDatabase.h"

namespace storesync {

namespace {

// Existing tables are left alone, so a column changed here does not reach a database that already
// has the table. The keys over market, code and date allow one row per stock and day, and they
// match the filter and order of stockRows, so SQLite can read the range without sorting.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS sync_check_values(
  data_name TEXT PRIMARY KEY, check_val INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sync_states(
  kind INTEGER NOT NULL, market INTEGER NOT NULL, code TEXT NOT NULL,
  val_cur INTEGER NOT NULL, val_new INTEGER NOT NULL, date_cur INTEGER NOT NULL, date_new INTEGER NOT NULL,
  PRIMARY KEY(kind, market, code)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sync_cq_corrections(
  market INTEGER NOT NULL, code TEXT NOT NULL, PRIMARY KEY(market, code)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ex_rights(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  dividend REAL NOT NULL DEFAULT 0, bonus REAL NOT NULL DEFAULT 0, extension REAL NOT NULL DEFAULT 0,
  issue REAL NOT NULL DEFAULT 0, issue_price REAL NOT NULL DEFAULT 0,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS bs_points(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL, ztype INTEGER NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS pe_bands(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  pb_down REAL NOT NULL, pb REAL NOT NULL, pb_up REAL NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS activity(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  buy1 REAL NOT NULL, sell1 REAL NOT NULL, buy2 REAL NOT NULL, sell2 REAL NOT NULL,
  buy3 REAL NOT NULL, sell3 REAL NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;
)SQL";

// The source table of a kind; a fixed name chosen here, never taken from outside.
const char* sourceOf(TSyncKind k) {
    switch (k) {
        case TSyncKind::BSP:
            return "bs_points";
        case TSyncKind::PE:
            return "pe_bands";
        case TSyncKind::MAct:
            return "activity";
        default:
            // CQ ends up here: its check value lives in sync_check_values and in the file headers,
            // not in state rows.
            throw EDBError("no state rows for this data kind");
    }
}

struct Q : TDBQuery {
    Q(TDBConnection& db, std::string sql) : TDBQuery(&db) { SQL = std::move(sql); }
};

// Rows of one stock after a date (or all), in date order.
void stockRows(Q& q, const char* columns, const char* table, const std::string& code, uint8_t market,
               std::optional<uint32_t> from) {
    // Only the column list and the table name are joined in, and callers pass literals for both.
    // The date test is strict: from 20240315, a row of that day is left out and 20240318 comes
    // first if it is next.
    q.SQL = std::string("SELECT date, ") + columns + " FROM " + table +
            " WHERE market = ?1 AND code = ?2 AND date > ?3 ORDER BY date";
    q.SetParam(1, int64_t(market));
    q.SetParam(2, code);
    // No date becomes 0, which lets all positive dates through.
    q.SetParam(3, int64_t(from ? *from : 0));
    q.Open();
}

}  // namespace

void TSqliteSyncDatabase::CreateSchema(TDBConnection& ADb) {
    ADb.ExecuteDirect(kSchema);
}

TSqliteSyncDatabase::TSqliteSyncDatabase(TDBConnection& ADb) : FDb(ADb) {
    CreateSchema(FDb);
}

std::optional<int64_t> TSqliteSyncDatabase::CQCheckValue() {
    Q q(FDb, "SELECT check_val FROM sync_check_values WHERE data_name = ?1");
    q.SetParam(1, "CQ");
    q.Open();
    if (q.Eof()) return std::nullopt;
    return q.AsInteger(0);
}

void TSqliteSyncDatabase::InsertCQCheckValue(int64_t AValue) {
    // A plain INSERT: data_name is the primary key, so a second row for CQ fails. Call it only
    // after CQCheckValue found nothing.
    Q q(FDb, "INSERT INTO sync_check_values(data_name, check_val) VALUES(?1, ?2)");
    q.SetParam(1, "CQ");
    q.SetParam(2, AValue);
    q.ExecSQL();
}

std::vector<TCQRow> TSqliteSyncDatabase::CQSince(uint32_t AStartDate) {
    // Unlike stockRows this includes the start date, and RunCQ skips those rows itself. Date must
    // lead the order because RunCQ groups neighbouring rows of equal date into batches.
    Q q(FDb,
        "SELECT code, date, dividend, bonus, extension, issue, issue_price, market FROM ex_rights "
        "WHERE date >= ?1 ORDER BY date, market, code");
    q.SetParam(1, int64_t(AStartDate));
    std::vector<TCQRow> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        TCQRow r;
        r.Code = q.AsString(0);
        r.Date = uint32_t(q.AsInteger(1));
        r.Dividend = float(q.AsFloat(2));
        r.Bonus = float(q.AsFloat(3));
        r.Extension = float(q.AsFloat(4));
        r.Issue = float(q.AsFloat(5));
        r.IssuePrice = float(q.AsFloat(6));
        r.Market = uint8_t(q.AsInteger(7));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<TStockRef> TSqliteSyncDatabase::CQStocksToCorrect() {
    Q q(FDb, "SELECT code, market FROM sync_cq_corrections ORDER BY market, code");
    std::vector<TStockRef> rows;
    for (q.Open(); !q.Eof(); q.Next()) rows.push_back({q.AsString(0), uint8_t(q.AsInteger(1))});
    return rows;
}

std::vector<TstkCQRec> TSqliteSyncDatabase::CQOfStock(const std::string& ACode, uint8_t AMarket,
                                                      uint32_t AFromDate) {
    Q q(FDb, "");
    stockRows(q, "dividend, bonus, extension, issue, issue_price", "ex_rights", ACode, AMarket, AFromDate);
    std::vector<TstkCQRec> rows;
    // stockRows has already opened the query, so the loop starts at its first row. The braces fill
    // TstkCQRec by position, so the column list must keep the order of its fields.
    for (; !q.Eof(); q.Next())
        rows.push_back({uint32_t(q.AsInteger(0)), float(q.AsFloat(1)), float(q.AsFloat(2)),
                        float(q.AsFloat(3)), float(q.AsFloat(4)), float(q.AsFloat(5))});
    return rows;
}

std::vector<TSyncState> TSqliteSyncDatabase::States(TSyncKind AKind) {
    // The source table leads the join: a stock with records but no state row still appears, while
    // a state row without records does not. DISTINCT gives each stock once however many days it
    // has.
    Q q(FDb, std::string("SELECT d.code, d.market, s.kind, s.val_cur, s.val_new, s.date_cur, s.date_new FROM "
                         "(SELECT DISTINCT market, code FROM ") +
                 sourceOf(AKind) +
                 ") d LEFT JOIN sync_states s ON s.kind = ?1 AND s.market = d.market AND s.code = d.code "
                 "ORDER BY d.market, d.code");
    q.SetParam(1, int64_t(AKind));
    std::vector<TSyncState> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        TSyncState s;
        s.Code = q.AsString(0);
        s.Market = uint8_t(q.AsInteger(1));
        // kind is NOT NULL in the table, so a null here can only mean that the join found no row;
        // the values then keep their zeros.
        s.HasState = !q.IsNull(2);
        if (s.HasState) {
            s.ValCur = q.AsInteger(3);
            s.ValNew = q.AsInteger(4);
            s.DateCur = uint32_t(q.AsInteger(5));
            s.DateNew = uint32_t(q.AsInteger(6));
        }
        rows.push_back(std::move(s));
    }
    return rows;
}

void TSqliteSyncDatabase::InsertState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket,
                                      int64_t AValCur, int64_t AValNew, uint32_t ADateCur,
                                      uint32_t ADateNew) {
    // Fails when the key of kind, market and code exists, so SyncStock calls it only for a stock
    // without HasState.
    Q q(FDb,
        "INSERT INTO sync_states(kind, market, code, val_cur, val_new, date_cur, date_new) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.SetParam(1, int64_t(AKind));
    q.SetParam(2, int64_t(AMarket));
    q.SetParam(3, ACode);
    q.SetParam(4, AValCur);
    q.SetParam(5, AValNew);
    q.SetParam(6, int64_t(ADateCur));
    q.SetParam(7, int64_t(ADateNew));
    q.ExecSQL();
}

void TSqliteSyncDatabase::UpdateState(TSyncKind AKind, const std::string& ACode, uint8_t AMarket,
                                      int64_t AVal, uint32_t ADate) {
    // Each of the first two parameters is used twice: 2024031600 goes into val_cur and val_new,
    // which makes the next comparison in SyncStock equal. A missing row is not created; the
    // statement then changes nothing.
    Q q(FDb,
        "UPDATE sync_states SET val_cur = ?1, val_new = ?1, date_cur = ?2, date_new = ?2 "
        "WHERE kind = ?3 AND market = ?4 AND code = ?5");
    q.SetParam(1, AVal);
    q.SetParam(2, int64_t(ADate));
    q.SetParam(3, int64_t(AKind));
    q.SetParam(4, int64_t(AMarket));
    q.SetParam(5, ACode);
    q.ExecSQL();
}

std::vector<TstkBuySellPointRec> TSqliteSyncDatabase::Points(const std::string& ACode, uint8_t AMarket,
                                                             std::optional<uint32_t> AFromDate) {
    Q q(FDb, "");
    stockRows(q, "ztype", "bs_points", ACode, AMarket, AFromDate);
    std::vector<TstkBuySellPointRec> rows;
    for (; !q.Eof(); q.Next()) {
        TstkBuySellPointRec r{};
        r.Date = uint32_t(q.AsInteger(0));
        r.ZType = uint8_t(q.AsInteger(1));
        rows.push_back(r);
    }
    return rows;
}

std::vector<TstkPERec> TSqliteSyncDatabase::PEBands(const std::string& ACode, uint8_t AMarket,
                                                    std::optional<uint32_t> AFromDate) {
    Q q(FDb, "");
    stockRows(q, "pb_down, pb, pb_up", "pe_bands", ACode, AMarket, AFromDate);
    std::vector<TstkPERec> rows;
    for (; !q.Eof(); q.Next()) {
        TstkPERec r{};
        r.Date = uint32_t(q.AsInteger(0));
        r.PBDown = float(q.AsFloat(1));
        r.PB = float(q.AsFloat(2));
        r.PBUp = float(q.AsFloat(3));
        rows.push_back(r);
    }
    return rows;
}

std::vector<TstkMActRec> TSqliteSyncDatabase::Activity(const std::string& ACode, uint8_t AMarket,
                                                       std::optional<uint32_t> AFromDate) {
    Q q(FDb, "");
    // Buy and sell alternate in this list, and the reads at 1 to 6 follow the same order; a swap
    // here would mix the two without an error.
    stockRows(q, "buy1, sell1, buy2, sell2, buy3, sell3", "activity", ACode, AMarket, AFromDate);
    std::vector<TstkMActRec> rows;
    for (; !q.Eof(); q.Next()) {
        TstkMActRec r{};
        r.Date = uint32_t(q.AsInteger(0));
        r.Buy1 = float(q.AsFloat(1));
        r.Sell1 = float(q.AsFloat(2));
        r.Buy2 = float(q.AsFloat(3));
        r.Sell2 = float(q.AsFloat(4));
        r.Buy3 = float(q.AsFloat(5));
        r.Sell3 = float(q.AsFloat(6));
        rows.push_back(r);
    }
    return rows;
}

}  // namespace storesync

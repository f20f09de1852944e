/*
 * Opens the SQLite file, creates the tables and reads or writes single values for the rest of the
 * server. openQuoteDatabase comes first, as the other functions work on an open connection; on a
 * new file createSchema has to follow before settings can be read. settingInt builds on setting
 * and turns a missing or malformed value into the caller's fallback, while database errors pass
 * through to the caller.
 */
#include "quoteDatabase.h"

#include <cstdio>

namespace quoteserver {

namespace {

// Text columns hold UTF-8; the server converts names and reply text to GBK on the way out.
// Prices and volumes are stored as the records carry them (volumes in lots of 100 shares).
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings(
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL);

-- One row per market (1 Shanghai, 2 Shenzhen): the trading date and time of the quotes, and
-- the date and time of the code table (a terminal holding these gets no new table).
CREATE TABLE IF NOT EXISTS markets(
  market      INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  trade_date  INTEGER NOT NULL,
  trade_time  INTEGER NOT NULL,
  closed      INTEGER NOT NULL DEFAULT 0,
  codes_date  INTEGER NOT NULL,
  codes_time  INTEGER NOT NULL);

-- Accounts. The password is kept only as PBKDF2-HMAC-SHA256(salt, iterations).
CREATE TABLE IF NOT EXISTS users(
  user_id    TEXT PRIMARY KEY,
  user_name  TEXT NOT NULL DEFAULT '',
  salt       BLOB NOT NULL,
  iterations INTEGER NOT NULL,
  pw_hash    BLOB NOT NULL,
  level      INTEGER NOT NULL DEFAULT 16,
  enabled    INTEGER NOT NULL DEFAULT 1);

CREATE TABLE IF NOT EXISTS stocks(
  market    INTEGER NOT NULL,
  code      TEXT NOT NULL,
  name      TEXT NOT NULL,
  simp_code TEXT NOT NULL,
  is_index  INTEGER NOT NULL DEFAULT 0,
  seq       INTEGER NOT NULL,
  PRIMARY KEY(market, code));

CREATE TABLE IF NOT EXISTS quotes(
  market INTEGER NOT NULL, code TEXT NOT NULL,
  yclose REAL, open REAL, high REAL, low REAL, close REAL, volume REAL, amount REAL,
  b1 REAL, b1vol REAL, b2 REAL, b2vol REAL, b3 REAL, b3vol REAL, b4 REAL, b4vol REAL, b5 REAL, b5vol REAL,
  s1 REAL, s1vol REAL, s2 REAL, s2vol REAL, s3 REAL, s3vol REAL, s4 REAL, s4vol REAL, s5 REAL, s5vol REAL,
  inner_vol REAL, outer_vol REAL,
  PRIMARY KEY(market, code));

CREATE TABLE IF NOT EXISTS day_bars(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  open REAL, high REAL, low REAL, close REAL, volume REAL, amount REAL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;

-- Today's minute bars; hour_minute is hhnn of the minute's end (931 .. 1130, 1301 .. 1500).
CREATE TABLE IF NOT EXISTS minutes(
  market INTEGER NOT NULL, code TEXT NOT NULL, hour_minute INTEGER NOT NULL,
  open REAL, high REAL, low REAL, close REAL, volume REAL, amount REAL,
  PRIMARY KEY(market, code, hour_minute)) WITHOUT ROWID;

-- Big-order day sums: amounts bought and sold in big orders and in all orders.
CREATE TABLE IF NOT EXISTS ilvo_days(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  big_buy REAL NOT NULL, big_sell REAL NOT NULL, buys REAL NOT NULL, sells REAL NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;

-- Ex-rights events: per share, cash dividend, bonus shares, shares from the capital reserve,
-- rights issue ratio and price.
CREATE TABLE IF NOT EXISTS ex_rights(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  dividend REAL NOT NULL DEFAULT 0, bonus REAL NOT NULL DEFAULT 0, extension REAL NOT NULL DEFAULT 0,
  issue REAL NOT NULL DEFAULT 0, issue_price REAL NOT NULL DEFAULT 0,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;

-- Buy/sell points: ztype 1 buy, 2 sell, 3 weak buy, 4 weak sell, 5 none.
CREATE TABLE IF NOT EXISTS bs_points(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL, ztype INTEGER NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS score_days(
  market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL,
  score REAL NOT NULL, train INTEGER NOT NULL,
  PRIMARY KEY(market, code, date)) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS sectors(
  code TEXT PRIMARY KEY, name TEXT NOT NULL, simp_code TEXT NOT NULL, seq INTEGER NOT NULL);

CREATE TABLE IF NOT EXISTS sector_quotes(
  code TEXT PRIMARY KEY,
  open REAL, high REAL, low REAL, close REAL, yclose REAL, volume REAL, amount REAL);

CREATE TABLE IF NOT EXISTS sector_members(
  sector_code TEXT NOT NULL, idx INTEGER NOT NULL, market INTEGER NOT NULL, code TEXT NOT NULL,
  PRIMARY KEY(sector_code, idx)) WITHOUT ROWID;

-- The stock pool of the pool list request.
CREATE TABLE IF NOT EXISTS pool_members(
  idx INTEGER PRIMARY KEY, market INTEGER NOT NULL, code TEXT NOT NULL, date INTEGER NOT NULL);

-- Stored procedures the server answers. A request text names a procedure and its arguments; the
-- rows whose args equal the request's normalised argument list answer it; when none do, the
-- rows of the longest leading part of the list that has rows, down to '' (any arguments).
-- fields is a JSON array of the row's field texts; field_end the character that ends each field.
CREATE TABLE IF NOT EXISTS sp_procedures(
  name      TEXT PRIMARY KEY COLLATE NOCASE,
  data_date INTEGER NOT NULL DEFAULT 0,
  data_time INTEGER NOT NULL DEFAULT 0,
  note      TEXT NOT NULL DEFAULT '');

CREATE TABLE IF NOT EXISTS sp_reply_rows(
  name      TEXT NOT NULL COLLATE NOCASE,
  args      TEXT NOT NULL DEFAULT '',
  row_no    INTEGER NOT NULL,
  fields    TEXT NOT NULL,
  field_end TEXT NOT NULL DEFAULT 'Г',
  PRIMARY KEY(name, args, row_no));
)SQL";

// Turns a file path into an SQLite URI. A '?' would start the parameters, a '#' the fragment and a
// '%' an escape, so these three are written as hex: "a#1.db" becomes "file:a%231.db". Other bytes,
// slashes and UTF-8 included, stay as they are.
std::string fileUri(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            // Room for the percent sign, two hex digits and the closing zero.
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void openQuoteDatabase(TDBConnection& db, const std::string& path, bool readOnly) {
    // The connection may still be open on another file; the new connection string is set only
    // after that one is closed.
    db.Close();
    // The writable path is passed plain, without escapes, since it is not a URI; SQLite creates
    // the file there when it is missing.
    db.ConnectionString = readOnly ? fileUri(path) + "?mode=ro" : path;
    db.ConnectionTimeout = 5;
    db.Open();
}

void createSchema(TDBConnection& db) {
    // The whole script runs in one call and can be repeated on a filled database. IF NOT EXISTS
    // leaves a table that is already there untouched, so a column added to the script does not
    // reach existing files by itself.
    db.ExecuteDirect(kSchema);
}

std::optional<std::string> setting(TDBConnection& db, std::string_view key) {
    TDBQuery q(&db);
    q.SQL = "SELECT value FROM settings WHERE key = ?1";
    q.SetParam(1, key);
    q.Open();
    // No row means the key was never set, which callers can tell apart from a key stored with an
    // empty value.
    if (q.Eof()) return std::nullopt;
    return q.AsString(0);
}

int64_t settingInt(TDBConnection& db, std::string_view key, int64_t fallback) {
    // Outside the try block on purpose of its effect: a failing query reaches the caller and is
    // not mistaken for a missing number.
    auto v = setting(db, key);
    if (!v) return fallback;
    try {
        size_t used = 0;
        const long long n = std::stoll(*v, &used);
        // The whole text must be the number: "12ab" converts to 12 but uses 2 of 4 characters, so
        // the fallback is returned.
        return used == v->size() ? n : fallback;
    } catch (...) {
        // Reached when the text does not start with a number, an empty one included, or when the
        // number does not fit 64 bits.
        return fallback;
    }
}

void setSetting(TDBConnection& db, std::string_view key, std::string_view value) {
    TDBQuery q(&db);
    // Inserts the key or overwrites its value in one statement, so no separate lookup is needed;
    // ?2 stands twice but is bound once.
    q.SQL = "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2";
    q.SetParam(1, key);
    q.SetParam(2, value);
    q.ExecSQL();
}

int64_t scalar(TDBConnection& db, const std::string& sql, int64_t fallback) {
    TDBQuery q(&db);
    // Nothing is bound here, so the statement has to be complete as passed in.
    q.SQL = sql;
    q.Open();
    // The fallback stands for an empty result only. A plain COUNT(*) query, for example, yields a
    // row even on an empty table, so it returns 0 and not the fallback.
    return q.Eof() ? fallback : q.AsInteger(0);
}

}  // namespace quoteserver

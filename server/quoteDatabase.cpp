#include "quoteDatabase.h"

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

}  // namespace

QuoteDatabase::~QuoteDatabase() { close(); }

void QuoteDatabase::open(const std::string& path, Mode mode) {
  close();
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DatabaseError("cannot open database " + path + ": " + msg);
  }
  FDb = db;
  sqlite3_busy_timeout(FDb, 5000);
}

void QuoteDatabase::close() {
  if (FDb) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
  }
}

void QuoteDatabase::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(FDb, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DatabaseError(msg);
  }
}

Statement QuoteDatabase::prepare(std::string_view sql) { return Statement(FDb, sql); }

std::optional<std::string> QuoteDatabase::setting(std::string_view key) {
  Statement st(FDb, "SELECT value FROM settings WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.getText(0);
}

int64_t QuoteDatabase::settingInt(std::string_view key, int64_t fallback) {
  auto v = setting(key);
  if (!v) return fallback;
  try {
    size_t used = 0;
    const long long n = std::stoll(*v, &used);
    return used == v->size() ? n : fallback;
  } catch (...) {
    return fallback;
  }
}

void QuoteDatabase::setSetting(std::string_view key, std::string_view value) {
  Statement st(FDb, "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  st.bind(1, key).bind(2, value).run();
}

void QuoteDatabase::createSchema() { exec(kSchema); }

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view sql) : FDb(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &FStmt, nullptr) != SQLITE_OK)
    throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(FStmt); }

Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(FStmt, index, value);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(FStmt, index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(FStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindBlob(int index, const void* data, size_t size) {
  sqlite3_bind_blob(FStmt, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(FStmt, index);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(FDb));
}

void Statement::reset() {
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
}

std::string Statement::getText(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(FStmt, col))) : std::string();
}

std::string Statement::getBlob(int col) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(FStmt, col))) : std::string();
}

}  // namespace quoteserver

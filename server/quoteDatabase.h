#pragma once
// The quote server's SQLite database: its schema and a thin RAII layer over sqlite3 with
// prepared statements and bound parameters (no text from a client ever becomes SQL).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quoteserver {

class DatabaseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Statement;

class QuoteDatabase {
public:
  enum class Mode { ReadOnly, ReadWrite, Create };

  QuoteDatabase() = default;
  QuoteDatabase(const std::string& path, Mode mode) { open(path, mode); }
  ~QuoteDatabase();
  QuoteDatabase(const QuoteDatabase&) = delete;
  QuoteDatabase& operator=(const QuoteDatabase&) = delete;
  QuoteDatabase(QuoteDatabase&& other) noexcept : FDb(other.FDb) { other.FDb = nullptr; }

  // Throws DatabaseError when the file cannot be opened (ReadOnly/ReadWrite need an existing file).
  void open(const std::string& path, Mode mode);
  void close();
  bool isOpen() const { return FDb != nullptr; }
  sqlite3* handle() const { return FDb; }

  // Runs statements of our own (schema, pragmas, transactions); throws DatabaseError.
  void exec(const char* sql);
  Statement prepare(std::string_view sql);

  // The settings table.
  std::optional<std::string> setting(std::string_view key);
  int64_t settingInt(std::string_view key, int64_t fallback);
  void setSetting(std::string_view key, std::string_view value);

  // Creates every table and index when missing.
  void createSchema();

private:
  sqlite3* FDb = nullptr;
};

class Statement {
public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept : FStmt(other.FStmt), FDb(other.FDb) { other.FStmt = nullptr; }

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, unsigned value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bindBlob(int index, const void* data, size_t size);
  Statement& bindNull(int index);

  // True while a row is available; throws DatabaseError on failure.
  bool step();
  void run() {
    while (step()) {
    }
  }
  void reset();

  int64_t getInt(int col) const { return sqlite3_column_int64(FStmt, col); }
  double getDouble(int col) const { return sqlite3_column_double(FStmt, col); }
  std::string getText(int col) const;
  std::string getBlob(int col) const;
  bool isNull(int col) const { return sqlite3_column_type(FStmt, col) == SQLITE_NULL; }
  int columns() const { return sqlite3_column_count(FStmt); }

private:
  sqlite3_stmt* FStmt = nullptr;
  sqlite3* FDb;
};

// RAII transaction of our own statements.
class Transaction {
public:
  explicit Transaction(QuoteDatabase& db) : FDb(db) { FDb.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!FDone) {
      try {
        FDb.exec("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void commit() {
    FDb.exec("COMMIT");
    FDone = true;
  }

private:
  QuoteDatabase& FDb;
  bool FDone = false;
};

}  // namespace quoteserver

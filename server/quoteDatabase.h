#pragma once
// The quote server's SQLite database: its schema, its settings table, and how the server and
// its tools open it. Access goes through the database connection and queries of the server
// framework (TDBConnection, TDBQuery), whose values are always bound, never spliced into SQL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dbConnection.h"

namespace quoteserver {

// Points the connection at the file; read-only through a URI so that a missing file is an error,
// not a new empty database. Opens it at once (EDBError on failure).
void openQuoteDatabase(TDBConnection& db, const std::string& path, bool readOnly);

// Creates every table and index when missing.
void createSchema(TDBConnection& db);

// The settings table.
std::optional<std::string> setting(TDBConnection& db, std::string_view key);
int64_t settingInt(TDBConnection& db, std::string_view key, int64_t fallback);
void setSetting(TDBConnection& db, std::string_view key, std::string_view value);

// The first column of the first row, or fallback without rows.
int64_t scalar(TDBConnection& db, const std::string& sql, int64_t fallback = -1);

// A transaction of our own statements, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(TDBConnection& db) : FDb(db) { FDb.ExecuteDirect("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!FDone) {
            try {
                FDb.ExecuteDirect("ROLLBACK");
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        FDb.ExecuteDirect("COMMIT");
        FDone = true;
    }

private:
    TDBConnection& FDb;
    bool FDone = false;
};

}  // namespace quoteserver

#pragma once
// The sample database read (and, before quote-server starts, changed) straight through SQLite, so
// that the end-to-end suites compare what a window shows with the rows the server answers from.
// The server's own database layer would bring a second copy of the platform code into a program
// that already has libTessel.so.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2esample {

using TRows = std::vector<std::vector<std::string>>;

// An open sample database; every failure throws std::runtime_error.
class TSampleDb {
public:
    explicit TSampleDb(const std::filesystem::path& path, bool readOnly = false) {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
            const std::string error = FDb ? sqlite3_errmsg(FDb) : "out of memory";
            sqlite3_close(FDb);
            throw std::runtime_error(error + ": " + path.string());
        }
    }
    ~TSampleDb() { sqlite3_close(FDb); }
    TSampleDb(const TSampleDb&) = delete;
    TSampleDb& operator=(const TSampleDb&) = delete;

    sqlite3* handle() const { return FDb; }

    void exec(const std::string& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
        const std::string text = err ? err : "?";
        sqlite3_free(err);
        if (rc != SQLITE_OK) throw std::runtime_error(text + ": " + sql);
    }

    // Every row of a query, each column as text (NULL as ""); the texts are bound as ?1, ?2...
    TRows query(const std::string& sql, const std::vector<std::string>& params = {}) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(FDb)) + ": " + sql);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, int(i) + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
        TRows out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = sqlite3_column_text(st, i);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return out;
    }

    // The stored fields of a procedure's reply rows (JSON arrays), in row order: all of each row's.
    TRows storedRows(const std::string& name, const std::string& args) const {
        TRows out;
        for (const auto& fields :
             query("SELECT fields FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no",
                   {name, args}))
            out.push_back(column(query("SELECT value FROM json_each(?1) ORDER BY key", {fields[0]}), 0));
        return out;
    }
    // The same with exactly `fields` fields a row: the missing ones as "".
    TRows storedRows(const std::string& name, const std::string& args, int fields) const {
        std::string sql = "SELECT ";
        for (int i = 0; i < fields; ++i)
            sql += (i ? ", " : "") + std::string("json_extract(fields,'$[") + std::to_string(i) + "]')";
        sql += " FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no";
        return query(sql, {name, args});
    }

    // Gives the stock `from` of a market a copy under another code and name: its code-table row
    // (placed first of its market), quote, day bars, minutes, buy/sell points, score days and
    // money-flow days.
    void copyStock(int market, const std::string& from, const std::string& code, const std::string& name,
                   const std::string& simpCode) {
        const std::string m = std::to_string(market);
        exec("INSERT INTO stocks(market, code, name, simp_code, is_index, seq) SELECT market, '" + code +
             "', '" + name + "', '" + simpCode + "', 0, (SELECT min(seq) FROM stocks WHERE market = " + m +
             ") - 1 FROM stocks WHERE market = " + m + " AND code = '" + from + "'");
        const auto copy = [&](const std::string& table, const std::string& columns) {
            exec("INSERT INTO " + table + "(market, code, " + columns + ") SELECT market, '" + code + "', " +
                 columns + " FROM " + table + " WHERE market = " + m + " AND code = '" + from + "'");
        };
        copy(
            "quotes",
            "yclose, open, high, low, close, volume, amount, b1, b1vol, b2, b2vol, b3, b3vol, b4, b4vol, b5, "
            "b5vol, s1, s1vol, s2, s2vol, s3, s3vol, s4, s4vol, s5, s5vol, inner_vol, outer_vol");
        copy("day_bars", "date, open, high, low, close, volume, amount");
        copy("minutes", "hour_minute, open, high, low, close, volume, amount");
        copy("bs_points", "date, ztype");
        copy("score_days", "date, score, train");
        copy("ilvo_days", "date, big_buy, big_sell, buys, sells");
    }

    static std::vector<std::string> column(const TRows& rows, size_t c) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(c < r.size() ? r[c] : std::string());
        return out;
    }

private:
    sqlite3* FDb = nullptr;
};

// One look at a database file: the reply rows of a procedure, all fields of each.
inline TRows storedRows(const std::filesystem::path& db, const std::string& name, const std::string& args) {
    return TSampleDb(db, true).storedRows(name, args);
}
// The same with exactly `fields` fields a row.
inline TRows storedRows(const std::filesystem::path& db, const std::string& name, const std::string& args,
                        int fields) {
    return TSampleDb(db, true).storedRows(name, args, fields);
}

}  // namespace e2esample

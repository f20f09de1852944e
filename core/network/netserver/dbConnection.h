#pragma once
// The database connection and queries of the database workers, over SQLite. A connection is
// configured first and opened on first use; a query runs its SQL text with values bound by
// position, never spliced into the text.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class EDBError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDBQuery;

class TDBConnection {
public:
    TDBConnection() = default;
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    std::string ConnectionString;         // the database file, or a "file:" URI
    std::int32_t ConnectionTimeout = 15;  // seconds a statement waits for another connection's lock

    void Open();   // EDBError when the database cannot be opened; nothing when open
    void Close();  // also closes the queries bound to it
    bool Connected() const { return FDB != nullptr; }
    // Statements without parameters or rows (schema set-up, transactions).
    void ExecuteDirect(const std::string& ASQL);
    std::int64_t LastInsertRowId() const;

private:
    friend class TDBQuery;
    static int OnProgress(void* AConnection);
    [[noreturn]] void Fail(const char* AWhat) const;

    sqlite3* FDB = nullptr;
    std::vector<TDBQuery*> FQueries;
    // The running statement's deadline (its query's CommandTimeout); none when zero.
    std::chrono::steady_clock::time_point FDeadline{};
};

class TDBQuery {
public:
    explicit TDBQuery(TDBConnection* AConnection = nullptr);
    ~TDBQuery();
    TDBQuery(const TDBQuery&) = delete;
    TDBQuery& operator=(const TDBQuery&) = delete;

    void SetConnection(TDBConnection* AConnection);
    TDBConnection* Connection() const { return FConnection; }

    std::string SQL;
    std::int32_t CommandTimeout = 30;  // seconds one step of a statement may run; 0: no limit

    // Parameter AIndex is the AIndex-th '?' of SQL (from 1).
    void ClearParams() { FParams.clear(); }
    void SetParam(int AIndex, std::int64_t AValue);
    void SetParam(int AIndex, double AValue);
    void SetParam(int AIndex, std::string_view AText);
    void SetParam(int AIndex, const char* AText) { SetParam(AIndex, std::string_view(AText)); }
    void SetParamBlob(int AIndex, const void* AData, std::size_t ALength);
    void SetParamNull(int AIndex);

    // Runs a statement that returns no rows; the number of rows it changed.
    int ExecSQL();
    // Runs a query; its first row (or Eof) is current.
    void Open();
    void Next();
    bool Eof() const { return FEof; }
    bool Active() const { return FStmt != nullptr; }
    void Close();

    int FieldCount() const;
    std::string FieldName(int AField) const;
    int FieldIndex(std::string_view AName) const;  // EDBError when there is no such column
    bool IsNull(int AField) const;
    std::int64_t AsInteger(int AField) const;
    double AsFloat(int AField) const;
    std::string AsString(int AField) const;  // text, or the bytes of a blob

private:
    friend class TDBConnection;
    struct TBlob {
        std::string Bytes;
    };
    using TParam = std::variant<std::monostate, std::int64_t, double, std::string, TBlob>;

    void Prepare();
    bool Step();  // true when a row is current
    void CheckRow(int AField) const;
    TParam& Param(int AIndex);

    TDBConnection* FConnection = nullptr;
    sqlite3_stmt* FStmt = nullptr;
    bool FEof = true;
    std::vector<TParam> FParams;
};

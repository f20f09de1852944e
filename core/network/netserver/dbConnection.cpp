/*
 * Wraps SQLite connections and prepared statements, turning failures into EDBError. A query
 * registers itself with its connection, which opens on first use and can close its queries or
 * detach them. Running a query goes through Prepare, which compiles and binds, and then Step,
 * which moves by one row under a deadline kept in the connection. There is no locking here and the
 * handle is opened without SQLite's mutex, so a connection and its queries must be used by one
 * thread at a time.
 */
#include "dbConnection.h"

#include <sqlite3.h>

#include <algorithm>

// ---- TDBConnection ----

TDBConnection::~TDBConnection() {
    Close();
    // A query may outlive its connection. With the pointer cleared, its destructor does not touch
    // the freed list and a later run throws instead.
    for (TDBQuery* q : std::vector<TDBQuery*>(FQueries)) q->FConnection = nullptr;
}

void TDBConnection::Fail(const char* AWhat) const {
    throw EDBError(std::string(AWhat) + ": " + (FDB ? sqlite3_errmsg(FDB) : "no connection"));
}

int TDBConnection::OnProgress(void* AConnection) {
    auto* self = static_cast<TDBConnection*>(AConnection);
    // A non-zero result makes SQLite abandon the statement with SQLITE_INTERRUPT, which Step
    // reports as a time-out. A zero time point means no deadline.
    return self->FDeadline != std::chrono::steady_clock::time_point{} &&
           std::chrono::steady_clock::now() > self->FDeadline;
}

void TDBConnection::Open() {
    if (FDB) return;
    if (ConnectionString.empty()) throw EDBError("数据库连接串为空");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(
        ConnectionString.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; the message is read from it before
        // it is closed.
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw EDBError("cannot open database: " + why);
    }
    FDB = db;
    // Seconds become milliseconds, so 15 gives 15000; a negative setting counts as 0, which means
    // no waiting.
    sqlite3_busy_timeout(FDB, std::max(0, ConnectionTimeout) * 1000);
    // The deadline is checked about every 1000 virtual machine instructions, so a time-out is
    // noticed slightly late.
    sqlite3_progress_handler(FDB, 1000, &TDBConnection::OnProgress, this);
}

void TDBConnection::Close() {
    // Statements are finalized before the handle goes. The queries stay registered, and running
    // one again reopens the connection.
    for (TDBQuery* q : FQueries) q->Close();
    if (FDB) sqlite3_close_v2(FDB);
    FDB = nullptr;
}

void TDBConnection::ExecuteDirect(const std::string& ASQL) {
    Open();
    char* error = nullptr;
    if (sqlite3_exec(FDB, ASQL.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The text belongs to SQLite's allocator, so it is copied before being freed.
        std::string why = error ? error : sqlite3_errmsg(FDB);
        sqlite3_free(error);
        throw EDBError("statement failed: " + why);
    }
}

std::int64_t TDBConnection::LastInsertRowId() const {
    return FDB ? sqlite3_last_insert_rowid(FDB) : 0;
}

// ---- TDBQuery ----

TDBQuery::TDBQuery(TDBConnection* AConnection) {
    SetConnection(AConnection);
}

TDBQuery::~TDBQuery() {
    SetConnection(nullptr);
}

void TDBQuery::SetConnection(TDBConnection* AConnection) {
    if (AConnection == FConnection) return;
    // The open statement belongs to the old connection and must be finalized before the query
    // moves.
    Close();
    if (FConnection) std::erase(FConnection->FQueries, this);
    FConnection = AConnection;
    if (FConnection) FConnection->FQueries.push_back(this);
}

TDBQuery::TParam& TDBQuery::Param(int AIndex) {
    if (AIndex < 1) throw EDBError("parameter index out of range");
    // Skipped positions are filled with the empty variant, which binds as NULL: setting parameter
    // 3 first makes 1 and 2 NULL.
    if (static_cast<std::size_t>(AIndex) > FParams.size()) FParams.resize(AIndex);
    return FParams[AIndex - 1];
}

void TDBQuery::SetParam(int AIndex, std::int64_t AValue) {
    Param(AIndex) = AValue;
}
void TDBQuery::SetParam(int AIndex, double AValue) {
    Param(AIndex) = AValue;
}
void TDBQuery::SetParam(int AIndex, std::string_view AText) {
    Param(AIndex) = std::string(AText);
}
void TDBQuery::SetParamNull(int AIndex) {
    Param(AIndex) = std::monostate{};
}

void TDBQuery::SetParamBlob(int AIndex, const void* AData, std::size_t ALength) {
    Param(AIndex) = TBlob{std::string(static_cast<const char*>(AData), ALength)};
}

void TDBQuery::Prepare() {
    // Each run compiles the SQL afresh, while parameters persist from run to run until they are
    // overwritten or ClearParams is called.
    Close();
    if (!FConnection) throw EDBError("query has no connection");
    FConnection->Open();
    sqlite3* db = FConnection->FDB;
    if (sqlite3_prepare_v2(db, SQL.c_str(), static_cast<int>(SQL.size()), &FStmt, nullptr) != SQLITE_OK) {
        FStmt = nullptr;
        FConnection->Fail("cannot prepare statement");
    }
    // Too few values are accepted, since SQLite treats unbound parameters as NULL; 3 values for 2
    // placeholders are refused.
    if (static_cast<int>(FParams.size()) > sqlite3_bind_parameter_count(FStmt)) {
        Close();
        throw EDBError("more parameters set than the statement takes");
    }
    // Text and blobs are bound as SQLITE_TRANSIENT, so SQLite copies them and parameters may
    // change while the statement is open.
    for (std::size_t i = 0; i < FParams.size(); ++i) {
        int n = static_cast<int>(i) + 1;
        const TParam& p = FParams[i];
        int rc = SQLITE_OK;
        if (auto* v = std::get_if<std::int64_t>(&p))
            rc = sqlite3_bind_int64(FStmt, n, *v);
        else if (auto* d = std::get_if<double>(&p))
            rc = sqlite3_bind_double(FStmt, n, *d);
        else if (auto* s = std::get_if<std::string>(&p))
            rc = sqlite3_bind_text64(FStmt, n, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if (auto* b = std::get_if<TBlob>(&p))
            rc = sqlite3_bind_blob64(FStmt, n, b->Bytes.data(), b->Bytes.size(), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(FStmt, n);
        if (rc != SQLITE_OK) {
            Close();
            FConnection->Fail("cannot bind parameter");
        }
    }
}

bool TDBQuery::Step() {
    using namespace std::chrono;
    // The limit covers this step alone: with 30, each row gets its own 30 seconds, and time the
    // caller spends between rows does not count.
    FConnection->FDeadline =
        CommandTimeout > 0 ? steady_clock::now() + seconds(CommandTimeout) : steady_clock::time_point{};
    int rc = sqlite3_step(FStmt);
    // Cleared so that ExecuteDirect on the same connection is not stopped by an old deadline.
    FConnection->FDeadline = {};
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string why = rc == SQLITE_INTERRUPT ? "command time-out" : sqlite3_errmsg(FConnection->FDB);
    Close();
    throw EDBError("statement failed: " + why);
}

int TDBQuery::ExecSQL() {
    Prepare();
    // Rows the statement may produce are stepped over, so it runs to completion before the count
    // is read.
    while (Step()) {
    }
    int changes = sqlite3_changes(FConnection->FDB);
    Close();
    return changes;
}

void TDBQuery::Open() {
    Prepare();
    FEof = !Step();
}

void TDBQuery::Next() {
    // Stepping a finished statement would make SQLite run it again from the start, so Next does
    // nothing at the end.
    if (!FStmt || FEof) return;
    FEof = !Step();
}

void TDBQuery::Close() {
    if (FStmt) sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FEof = true;
}

int TDBQuery::FieldCount() const {
    return FStmt ? sqlite3_column_count(FStmt) : 0;
}

std::string TDBQuery::FieldName(int AField) const {
    if (AField < 0 || AField >= FieldCount()) throw EDBError("field index out of range");
    return sqlite3_column_name(FStmt, AField);
}

// Case is ignored for ASCII letters, and the first of several columns with the same name wins.
int TDBQuery::FieldIndex(std::string_view AName) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (sqlite3_stricmp(sqlite3_column_name(FStmt, i), std::string(AName).c_str()) == 0) return i;
    throw EDBError("no field named " + std::string(AName));
}

void TDBQuery::CheckRow(int AField) const {
    if (!FStmt || FEof) throw EDBError("no current row");
    if (AField < 0 || AField >= FieldCount()) throw EDBError("field index out of range");
}

bool TDBQuery::IsNull(int AField) const {
    CheckRow(AField);
    return sqlite3_column_type(FStmt, AField) == SQLITE_NULL;
}

std::int64_t TDBQuery::AsInteger(int AField) const {
    CheckRow(AField);
    // SQLite converts the value as needed; NULL reads as 0, so IsNull is needed to tell them
    // apart.
    return sqlite3_column_int64(FStmt, AField);
}

double TDBQuery::AsFloat(int AField) const {
    CheckRow(AField);
    return sqlite3_column_double(FStmt, AField);
}

std::string TDBQuery::AsString(int AField) const {
    CheckRow(AField);
    // The pointer is fetched before the size because fetching may convert the value: integer 42
    // becomes the two bytes "42". The explicit size keeps embedded zero bytes, and NULL gives an
    // empty string.
    const void* data = sqlite3_column_blob(FStmt, AField);
    int size = sqlite3_column_bytes(FStmt, AField);
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

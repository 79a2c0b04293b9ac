/*
 * Wraps the SQLite C interface in owning classes. TDatabase opens the connection and turns on
 * extended result codes, TStatement prepares, binds, steps and finalizes one statement on that
 * connection's handle, and TTransaction brackets writes between BEGIN IMMEDIATE and a ROLLBACK
 * that runs unless Commit succeeded. Each failing call becomes an ESqliteError carrying the result
 * code and SQLite's message, and Busy judges that code by its primary part only.
 */
#include "Sqlite.h"

#include <sqlite3.h>

namespace {
// The connection's message can be more specific than the generic text for Code; without a
// connection only the code's text is available.
[[noreturn]] void Throw(sqlite3* Db, int Code) {
    const char* Text = Db != nullptr ? sqlite3_errmsg(Db) : sqlite3_errstr(Code);
    throw ESqliteError(Code, Text != nullptr ? Text : "SQLite error");
}
} // namespace

ESqliteError::ESqliteError(int Code, const std::string& Message)
    : std::runtime_error(Message), Code_(Code) {}

bool ESqliteError::Busy() const {
    // Extended codes carry the primary code in the low 8 bits; e.g. 517 & 0xff = 5, SQLITE_BUSY.
    const int Primary = Code_ & 0xff;
    return Primary == SQLITE_BUSY || Primary == SQLITE_LOCKED;
}

TStatement::TStatement(sqlite3* Db, const char* Sql) : Db_(Db) {
    // Length -1 reads Sql up to its terminating zero; the tail pointer is discarded, so only the
    // first statement in Sql is prepared.
    const int Code = sqlite3_prepare_v2(Db, Sql, -1, &Stmt_, nullptr);
    if (Code != SQLITE_OK)
        Throw(Db, Code);
}

TStatement::~TStatement() {
    sqlite3_finalize(Stmt_);
}

TStatement& TStatement::Bind(int Index, const QString& Value) {
    const QByteArray Utf8 = Value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, which is needed because Utf8 is destroyed
    // when Bind returns.
    const int Code = sqlite3_bind_text(Stmt_, Index, Utf8.constData(),
                                       static_cast<int>(Utf8.size()), SQLITE_TRANSIENT);
    if (Code != SQLITE_OK)
        Throw(Db_, Code);
    return *this;
}

TStatement& TStatement::Bind(int Index, double Value) {
    const int Code = sqlite3_bind_double(Stmt_, Index, Value);
    if (Code != SQLITE_OK)
        Throw(Db_, Code);
    return *this;
}

TStatement& TStatement::Bind(int Index, std::int64_t Value) {
    const int Code = sqlite3_bind_int64(Stmt_, Index, Value);
    if (Code != SQLITE_OK)
        Throw(Db_, Code);
    return *this;
}

bool TStatement::Step() {
    const int Code = sqlite3_step(Stmt_);
    if (Code == SQLITE_ROW)
        return true;
    if (Code == SQLITE_DONE)
        return false;
    // Every other code, SQLITE_BUSY included, becomes an exception; Throw never returns, so no
    // value follows it.
    Throw(Db_, Code);
}

void TStatement::Reset() {
    // The prepared statement is kept for another run, and clearing the bindings sets every
    // parameter back to NULL so no value carries over.
    sqlite3_reset(Stmt_);
    sqlite3_clear_bindings(Stmt_);
}

QString TStatement::Text(int Column) const {
    const auto* Bytes = reinterpret_cast<const char*>(sqlite3_column_text(Stmt_, Column));
    // A NULL column gives a null QString; the byte count is read after the text pointer so it
    // measures the converted text.
    return Bytes == nullptr ? QString()
                            : QString::fromUtf8(Bytes, sqlite3_column_bytes(Stmt_, Column));
}

double TStatement::Real(int Column) const {
    return sqlite3_column_double(Stmt_, Column);
}

std::int64_t TStatement::Integer(int Column) const {
    return sqlite3_column_int64(Stmt_, Column);
}

bool TStatement::IsNull(int Column) const {
    return sqlite3_column_type(Stmt_, Column) == SQLITE_NULL;
}

TDatabase::TDatabase(const QString& FileName, TOpen Mode) {
    const int Flags =
        SQLITE_OPEN_READWRITE | (Mode == TOpen::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    // Without SQLITE_OPEN_CREATE a missing file fails to open instead of being created.
    const int Code = sqlite3_open_v2(FileName.toUtf8().constData(), &Db_, Flags, nullptr);
    if (Code != SQLITE_OK) {
        // The handle can exist even when opening failed; its message is copied before the handle
        // is closed.
        const std::string Message = Db_ != nullptr ? sqlite3_errmsg(Db_) : sqlite3_errstr(Code);
        sqlite3_close(Db_);
        Db_ = nullptr;
        throw ESqliteError(Code, Message);
    }
    sqlite3_extended_result_codes(Db_, 1);
}

TDatabase::~TDatabase() {
    // close_v2 postpones the real close until every statement on the connection has been
    // finalized.
    sqlite3_close_v2(Db_);
}

void TDatabase::Exec(const char* Sql) {
    char* Error = nullptr;
    const int Code = sqlite3_exec(Db_, Sql, nullptr, nullptr, &Error);
    if (Code != SQLITE_OK) {
        // The message is copied into Message before sqlite3_free releases SQLite's buffer.
        const std::string Message = Error != nullptr ? Error : sqlite3_errstr(Code);
        sqlite3_free(Error);
        throw ESqliteError(Code, Message);
    }
}

int TDatabase::UserVersion() {
    TStatement Query(Db_, "PRAGMA user_version");
    // No row reads as version 0.
    return Query.Step() ? static_cast<int>(Query.Integer(0)) : 0;
}

void TDatabase::SetUserVersion(int Version) {
    // A pragma takes no bound parameter; the number is ours, not outside text.
    Exec(("PRAGMA user_version = " + std::to_string(Version)).c_str());
}

TTransaction::TTransaction(TDatabase& Db) : Db_(Db) {
    Db_.Exec("BEGIN IMMEDIATE");
}

TTransaction::~TTransaction() {
    // Any way out without a successful Commit, an exception included, rolls back.
    if (!Done_) {
        try {
            Db_.Exec("ROLLBACK");
        } catch (...) {
            // Nothing was committed; a failed rollback leaves SQLite to undo it on close.
        }
    }
}

void TTransaction::Commit() {
    // Done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still tries a
    // ROLLBACK.
    Db_.Exec("COMMIT");
    Done_ = true;
}

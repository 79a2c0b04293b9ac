#pragma once
// A thin owner of the SQLite C handles: the connection, prepared statements and a write
// transaction that rolls back unless committed. Errors are thrown as ESqliteError.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class ESqliteError : public std::runtime_error {
public:
    ESqliteError(int Code, const std::string& Message);
    int Code() const { return Code_; }
    // Another connection holds the database: worth waiting for, not a fault.
    bool Busy() const;

private:
    int Code_;
};

class TStatement {
public:
    TStatement(sqlite3* Db, const char* Sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // Parameters count from 1, as in SQL's ?1.
    TStatement& Bind(int Index, const QString& Value);
    TStatement& Bind(int Index, double Value);
    TStatement& Bind(int Index, std::int64_t Value);
    TStatement& Bind(int Index, int Value) { return Bind(Index, static_cast<std::int64_t>(Value)); }
    // True while a row is there to read; false when the statement is done.
    bool Step();
    void Reset();

    QString Text(int Column) const;
    double Real(int Column) const;
    std::int64_t Integer(int Column) const;
    bool IsNull(int Column) const;

private:
    sqlite3* Db_;
    sqlite3_stmt* Stmt_ = nullptr;
};

class TDatabase {
public:
    enum class TOpen { CreateIfMissing, Existing };
    // Opens (or creates) the file for reading and writing; throws when it cannot.
    explicit TDatabase(const QString& FileName, TOpen Mode = TOpen::CreateIfMissing);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    void Exec(const char* Sql);
    TStatement Prepare(const char* Sql) { return TStatement(Db_, Sql); }
    int UserVersion();
    void SetUserVersion(int Version);
    sqlite3* Handle() const { return Db_; }

private:
    sqlite3* Db_ = nullptr;
};

// BEGIN IMMEDIATE takes the write lock up front, so a second writer waits in the busy
// timeout instead of failing half-way through.
class TTransaction {
public:
    explicit TTransaction(TDatabase& Db);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();

private:
    TDatabase& Db_;
    bool Done_ = false;
};

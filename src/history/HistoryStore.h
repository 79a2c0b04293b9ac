#pragma once
// The history of checks: one SQLite database per user, one row per finished check. The table
// `checks` and its documented columns are an interface people query and scripts fill; the
// schema moves forward only, through the ordered migration steps.

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Sqlite.h"

namespace History {

// A byte count as the history keeps and reads it: a non-finite one, which no portal could
// have meant, as 0.
inline double StoredBytes(double Bytes) {
    return std::isfinite(Bytes) ? Bytes : 0.0;
}

struct TCheckRecord {
    QString Account; // the portal user name as entered
    QString Portal;  // the portal's base address
    QDateTime StartedAt;
    QDateTime EndedAt;
    bool Success = false;
    QString ErrorText;
    double DownloadBytes = 0;
    double UploadBytes = 0;
    std::int64_t ConnectionCount = 0;
    std::int64_t OnlineSeconds = 0;
    bool UnknownPage = false; // after the login, neither the user page nor a known refusal
};

// A successful check as the reports need it: when it ended (local time) and its month total.
struct TStoredCheck {
    QDateTime EndedAt; // at the UTC offset it was written with
    double DownloadBytes = 0;
    double UploadBytes = 0;
    double TotalBytes() const { return DownloadBytes + UploadBytes; }
};

// What one account's figures are composed from, read in one snapshot of the file.
struct TAccountRows {
    std::optional<TCheckRecord> LastCheck;      // the newest check, failed or not
    std::optional<TStoredCheck> LastSuccess;    // the newest successful check, of any month
    std::vector<TStoredCheck> Month;            // the successful checks of the month asked for
    std::vector<TStoredCheck> Earlier;          // ... of the months before it that were asked for
    std::optional<std::int64_t> ChecksRecorded; // every check kept, failed too; none: unknown
    std::int64_t SkippedRows = 0;               // rows the reads leave out
    // The history's count of changes to its checks when read; none in a file without it.
    std::optional<std::int64_t> Changes;
    // When the earliest row still too far ahead becomes readable (seconds since the epoch).
    std::optional<std::int64_t> NextReadableUnix;
};

struct TMonthSummary {
    QString Month;                             // "YYYY-MM", the local month of the checks
    std::optional<double> TrafficBytes;        // the month's last successful check; none if none
    std::int64_t Checks = 0;                   // every check of the month, failed ones too
    double DownloadBytes = 0, UploadBytes = 0; // the parts of TrafficBytes
};

// Step i brings a database of version i to version i + 1, inside the caller's transaction.
// Append new steps at the end; never change one that has shipped.
using TMigration = std::function<void(TDatabase&)>;
const std::vector<TMigration>& HistoryMigrations();

// For the user: how many of an account's rows the reads left out, or nothing for none.
QString SkippedRowsText(std::int64_t Count);

// "2026-12-17T00:46:17+01:00": local time with its UTC offset.
QString EndedAtText(const QDateTime& Moment);

// $XDG_STATE_HOME/kavrilo/history.sqlite3 (~/.local/state when unset or relative).
QString DefaultHistoryFile();

class THistoryStore {
public:
    // Never throws: what goes wrong is in Message(), and a store that cannot be opened
    // simply records and returns nothing.
    explicit THistoryStore(QString FileName,
                           const std::vector<TMigration>& Migrations = HistoryMigrations());
    // A connection that only reads: it never creates, migrates, moves aside or writes the
    // file, and waits at most LockWaitMs for a writer. A missing file is a history without
    // checks (not open, no message); a file of another version is not read.
    static THistoryStore Reader(QString FileName, int LockWaitMs);
    THistoryStore(THistoryStore&&) noexcept;
    ~THistoryStore();

    bool IsOpen() const { return Db != nullptr; }
    bool CanWrite() const { return Writable; }
    // For the user: why the history is not kept, or that a broken file was put aside.
    const QString& Message() const { return Message_; }
    const QString& FileName() const { return FileName_; }
    // The connection, for units that keep tables of their own here (through a migration).
    TDatabase* Database() { return Db.get(); }

    // One row in one transaction; false with the reason in Error when it was not written.
    bool Record(const TCheckRecord& Check, QString* Error = nullptr);
    // The same, throwing: an ESqliteError tells a busy database from a lasting fault.
    void Insert(const TCheckRecord& Check);

    // Every read leaves out the rows that are not valid (the column of that name: totals
    // that are no byte counts, an ended_at that is no time with an offset) and those that
    // end more than a day from now, however they came into the file. Oldest first.
    std::vector<TStoredCheck> LastSuccessful(const QString& Account, int Count);
    std::vector<TStoredCheck> MonthSuccessful(const QString& Account, const QString& Month);
    // Newest month first.
    std::vector<TMonthSummary> Months(const QString& Account);
    // How many of Account's rows the reads above leave out.
    std::int64_t SkippedRows(const QString& Account);
    // Account's newest check, failed or not.
    std::optional<TCheckRecord> LastCheck(const QString& Account);
    // Everything Account's figures for Month ("YYYY-MM") need, with the EarlierMonths before
    // it, in one read transaction. Failure says why when it could not be read.
    TAccountRows AccountRows(const QString& Account, const QString& Month, int EarlierMonths,
                             QString* Failure = nullptr);

private:
    struct TReaderTag {};
    THistoryStore(TReaderTag, QString FileName, int LockWaitMs);
    void Open();
    void OpenToRead(int LockWaitMs);
    void OpenDatabase();
    void Migrate();
    bool MoveAside();
    bool IsDamaged();
    bool PutAsideIfDamaged(const ESqliteError& Error);
    template <typename TWork>
    auto Attempt(TWork&& Work, QString* Failure = nullptr) -> decltype(Work());

    std::vector<TMigration> Migrations;
    QString FileName_;
    QString Message_;
    std::unique_ptr<TDatabase> Db;
    bool Writable = false;
    bool ReadOnly = false;
};

} // namespace History

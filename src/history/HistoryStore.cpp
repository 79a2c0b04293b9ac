#include "HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "FileIo.h"
#include "PastMonths.h"

namespace History {

namespace {

constexpr int BusyTimeoutMs = 5000;

const QString LockedText = QStringLiteral("baza je zaključana, drugi program upravo piše u nju.");

// For the user: a database held by another program says so in Croatian; anything else keeps
// SQLite's own words.
QString Reason(const std::exception& Error) {
    const auto* Sqlite = dynamic_cast<const ESqliteError*>(&Error);
    return Sqlite != nullptr && Sqlite->Busy() ? LockedText : QString::fromUtf8(Error.what());
}

bool IsCorrupt(int Code) {
    const int Primary = Code & 0xff;
    return Primary == SQLITE_NOTADB || Primary == SQLITE_CORRUPT;
}

// A clock set wrong once must not leave its check the newest for years: a check is read
// once its end is no more than a day ahead of this computer's clock.
std::int64_t LatestReadable() {
    return QDateTime::currentSecsSinceEpoch() + 86400;
}

QString Where(const QString& FileName) {
    return QStringLiteral("Povijest provjera (%1): ").arg(FileName);
}

// The folder and the file are the user's alone: the history says when they were online.
bool PrepareFolder(const QString& Folder) {
    if (QFileInfo(Folder).isDir())
        return true;
    if (!QDir().mkpath(Folder))
        return false;
    ::chmod(QFile::encodeName(Folder).constData(), 0700);
    return true;
}

bool CreatePrivateFile(const QString& FileName) {
    // An existing file is never opened here: closing any descriptor of a database drops the
    // POSIX locks every connection of this process holds on it (the writer's among them).
    if (QFileInfo(FileName).isFile())
        return true;
    const int Fd = OpenPrivateFile(FileName, O_RDONLY);
    if (Fd >= 0)
        ::close(Fd);
    return Fd >= 0;
}

// Column 3 is the offset as written ("+01:00"); a moment at a fixed offset costs no time
// zone lookup, which matters for a month of hourly checks read at every start.
TStoredCheck StoredCheck(const TStatement& Row) {
    const QString Offset = Row.Text(3);
    int Seconds = 0;
    if (Offset.size() == 6 && (Offset[0] == QLatin1Char('+') || Offset[0] == QLatin1Char('-')) &&
        Offset[3] == QLatin1Char(':')) {
        Seconds = (Offset.mid(1, 2).toInt() * 60 + Offset.mid(4, 2).toInt()) * 60;
        if (Offset[0] == QLatin1Char('-'))
            Seconds = -Seconds;
    } else if (Offset != QLatin1String("Z")) {
        return {QDateTime::fromSecsSinceEpoch(Row.Integer(0)), Row.Real(1), Row.Real(2)};
    }
    return {QDateTime::fromSecsSinceEpoch(Row.Integer(0), Qt::OffsetFromUTC, Seconds), Row.Real(1),
            Row.Real(2)};
}

} // namespace

QString SkippedRowsText(std::int64_t Count) {
    if (Count <= 0)
        return {};
    return QStringLiteral("U povijesti provjera preskočeni su neispravni zapisi: %1.").arg(Count);
}

QString EndedAtText(const QDateTime& Moment) {
    const QDateTime Local = Moment.toLocalTime();
    const int Offset = Local.offsetFromUtc();
    const int Minutes = std::abs(Offset) / 60;
    return Local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(Offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(Minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(Minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DefaultHistoryFile() {
    QString Base = qEnvironmentVariable("XDG_STATE_HOME");
    if (Base.isEmpty() || QDir::isRelativePath(Base))
        Base = QDir::homePath() + QStringLiteral("/.local/state");
    return Base + QStringLiteral("/kavrilo/history.sqlite3");
}

THistoryStore::THistoryStore(QString FileName, const std::vector<TMigration>& Migrations)
    : Migrations(Migrations), FileName_(std::move(FileName)) {
    try {
        Open();
    } catch (const std::exception& Error) {
        Db.reset();
        Writable = false;
        Message_ = Where(FileName_) + Reason(Error);
    }
}

THistoryStore::THistoryStore(THistoryStore&&) noexcept = default;
THistoryStore::~THistoryStore() = default;

THistoryStore THistoryStore::Reader(QString FileName, int LockWaitMs) {
    return THistoryStore(TReaderTag{}, std::move(FileName), LockWaitMs);
}

THistoryStore::THistoryStore(TReaderTag, QString FileName, int LockWaitMs)
    : Migrations(HistoryMigrations()), FileName_(std::move(FileName)), ReadOnly(true) {
    try {
        OpenToRead(LockWaitMs);
    } catch (const std::exception& Error) {
        Db.reset();
        Message_ = Where(FileName_) + Reason(Error);
    }
}

void THistoryStore::OpenToRead(int LockWaitMs) {
    const QFileInfo Info(FileName_);
    if (!Info.exists())
        return;
    if (!Info.isFile())
        throw std::runtime_error("to nije obična datoteka");
    // Read-write without create: a reader may have to rebuild a missing -shm or recover a
    // crashed writer's journal, which a read-only connection cannot.
    Db = std::make_unique<TDatabase>(FileName_, TDatabase::TOpen::Existing);
    sqlite3_busy_timeout(Db->Handle(), LockWaitMs);
    // A file a writer has only just created has no tables yet: no check either.
    const int Version = Db->UserVersion();
    if (Version == 0) {
        Db.reset();
        return;
    }
    // From the version whose rows carry their validity on, up to this program's own.
    constexpr int FirstReadable = 4;
    if (Version < FirstReadable || Version > static_cast<int>(Migrations.size())) {
        Db.reset();
        throw std::runtime_error(
            QStringLiteral("baza je verzije %1, a ovaj program čita verzije %2 do %3; "
                           "provjera u programu je osvježava.")
                .arg(Version)
                .arg(FirstReadable)
                .arg(Migrations.size())
                .toStdString());
    }
}

void THistoryStore::Open() {
    if (!PrepareFolder(QFileInfo(FileName_).absolutePath()))
        throw std::runtime_error("mapa se ne može napraviti");
    const QFileInfo Info(FileName_);
    // A FIFO or a device would block or mislead SQLite; only a plain file is ours to use.
    if (Info.exists() && !Info.isFile())
        throw std::runtime_error("to nije obična datoteka");
    if (!CreatePrivateFile(FileName_))
        throw std::runtime_error("datoteka se ne može napraviti");
    try {
        OpenDatabase();
        Migrate();
    } catch (const ESqliteError& Error) {
        if (!PutAsideIfDamaged(Error))
            throw;
    }
}

void THistoryStore::OpenDatabase() {
    Db = std::make_unique<TDatabase>(FileName_);
    sqlite3_busy_timeout(Db->Handle(), BusyTimeoutMs);
    Db->Exec("PRAGMA journal_mode = WAL");
    // In WAL mode this still survives a crash of the program; only a power cut may lose the
    // last check, and a check no longer waits for the disk.
    Db->Exec("PRAGMA synchronous = NORMAL");
}

// Reads the whole file: only when SQLite has already said it is damaged.
bool THistoryStore::IsDamaged() {
    if (!Db)
        return false;
    try {
        TStatement Check = Db->Prepare("PRAGMA quick_check");
        return !Check.Step() || Check.Text(0) != QLatin1String("ok");
    } catch (const ESqliteError& Error) {
        return IsCorrupt(Error.Code());
    }
}

// A damaged file shows itself by SQLite's error codes, on open or on any later statement; a
// file that is busy, locked or unreadable for another reason stays where it is.
bool THistoryStore::PutAsideIfDamaged(const ESqliteError& Error) {
    if (ReadOnly || !IsCorrupt(Error.Code()) || !IsDamaged())
        return false;
    Db.reset();
    Writable = false;
    if (!MoveAside())
        throw std::runtime_error("neispravna datoteka ne može se maknuti u stranu");
    if (!CreatePrivateFile(FileName_))
        throw std::runtime_error("datoteka se ne može napraviti");
    OpenDatabase();
    Migrate();
    return true;
}

// Runs Work on the open database. When it finds the file damaged, the file is put aside and
// Work runs once more, on the new one; any other failure gives an empty result, with the
// reason in Failure.
template <typename TWork>
auto THistoryStore::Attempt(TWork&& Work, QString* Failure) -> decltype(Work()) {
    QString Why;
    for (int Try = 0; Try < 2 && Db; ++Try) {
        try {
            return Work();
        } catch (const ESqliteError& Error) {
            Why = Reason(Error);
            try {
                if (!PutAsideIfDamaged(Error))
                    break;
            } catch (const std::exception& Again) {
                Db.reset();
                Writable = false;
                Why = QString::fromUtf8(Again.what());
                Message_ = Where(FileName_) + Why;
            }
        } catch (const std::exception& Error) {
            Why = QString::fromUtf8(Error.what());
            break;
        }
    }
    if (Failure != nullptr)
        *Failure = Where(FileName_) + (Why.isEmpty() ? QStringLiteral("nije otvorena") : Why);
    return {};
}

bool THistoryStore::MoveAside() {
    const QString Stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString Target = FileName_ + QStringLiteral(".unreadable-") + Stamp;
    for (int N = 2; QFileInfo::exists(Target); ++N)
        Target = FileName_ + QStringLiteral(".unreadable-") + Stamp + QStringLiteral("-%1").arg(N);
    if (!QFile::rename(FileName_, Target))
        return false;
    // A journal of the broken file must not be replayed into the new one.
    for (const char* Suffix : {"-wal", "-shm"})
        if (QFileInfo::exists(FileName_ + QLatin1String(Suffix)))
            QFile::rename(FileName_ + QLatin1String(Suffix), Target + QLatin1String(Suffix));
    Message_ = Where(FileName_) +
               QStringLiteral("datoteka nije bila ispravna baza; spremljena je kao %1 i "
                              "započeta je nova.")
                   .arg(QFileInfo(Target).fileName());
    return true;
}

void THistoryStore::Migrate() {
    const int Latest = static_cast<int>(Migrations.size());
    const auto Newer = [&](int Version) {
        Message_ = Where(FileName_) +
                   QStringLiteral("baza je novije verzije (%1) od ovog programa (%2); provjere se "
                                  "ne zapisuju.")
                       .arg(Version)
                       .arg(Latest);
    };
    if (const int Version = Db->UserVersion(); Version > Latest) {
        Newer(Version);
        return;
    }
    if (Db->UserVersion() < Latest) {
        TTransaction Work(*Db);
        // Another process may have migrated while this one waited for the lock.
        const int Version = Db->UserVersion();
        if (Version > Latest) {
            Newer(Version);
            return;
        }
        for (int Step = Version; Step < Latest; ++Step)
            Migrations[static_cast<std::size_t>(Step)](*Db);
        Db->SetUserVersion(Latest);
        Work.Commit();
    }
    Writable = true;
}

bool THistoryStore::Record(const TCheckRecord& Check, QString* Error) {
    if (!Writable) {
        if (Error != nullptr)
            *Error =
                Message_.isEmpty() ? Where(FileName_) + QStringLiteral("nije otvorena") : Message_;
        return false;
    }
    return Attempt(
        [&] {
            Insert(Check);
            return true;
        },
        Error);
}

void THistoryStore::Insert(const TCheckRecord& Check) {
    if (!Writable)
        throw std::runtime_error(
            (Message_.isEmpty() ? Where(FileName_) + QStringLiteral("nije otvorena") : Message_)
                .toStdString());
    TTransaction Work(*Db);
    TStatement Insert = Db->Prepare(
        "INSERT INTO checks (account, portal, started_at, ended_at, success, error_text, "
        "download_bytes, upload_bytes, connection_count, online_seconds, unknown_page) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    Insert.Bind(1, Check.Account).Bind(2, Check.Portal);
    if (Check.StartedAt.isValid())
        Insert.Bind(3, EndedAtText(Check.StartedAt));
    Insert.Bind(4, EndedAtText(Check.EndedAt))
        .Bind(5, Check.Success ? 1 : 0)
        .Bind(6, Check.ErrorText)
        .Bind(7, StoredBytes(Check.DownloadBytes))
        .Bind(8, StoredBytes(Check.UploadBytes))
        .Bind(9, Check.ConnectionCount)
        .Bind(10, Check.OnlineSeconds)
        .Bind(11, Check.UnknownPage ? 1 : 0);
    Insert.Step();
    Work.Commit();
}

namespace {

// The one rule of what a read takes for a check: a valid row (the generated column) that ends
// no more than a day ahead of this computer's clock, bound as ?9.
#define KAVRILO_READABLE " valid AND ended_unix <= ?9 "

std::vector<TStoredCheck> QueryLastSuccessful(TDatabase& Db, const QString& Account, int Count) {
    std::vector<TStoredCheck> Newest;
    TStatement Query = Db.Prepare(
        "SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20) FROM checks "
        "WHERE account = ?1 AND" KAVRILO_READABLE "AND success <> 0 "
        "ORDER BY ended_unix DESC, id DESC LIMIT ?2");
    Query.Bind(1, Account).Bind(2, Count).Bind(9, LatestReadable());
    while (Query.Step())
        Newest.push_back(StoredCheck(Query));
    std::reverse(Newest.begin(), Newest.end());
    return Newest;
}

std::vector<TStoredCheck> QueryMonth(TDatabase& Db, const QString& Account, const QString& Month) {
    std::vector<TStoredCheck> Checks;
    TStatement Query = Db.Prepare(
        "SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20) FROM checks "
        "WHERE account = ?1 AND month = ?2 AND" KAVRILO_READABLE "AND success <> 0 "
        "ORDER BY ended_unix, id");
    Query.Bind(1, Account).Bind(2, Month).Bind(9, LatestReadable());
    while (Query.Step())
        Checks.push_back(StoredCheck(Query));
    return Checks;
}

// The months come from their counts; each month's last check and its rows from the future
// are found through the index, so the cost grows with the months, not the rows.
std::vector<TMonthSummary> QueryMonths(TDatabase& Db, const QString& Account) {
    std::vector<TMonthSummary> Result;
    TStatement Query = Db.Prepare(
        "SELECT m.month, m.rows - (SELECT count(*) FROM checks c WHERE c.account = m.account "
        "AND c.month = m.month AND c.ended_unix > ?9 AND c.valid), "
        "l.download_bytes, l.upload_bytes "
        "FROM check_months m LEFT JOIN checks l ON l.id = "
        "(SELECT c.id FROM checks c WHERE c.account = m.account "
        "AND c.month = m.month AND c.ended_unix <= ?9 AND c.valid AND c.success <> 0 "
        "ORDER BY c.ended_unix DESC, c.id DESC LIMIT 1) "
        "WHERE m.account = ?1 AND m.month <> '' ORDER BY m.month DESC");
    Query.Bind(1, Account).Bind(9, LatestReadable());
    while (Query.Step()) {
        const std::int64_t Checks = Query.Integer(1);
        if (Checks <= 0)
            continue;
        TMonthSummary Month{Query.Text(0), std::nullopt, Checks};
        if (!Query.IsNull(2)) {
            Month.DownloadBytes = Query.Real(2);
            Month.UploadBytes = Query.Real(3);
            Month.TrafficBytes = Month.DownloadBytes + Month.UploadBytes;
        }
        Result.push_back(Month);
    }
    return Result;
}

std::int64_t QuerySkippedRows(TDatabase& Db, const QString& Account) {
    TStatement Query = Db.Prepare(
        "SELECT (SELECT coalesce(sum(rows), 0) FROM check_months WHERE account = ?1 AND "
        "month = '') + (SELECT count(*) FROM checks WHERE account = ?1 AND ended_unix > ?9 "
        "AND valid)");
    Query.Bind(1, Account).Bind(9, LatestReadable());
    return Query.Step() ? Query.Integer(0) : std::int64_t{0};
}

std::int64_t QueryChecksRecorded(TDatabase& Db, const QString& Account) {
    TStatement Query = Db.Prepare(
        "SELECT (SELECT coalesce(sum(rows), 0) FROM check_months WHERE account = ?1 AND "
        "month <> '') - (SELECT count(*) FROM checks WHERE account = ?1 AND ended_unix > ?9 "
        "AND valid)");
    Query.Bind(1, Account).Bind(9, LatestReadable());
    return Query.Step() ? Query.Integer(0) : std::int64_t{0};
}

// The first version whose checks say whether the page after the login was unknown; a reader
// may meet an older file.
constexpr int UnknownPageVersion = 8;

std::optional<TCheckRecord> QueryLastCheck(TDatabase& Db, const QString& Account) {
    const std::string Sql =
        std::string("SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20), "
                    "success, error_text, ") +
        (Db.UserVersion() >= UnknownPageVersion ? "unknown_page" : "0") +
        " FROM checks WHERE account = ?1 AND" KAVRILO_READABLE
        "ORDER BY ended_unix DESC, id DESC LIMIT 1";
    TStatement Query = Db.Prepare(Sql.c_str());
    Query.Bind(1, Account).Bind(9, LatestReadable());
    if (!Query.Step())
        return std::nullopt;
    const TStoredCheck Moment = StoredCheck(Query);
    TCheckRecord Check;
    Check.Account = Account;
    Check.EndedAt = Moment.EndedAt;
    Check.Success = Query.Integer(4) != 0;
    Check.ErrorText = Query.Text(5);
    Check.UnknownPage = Query.Integer(6) != 0;
    Check.DownloadBytes = Moment.DownloadBytes;
    Check.UploadBytes = Moment.UploadBytes;
    return Check;
}

// A row too far ahead now is read once it ends no more than a day ahead.
std::optional<std::int64_t> QueryNextReadable(TDatabase& Db, const QString& Account) {
    TStatement Query = Db.Prepare("SELECT min(ended_unix) - 86400 FROM checks WHERE account = ?1 "
                                  "AND valid AND ended_unix > ?9");
    Query.Bind(1, Account).Bind(9, LatestReadable());
    if (!Query.Step() || Query.IsNull(0))
        return std::nullopt;
    return Query.Integer(0);
}

#undef KAVRILO_READABLE

std::optional<std::int64_t> QueryChanges(TDatabase& Db) {
    TStatement Exists =
        Db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'check_changes'");
    if (!Exists.Step())
        return std::nullopt;
    TStatement Query = Db.Prepare("SELECT n FROM check_changes WHERE id = 1");
    return Query.Step() ? std::optional(Query.Integer(0)) : std::nullopt;
}

// A read transaction: every query inside sees one state of the file.
class TReadSnapshot {
public:
    explicit TReadSnapshot(TDatabase& Db) : Db_(Db) { Db_.Exec("BEGIN"); }
    ~TReadSnapshot() {
        try {
            Db_.Exec("COMMIT");
        } catch (...) {
            // Nothing was written; a failed end of a read changes nothing.
        }
    }
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    TDatabase& Db_;
};

} // namespace

std::vector<TStoredCheck> THistoryStore::LastSuccessful(const QString& Account, int Count) {
    return Attempt([&] { return QueryLastSuccessful(*Db, Account, Count); });
}

std::vector<TStoredCheck> THistoryStore::MonthSuccessful(const QString& Account,
                                                         const QString& Month) {
    return Attempt([&] { return QueryMonth(*Db, Account, Month); });
}

std::vector<TMonthSummary> THistoryStore::Months(const QString& Account) {
    return Attempt([&] { return QueryMonths(*Db, Account); });
}

std::int64_t THistoryStore::SkippedRows(const QString& Account) {
    return Attempt([&] { return QuerySkippedRows(*Db, Account); });
}

std::optional<TCheckRecord> THistoryStore::LastCheck(const QString& Account) {
    return Attempt([&] { return QueryLastCheck(*Db, Account); });
}

TAccountRows THistoryStore::AccountRows(const QString& Account, const QString& Month,
                                        int EarlierMonths, QString* Failure) {
    if (!Db) {
        if (Failure != nullptr)
            *Failure = Message_;
        return {};
    }
    return Attempt(
        [&] {
            const TReadSnapshot Snapshot(*Db);
            TAccountRows Rows;
            Rows.LastCheck = QueryLastCheck(*Db, Account);
            if (const auto Newest = QueryLastSuccessful(*Db, Account, 1); !Newest.empty())
                Rows.LastSuccess = Newest.back();
            Rows.Month = QueryMonth(*Db, Account, Month);
            for (const QString& Before : MonthsBefore(Month, EarlierMonths)) {
                const auto Checks = QueryMonth(*Db, Account, Before);
                Rows.Earlier.insert(Rows.Earlier.end(), Checks.begin(), Checks.end());
            }
            Rows.ChecksRecorded = QueryChecksRecorded(*Db, Account);
            Rows.SkippedRows = QuerySkippedRows(*Db, Account);
            Rows.Changes = QueryChanges(*Db);
            Rows.NextReadableUnix = QueryNextReadable(*Db, Account);
            return Rows;
        },
        Failure);
}

} // namespace History

#include "HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "FileIo.h"

namespace History {

namespace {

constexpr int BusyTimeoutMs = 5000;

bool IsCorrupt(int Code) {
    const int Primary = Code & 0xff;
    return Primary == SQLITE_NOTADB || Primary == SQLITE_CORRUPT;
}

double Finite(double Value) {
    return std::isfinite(Value) ? Value : 0.0;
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
        Message_ = Where(FileName_) + QString::fromUtf8(Error.what());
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
    if (!IsCorrupt(Error.Code()) || !IsDamaged())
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
            Why = QString::fromUtf8(Error.what());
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
        "download_bytes, upload_bytes, connection_count, online_seconds) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    Insert.Bind(1, Check.Account).Bind(2, Check.Portal);
    if (Check.StartedAt.isValid())
        Insert.Bind(3, EndedAtText(Check.StartedAt));
    Insert.Bind(4, EndedAtText(Check.EndedAt))
        .Bind(5, Check.Success ? 1 : 0)
        .Bind(6, Check.ErrorText)
        .Bind(7, Finite(Check.DownloadBytes))
        .Bind(8, Finite(Check.UploadBytes))
        .Bind(9, Check.ConnectionCount)
        .Bind(10, Check.OnlineSeconds);
    Insert.Step();
    Work.Commit();
}

std::vector<TStoredCheck> THistoryStore::LastSuccessful(const QString& Account, int Count) {
    auto Checks = Attempt([&] {
        std::vector<TStoredCheck> Newest;
        TStatement Query = Db->Prepare(
            "SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20) FROM checks "
            "WHERE account = ?1 AND ended_unix <= ?3 AND valid AND success <> 0 "
            "ORDER BY ended_unix DESC, id DESC LIMIT ?2");
        Query.Bind(1, Account).Bind(2, Count).Bind(3, LatestReadable());
        while (Query.Step())
            Newest.push_back(StoredCheck(Query));
        return Newest;
    });
    std::reverse(Checks.begin(), Checks.end());
    return Checks;
}

std::vector<TStoredCheck> THistoryStore::MonthSuccessful(const QString& Account,
                                                         const QString& Month) {
    return Attempt([&] {
        std::vector<TStoredCheck> Checks;
        TStatement Query = Db->Prepare(
            "SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20) FROM checks "
            "WHERE account = ?1 AND month = ?2 AND ended_unix <= ?3 AND valid AND success <> 0 "
            "ORDER BY ended_unix, id");
        Query.Bind(1, Account).Bind(2, Month).Bind(3, LatestReadable());
        while (Query.Step())
            Checks.push_back(StoredCheck(Query));
        return Checks;
    });
}

// The months come from their counts; each month's last check and its rows from the future
// are found through the index, so the cost grows with the months, not the rows.
std::vector<TMonthSummary> THistoryStore::Months(const QString& Account) {
    return Attempt([&] {
        std::vector<TMonthSummary> Result;
        TStatement Query = Db->Prepare(
            "SELECT m.month, m.rows - (SELECT count(*) FROM checks c WHERE c.account = m.account "
            "AND c.month = m.month AND c.ended_unix > ?2 AND c.valid), "
            "(SELECT c.download_bytes + c.upload_bytes FROM checks c WHERE c.account = m.account "
            "AND c.month = m.month AND c.ended_unix <= ?2 AND c.valid AND c.success <> 0 "
            "ORDER BY c.ended_unix DESC, c.id DESC LIMIT 1) "
            "FROM check_months m WHERE m.account = ?1 AND m.month <> '' ORDER BY m.month DESC");
        Query.Bind(1, Account).Bind(2, LatestReadable());
        while (Query.Step())
            if (const std::int64_t Checks = Query.Integer(1); Checks > 0)
                Result.push_back({Query.Text(0),
                                  Query.IsNull(2) ? std::nullopt : std::optional(Query.Real(2)),
                                  Checks});
        return Result;
    });
}

std::int64_t THistoryStore::SkippedRows(const QString& Account) {
    return Attempt([&] {
        TStatement Query = Db->Prepare(
            "SELECT (SELECT coalesce(sum(rows), 0) FROM check_months WHERE account = ?1 AND "
            "month = '') + (SELECT count(*) FROM checks WHERE account = ?1 AND ended_unix > ?2 "
            "AND valid)");
        Query.Bind(1, Account).Bind(2, LatestReadable());
        return Query.Step() ? Query.Integer(0) : std::int64_t{0};
    });
}

} // namespace History

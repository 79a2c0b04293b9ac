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
    : FileName_(std::move(FileName)) {
    try {
        Open(Migrations);
    } catch (const std::exception& Error) {
        Db.reset();
        Writable = false;
        Message_ = Where(FileName_) + QString::fromUtf8(Error.what());
    }
}

void THistoryStore::Open(const std::vector<TMigration>& Migrations) {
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
    } catch (const ESqliteError& Error) {
        if (!IsCorrupt(Error.Code()))
            throw;
        Db.reset();
        if (!MoveAside())
            throw std::runtime_error("neispravna datoteka ne može se maknuti u stranu");
        if (!CreatePrivateFile(FileName_))
            throw std::runtime_error("datoteka se ne može napraviti");
        OpenDatabase();
    }
    Migrate(Migrations);
}

void THistoryStore::OpenDatabase() {
    Db = std::make_unique<TDatabase>(FileName_);
    sqlite3_busy_timeout(Db->Handle(), BusyTimeoutMs);
    {
        TStatement Check = Db->Prepare("PRAGMA quick_check");
        if (!Check.Step() || Check.Text(0) != QLatin1String("ok"))
            throw ESqliteError(SQLITE_CORRUPT, "quick_check failed");
    }
    Db->Exec("PRAGMA journal_mode = WAL");
    // In WAL mode this still survives a crash of the program; only a power cut may lose the
    // last check, and a check no longer waits for the disk.
    Db->Exec("PRAGMA synchronous = NORMAL");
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

void THistoryStore::Migrate(const std::vector<TMigration>& Migrations) {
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
    const auto Fail = [&](const QString& Why) {
        if (Error != nullptr)
            *Error = Why;
        return false;
    };
    if (!Writable)
        return Fail(Message_.isEmpty() ? Where(FileName_) + QStringLiteral("nije otvorena")
                                       : Message_);
    try {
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
        return true;
    } catch (const std::exception& E) {
        return Fail(Where(FileName_) + QString::fromUtf8(E.what()));
    }
}

std::vector<TStoredCheck> THistoryStore::LastSuccessful(const QString& Account, int Count) {
    std::vector<TStoredCheck> Checks;
    if (!Db)
        return Checks;
    try {
        TStatement Query =
            Db->Prepare("SELECT ended_unix, download_bytes, upload_bytes FROM checks "
                        "WHERE account = ?1 AND ended_unix IS NOT NULL AND success <> 0 "
                        "ORDER BY ended_unix DESC, id DESC LIMIT ?2");
        Query.Bind(1, Account).Bind(2, Count);
        while (Query.Step())
            Checks.push_back(StoredCheck(Query));
    } catch (const std::exception&) {
        Checks.clear();
    }
    std::reverse(Checks.begin(), Checks.end());
    return Checks;
}

std::vector<TStoredCheck> THistoryStore::MonthSuccessful(const QString& Account,
                                                         const QString& Month) {
    std::vector<TStoredCheck> Checks;
    if (!Db)
        return Checks;
    try {
        TStatement Query = Db->Prepare(
            "SELECT ended_unix, download_bytes, upload_bytes, substr(ended_at, 20) FROM checks "
            "WHERE account = ?1 AND month = ?2 AND ended_unix IS NOT NULL AND success <> 0 "
            "ORDER BY ended_unix, id");
        Query.Bind(1, Account).Bind(2, Month);
        while (Query.Step())
            Checks.push_back(StoredCheck(Query));
    } catch (const std::exception&) {
        Checks.clear();
    }
    return Checks;
}

std::vector<TMonthSummary> THistoryStore::Months(const QString& Account) {
    std::vector<TMonthSummary> Result;
    if (!Db)
        return Result;
    try {
        TStatement Counts = Db->Prepare(
            "SELECT month, COUNT(*) FROM checks WHERE account = ?1 AND ended_unix IS NOT NULL "
            "GROUP BY month ORDER BY month DESC");
        Counts.Bind(1, Account);
        while (Counts.Step())
            Result.push_back({Counts.Text(0), std::nullopt, Counts.Integer(1)});
        // With max() SQLite takes the bare columns from the row that holds the maximum.
        TStatement Last = Db->Prepare(
            "SELECT month, max(ended_unix), download_bytes + upload_bytes FROM checks "
            "WHERE account = ?1 AND ended_unix IS NOT NULL AND success <> 0 GROUP BY month");
        Last.Bind(1, Account);
        while (Last.Step()) {
            const QString Month = Last.Text(0);
            for (TMonthSummary& Summary : Result)
                if (Summary.Month == Month)
                    Summary.TrafficBytes = Last.Real(2);
        }
    } catch (const std::exception&) {
        Result.clear();
    }
    return Result;
}

} // namespace History

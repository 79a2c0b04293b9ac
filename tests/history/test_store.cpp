/*
 * Exercises the SQLite check history through THistoryStore. It covers a private WAL file with the
 * documented checks columns, and reads that leave out failed, undated, malformed and other
 * accounts' rows. It also covers migration by a list of steps whose count is kept in user_version,
 * refusal to write a newer schema, and setting unreadable files aside. Each test gets its own
 * temporary directory, writes checks through the store and inspects the file through a separate
 * sqlite3 connection, including hand edits that the per-month counts must follow. Some tests add a
 * second thread or a sqlite3 process holding the same file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <ctime>
#include <sys/stat.h>
#include <thread>

#include "HistoryStore.h"
#include "Projection.h"
#include "Zagreb.h"

using namespace History;

namespace {

// ended_at is written in local time: the cases are written for a zone with summer time.
class HistoryStoreTest : public testing::Test {
protected:
    // Removed with its contents when the fixture ends, so each test starts without a database
    // file.
    QTemporaryDir Dir;
    // Two folders deep, so opening the store must also create the missing directories.
    QString File() const { return Dir.filePath(QStringLiteral("state/kavrilo/history.sqlite3")); }

    // A check's MB is split three to one between download and upload. A failed check carries an
    // error text and zero bytes.
    static TCheckRecord Check(const QString& When, double MB, bool Success = true,
                              const QString& Account = QStringLiteral("ivan")) {
        TCheckRecord R;
        R.Account = Account;
        R.Portal = QStringLiteral("https://korisnici.example");
        R.EndedAt = QDateTime::fromString(When, Qt::ISODate);
        R.Success = Success;
        R.ErrorText = Success ? QString() : QStringLiteral("Pogrešna lozinka.");
        R.DownloadBytes = Success ? MB * 0.75 * 1048576 : 0;
        R.UploadBytes = Success ? MB * 0.25 * 1048576 : 0;
        R.ConnectionCount = 3;
        R.OnlineSeconds = 3600;
        return R;
    }

    // Straight SQL as a person with the sqlite3 tool would run it.
    QStringList Query(const char* Sql) const {
        // A fresh connection for each call, closed at the end, so queries see what other
        // connections committed and never hold the file between calls.
        sqlite3* Db = nullptr;
        EXPECT_EQ(sqlite3_open(File().toUtf8().constData(), &Db), SQLITE_OK);
        QStringList Rows;
        sqlite3_exec(
            Db, Sql,
            [](void* Out, int Count, char** Values, char**) {
                QStringList Row;
                for (int I = 0; I < Count; ++I)
                    Row << QString::fromUtf8(Values[I] != nullptr ? Values[I] : "NULL");
                // Columns are joined with '|', one string per row, to match the expected lists in
                // the tests.
                static_cast<QStringList*>(Out)->append(Row.join(QLatin1Char('|')));
                return 0;
            },
            &Rows, nullptr);
        sqlite3_close(Db);
        return Rows;
    }

    static mode_t Mode(const QString& Path) {
        struct stat Info {};
        EXPECT_EQ(::stat(QFile::encodeName(Path).constData(), &Info), 0);
        // Only the permission bits, so 0600 and 0700 compare directly.
        return Info.st_mode & 0777;
    }

    // The copies the store makes of a file it could not read, named after the database with an
    // unreadable- suffix.
    QStringList AsideFiles() const {
        return QDir(QFileInfo(File()).absolutePath())
            .entryList({QStringLiteral("history.sqlite3.unreadable-*")}, QDir::Files);
    }
};

TEST_F(HistoryStoreTest, NewStoreIsPrivateWalAndKeepsTheDocumentedColumns) {
    THistoryStore Store(File());
    ASSERT_TRUE(Store.CanWrite()) << Store.Message().toStdString();
    EXPECT_TRUE(Store.Message().isEmpty());
    // The file and its folder must be owner-only.
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(QFileInfo(File()).absolutePath()), 0700u);
    ASSERT_TRUE(Store.Record(Check(QStringLiteral("2026-12-17T00:46:17+01:00"), 1024)));
    // The write-ahead log appears only after the first write, and it must be private too.
    EXPECT_EQ(Mode(File() + QStringLiteral("-wal")), 0600u);

    EXPECT_EQ(Query("PRAGMA journal_mode"), QStringList{"wal"});
    // The schema version equals the number of migration steps.
    EXPECT_EQ(Query("PRAGMA user_version"),
              QStringList{QString::number(HistoryMigrations().size())});
    // 1024 MB splits into 805306368 download and 268435456 upload bytes, stored as reals. ended_at
    // keeps the offset it was written with, and a successful check stores an empty error text.
    EXPECT_EQ(Query("SELECT account, portal, ended_at, success, error_text, download_bytes, "
                    "upload_bytes, connection_count, online_seconds FROM checks"),
              QStringList{"ivan|https://korisnici.example|2026-12-17T00:46:17+01:00|1||"
                          "805306368.0|268435456.0|3|3600"});
}

TEST_F(HistoryStoreTest, ReadsRowsThatAScriptInsertedWithTheDocumentedColumnsOnly) {
    { THistoryStore Store(File()); }
    // Only the documented columns are filled. Of ana's rows, one failed, one has no valid date,
    // and the last row belongs to bob.
    Query("INSERT INTO checks (account, portal, ended_at, success, error_text, download_bytes, "
          "upload_bytes, connection_count, online_seconds) VALUES "
          "('ana', 'https://p', '2026-11-30T23:00:00+01:00', 1, '', 1048576, 0, 1, 10),"
          "('ana', 'https://p', '2026-12-02T10:00:00+01:00', 1, '', 2097152, 1048576, 2, 20),"
          "('ana', 'https://p', '2026-12-03T10:00:00+01:00', 0, 'x', 0, 0, 0, 0),"
          "('ana', 'https://p', 'not a date', 1, '', 9, 9, 9, 9),"
          "('bob', 'https://p', '2026-12-04T10:00:00+01:00', 1, '', 5, 5, 1, 1)");
    THistoryStore Store(File());
    // Up to 75 rows are asked for; fewer exist, so every successful dated row of ana comes back,
    // oldest first.
    const auto Last = Store.LastSuccessful(QStringLiteral("ana"), 75);
    ASSERT_EQ(Last.size(), 2u); // failed, undated and other accounts' rows left out
    EXPECT_EQ(Last[0].EndedAt, QDateTime::fromString("2026-11-30T23:00:00+01:00", Qt::ISODate));
    // The December row's total is 2097152 + 1048576 = 3145728 bytes.
    EXPECT_DOUBLE_EQ(Last[1].TotalBytes(), 3145728);
    EXPECT_EQ(Store.MonthSuccessful(QStringLiteral("ana"), QStringLiteral("2026-12")).size(), 1u);

    // Months come newest first.
    const auto Months = Store.Months(QStringLiteral("ana"));
    ASSERT_EQ(Months.size(), 2u);
    EXPECT_EQ(Months[0].Month, "2026-12");
    EXPECT_EQ(Months[0].Checks, 2); // the failed check counts, its zero total does not
    EXPECT_DOUBLE_EQ(Months[0].TrafficBytes.value_or(-1), 3145728);
    EXPECT_EQ(Months[1].Month, "2026-11");
}

TEST_F(HistoryStoreTest, LastSuccessfulGivesTheNewestOldestFirstAndMonthsTheLastCheck) {
    THistoryStore Store(File());
    // 28 daily checks at 10, 20, up to 280 MB, then a failed check late on 28 February and a 5 MB
    // check just after midnight on 1 March.
    for (int Day = 1; Day <= 28; ++Day)
        Store.Record(Check(QStringLiteral("2026-02-%1T12:00:00+01:00").arg(Day, 2, 10, QChar('0')),
                           Day * 10.0));
    Store.Record(Check(QStringLiteral("2026-02-28T13:00:00+01:00"), 0, false));
    Store.Record(Check(QStringLiteral("2026-03-01T00:30:00+01:00"), 5));
    // The three newest successful checks, oldest first: 27 February (270 MB), 28 February (280 MB)
    // and 1 March (5 MB).
    const auto Last = Store.LastSuccessful(QStringLiteral("ivan"), 3);
    ASSERT_EQ(Last.size(), 3u);
    EXPECT_DOUBLE_EQ(Last[0].TotalBytes(), 270 * 1048576.0);
    EXPECT_DOUBLE_EQ(Last[2].TotalBytes(), 5 * 1048576.0);
    const auto Months = Store.Months(QStringLiteral("ivan"));
    ASSERT_EQ(Months.size(), 2u);
    EXPECT_EQ(Months[1].Month, "2026-02");
    // 28 successful checks plus the failed one. The month's traffic is its last successful total,
    // 280 MB, not a sum of the checks.
    EXPECT_EQ(Months[1].Checks, 29);
    EXPECT_DOUBLE_EQ(*Months[1].TrafficBytes, 280 * 1048576.0);
}

TEST_F(HistoryStoreTest, OlderVersionIsMigratedForwardKeepingItsRows) {
    const auto& Steps = HistoryMigrations();
    { THistoryStore First(File(), {Steps.front()}); }
    Query("INSERT INTO checks (account, ended_at, success, download_bytes) VALUES "
          "('ivan', '2026-12-01T08:00:00+01:00', 1, 1048576)");
    ASSERT_EQ(Query("PRAGMA user_version"), QStringList{"1"});

    // Another unit's table arrives as one more step at the end of the list.
    auto Extended = Steps;
    // Opening with the longer list runs the steps past the file's version. The old row survives,
    // the notes table is created, and user_version becomes the extended list's length.
    Extended.push_back([](TDatabase& Db) { Db.Exec("CREATE TABLE notes (text TEXT)"); });
    THistoryStore Store(File(), Extended);
    ASSERT_TRUE(Store.CanWrite()) << Store.Message().toStdString();
    EXPECT_EQ(Query("PRAGMA user_version"), QStringList{QString::number(Extended.size())});
    EXPECT_EQ(Query("SELECT count(*) FROM notes"), QStringList{"0"});
    EXPECT_EQ(Store.LastSuccessful(QStringLiteral("ivan"), 75).size(), 1u);
    // The row inserted under version 1 is included in the month count, so migrating counts rows
    // already present.
    EXPECT_EQ(Store.Months(QStringLiteral("ivan")).at(0).Checks, 1); // counted when migrated
    // A later step gives checks an index.
    EXPECT_FALSE(Query("PRAGMA index_list(checks)").isEmpty());
}

// An unknown page after the login is kept with its check; a reader of a file from before the
// column (a panel's poll before the program migrated it) reads that check as no such page.
TEST_F(HistoryStoreTest, AnUnknownPageIsKeptAndAnOlderFileReadsAsNone) {
    {
        const auto& Steps = HistoryMigrations();
        // Every step but the last, so this file has no unknown_page column yet.
        THistoryStore Older(File(), {Steps.begin(), Steps.end() - 1});
        ASSERT_TRUE(Older.CanWrite());
        Query("INSERT INTO checks (account, ended_at, success, error_text) VALUES "
              "('ivan', '2026-12-01T08:00:00+01:00', 0, 'x')");
    }
    const auto LastRead = [&] {
        // A separate reader built anew for each call, so it sees the file's schema at that moment.
        // On the older schema it reports no unknown page rather than failing.
        return THistoryStore::Reader(File(), 100).LastCheck(QStringLiteral("ivan"));
    };
    ASSERT_TRUE(LastRead().has_value());
    EXPECT_FALSE(LastRead()->UnknownPage);

    THistoryStore Store(File());
    TCheckRecord Unknown = Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 0, false);
    Unknown.UnknownPage = true;
    ASSERT_TRUE(Store.Record(Unknown));
    EXPECT_TRUE(Store.LastCheck(QStringLiteral("ivan"))->UnknownPage);
    EXPECT_TRUE(LastRead()->UnknownPage);
    // The row from before the column reads 0 after migration; the new row stores 1.
    EXPECT_EQ(Query("SELECT unknown_page FROM checks ORDER BY ended_at"), (QStringList{"0", "1"}));
}

TEST_F(HistoryStoreTest, NewerVersionIsReadButNeverWritten) {
    { THistoryStore Store(File()); }
    // Both statements run in one exec: the row lands, and the version is raised past any the store
    // knows.
    Query("INSERT INTO checks (account, ended_at, success) VALUES "
          "('ivan', '2026-12-01T08:00:00+01:00', 1); PRAGMA user_version = 99");
    THistoryStore Store(File());
    EXPECT_FALSE(Store.CanWrite());
    // The message names the newer version the file carries.
    EXPECT_TRUE(Store.Message().contains(QStringLiteral("novije verzije (99)")));
    QString Error;
    // The refusal comes back both as false and as error text, and no row is written.
    EXPECT_FALSE(Store.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 1), &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(Query("SELECT count(*) FROM checks"), QStringList{"1"});
    EXPECT_EQ(Query("PRAGMA user_version"), QStringList{"99"});
    EXPECT_EQ(Store.LastSuccessful(QStringLiteral("ivan"), 75).size(), 1u);
    // A newer file can still be read, so it is not set aside.
    EXPECT_TRUE(AsideFiles().isEmpty());
}

TEST_F(HistoryStoreTest, UnreadableFileIsKeptAsideAndANewOneStarted) {
    struct Case {
        const char* Name;
        // Damages the file before the store opens it.
        std::function<void()> Spoil;
    };
    const std::vector<Case> Cases{
        {"NotADatabase",
         [&] {
             QFile F(File());
             ASSERT_TRUE(F.open(QIODevice::WriteOnly));
             // 8192 bytes of 'x' carry no SQLite header at all.
             F.write(QByteArray(8192, 'x'));
         }},
        {"CorruptPages", [&] {
             {
                 THistoryStore Store(File());
                 // 400 rows make the table span several pages, so the damage can land past the
                 // header page.
                 for (int I = 0; I < 400; ++I)
                     Store.Record(Check(QStringLiteral("2026-12-01T08:00:00+01:00"), I));
             }
             QFile F(File());
             ASSERT_TRUE(F.open(QIODevice::ReadWrite));
             F.seek(4096 + 100); // inside the table's pages, past the header
             // Three pages of filler go over the table's pages while the header stays intact, so
             // the damage shows only when a read reaches them.
             F.write(QByteArray(3 * 4096, '\xA5'));
         }}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case starts from an empty folder, so exactly one aside file is expected.
        QDir(QFileInfo(File()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(File()).absolutePath());
        C.Spoil();
        QFile Original(File());
        ASSERT_TRUE(Original.open(QIODevice::ReadOnly));
        // The spoiled bytes are kept to prove the aside copy is exact.
        const QByteArray Bytes = Original.readAll();
        Original.close();

        // Found by SQLite on open or at the first statement that meets a damaged page.
        THistoryStore Store(File());
        // These reads reach the damaged pages, so the store has met the damage before the checks
        // below.
        Store.LastSuccessful(QStringLiteral("ivan"), 75);
        Store.Months(QStringLiteral("ivan"));
        EXPECT_TRUE(Store.CanWrite()) << Store.Message().toStdString();
        const QStringList Aside = AsideFiles();
        // One aside file, named in the message and byte for byte the spoiled file. The fresh
        // database then takes a write and holds just that row.
        ASSERT_EQ(Aside.size(), 1);
        EXPECT_TRUE(Store.Message().contains(Aside.first())) << Store.Message().toStdString();
        QFile Kept(QFileInfo(File()).absolutePath() + QLatin1Char('/') + Aside.first());
        ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(Kept.readAll(), Bytes);
        EXPECT_TRUE(Store.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 1)));
        EXPECT_EQ(Store.LastSuccessful(QStringLiteral("ivan"), 75).size(), 1u);
    }
}

TEST_F(HistoryStoreTest, PathThatIsNoFileLeavesTheHistoryOffWithoutThrowing) {
    // mkpath makes the database path a folder, so no database can be opened there.
    QDir().mkpath(File()); // a folder where the database should be
    THistoryStore Store(File());
    EXPECT_FALSE(Store.IsOpen());
    EXPECT_FALSE(Store.Message().isEmpty());
    EXPECT_FALSE(Store.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 1)));
    EXPECT_TRUE(Store.LastSuccessful(QStringLiteral("ivan"), 75).empty());
    // The folder is neither removed nor moved aside.
    EXPECT_TRUE(QFileInfo(File()).isDir());
}

TEST_F(HistoryStoreTest, TwoWritersAtOnceLoseNothing) {
    { THistoryStore Store(File()); }
    constexpr int PerWriter = 150;
    auto Writer = [this](const QString& Account) {
        // Each thread opens its own store on the same file.
        THistoryStore Store(File());
        for (int I = 0; I < PerWriter; ++I)
            EXPECT_TRUE(
                Store.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), I, true, Account)));
    };
    std::thread A(Writer, QStringLiteral("a"));
    std::thread B(Writer, QStringLiteral("b"));
    A.join();
    B.join();
    // 150 rows for each account means no insert was lost to the other writer's lock.
    EXPECT_EQ(Query("SELECT account, count(*) FROM checks GROUP BY account ORDER BY account"),
              (QStringList{"a|150", "b|150"}));
}

// Rows a script put in: each case is one row beside two good ones, and every read must see
// only what it would see without the row, or the row itself where it is sound.
TEST_F(HistoryStoreTest, HostileRowsAreLeftOutOfEveryReadAndCounted) {
    // Dates are relative to now, because how far ahead a row lies decides whether it is kept.
    const QDateTime Now = QDateTime::currentDateTime();
    const auto At = [&](qint64 Seconds) { return EndedAtText(Now.addSecs(Seconds)); };
    struct Case {
        const char* Name;
        QString EndedAt;
        const char* Download;
        bool Kept;
    };
    // These downloads are left out: past 2^53, negative, text or infinite; 2^53 itself is kept.
    // These ended_at values are left out: not ISO with an offset, impossible dates, offsets past
    // 14 hours, years 0 and 9999, and two days ahead. Twelve hours ahead and a UTC time are kept.
    const std::vector<Case> Cases{
        {"Infinite", At(-1800), "9e999", false},
        {"Huge", At(-1800), "1e300", false},
        {"Negative", At(-1800), "-5000000000", false},
        {"Text", At(-1800), "'lots'", false},
        {"PastTwoTo53", At(-1800), "18014398509481984.0", false},
        {"TwoTo53", At(-1800), "9007199254740992", true},
        {"JulianDay", "2461000.5", "1", false},
        {"NoOffset", At(-1800).left(19), "1", false},
        {"SpaceForT", At(-1800).replace(10, 1, QLatin1Char(' ')), "1", false},
        {"ThirtiethFebruary", "2026-02-30T10:00:00+01:00", "1", false},
        {"Hour24", "2026-12-01T24:00:00+01:00", "1", false},
        {"OffsetPast14Hours", "2026-12-01T10:00:00+15:00", "1", false},
        {"YearZero", "0000-01-01T00:00:00+01:00", "1", false},
        {"Year9999", "9999-12-31T23:00:00+01:00", "1", false},
        {"TwoDaysAhead", At(2 * 86400), "1", false},
        {"HalfADayAhead", At(12 * 3600), "1", true},
        {"Utc", Now.toUTC().addSecs(-1800).toString(Qt::ISODate), "1", true},
    };
    const auto Sql = [](const QString& EndedAt, const char* Download) {
        // Download is pasted in raw, so a case can give a number, a quoted text or an out-of-range
        // literal.
        return QStringLiteral("INSERT INTO checks (account, ended_at, success, download_bytes, "
                              "upload_bytes) VALUES ('ana', '%1', 1, %2, 0)")
            .arg(EndedAt, QLatin1String(Download))
            .toUtf8();
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case gets a new file whose two good rows are one and two hours old.
        QDir(QFileInfo(File()).absolutePath()).removeRecursively();
        { THistoryStore Create(File()); }
        Query(Sql(At(-7200), "1048576").constData());
        Query(Sql(At(-3600), "2097152").constData());
        Query(Sql(C.EndedAt, C.Download).constData());
        const QString Ana = QStringLiteral("ana");
        const std::size_t Read = C.Kept ? 3 : 2;

        THistoryStore Store(File());
        // A left-out row is counted in SkippedRows, so it can be seen that the history holds a row
        // no read uses.
        EXPECT_EQ(Store.SkippedRows(Ana), C.Kept ? 0 : 1);
        const auto Last = Store.LastSuccessful(Ana, 75);
        ASSERT_EQ(Last.size(), Read);
        for (const TStoredCheck& Row : Last) {
            EXPECT_TRUE(Row.EndedAt.isValid());
            EXPECT_LE(Row.TotalBytes(), 9007199254740992.0);
        }
        if (!C.Kept) {
            // With the row left out, the newest row is the good one from an hour ago, with 2097152
            // bytes.
            EXPECT_DOUBLE_EQ(Last.back().TotalBytes(), 2097152);
        }
        const auto Months = Store.Months(Ana);
        std::int64_t Checks = 0;
        for (const TMonthSummary& M : Months) {
            EXPECT_TRUE(QDate::fromString(M.Month + QStringLiteral("-01"), Qt::ISODate).isValid())
                << M.Month.toStdString();
            Checks += M.Checks;
        }
        // The months' counts add up to the rows read, so a left-out row counts in no month, and no
        // month key is malformed.
        EXPECT_EQ(Checks, static_cast<std::int64_t>(Read));
        ASSERT_FALSE(Months.empty());
        // The newest month's traffic is the newest row's total.
        EXPECT_DOUBLE_EQ(Months.front().TrafficBytes.value_or(-1), Last.back().TotalBytes());
        std::size_t InMonths = 0;
        for (const TMonthSummary& M : Months)
            InMonths += Store.MonthSuccessful(Ana, M.Month).size();
        // Reading month by month finds the same rows, none twice and none lost.
        EXPECT_EQ(InMonths, Read);
    }
}

// What a person may do with the sqlite3 tool: the months' counts follow deletes and edits.
TEST_F(HistoryStoreTest, MonthCountsFollowRowsDeletedOrEditedByHand) {
    THistoryStore Store(File());
    // One October check and three November checks for ivan, 100 MB each.
    for (const char* When : {"2026-10-05T10:00:00+02:00", "2026-11-05T10:00:00+01:00",
                             "2026-11-06T10:00:00+01:00", "2026-11-07T10:00:00+01:00"})
        ASSERT_TRUE(Store.Record(Check(QString::fromLatin1(When), 100)));
    // After these edits, ivan's November holds only the check from 5 November: the one from 6
    // November moves to bob, and the one from 7 November loses its date and is skipped.
    Query("DELETE FROM checks WHERE ended_at LIKE '2026-10-%'");
    Query("UPDATE checks SET ended_at = 'yesterday' WHERE ended_at LIKE '2026-11-07%'");
    Query("UPDATE checks SET account = 'bob' WHERE ended_at LIKE '2026-11-06%'");
    const auto Months = Store.Months(QStringLiteral("ivan"));
    ASSERT_EQ(Months.size(), 1u);
    EXPECT_EQ(Months[0].Month, "2026-11");
    EXPECT_EQ(Months[0].Checks, 1);
    EXPECT_EQ(Store.SkippedRows(QStringLiteral("ivan")), 1);
    EXPECT_EQ(Store.Months(QStringLiteral("bob")).at(0).Checks, 1);
    Query("UPDATE checks SET ended_at = '2026-11-07T10:00:00+01:00' WHERE ended_at = 'yesterday'");
    EXPECT_EQ(Store.Months(QStringLiteral("ivan")).at(0).Checks, 2);
    EXPECT_EQ(Store.SkippedRows(QStringLiteral("ivan")), 0);
    // No month keeps a row with a zero or negative count once its rows are gone, as October's are.
    EXPECT_EQ(Query("SELECT count(*) FROM check_months WHERE rows <= 0"), QStringList{"0"});
}

// A second process holds the history; the open fails, but the file is not damaged, so it
// must stay where it is with every row.
TEST_F(HistoryStoreTest, HistoryLockedByAnotherProcessStaysWhereItIs) {
    {
        THistoryStore Store(File());
        ASSERT_TRUE(Store.Record(Check(QStringLiteral("2026-12-01T08:00:00+01:00"), 1)));
    }
    QProcess Holder;
    // The command-line tool will take an exclusive lock inside an open transaction.
    Holder.start(QStringLiteral("sqlite3"), {File()});
    ASSERT_TRUE(Holder.waitForStarted()) << "sqlite3 (the command-line tool) is needed";
    Holder.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
                 "SELECT count(*) FROM checks;\n.print locked\n");
    // Waits for the printed marker, so the lock is held before the store opens.
    while (!Holder.readAllStandardOutput().contains("locked"))
        ASSERT_TRUE(Holder.waitForReadyRead(10000)) << Holder.readAllStandardError().toStdString();

    {
        THistoryStore Store(File());
        EXPECT_FALSE(Store.CanWrite());
        EXPECT_FALSE(Store.Message().isEmpty());
        // A locked file reads as empty and refuses writes.
        EXPECT_TRUE(Store.LastSuccessful(QStringLiteral("ivan"), 75).empty());
        EXPECT_FALSE(Store.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 1)));
    }
    // A locked file is not damaged, so no aside copy is made.
    EXPECT_TRUE(AsideFiles().isEmpty());
    Holder.write("COMMIT;\n.quit\n");
    Holder.closeWriteChannel();
    ASSERT_TRUE(Holder.waitForFinished(10000));

    // After the holder commits and quits, the same file opens writable with its row.
    THistoryStore Store(File());
    EXPECT_TRUE(Store.CanWrite()) << Store.Message().toStdString();
    EXPECT_EQ(Store.LastSuccessful(QStringLiteral("ivan"), 75).size(), 1u);
    EXPECT_TRUE(AsideFiles().isEmpty());
}

// The store gives each check at the fixed offset it was written with; the month's bounds
// must still come from the zone, or a month with a clock change is an hour off. One check,
// so the pace is the month so far: 1 MB an hour, and the month ends at its length in hours.
TEST_F(HistoryStoreTest, MonthOfStoredChecksFollowsTheZoneAcrossAClockChange) {
    struct Case {
        const char* EndedAt;
        double MB;         // hours since the month began
        double MonthEndMB; // hours in the month
    };
    // 11 March 00:00 is 10 days, or 240 hours, into a March of 743 hours because of the spring
    // change. 31 October 12:00 +01:00 is 30 days, 12 hours and the hour gained, 733 hours, into an
    // October of 745 hours.
    for (const Case& C : {Case{"2026-03-11T00:00:00+01:00", 240, 743},    // before the change
                          Case{"2026-10-31T12:00:00+01:00", 733, 745}}) { // after it
        SCOPED_TRACE(C.EndedAt);
        QDir(QFileInfo(File()).absolutePath()).removeRecursively();
        THistoryStore Store(File());
        const QString Text = QString::fromLatin1(C.EndedAt);
        const QDateTime EndedAt = QDateTime::fromString(Text, Qt::ISODate);
        ASSERT_TRUE(Store.Record(Check(Text, C.MB)));
        // MonthKey takes the month of the moment as written.
        const auto Month = Store.MonthSuccessful(QStringLiteral("ivan"), MonthKey(EndedAt));
        ASSERT_EQ(Month.size(), 1u);
        // The store gives a fixed offset, not the zone, so the projection must find the month's
        // bounds itself.
        ASSERT_EQ(Month[0].EndedAt.timeSpec(), Qt::OffsetFromUTC);
        const auto Outcome = ProjectMonth(Month, 0);
        ASSERT_TRUE(Outcome.Projection);
        // At 1 MB an hour, the month end equals the month's length in hours.
        EXPECT_NEAR(Outcome.Projection->MonthEndMB, C.MonthEndMB, 1e-6);
    }
}

TEST(HistoryText, EndedAtCarriesTheLocalOffset) {
    const QDateTime Moment = QDateTime::fromString("2026-12-17T00:46:17+01:00", Qt::ISODate);
    const QString Text = EndedAtText(Moment);
    // The text reads back as the same moment.
    EXPECT_EQ(QDateTime::fromString(Text, Qt::ISODate), Moment);
    // Whole seconds and a ±HH:MM offset, with no Z and no fractions.
    EXPECT_TRUE(Text.contains(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$")))
        << Text.toStdString();
}

} // namespace

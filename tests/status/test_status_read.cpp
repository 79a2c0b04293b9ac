// The status's read of a real history file: one account's newest rows, and never a wait on a
// writer beyond its bound. The writers are sqlite3 shells started by the test.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <csignal>
#include <ctime>

#include "HistoryStore.h"
#include "StatusCompose.h"
#include "Zagreb.h"

namespace {

QDateTime At(int Month, int Day, int Hour) {
    return QDateTime(QDate(2026, Month, Day), QTime(Hour, 0), QTimeZone("Europe/Zagreb"));
}

History::TCheckRecord Check(const char* Account, const QDateTime& EndedAt, double MB,
                            bool Success = true) {
    History::TCheckRecord C;
    C.Account = QString::fromLatin1(Account);
    C.EndedAt = EndedAt;
    C.Success = Success;
    C.ErrorText = Success ? QString() : QStringLiteral("Portal ne odgovara");
    C.DownloadBytes = MB * 1048576.0;
    return C;
}

// The sqlite3 command-line shell on one file, fed on its standard input as a second process.
class TSqliteShell {
public:
    explicit TSqliteShell(const QString& FileName) {
        Shell.setProcessChannelMode(QProcess::MergedChannels);
        Shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), FileName});
        EXPECT_TRUE(Shell.waitForStarted()) << "sqlite3 is needed (scripts/deps.sh)";
    }
    ~TSqliteShell() {
        Shell.closeWriteChannel();
        if (!Shell.waitForFinished(5000))
            Shell.kill();
        Shell.waitForFinished();
    }
    // Runs Sql and waits until the shell has done it.
    void Run(const QByteArray& Sql) {
        Shell.write(Sql + "\n.print done\n");
        QByteArray Out;
        while (!Out.contains("done") && Shell.waitForReadyRead(10000))
            Out += Shell.readAll();
        EXPECT_TRUE(Out.contains("done")) << Out.toStdString();
        EXPECT_FALSE(Out.contains("Error")) << Out.toStdString();
    }
    void KillHard() {
        ::kill(static_cast<pid_t>(Shell.processId()), SIGKILL);
        Shell.waitForFinished();
    }

private:
    QProcess Shell;
};

class StatusReadTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("history.sqlite3"));

    void Record(const std::vector<History::TCheckRecord>& Checks) {
        History::THistoryStore Store(File);
        for (const auto& C : Checks)
            ASSERT_TRUE(Store.Record(C));
    }

    Status::TStatusRows Read(const char* Account = "ivan") {
        QString Error;
        const auto Rows =
            Status::ReadStatusRows(File, QString::fromLatin1(Account), At(12, 3, 12), Error);
        EXPECT_TRUE(Rows.has_value()) << Error.toStdString();
        return Rows.value_or(Status::TStatusRows{});
    }
};

TEST_F(StatusReadTest, TheNewestCheckAndThePresentMonth) {
    Record({Check("ivan", At(11, 30, 9), 900), Check("ivan", At(12, 2, 9), 40),
            Check("ivan", At(12, 3, 9), 60), Check("ana", At(12, 3, 10), 5000),
            Check("ivan", At(12, 3, 11), 0, false)});
    const Status::TStatusRows Rows = Read();
    ASSERT_TRUE(Rows.LastCheck.has_value());
    EXPECT_FALSE(Rows.LastCheck->Success);
    EXPECT_EQ(Rows.LastCheck->ErrorText, "Portal ne odgovara");
    EXPECT_EQ(Rows.LastCheck->EndedAt, At(12, 3, 11));
    ASSERT_EQ(Rows.Month.size(), 2U);
    EXPECT_EQ(Rows.Month[0].EndedAt, At(12, 2, 9));
    EXPECT_DOUBLE_EQ(Rows.Month[1].TotalBytes(), 60 * 1048576.0);
    EXPECT_EQ(Rows.Month[1].EndedAt.offsetFromUtc(), 3600);
}

TEST_F(StatusReadTest, NothingThereIsNoCheckAndNothingIsCreated) {
    EXPECT_FALSE(Read().LastCheck.has_value());
    EXPECT_FALSE(QFile::exists(File));
    QFile Empty(File); // as the program leaves it for a moment before the first migration
    ASSERT_TRUE(Empty.open(QIODevice::WriteOnly));
    Empty.close();
    EXPECT_FALSE(Read().LastCheck.has_value());
    Record({Check("ana", At(12, 3, 9), 60)});
    EXPECT_FALSE(Read().LastCheck.has_value());
    EXPECT_TRUE(Read().Month.empty());
}

TEST_F(StatusReadTest, RowsThatAreNoCheckAreLeftOut) {
    Record({Check("ivan", At(12, 2, 9), 40)});
    TSqliteShell Shell(File);
    Shell.Run("INSERT INTO checks (account, ended_at, success, download_bytes) VALUES "
              "('ivan', '2026-12-03T09:00:00+01:00', 1, -5), "
              "('ivan', '2026-12-03T10:00:00+01:00', 1, 'x'), "
              "('ivan', 'jučer', 1, 100);");
    const Status::TStatusRows Rows = Read();
    ASSERT_EQ(Rows.Month.size(), 1U);
    EXPECT_EQ(Rows.Month[0].EndedAt, At(12, 2, 9));
}

// WAL: a writer in the middle of its transaction does not hold readers up; they see what was
// committed before it.
TEST_F(StatusReadTest, AWriterHoldingTheLockIsReadPast) {
    Record({Check("ivan", At(12, 2, 9), 40)});
    TSqliteShell Writer(File);
    Writer.Run("BEGIN IMMEDIATE; INSERT INTO checks (account, ended_at, success, "
               "download_bytes) VALUES ('ivan', '2026-12-03T09:00:00+01:00', 1, 99);");
    const Status::TStatusRows Rows = Read();
    ASSERT_EQ(Rows.Month.size(), 1U);
    EXPECT_EQ(Rows.LastCheck->EndedAt, At(12, 2, 9));
}

// A history someone turned back to a rollback journal: an exclusive writer does block
// readers, and the read says so instead of waiting for it.
TEST_F(StatusReadTest, AnExclusiveLockIsReportedNotWaitedFor) {
    Record({Check("ivan", At(12, 2, 9), 40)});
    TSqliteShell Writer(File);
    Writer.Run("PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; INSERT INTO checks (account, "
               "ended_at, success) VALUES ('ivan', '2026-12-03T09:00:00+01:00', 1);");
    QString Error;
    EXPECT_FALSE(
        Status::ReadStatusRows(File, QStringLiteral("ivan"), At(12, 3, 12), Error, 50).has_value());
    EXPECT_TRUE(Error.contains(QStringLiteral("zaključana"))) << Error.toStdString();
}

// A writer that died with its checks still in the WAL and whose -shm is gone: the reader
// rebuilds the index and sees them.
TEST_F(StatusReadTest, ACrashedWritersJournalIsRecovered) {
    Record({Check("ivan", At(12, 2, 9), 40)});
    TSqliteShell Writer(File);
    Writer.Run("PRAGMA wal_autocheckpoint = 0; INSERT INTO checks (account, ended_at, success, "
               "download_bytes) VALUES ('ivan', '2026-12-03T09:00:00+01:00', 1, 99);");
    Writer.KillHard();
    ASSERT_TRUE(QFile::exists(File + QStringLiteral("-wal")));
    QFile::remove(File + QStringLiteral("-shm"));
    const Status::TStatusRows Rows = Read();
    ASSERT_EQ(Rows.Month.size(), 2U);
    EXPECT_DOUBLE_EQ(Rows.Month[1].DownloadBytes, 99);
}

} // namespace

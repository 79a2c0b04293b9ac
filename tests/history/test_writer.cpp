// The history's writer against a real file that a real sqlite3 process holds: writes wait
// in order and land once each when it lets go, reads see them meanwhile, and the end of the
// program is not held by the lock.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <ctime>

#include "HistoryAccess.h"
#include "Projection.h"
#include "Zagreb.h"

using namespace History;
using namespace std::chrono_literals;

namespace {

TCheckRecord Check(const QString& When, double MB, bool Success = true,
                   const QString& Account = QStringLiteral("ivan")) {
    TCheckRecord R;
    R.Account = Account;
    R.Portal = QStringLiteral("https://korisnici.example");
    R.EndedAt = QDateTime::fromString(When, Qt::ISODate);
    R.Success = Success;
    R.DownloadBytes = Success ? MB * 1048576 : 0;
    return R;
}

// The sqlite3 tool in a transaction that holds the write lock until Release.
class THolder {
public:
    explicit THolder(const QString& File) {
        Shell.start(QStringLiteral("sqlite3"), {File});
        EXPECT_TRUE(Shell.waitForStarted()) << "the sqlite3 tool is missing";
        // The marker is printed once the lock is taken.
        Shell.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        while (!Shell.readAllStandardOutput().contains("held") && Shell.waitForReadyRead(5000)) {
        }
    }
    ~THolder() { Release(); }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    void Release() {
        if (Shell.state() == QProcess::NotRunning)
            return;
        Shell.write("COMMIT;\n.quit\n");
        Shell.closeWriteChannel();
        Shell.waitForFinished(5000);
    }

private:
    QProcess Shell;
};

class HistoryWriterTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    QString File() const { return Dir.filePath(QStringLiteral("history.sqlite3")); }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(THistoryStore(File()).CanWrite()); // created and migrated, as in use
    }
    // Rows as another reader finds them in the file.
    QStringList Rows(const char* Sql) const {
        THistoryStore Reader(File());
        QStringList Out;
        TStatement Query = Reader.Database()->Prepare(Sql);
        while (Query.Step())
            Out << Query.Text(0);
        return Out;
    }
    static auto In(std::chrono::milliseconds Time) {
        return std::chrono::steady_clock::now() + Time;
    }
};

} // namespace

TEST_F(HistoryWriterTest, WritesWaitForABusyFileInOrderAndLandOnceEach) {
    THistoryAccess History(File());
    THolder Holder(File());
    History.Record(Check(QStringLiteral("2026-12-01T08:00:00+01:00"), 100));
    History.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 0, false));
    History.Write([](THistoryStore& Store) {
        Store.Database()->Exec("INSERT INTO announcements (account, month, kind, announced_at) "
                               "VALUES ('ivan', '2026-12', 1, '2026-12-02T08:00:01+01:00')");
    });
    History.Record(Check(QStringLiteral("2026-12-03T08:00:00+01:00"), 300));

    EXPECT_FALSE(History.Writer().Finish(In(300ms))) << "nothing can be written while held";
    EXPECT_TRUE(Rows("SELECT ended_at FROM checks").isEmpty());
    // Reads meanwhile see the queued checks.
    const auto Month =
        History.AccountRows(QStringLiteral("ivan"), QStringLiteral("2026-12"), 0).Month;
    ASSERT_EQ(Month.size(), 2u);
    EXPECT_DOUBLE_EQ(Month.back().TotalBytes(), 300 * 1048576.0);
    const auto Months = History.Months(QStringLiteral("ivan"));
    ASSERT_EQ(Months.size(), 1u);
    EXPECT_EQ(Months[0].Checks, 3);

    Holder.Release();
    ASSERT_TRUE(History.Writer().Finish(In(10s)));
    EXPECT_EQ(Rows("SELECT ended_at || ' ' || success FROM checks ORDER BY id"),
              QStringList({QStringLiteral("2026-12-01T08:00:00+01:00 1"),
                           QStringLiteral("2026-12-02T08:00:00+01:00 0"),
                           QStringLiteral("2026-12-03T08:00:00+01:00 1")}));
    EXPECT_EQ(Rows("SELECT kind FROM announcements"), QStringList{QStringLiteral("1")});
    // Written, they are read from the file alone: never twice.
    EXPECT_EQ(
        History.AccountRows(QStringLiteral("ivan"), QStringLiteral("2026-12"), 0).Month.size(), 2u);
    EXPECT_EQ(History.Months(QStringLiteral("ivan"))[0].Checks, 3);
    EXPECT_TRUE(History.Message().isEmpty()) << History.Message().toStdString();
}

TEST_F(HistoryWriterTest, AWriteRefusedForGoodIsToldAndTheNextOnesStillLand) {
    THistoryAccess History(File());
    History.Write(
        [](THistoryStore& Store) { Store.Database()->Exec("INSERT INTO nowhere VALUES (1)"); });
    History.Record(Check(QStringLiteral("2026-12-01T08:00:00+01:00"), 100));
    ASSERT_TRUE(History.Writer().Finish(In(10s)));
    EXPECT_TRUE(History.Message().contains(QStringLiteral("nowhere")))
        << History.Message().toStdString();
    EXPECT_EQ(Rows("SELECT count(*) FROM checks"), QStringList{QStringLiteral("1")});
}

// The end of the program waits for the lock only until its deadline, and loses nothing that
// could be written by then.
TEST_F(HistoryWriterTest, FinishWaitsUntilTheDeadlineAndNoLonger) {
    {
        THolder Holder(File()); // outlives the writer
        THistoryAccess History(File());
        History.Record(Check(QStringLiteral("2026-12-01T08:00:00+01:00"), 100));
        EXPECT_FALSE(History.Writer().Finish(In(200ms)));
    } // still held: the check is lost, and the writer has stopped regardless
    EXPECT_EQ(Rows("SELECT count(*) FROM checks"), QStringList{QStringLiteral("0")});

    THistoryAccess History(File());
    {
        THolder Holder(File());
        History.Record(Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 100));
    } // let go before the end: the check is written in the time left
    EXPECT_TRUE(History.Writer().Finish(In(10s)));
    EXPECT_EQ(Rows("SELECT count(*) FROM checks"), QStringList{QStringLiteral("1")});
}

TEST(HistoryPendingTest, QueuedChecksJoinTheRowsOfTheirAccountAndMonth) {
    const auto At = [](const char* When) {
        return QDateTime::fromString(QLatin1String(When), Qt::ISODate);
    };
    const std::vector<TStoredCheck> Stored{{At("2026-12-01T08:00:00+01:00"), 100, 0}};
    const std::vector<TCheckRecord> Pending{
        Check(QStringLiteral("2026-11-30T23:30:00+01:00"), 1),        // last month
        Check(QStringLiteral("2026-12-02T08:00:00+01:00"), 2),        // this month
        Check(QStringLiteral("2026-12-02T09:00:00+01:00"), 0, false), // failed
        Check(QStringLiteral("2026-12-02T10:00:00+01:00"), 3, true, QStringLiteral("ana")),
    };
    const auto Month =
        WithPending(Stored, Pending, QStringLiteral("ivan"), QStringLiteral("2026-12"));
    ASSERT_EQ(Month.size(), 2u);
    EXPECT_DOUBLE_EQ(Month[1].DownloadBytes, 2 * 1048576.0);
    const auto All = WithPending(Stored, Pending, QStringLiteral("ivan"));
    ASSERT_EQ(All.size(), 3u);
    EXPECT_EQ(All[0].EndedAt, At("2026-11-30T23:30:00+01:00")) << "oldest first";

    const auto Months =
        WithPending({{QStringLiteral("2026-12"), 100.0, 4}}, Pending, QStringLiteral("ivan"));
    ASSERT_EQ(Months.size(), 2u);
    EXPECT_EQ(Months[0].Month, QStringLiteral("2026-12"));
    EXPECT_EQ(Months[0].Checks, 6);
    EXPECT_DOUBLE_EQ(*Months[0].TrafficBytes, 2 * 1048576.0) << "the latest success";
    EXPECT_EQ(Months[1].Month, QStringLiteral("2026-11"));
    EXPECT_EQ(Months[1].Checks, 1);
}

// What follows a check, as both programs call it: against a real history file that another
// connection may hold, with outputs of the test's own.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "AfterCheck.h"
#include "DateTime.h"
#include "Sqlite.h"
#include "Zagreb.h"

using namespace std::chrono_literals;

namespace {

// A valid package with a limit block of 1024 at 39 and extra blocks of 512 at 19, plus a valid
// bandwidth at 99; every check in these tests carries it.
TTariffChoice Tariff() {
    TTariffChoice T;
    T.Package.Name = QStringLiteral("Mali 1 GB");
    T.Package.LimitBlock = 1024;
    T.Package.LimitPrice = 39;
    T.Package.ExtraBlock = 512;
    T.Package.ExtraPrice = 19;
    T.Package.Valid = true;
    T.Bandwidth.Name = QStringLiteral("ADSL 2048/384");
    T.Bandwidth.Price = 99;
    T.Bandwidth.Valid = true;
    return T;
}

const QString Account = QStringLiteral("ivan.horvat");
const QString Portal = QStringLiteral("https://portal.example");

// 90 MB a day from the 1st of March: 900 MB at noon of the 10th.
TCheckFacts Day(int Number) {
    TCheckFacts Facts;
    Facts.Result.Success = true;
    // Only the wall-clock forms are set, so StartMoment and EndMoment read this noon back as local
    // time.
    Facts.Result.StartTime = Facts.Result.EndTime =
        ToTDateTime(QDateTime(QDate(2026, 3, Number), QTime(12, 0)));
    // The figure grows with the day number, so Day(3) holds 270 MB: each Day(n) is the month's
    // running total, not one day's traffic.
    Facts.Result.DownloadBytes = Number * 90.0 * BytesPerMB;
    Facts.Account = Account;
    Facts.Portal = Portal;
    Facts.Tariff = Tariff();
    return Facts;
}

// Holds the write lock from a second connection, as another program would.
class THolder {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the history writer meets a busy
    // database until Release.
    explicit THolder(const QString& File) : Db(File) { Db.Exec("BEGIN IMMEDIATE"); }
    void Release() {
        // std::exchange makes only the first call roll back, so the destructor after an explicit
        // Release does nothing.
        if (std::exchange(Held, false))
            Db.Exec("ROLLBACK");
    }
    ~THolder() { Release(); }

private:
    TDatabase Db;
    bool Held = true;
};

// One record per Publish call: the thread it ran on and the outcome it was handed.
struct THeard {
    QThread* Thread;
    TCheckOutcome Outcome;
};

class TFakeOutput : public TCheckOutput {
public:
    TFakeOutput(QString Error, std::vector<THeard>& Heard, std::mutex& Mutex,
                std::chrono::milliseconds Delay = {})
        : Error(std::move(Error)), Heard(Heard), Mutex(Mutex), Delay(Delay) {}
    QString Name() const override { return QStringLiteral("proba"); }
    // The sleep lets checks queue up behind a slow output. An empty returned text counts as
    // success, while any other text reaches OutputFailed, as the second test shows.
    QString Publish(const TCheckOutcome& Outcome) override {
        std::this_thread::sleep_for(Delay);
        const std::lock_guard Lock(Mutex);
        Heard.push_back({QThread::currentThread(), Outcome});
        return Error;
    }

private:
    QString Error;
    std::vector<THeard>& Heard;
    std::mutex& Mutex;
    std::chrono::milliseconds Delay;
};

class AfterCheckTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    QString File() const { return Dir.filePath(QStringLiteral("history.sqlite3")); }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // SetUp stops the test unless a history store on this file reports it can write.
        ASSERT_TRUE(History::THistoryStore(File()).CanWrite());
    }
    // Turns a span into the absolute deadline that Finish and FinishOutputs take.
    static auto In(std::chrono::milliseconds Time) {
        return std::chrono::steady_clock::now() + Time;
    }
};

} // namespace

// With the history held by another program throughout, the month still foresees the run-out
// from the checks waiting to be written, says it once, and all of it lands when let go.
TEST_F(AfterCheckTest, ABusyHistoryStillForeseesTheRunOutOnceAndKeepsEverything) {
    // The write lock is taken before TAfterCheck opens the file, so none of the runs below can be
    // written.
    THolder Holder(File());
    {
        TAfterCheck After(File());
        // Nine successful days, 90 up to 810 MB, build the month only from checks still waiting to
        // be written.
        for (int Number = 1; Number < 10; ++Number)
            After.Run(Day(Number));
        TCheckFacts Failed = Day(10);
        Failed.Result.Success = false;
        Failed.Result.ErrorText = QStringLiteral("Veza nije uspostavljena.");
        EXPECT_TRUE(After.Warnings(After.Run(Failed), 1).empty());

        // Day 10 brings 900 MB. The remaining 124 of the 1024 block, used at 90 MB a day, lasts
        // about 1.4 days past noon of the 10th, which is why the expected date is the 11th.
        const TCheckOutcome Outcome = After.Run(Day(10));
        ASSERT_TRUE(Outcome.Figures.Projection.Projection.has_value());
        EXPECT_NEAR(Outcome.Figures.Projection.Projection->UsedMB, 900, 1e-9);
        const auto Said = After.Warnings(Outcome, 0);
        ASSERT_EQ(Said.size(), 1u);
        EXPECT_EQ(Said[0].Kind, TAnnouncementKind::RunOut);
        EXPECT_TRUE(Said[0].Body.contains(QStringLiteral("11.03.2026")))
            << Said[0].Body.toStdString();
        // The same outcome asked again gives nothing: the run-out is announced once.
        EXPECT_TRUE(After.Warnings(Outcome, 0).empty()) << "once a month";

        // While the lock is held, Finish must give up by its 200 ms deadline; once released, the
        // queued checks are written.
        EXPECT_FALSE(After.Finish(In(200ms)));
        Holder.Release();
        EXPECT_TRUE(After.Finish(In(10s)));
    }
    TAfterCheck Restarted(File());
    // Eleven: nine days, the failed 10th and the successful 10th, so a failed check is recorded
    // too.
    EXPECT_EQ(Restarted.History().Months(Account)[0].Checks, 11);
    // The same day again raises no run-out, so the announcement was kept in the history file
    // rather than only in memory.
    EXPECT_TRUE(Restarted.Warnings(Restarted.Run(Day(10)), 0).empty())
        << "remembered across a restart";
}

TEST_F(AfterCheckTest, OutputsHearOfEachCheckInOrderOffTheCallersThreadAndReportErrorsBeside) {
    std::vector<THeard> Heard;
    std::mutex Mutex;
    QStringList Errors;
    TAfterCheck After(File());
    After.OutputFailed = [&](const QString& Name, const QString& Error) {
        Errors << Name + QStringLiteral(": ") + Error;
    };
    // The first output never fails, and the second fails every time with the same text.
    After.AddOutput(std::make_unique<TFakeOutput>(QString(), Heard, Mutex));
    After.AddOutput(
        std::make_unique<TFakeOutput>(QStringLiteral("broker ne odgovara"), Heard, Mutex));
    TCheckFacts Second = Day(2);
    // Record false keeps this check out of the history but still sends it to the outputs.
    Second.Record = false;
    const TCheckOutcome First = After.Run(Day(1));
    After.Run(Second);
    ASSERT_TRUE(After.Finish(In(10s)));

    {
        const std::lock_guard Lock(Mutex);
        // Four calls: two checks times two outputs, both outputs hearing day 1 before either hears
        // day 2.
        ASSERT_EQ(Heard.size(), 4u);
        for (const THeard& H : Heard)
            EXPECT_NE(H.Thread, QThread::currentThread());
        const TCheckOutcome& O = Heard[0].Outcome;
        EXPECT_EQ(O.Account, Account);
        EXPECT_EQ(O.Portal, Portal);
        EXPECT_EQ(O.Tariff.Package.Name, QStringLiteral("Mali 1 GB"));
        EXPECT_EQ(O.Tariff.Bandwidth.Name, QStringLiteral("ADSL 2048/384"));
        EXPECT_EQ(O.At, QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        EXPECT_EQ(O.HistoryFile, File());
        EXPECT_TRUE(O.Result.Success);
        EXPECT_EQ(Heard[1].Outcome.At, O.At) << "every output hears of a check before the next";
        EXPECT_EQ(Heard[2].Outcome.At, QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        ASSERT_TRUE(Heard[2].Outcome.Figures.Projection.Projection.has_value())
            << "a check left out of the history is still projected";
        // 180 is Day(2)'s 2 times 90 MB.
        EXPECT_NEAR(Heard[2].Outcome.Figures.Projection.Projection->UsedMB, 180, 1e-9);
    }
    EXPECT_TRUE(First.Result.Success) << "an output's error never fails the check";
    // The failures reach OutputFailed through posted events, so Errors is read only after they are
    // dispatched here.
    QCoreApplication::sendPostedEvents();
    // Two entries: one failure for each check from the second output, whose name is also "proba".
    EXPECT_EQ(Errors, QStringList(2, QStringLiteral("proba: broker ne odgovara")));
    EXPECT_EQ(After.History().Months(Account)[0].Checks, 1) << "only the recorded one";
}

// A slow output hears every check in order, those queued while it worked too, and each
// outcome counts the recorded checks with itself in, however long the history is held.
TEST_F(AfterCheckTest, ASlowOutputHearsEachCheckInOrderWithItsOwnCount) {
    THolder Holder(File());
    std::vector<THeard> Heard;
    std::mutex Mutex;
    TAfterCheck After(File());
    // At 300 ms per publish, days 2 and 3 queue while day 1 is still being published.
    After.AddOutput(std::make_unique<TFakeOutput>(QString(), Heard, Mutex, 300ms));
    for (int Number = 1; Number <= 3; ++Number)
        After.Run(Day(Number));
    // FinishOutputs waits only for the outputs, so it succeeds while the history is still held.
    ASSERT_TRUE(After.FinishOutputs(In(10s)));
    {
        const std::lock_guard Lock(Mutex);
        ASSERT_EQ(Heard.size(), 3u);
        for (int I = 0; I < 3; ++I) {
            EXPECT_EQ(Heard[I].Outcome.At.date().day(), I + 1);
            // ChecksRecorded counts the queued, unwritten checks, so day n's outcome carries n
            // even though nothing has been written.
            EXPECT_EQ(Heard[I].Outcome.Figures.ChecksRecorded, I + 1);
            ASSERT_TRUE(Heard[I].Outcome.Figures.Traffic.has_value());
            EXPECT_DOUBLE_EQ(Heard[I].Outcome.Figures.Traffic->TotalMB(), 90.0 * (I + 1));
        }
    }
    Holder.Release();
    // Only after the release can Finish write the three queued checks.
    EXPECT_TRUE(After.Finish(In(10s)));
}

/*
 * Tests the TThread base and the TThreadKavrilo worker against a live Qt application. Synchronize
 * must hand its call to the main thread and block the worker until the call ends; OnTerminate then
 * runs and the thread frees itself, while ShutdownAll releases blocked or still-running threads.
 * Probes report through flags and atomics owned by the test, because threads with FreeOnTerminate
 * delete themselves. The worker tests drive a TTestPortal through a full check, an aborted
 * transfer and an account lock held elsewhere. main makes the QCoreApplication before any test,
 * and one test destroys and recreates it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "TestPortal.h"
#include "UnitThreadKavrilo.h"
#include "WorkerTestSupport.h"

namespace {

// The suite owns its application so that a test can end it, as the program's end does.
std::unique_ptr<QCoreApplication> Application;

// Argc and Argv are static because QCoreApplication refers to the argument storage it was given
// for its whole life, and this function runs again after a test resets Application.
void StartApplication() {
    static int Argc = 1;
    static char Name[] = "test_thread";
    static char* Argv[] = {Name, nullptr};
    Application = std::make_unique<QCoreApplication>(Argc, Argv);
}

// Polls without running the event loop; the flags are set by other threads.
bool WaitFor(const std::function<bool()>& Done) {
    // 5000 ticks of 2 ms give at least about ten seconds. A last check follows, so a condition met
    // during the final sleep still counts.
    for (int Tick = 0; Tick < 5000; ++Tick) {
        if (Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Done();
}

// Compares with the thread that owns the application object, so it needs an application to exist.
bool OnMain() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Executes one Synchronize and records what the worker saw afterwards.
class SyncProbe : public TThread {
public:
    // The constructor argument true, paired with the later Resume, keeps the thread from running
    // before the test sets its handlers. FreeOnTerminate makes the object delete itself, so tests
    // watch the Destroyed flag instead of the pointer.
    explicit SyncProbe(bool* Destroyed) : TThread(true), Destroyed(Destroyed) {
        FreeOnTerminate = true;
    }
    ~SyncProbe() override { *Destroyed = true; }
    // These fields are atomic because the worker and the main thread each write them and the other
    // reads them.
    std::atomic<int> Shared{0};
    std::atomic<int> SeenAfterSync{-1};
    std::atomic<bool> MethodRanOnMain{false};

protected:
    void Execute() override {
        Synchronize([this] {
            MethodRanOnMain = OnMain();
            Shared = 42;
        });
        // This read happens after Synchronize returns, so seeing 42 proves the handed call had
        // finished first.
        SeenAfterSync = Shared.load();
    }

private:
    bool* Destroyed;
};

TEST(ThreadTest, SynchronizeRunsOnMainAndBlocksUntilDone) {
    bool Destroyed = false;
    auto* Probe = new SyncProbe(&Destroyed); // frees itself
    int Terminated = 0;
    bool TerminatedOnMain = false;
    int Seen = -1;
    // OnTerminate is the last point where the probe's fields can be read before it frees itself.
    Probe->OnTerminate = [&](TThread* Sender) {
        ++Terminated;
        TerminatedOnMain = OnMain();
        auto* Self = static_cast<SyncProbe*>(Sender);
        Seen = Self->SeenAfterSync;
        EXPECT_TRUE(Self->MethodRanOnMain);
    };
    Probe->Resume();
    // Events must be pumped here, because both the synchronized call and OnTerminate run on the
    // main thread.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Destroyed; }));
    EXPECT_EQ(Terminated, 1);
    EXPECT_TRUE(TerminatedOnMain);
    EXPECT_EQ(Seen, 42);
}

TEST(ThreadTest, ShutdownReleasesABlockedSynchronizeWithoutRunningIt) {
    bool Destroyed = false;
    auto* Probe = new SyncProbe(&Destroyed);
    bool Terminated = false;
    Probe->OnTerminate = [&](TThread*) { Terminated = true; };
    Probe->Resume();
    // No event loop runs here, so the worker stays blocked in Synchronize until shutdown.
    QThread::msleep(100);
    // Within the 5 s bound, shutdown frees the blocked probe without running its call. The two
    // processEvents calls give any queued OnTerminate a chance to appear, which must not happen.
    TThread::ShutdownAll(std::chrono::milliseconds(5000));
    EXPECT_TRUE(Destroyed);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Terminated);

    // Threads made after a shutdown are not affected by it.
    bool LaterDestroyed = false;
    auto* Later = new SyncProbe(&LaterDestroyed);
    int Seen = -1;
    Later->OnTerminate = [&](TThread* Sender) {
        Seen = static_cast<SyncProbe*>(Sender)->SeenAfterSync;
    };
    Later->Resume();
    ASSERT_TRUE(ProcessEventsUntil([&] { return LaterDestroyed; }));
    EXPECT_EQ(Seen, 42);
}

// What a thread held at a gate inside Execute saw, kept outside the self-freeing thread.
struct GateLog {
    std::atomic<bool> Entered{false};
    std::atomic<bool> Open{false};
    std::atomic<bool> MethodRan{false};
    std::atomic<bool> SyncReturned{false};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Destroyed{false};
};

// Parks in Execute until the test opens the gate, so shutdown can happen while the thread is busy
// and only afterwards let it reach Synchronize.
class GatedProbe : public TThread {
public:
    explicit GatedProbe(GateLog* Log) : TThread(true), Log(Log) {
        FreeOnTerminate = true;
        // Writes only to the outside log, which outlives the self-freeing thread.
        OnTerminate = [Log](TThread*) { Log->Terminated = true; };
    }
    ~GatedProbe() override { Log->Destroyed = true; }

protected:
    void Execute() override {
        Log->Entered = true;
        while (!Log->Open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Synchronize([this] { Log->MethodRan = true; });
        Log->SyncReturned = true;
    }

private:
    GateLog* Log;
};

TEST(ThreadTest, AThreadLeftBehindAtTheEndNeverRunsAHandedCallAndFreesItself) {
    GateLog Log;
    (new GatedProbe(&Log))->Resume();
    ASSERT_TRUE(WaitFor([&] { return Log.Entered.load(); }));
    // A 50 ms bound is too short for a thread held at the gate, so the thread is given up on: it
    // is not destroyed and LeftBehind counts it.
    TThread::ShutdownAll(std::chrono::milliseconds(50));
    EXPECT_FALSE(Log.Destroyed);
    EXPECT_EQ(TThread::LeftBehind(), 1U);

    // The program's end: the application object goes while the thread still runs.
    Application.reset();
    // Opening the gate only now makes the thread reach Synchronize with no application.
    // Synchronize must return without running the call, and the thread must free itself and leave
    // the LeftBehind count.
    Log.Open = true;
    const bool Returned = WaitFor([&] { return Log.SyncReturned.load(); });
    EXPECT_FALSE(Log.MethodRan) << "ran on the worker thread";
    EXPECT_TRUE(WaitFor([&] { return Log.Destroyed.load(); })) << "did not free itself";
    EXPECT_TRUE(WaitFor([] { return TThread::LeftBehind() == 0; }));
    // Restarted so that later tests and main's final reset find an application.
    StartApplication();
    EXPECT_TRUE(Returned);
    EXPECT_FALSE(Log.Terminated);
}

// This test uses the same left-behind thread, but the application lives. The call must still not
// run on the main thread, and the thread frees itself without any event pumping.
TEST(ThreadTest, AThreadLeftBehindWhileTheApplicationLivesStaysOffTheMainThread) {
    GateLog Log;
    (new GatedProbe(&Log))->Resume();
    ASSERT_TRUE(WaitFor([&] { return Log.Entered.load(); }));
    TThread::ShutdownAll(std::chrono::milliseconds(50));
    Log.Open = true;
    ASSERT_TRUE(WaitFor([&] { return Log.Destroyed.load(); })) << "freed without the event loop";
    // Flushes anything queued after the thread is gone, to show that neither the call nor
    // OnTerminate was posted to run later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Log.MethodRan);
    EXPECT_FALSE(Log.Terminated);
    EXPECT_TRUE(WaitFor([] { return TThread::LeftBehind() == 0; }));
}

// Adds only a destructor flag, since the worker frees itself.
class ObservedWorker : public TThreadKavrilo {
public:
    explicit ObservedWorker(bool* Destroyed) : Destroyed(Destroyed) {}
    ~ObservedWorker() override { *Destroyed = true; }

private:
    bool* Destroyed;
};

TEST(WorkerThreadTest, FullCheckReportsStepsOnMainThenTerminates) {
    TTestPortal Portal;
    bool Destroyed = false;
    auto* Worker = new ObservedWorker(&Destroyed);
    Worker->PortalAddress = QString::fromStdString(Portal.BaseAddress());
    Worker->CAFile = QString::fromStdString(Portal.CAFile());
    Worker->Username = QStringLiteral("ivan.horvat");
    Worker->Password = QStringLiteral("tajna");
    std::vector<int> Steps;
    bool StepsOnMain = true;
    Worker->OnProgress = [&](int Step) {
        Steps.push_back(Step);
        StepsOnMain = StepsOnMain && OnMain();
    };
    // The night the clocks go back: the end reads earlier on the wall than the start.
    const std::vector<QDateTime> Moments{
        QDateTime::fromString(QStringLiteral("2026-10-25T02:40:00+02:00"), Qt::ISODate),
        QDateTime::fromString(QStringLiteral("2026-10-25T02:10:00+01:00"), Qt::ISODate)};
    std::size_t Reads = 0;
    // Hands out the two moments in order and then repeats the last; Reads ending at 2 shows the
    // clock was read exactly twice.
    Worker->Clock = [&] { return Moments.at(std::min(Reads++, Moments.size() - 1)); };
    TThreadResult Result;
    Worker->OnTerminate = [&](TThread* Sender) {
        Result = static_cast<TThreadKavrilo*>(Sender)->ThreadResult;
    };
    Worker->Resume();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Destroyed; }));
    EXPECT_EQ(Steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(StepsOnMain);
    EXPECT_TRUE(Result.Success) << Result.ErrorText.toStdString();
    EXPECT_EQ(Result.ConnectionCount, 3);
    EXPECT_EQ(Reads, 2U);
    EXPECT_EQ(Result.StartedAt, Moments[0]);
    EXPECT_EQ(Result.EndedAt, Moments[1]);
    // Offset 3600 shows the end keeps its own UTC offset rather than being shifted to the start's.
    EXPECT_EQ(Result.EndedAt.offsetFromUtc(), 3600);
    EXPECT_EQ(Result.EndTime, ToTDateTime(Moments[1]));
}

TEST(WorkerThreadTest, ShutdownAbortsARunningTransfer) {
    auto Config = TTestPortal::DefaultConfig();
    // Delays the listing request by a minute, so the worker is still inside that transfer once
    // three requests have reached the portal.
    Config.Delays["/adsl_ispis_spajanja.php?textdump=true"] = std::chrono::milliseconds(60000);
    TTestPortal Portal(Config);
    bool Destroyed = false;
    auto* Worker = new ObservedWorker(&Destroyed);
    Worker->PortalAddress = QString::fromStdString(Portal.BaseAddress());
    Worker->CAFile = QString::fromStdString(Portal.CAFile());
    bool Terminated = false;
    Worker->OnTerminate = [&](TThread*) { Terminated = true; };
    Worker->Resume();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Portal.Requests().size() == 3; }));
    // Shutdown must end the transfer within its bound. The destructor running while OnTerminate
    // never fires shows the thread was ended rather than left to finish.
    ShutdownWorkers(std::chrono::milliseconds(10000));
    EXPECT_TRUE(Destroyed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Terminated);
}

// A check of an account another check holds waits for it, within its bound, and gives the
// wait up at once when the program ends.
class AccountTurnTest : public ::testing::Test {
protected:
    // Each test gets its own runtime directory through XDG_RUNTIME_DIR, and TearDown restores the
    // saved value.
    void SetUp() override {
        ASSERT_TRUE(Runtime.isValid());
        Saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", Saved); }

    ObservedWorker* Worker(const TTestPortal& Portal, bool* Destroyed) const {
        auto* W = new ObservedWorker(Destroyed);
        W->PortalAddress = QString::fromStdString(Portal.BaseAddress());
        W->CAFile = QString::fromStdString(Portal.CAFile());
        W->Username = QStringLiteral("ana");
        W->Password = QStringLiteral("tajna");
        return W;
    }
    // Holds ana's turn as another process's check would.
    static TFileLock Other(const TTestPortal& Portal) {
        return {AccountLockFile(QString::fromStdString(Portal.BaseAddress()), "ana"),
                {std::chrono::steady_clock::now(), {}, {}}};
    }

    QTemporaryDir Runtime;
    QByteArray Saved;
};

// With a 300 ms AccountWait and the lock held throughout, the worker reports one wait, gives up,
// and fails before sending any request.
TEST_F(AccountTurnTest, AWaitThatOutlastsItsBoundFailsTheCheckUnsent) {
    TTestPortal Portal;
    const TFileLock Held = Other(Portal);
    ASSERT_TRUE(Held.Held());
    bool Destroyed = false;
    auto* W = Worker(Portal, &Destroyed);
    W->AccountWait = std::chrono::milliseconds(300);
    int Waits = 0;
    W->OnWaitForAccount = [&] { ++Waits; };
    TThreadResult Result;
    W->OnTerminate = [&](TThread* Sender) {
        Result = static_cast<TThreadKavrilo*>(Sender)->ThreadResult;
    };
    W->Resume();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Destroyed; }));
    EXPECT_FALSE(Result.Success);
    EXPECT_TRUE(Result.ErrorText.startsWith(QStringLiteral("Druga provjera računa ana")))
        << Result.ErrorText.toStdString();
    EXPECT_EQ(Waits, 1);
    EXPECT_TRUE(Portal.Requests().empty());
}

// No AccountWait is set here. Shutdown must end the wait in well under five seconds, still before
// any request.
TEST_F(AccountTurnTest, TheProgramsEndEndsTheWait) {
    TTestPortal Portal;
    const TFileLock Held = Other(Portal);
    bool Destroyed = false;
    auto* W = Worker(Portal, &Destroyed);
    bool Waiting = false;
    W->OnWaitForAccount = [&] { Waiting = true; };
    W->Resume();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Waiting; }));
    const auto Start = std::chrono::steady_clock::now();
    ShutdownWorkers(std::chrono::milliseconds(10000));
    EXPECT_TRUE(Destroyed);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    EXPECT_TRUE(Portal.Requests().empty());
}

} // namespace

// The thread tests need an application, so one is made before RUN_ALL_TESTS. It is reset
// explicitly so that it ends before main returns rather than during static destruction.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    StartApplication();
    const int Result = RUN_ALL_TESTS();
    Application.reset();
    return Result;
}

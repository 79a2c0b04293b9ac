#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

#include "TestPortal.h"
#include "UnitThreadKavrilo.h"
#include "WorkerTestSupport.h"

namespace {

bool OnMain() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Executes one Synchronize and records what the worker saw afterwards.
class SyncProbe : public TThread {
public:
    explicit SyncProbe(bool* Destroyed) : TThread(true), Destroyed(Destroyed) {
        FreeOnTerminate = true;
    }
    ~SyncProbe() override { *Destroyed = true; }
    std::atomic<int> Shared{0};
    std::atomic<int> SeenAfterSync{-1};
    std::atomic<bool> MethodRanOnMain{false};

protected:
    void Execute() override {
        Synchronize([this] {
            MethodRanOnMain = OnMain();
            Shared = 42;
        });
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
    Probe->OnTerminate = [&](TThread* Sender) {
        ++Terminated;
        TerminatedOnMain = OnMain();
        auto* Self = static_cast<SyncProbe*>(Sender);
        Seen = Self->SeenAfterSync;
        EXPECT_TRUE(Self->MethodRanOnMain);
    };
    Probe->Resume();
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
    EXPECT_LE(Result.StartTime, Result.EndTime);
}

TEST(WorkerThreadTest, ShutdownAbortsARunningTransfer) {
    auto Config = TTestPortal::DefaultConfig();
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
    ShutdownWorkers(std::chrono::milliseconds(10000));
    EXPECT_TRUE(Destroyed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Terminated);
}

} // namespace

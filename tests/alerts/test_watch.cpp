/*
 * Tests TWakeWatch, which emits Woken once per wake-up after SettleDelay. It learns of a wake-up
 * from a tick that compares wall and monotonic clocks (when no clock timerfd is used), from a
 * timerfd the kernel makes readable when the clock moves, and from NetworkManager's StateChanged
 * signal on the bus given to Start. The Clock callback is replaced, so tests move wall time by
 * hand without sleeping. Fire and ArmedFor work on the watch's timerfd directly. TLateTray's
 * bounded polling is tested at the end.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/timerfd.h>

#include "FakeNotifications.h"
#include "WakeWatch.h"

using namespace std::chrono_literals;

namespace {

using TestWait::Spin;
using TestWait::WaitFor;

// Fixed, distant readings as the base; tests then move Wall alone to look like a sleep.
TClockReading Start() {
    return {std::chrono::steady_clock::time_point{10h},
            std::chrono::system_clock::time_point{480000h}};
}

// Seconds until the clock watch would expire; 0 when it is not armed.
long ArmedFor(int Fd) {
    // timerfd_gettime gives the time left; it_value is zero when disarmed, and a failed call is
    // also reported as 0.
    itimerspec Left{};
    if (::timerfd_gettime(Fd, &Left) != 0)
        return 0;
    return static_cast<long>(Left.it_value.tv_sec);
}

// What the kernel does to the watch when the clock is set or the machine resumes is to make
// it readable; an expiry does the same without touching the machine's clock.
void Fire(int Fd) {
    itimerspec Now{};
    // A relative 1 ms expiry (flags 0) makes the fd readable almost at once. It replaces the
    // watch's own long arming, so the later ArmedFor checks prove the watch armed it again.
    Now.it_value.tv_nsec = 1'000'000;
    ASSERT_EQ(::timerfd_settime(Fd, 0, &Now, nullptr), 0);
}

} // namespace

TEST(WakeWatchTest, WithoutAClockWatchTheTickSeesASleep) {
    TClockReading Now = Start();
    TWakeWatch Watch;
    Watch.Clock = [&Now] { return Now; };
    // Forces the tick path, which is the only way a sleep is seen here.
    Watch.WatchClock = false; // as where the kernel offers no such timer
    Watch.TickInterval = 10ms;
    Watch.SettleDelay = 150ms;
    QSignalSpy Woken(&Watch, &TWakeWatch::Woken);
    Watch.Start();
    EXPECT_TRUE(Watch.Ticks());
    Spin(100ms);
    EXPECT_EQ(Woken.count(), 0) << "clocks in step";

    Now.Wall += 3h; // the machine slept: seen by the tick alone
    // 60 ms is less than the 150 ms SettleDelay, so the signal is still held back.
    Spin(60ms);
    EXPECT_EQ(Woken.count(), 0) << "waits for the network to settle";
    Spin(400ms);
    EXPECT_EQ(Woken.count(), 1);

    Now.Wall += 3h; // asleep again, and the network comes back with the wake-up
    // The clock jump and two NetworkOnline calls 60 ms apart all fall within one settle window and
    // produce a single Woken.
    Watch.NetworkOnline();
    Spin(60ms);
    Watch.NetworkOnline();
    Spin(400ms);
    EXPECT_EQ(Woken.count(), 2) << "a burst of events is one check";
}

TEST(WakeWatchTest, ThereIsNoTickTheKernelReportsTheClockMoving) {
    TClockReading Now = Start();
    TWakeWatch Watch;
    Watch.Clock = [&Now] { return Now; };
    Watch.TickInterval = 10ms;
    Watch.SettleDelay = 50ms;
    QSignalSpy Woken(&Watch, &TWakeWatch::Woken);
    Watch.Start();
    // With the clock timerfd in use, no tick runs.
    EXPECT_FALSE(Watch.Ticks());
    const int Fd = Watch.ClockWatchFd();
    ASSERT_GE(Fd, 0);
    constexpr long Year = 365L * 24 * 60 * 60;
    // Armed more than a year ahead, so a real expiry never comes; it becomes readable only when
    // the kernel reports a clock change or a resume.
    EXPECT_GT(ArmedFor(Fd), Year);

    Now.Wall += 3h; // a sleep nobody reports yet
    Spin(200ms);
    // Wall time moved, but with no tick and no fd event nothing reads the clocks.
    EXPECT_EQ(Woken.count(), 0) << "nothing looks at the clocks by itself";

    Fire(Fd);
    EXPECT_TRUE(WaitFor([&] { return Woken.count() == 1; }));
    EXPECT_GT(ArmedFor(Fd), Year) << "armed again";

    Now.Wall += 5s; // time sync steps the clock a little: no sleep
    // On this event the watch compares the clocks again; a 5 s step is not taken as a sleep, and
    // the fd is armed again all the same.
    Fire(Fd);
    Spin(300ms);
    EXPECT_EQ(Woken.count(), 1);
    EXPECT_GT(ArmedFor(Fd), Year);
    EXPECT_FALSE(Watch.Ticks());
}

namespace {

// NetworkManager's state value for a disconnected machine; Online takes the value the watch itself
// treats as back online.
constexpr uint Disconnected = 20;
constexpr uint Online = TWakeWatch::NetworkOnlineState;

// NetworkManager's state on a bus of the test's own; Own false: a peer without the name.
class TFakeNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ State)
public:
    TFakeNetworkManager(const QString& Address, const QString& ConnectionName, uint State,
                        bool Own = true)
        : Current(State), Bus(std::make_unique<QDBusConnection>(
                              QDBusConnection::connectToBus(Address, ConnectionName))) {
        // True only if the connection is up, the object is exported with its properties (so State
        // can be read), and, when Own, the well-known name was taken.
        Registered =
            Bus->isConnected() &&
            Bus->registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), this,
                                QDBusConnection::ExportAllProperties) &&
            (!Own || Bus->registerService(QStringLiteral("org.freedesktop.NetworkManager")));
    }
    // The connection name must be read before the reset; disconnectFromBus then closes it, which
    // drops the object and any name it owned.
    ~TFakeNetworkManager() override {
        const QString Name = Bus->name();
        Bus.reset();
        QDBusConnection::disconnectFromBus(Name);
    }
    TFakeNetworkManager(const TFakeNetworkManager&) = delete;
    TFakeNetworkManager& operator=(const TFakeNetworkManager&) = delete;

    bool Registered = false;
    uint State() const { return Current; }

    // The signal leaves this object's own connection, so its sender owns the name only when Own
    // was true.
    void Change(uint State) {
        Current = State;
        QDBusMessage Signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("StateChanged"));
        Signal << State;
        Bus->send(Signal);
    }

private:
    uint Current;
    std::unique_ptr<QDBusConnection> Bus;
};

// The system bus is a private dbus-daemon; each watch has a connection of its own.
class NetworkWatchTest : public testing::Test {
protected:
    // Its address is what each watch is given in place of the system bus.
    static inline std::unique_ptr<TPrivateBus> SystemBus;
    static void SetUpTestSuite() { SystemBus = std::make_unique<TPrivateBus>(); }
    static void TearDownTestSuite() { SystemBus.reset(); }

    TClockReading Now = Start();
    QStringList Connections;

    void SetUp() override {
        ASSERT_FALSE(SystemBus->Address.isEmpty())
            << "dbus-daemon did not start (package dbus-daemon)";
    }
    // Named connections stay in Qt's registry until disconnected, so each one that Watch opened is
    // closed here.
    void TearDown() override {
        for (const QString& Name : Connections)
            QDBusConnection::disconnectFromBus(Name);
    }

    std::unique_ptr<TWakeWatch> Watch(const QString& ConnectionName,
                                      const QString& Address = QString()) {
        auto W = std::make_unique<TWakeWatch>();
        // Captures the fixture, so a test that changes Now also changes what the watch reads.
        W->Clock = [this] { return Now; };
        W->SettleDelay = 100ms;
        Connections << ConnectionName;
        W->Start(QDBusConnection::connectToBus(Address.isEmpty() ? SystemBus->Address : Address,
                                               ConnectionName));
        return W;
    }
};

} // namespace

TEST_F(NetworkWatchTest, TheNetworkBackOnlineGivesOneSignalAfterThePause) {
    // Starting online, the network must first go offline; starting disconnected, the first Online
    // is already a return.
    for (const uint Initial : {Online, Disconnected}) {
        const QString Tag = QString::number(Initial);
        TFakeNetworkManager Manager(SystemBus->Address, QStringLiteral("nm-") + Tag, Initial);
        ASSERT_TRUE(Manager.Registered);
        const auto W = Watch(QStringLiteral("watch-") + Tag);
        QSignalSpy Woken(W.get(), &TWakeWatch::Woken);
        // The watch starts following the network asynchronously, after it has reached
        // NetworkManager on the bus.
        ASSERT_TRUE(WaitFor([&] { return W->FollowsNetwork(); })) << Initial;
        if (Initial == Online) {
            Manager.Change(Disconnected);
            Manager.Change(60); // connected to the local network only: still offline
        }
        Manager.Change(Online);
        Manager.Change(Online); // no change: no second return
        Spin(50ms);
        EXPECT_EQ(Woken.count(), 0) << "waits for the network to settle";
        EXPECT_TRUE(WaitFor([&] { return Woken.count() == 1; })) << Initial;
        Spin(300ms);
        EXPECT_EQ(Woken.count(), 1) << Initial;
    }
}

TEST_F(NetworkWatchTest, TheSameSignalFromAPeerWithoutTheNameIsNotHeard) {
    TFakeNetworkManager Manager(SystemBus->Address, QStringLiteral("nm-owner"), Online);
    TFakeNetworkManager Impostor(SystemBus->Address, QStringLiteral("nm-impostor"), Online, false);
    ASSERT_TRUE(Manager.Registered && Impostor.Registered);
    const auto W = Watch(QStringLiteral("watch-impostor"));
    QSignalSpy Woken(W.get(), &TWakeWatch::Woken);
    ASSERT_TRUE(WaitFor([&] { return W->FollowsNetwork(); }));
    Impostor.Change(Disconnected);
    Impostor.Change(Online);
    Spin(400ms);
    EXPECT_EQ(Woken.count(), 0);
    // The same watch connection hears the owner, so the impostor was filtered out by its sender,
    // not lost by the connection.
    Manager.Change(Disconnected); // the owner is heard, on the same connection
    Manager.Change(Online);
    EXPECT_TRUE(WaitFor([&] { return Woken.count() == 1; }));
}

TEST_F(NetworkWatchTest, NoNetworkManagerOrNoBusIsNoErrorAndNoFollowing) {
    // Static, because a lambda without captures is needed to convert to the QtMessageHandler
    // function pointer.
    static QStringList Messages;
    Messages.clear();
    const QtMessageHandler Previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& Text) { Messages << Text; });
    const auto Alone = Watch(QStringLiteral("watch-alone"));
    const auto Unbused =
        Watch(QStringLiteral("watch-nobus"), QStringLiteral("unix:path=/nonexistent/bus"));
    QSignalSpy Woken(Alone.get(), &TWakeWatch::Woken);
    Spin(500ms);
    // Restored before the checks, so that logging after this point goes to the previous handler
    // again.
    qInstallMessageHandler(Previous);
    EXPECT_FALSE(Alone->FollowsNetwork());
    EXPECT_FALSE(Unbused->FollowsNetwork());
    EXPECT_FALSE(Unbused->Ticks()) << "the clock is watched all the same";
    EXPECT_GE(Unbused->ClockWatchFd(), 0);
    EXPECT_EQ(Woken.count(), 0);
    // Neither a missing NetworkManager nor a missing bus may log a warning.
    EXPECT_EQ(Messages, QStringList());
}

TEST(LateTrayTest, ReportsATrayThatAppearsWithinTheWindowOnce) {
    bool There = false;
    int Probes = 0;
    // Probes every 10 ms for at most 10 s; once the probe returns true it emits Appeared and stops
    // polling.
    TLateTray Late(
        [&] {
            ++Probes;
            return There;
        },
        10ms, 10s);
    QSignalSpy Appeared(&Late, &TLateTray::Appeared);
    Spin(60ms);
    EXPECT_EQ(Appeared.count(), 0);
    There = true;
    Spin(60ms);
    EXPECT_EQ(Appeared.count(), 1);
    const int Seen = Probes;
    Spin(60ms);
    EXPECT_EQ(Probes, Seen) << "no more polling once found";

    // The 30 ms window closes before the 100 ms spin ends, and the tray never shows up, so nothing
    // is emitted.
    TLateTray TooLate([] { return false; }, 10ms, 30ms);
    QSignalSpy Never(&TooLate, &TLateTray::Appeared);
    Spin(100ms);
    EXPECT_EQ(Never.count(), 0);
}

#include "EventWait.h"
#include "test_watch.moc"

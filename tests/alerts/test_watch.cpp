#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "WakeWatch.h"

using namespace std::chrono_literals;

namespace {

void Spin(std::chrono::milliseconds For) {
    const QDeadlineTimer Deadline(For);
    while (!Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(WakeWatchTest, ASleepAndTheNetworkBackGiveOneSignalAfterThePause) {
    TClockReading Now{std::chrono::steady_clock::time_point{10h},
                      std::chrono::system_clock::time_point{480000h}};
    TWakeWatch Watch;
    Watch.Clock = [&Now] { return Now; };
    Watch.TickInterval = 10ms;
    Watch.SettleDelay = 150ms;
    QSignalSpy Woken(&Watch, &TWakeWatch::Woken);
    Watch.Start(false);
    Spin(100ms);
    EXPECT_EQ(Woken.count(), 0) << "clocks in step";

    Now.Wall += 3h; // the machine slept: seen by the tick alone
    Spin(60ms);
    EXPECT_EQ(Woken.count(), 0) << "waits for the network to settle";
    Spin(400ms);
    EXPECT_EQ(Woken.count(), 1);

    Now.Wall += 3h; // asleep again, and the network comes back with the wake-up
    Watch.NetworkOnline();
    Spin(60ms);
    Watch.NetworkOnline();
    Spin(400ms);
    EXPECT_EQ(Woken.count(), 2) << "a burst of events is one check";
}

TEST(LateTrayTest, ReportsATrayThatAppearsWithinTheWindowOnce) {
    bool There = false;
    int Probes = 0;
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

    TLateTray TooLate([] { return false; }, 10ms, 30ms);
    QSignalSpy Never(&TooLate, &TLateTray::Appeared);
    Spin(100ms);
    EXPECT_EQ(Never.count(), 0);
}

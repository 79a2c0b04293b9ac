#include <gtest/gtest.h>

#include "AccountRota.h"
#include "CheckSchedule.h"

using namespace std::chrono_literals;

namespace {

// A made-up clock: both readings move together unless the machine "sleeps".
struct TFakeClock {
    TClockReading Now{std::chrono::steady_clock::time_point{1000h},
                      std::chrono::system_clock::time_point{480000h}};
    void Run(std::chrono::seconds For) {
        Now.Monotonic += For;
        Now.Wall += For;
    }
    void Sleep(std::chrono::seconds For) { Now.Wall += For; }
};

} // namespace

TEST(RetryDelayTest, DoublesFromOneMinuteUpToTheInterval) {
    struct Case {
        int Failures;
        int Interval;
        int Expected;
    };
    for (const Case& C : {Case{0, 60, 60}, Case{1, 60, 1}, Case{2, 60, 2}, Case{3, 60, 4},
                          Case{4, 60, 8}, Case{6, 60, 32}, Case{7, 60, 60}, Case{5, 15, 15},
                          Case{1000, 1440, 1440}, Case{-3, 30, 30}})
        EXPECT_EQ(RetryDelay(C.Failures, std::chrono::minutes{C.Interval}).count(), C.Expected)
            << C.Failures << " failures, interval " << C.Interval;
}

TEST(CheckScheduleTest, FailuresRetryEarlyAndASuccessBringsTheIntervalBack) {
    TFakeClock Clock;
    TCheckSchedule S;
    S.SetAutomatic(true, 60min);
    EXPECT_EQ(S.NextDelay(), 60min);
    S.CheckEnded(TFailureKind::Network, Clock.Now);
    EXPECT_EQ(S.NextDelay(), 1min);
    S.CheckEnded(TFailureKind::Portal, Clock.Now);
    EXPECT_EQ(S.NextDelay(), 2min);
    S.CheckEnded(TFailureKind::Network, Clock.Now);
    EXPECT_EQ(S.NextDelay(), 4min);
    EXPECT_EQ(S.FailuresInRow(), 3);
    EXPECT_TRUE(S.TimerWanted());
    S.CheckEnded(TFailureKind::None, Clock.Now);
    EXPECT_EQ(S.NextDelay(), 60min);
    EXPECT_EQ(S.FailuresInRow(), 0);
}

// A refused login and a broken installation: no retry would help either.
TEST(CheckScheduleTest, RefusedLoginOrBrokenInstallationStopsUntilReleasedOrASuccess) {
    for (const TFailureKind Kind : {TFailureKind::Account, TFailureKind::Installation}) {
        SCOPED_TRACE(static_cast<int>(Kind));
        TFakeClock Clock;
        TCheckSchedule S;
        S.SetAutomatic(true, 30min);
        S.CheckEnded(TFailureKind::Network, Clock.Now);
        S.CheckEnded(Kind, Clock.Now);
        EXPECT_TRUE(S.Stopped());
        EXPECT_FALSE(S.TimerWanted());
        EXPECT_EQ(S.LastFailure(), Kind);
        EXPECT_EQ(S.FailuresInRow(), 0) << "no network failure";
        EXPECT_EQ(S.FailuresSinceSuccess(), 1) << "but the failure before it still counts";
        // New settings (or any interval change) alone do not lift the stop.
        S.SetAutomatic(true, 15min);
        EXPECT_TRUE(S.Stopped());
        S.Release();
        EXPECT_TRUE(S.TimerWanted());
        S.CheckEnded(Kind, Clock.Now);
        EXPECT_TRUE(S.Stopped());
        S.CheckEnded(TFailureKind::None, Clock.Now);
        EXPECT_FALSE(S.Stopped());
        EXPECT_EQ(S.FailuresSinceSuccess(), 0);
        S.SetAutomatic(false, 15min);
        EXPECT_FALSE(S.TimerWanted());
    }
}

TEST(CheckScheduleTest, CatchUpWhenDueOrAfterANetworkFailure) {
    TFakeClock Clock;
    TCheckSchedule S;
    S.SetAutomatic(true, 60min);
    EXPECT_TRUE(S.CatchUpWanted(Clock.Now)) << "no check has ended yet";
    S.CheckEnded(TFailureKind::None, Clock.Now);
    Clock.Run(10min);
    EXPECT_FALSE(S.CatchUpWanted(Clock.Now));
    Clock.Sleep(3h);
    EXPECT_TRUE(S.CatchUpWanted(Clock.Now)) << "the check fell due during the sleep";

    S.CheckEnded(TFailureKind::Network, Clock.Now);
    EXPECT_TRUE(S.CatchUpWanted(Clock.Now));
    S.CheckEnded(TFailureKind::Portal, Clock.Now);
    EXPECT_FALSE(S.CatchUpWanted(Clock.Now)) << "a portal error is not cured by the network";
    S.CheckEnded(TFailureKind::Account, Clock.Now);
    Clock.Sleep(5h);
    EXPECT_FALSE(S.CatchUpWanted(Clock.Now)) << "stopped";
    S.Release();
    S.SetAutomatic(false, 60min);
    EXPECT_FALSE(S.CatchUpWanted(Clock.Now));
}

TEST(SleepDetectorTest, WallClockJumpAgainstTheMonotonicOneIsOneWakeUp) {
    TFakeClock Clock;
    TSleepDetector D;
    EXPECT_FALSE(D.WokeUp(Clock.Now)) << "the first reading only sets the base";
    for (int Tick = 0; Tick < 5; ++Tick) {
        Clock.Run(10s);
        Clock.Now.Wall += 2s; // clock adjustments stay below the threshold
        EXPECT_FALSE(D.WokeUp(Clock.Now));
    }
    Clock.Sleep(2h);
    Clock.Run(10s);
    EXPECT_TRUE(D.WokeUp(Clock.Now));
    Clock.Run(10s);
    EXPECT_FALSE(D.WokeUp(Clock.Now)) << "one wake-up, one report";
    Clock.Now.Wall -= 3h; // the clock set back is no sleep
    EXPECT_FALSE(D.WokeUp(Clock.Now));
}

// Two accounts on one timer: a failing one is retried on its own, a refused one stops alone,
// and the user's check takes every account again.
TEST(AccountRotaTest, EachAccountKeepsItsOwnRetriesAndStops) {
    TFakeClock Clock;
    TAccountRota Rota;
    Rota.SetAutomatic(true, 60min);
    Rota.SetAccounts({"ivan", "ana"});
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::User, Clock.Now), (QStringList{"ivan", "ana"}));
    Rota.Schedule("ivan").CheckEnded(TFailureKind::None, Clock.Now);
    Rota.Schedule("ana").CheckEnded(TFailureKind::Network, Clock.Now);
    EXPECT_EQ(Rota.NextDelay(), 1min);
    Clock.Run(60s);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::Timer, Clock.Now), QStringList{"ana"});
    Rota.Schedule("ana").CheckEnded(TFailureKind::Account, Clock.Now); // refused: stops
    EXPECT_EQ(Rota.NextDelay(), 60min);
    EXPECT_TRUE(Rota.TimerWanted());
    Clock.Run(59min);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::Timer, Clock.Now), QStringList{"ivan"});
    // A timer early by the clock still checks the account it was armed for.
    Rota.Schedule("ivan").CheckEnded(TFailureKind::None, Clock.Now);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::Timer, Clock.Now), QStringList{"ivan"});
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::User, Clock.Now), (QStringList{"ivan", "ana"}));
    EXPECT_FALSE(Rota.Schedule("ana").Stopped());

    // A renamed list keeps the schedules of the names it still has.
    Rota.Schedule("ana").CheckEnded(TFailureKind::Account, Clock.Now);
    Rota.SetAccounts({"ana", "vikendica"});
    EXPECT_TRUE(Rota.Schedule("ana").Stopped());
    EXPECT_FALSE(Rota.Schedule("vikendica").Stopped());
    Rota.Schedule("vikendica").CheckEnded(TFailureKind::Account, Clock.Now);
    EXPECT_FALSE(Rota.TimerWanted());
}

// One timer for accounts checked a few seconds apart: the round it fires for takes them all,
// rather than a round of its own for each a few seconds later.
TEST(AccountRotaTest, AccountsDueWithinSecondsOfEachOtherShareARound) {
    TFakeClock Clock;
    TAccountRota Rota;
    Rota.SetAutomatic(true, 60min);
    Rota.SetAccounts({"ivan", "ana", "vikendica"});
    Rota.Schedule("ivan").CheckEnded(TFailureKind::None, Clock.Now);
    Clock.Run(3s);
    Rota.Schedule("ana").CheckEnded(TFailureKind::None, Clock.Now);
    Clock.Run(20s);
    Rota.Schedule("vikendica").CheckEnded(TFailureKind::None, Clock.Now);
    Clock.Run(60min - 23s);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::Timer, Clock.Now), (QStringList{"ivan", "ana"}));
}

// After a wake-up exactly at the retry delay the retry is due: the catch-up checks.
TEST(AccountRotaTest, ACatchUpExactlyAtTheRetryDelayChecks) {
    TFakeClock Clock;
    TAccountRota Rota;
    Rota.SetAutomatic(true, 60min);
    Rota.SetAccounts({"ivan", "ana"});
    Rota.Schedule("ivan").CheckEnded(TFailureKind::Portal, Clock.Now);
    Rota.Schedule("ivan").CheckEnded(TFailureKind::Portal, Clock.Now); // retry after 2 min
    Rota.Schedule("ana").CheckEnded(TFailureKind::None, Clock.Now);
    Clock.Sleep(2min - 1s);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::CatchUp, Clock.Now), QStringList{});
    Clock.Sleep(1s);
    EXPECT_EQ(Rota.Round(TAccountRota::TReason::CatchUp, Clock.Now), QStringList{"ivan"});
}

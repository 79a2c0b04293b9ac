#pragma once
// When the next automatic check may run, from the outcome of the checks so far. Pure: every
// moment is handed in, so the rules can be tested against a made-up clock.
//
// - A refused login stops the automatic checks until the user applies the settings or asks
//   for a check: portals lock an account after a few wrong tries. So does a broken
//   installation, which no retry mends.
// - After any other failure the next try comes after 1, 2, 4, 8 ... minutes, never later
//   than the interval; a success brings the interval back.
// - A suspend shows as the wall clock jumping ahead of the monotonic clock (the monotonic one
//   stands still while the machine sleeps). After a wake-up or when the network comes back,
//   a check is worth running when one is due or the last one failed for want of a network.

#include <chrono>

#include "ThreadResult.h"

struct TClockReading {
    std::chrono::steady_clock::time_point Monotonic;
    std::chrono::system_clock::time_point Wall;
    static TClockReading Now();
};

class TCheckSchedule {
public:
    using TMinutes = std::chrono::minutes;
    using TMilliseconds = std::chrono::milliseconds;

    void SetAutomatic(bool On, TMinutes Interval);
    void CheckEnded(TFailureKind Kind, const TClockReading& Now);
    // The user applied the settings or asked for a check: a stop is lifted.
    void Release() { IsStopped = false; }

    bool Stopped() const { return IsStopped; }
    // Failures in a row other than a refused login; 0 after a success or a refusal.
    int FailuresInRow() const { return Failures; }
    // The same failures since the last success, a refusal between them or not.
    int FailuresSinceSuccess() const { return SinceSuccess; }
    TFailureKind LastFailure() const { return Last; }
    // Whether a check of this account has ended yet (an account just added has none).
    bool Checked() const { return HaveLastEnd; }
    // Whether the timer runs at all, and its delay from the end of the last check.
    bool TimerWanted() const { return Automatic && !IsStopped; }
    TMilliseconds NextDelay() const;

    // After a wake-up or a network that came back: whether to check now.
    bool CatchUpWanted(const TClockReading& Now) const;
    // What is left of NextDelay since the last check ended (all of it before any check, and
    // after the clock was put back); zero once it is due.
    TMilliseconds Remaining(const TClockReading& Now) const;

private:
    bool Automatic = false;
    TMinutes Interval{60};
    bool IsStopped = false;
    int Failures = 0;
    int SinceSuccess = 0;
    TFailureKind Last = TFailureKind::None;
    bool HaveLastEnd = false;
    std::chrono::system_clock::time_point LastEndWall;
};

// Fed with the readings of a periodic tick; true once per detected sleep.
class TSleepDetector {
public:
    // A jump of the wall clock against the monotonic one larger than this counts as a sleep;
    // clock adjustments are far smaller, and a backward step never counts.
    static constexpr std::chrono::seconds Threshold{60};
    bool WokeUp(const TClockReading& Now);

private:
    bool HaveOffset = false;
    std::chrono::system_clock::duration Offset{}; // wall minus monotonic at the last tick
};

// The delay after the given number of failures in a row: 1, 2, 4 ... minutes up to Interval.
std::chrono::minutes RetryDelay(int FailuresInRow, std::chrono::minutes Interval);

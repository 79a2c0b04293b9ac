/*
 * Works out when the next automatic check may run from the outcomes of the checks so far.
 * CheckEnded is the one place that changes the failure counters, the stop flag and the wall time
 * the last check ended. NextDelay, Remaining and CatchUpWanted only read that state, so they
 * reflect whichever CheckEnded came last. TSleepDetector, kept apart from the schedule, compares
 * the wall and monotonic clocks between successive readings.
 */
#include "CheckSchedule.h"

#include <algorithm>

TClockReading TClockReading::Now() {
    return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
}

// Zero or negative failures give the full interval. For example, 3 failures give exponent 2, so 4
// minutes; against a 60-minute interval that stays 4.
std::chrono::minutes RetryDelay(int FailuresInRow, std::chrono::minutes Interval) {
    if (FailuresInRow <= 0)
        return Interval;
    // 2^(n-1) minutes; past 2^20 every interval the settings allow is smaller anyway.
    const int Exponent = std::min(FailuresInRow - 1, 20);
    // The shift is done in 64 bits so that 2^20 fits, and the result is then capped by Interval.
    return std::min(std::chrono::minutes{std::int64_t{1} << Exponent}, Interval);
}

void TCheckSchedule::SetAutomatic(bool On, TMinutes NewInterval) {
    Automatic = On;
    // The interval is clamped to at least one minute, so a zero or negative setting never yields a
    // zero delay.
    Interval = std::max(NewInterval, TMinutes{1});
}

void TCheckSchedule::CheckEnded(TFailureKind Kind, const TClockReading& Now) {
    Last = Kind;
    HaveLastEnd = true;
    LastEndWall = Now.Wall;
    switch (Kind) {
    case TFailureKind::None:
        Failures = 0;
        SinceSuccess = 0;
        IsStopped = false;
        break;
    case TFailureKind::Account:
    case TFailureKind::Installation:
        Failures = 0;
        // With Failures at 0, NextDelay gives the full interval once Release lifts the stop.
        // SinceSuccess is deliberately left as it was.
        IsStopped = true;
        break;
    case TFailureKind::Network:
    case TFailureKind::Portal:
        // Both counters stop at 1000 so they cannot overflow; the exponent cap keeps the delay
        // bounded anyway.
        Failures = std::min(Failures + 1, 1000);
        SinceSuccess = std::min(SinceSuccess + 1, 1000);
        break;
    }
}

TCheckSchedule::TMilliseconds TCheckSchedule::NextDelay() const {
    return RetryDelay(Failures, Interval);
}

bool TSleepDetector::WokeUp(const TClockReading& Now) {
    const auto NewOffset = Now.Wall.time_since_epoch() -
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               Now.Monotonic.time_since_epoch());
    // The offset grows when the wall clock gains on the monotonic one. A 2-minute sleep adds 120
    // s, which is over 60 s, so it reports true. The first reading only records the offset, and a
    // backward step gives a negative difference that never counts.
    const bool Jumped = HaveOffset && NewOffset - Offset > Threshold;
    Offset = NewOffset;
    HaveOffset = true;
    return Jumped;
}

bool TCheckSchedule::CatchUpWanted(const TClockReading& Now) const {
    if (!TimerWanted())
        return false;
    // No check yet, or a check lost to the network, means catch up at once whatever the delay.
    if (!HaveLastEnd || Last == TFailureKind::Network)
        return true;
    return Now.Wall - LastEndWall >= NextDelay();
}

TCheckSchedule::TMilliseconds TCheckSchedule::Remaining(const TClockReading& Now) const {
    const TMilliseconds Delay = NextDelay();
    if (!HaveLastEnd)
        return Delay;
    const auto Passed = std::chrono::duration_cast<TMilliseconds>(Now.Wall - LastEndWall);
    // A wall clock put back before the last end gives the whole delay. Otherwise, for example, a
    // 4-minute delay with 90 s passed leaves 150000 ms.
    if (Passed < TMilliseconds::zero())
        return Delay;
    return std::max(Delay - Passed, TMilliseconds::zero());
}

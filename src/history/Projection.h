#pragma once
// The month projected from its checks: where the traffic ends up, when it passes the
// package's limit and how much a day is left. Pure functions over the month's checks.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "HistoryStore.h"

namespace History {

enum class TNoProjection {
    None,             // there is a projection
    NoCheckThisMonth, // no successful check of the account in the current month
    FirstDay,         // fewer than 24 hours of the month have passed
    CounterReset,     // the month's total went down: the portal corrected or reset it
};

// Where the month's end falls about 8 times in 10, from the variability of the daily traffic.
struct TProjectionRange {
    double LowMB = 0, HighMB = 0;      // LowMB >= the traffic used
    std::optional<double> LimitChance; // 0 to 1, with a limit: the month ends above it
    // With a projected crossing: between the crossing at the high end's pace and the one at
    // the low end's (or the month's last moment when the low end stays under the limit).
    std::optional<QDateTime> CrossingFrom, CrossingTo;
};

struct TProjection {
    QDateTime At;      // the check it is made from
    double UsedMB = 0; // U
    double MonthEndMB = 0;
    double RateMBPerDay = 0;
    std::optional<QDateTime> LimitCrossing; // when U < L < month-end traffic
    std::optional<double> DailyBudgetMB;    // when U < L
    bool LimitPassed = false;               // U >= L > 0 already
    // None while the history holds too few days to say how sure the projection is.
    std::optional<TProjectionRange> Range;
};

struct TProjectionOutcome {
    std::optional<TProjection> Projection;
    TNoProjection Why = TNoProjection::NoCheckThisMonth;
};

// MonthChecks: successful checks of one account, oldest first; the newest one is projected
// and only checks of its calendar month (in its own time zone) are used. LimitMB of 0 or
// less: no limit. EarlierChecks: the account's successful checks of the months before
// (oldest first, a few months are enough), which steady the pace and the range early on.
TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB,
                                const std::vector<TStoredCheck>& EarlierChecks);
TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB);
// The traffic, and its range, at the moment Until of the month (from its newest check to the
// month's end) in place of the month's end: what a month whose last check came before it was
// over is judged by.
TProjectionOutcome ProjectMonthUntil(const std::vector<TStoredCheck>& MonthChecks,
                                     const std::vector<TStoredCheck>& EarlierChecks,
                                     const QDateTime& Until);

// The first moment of Moment's month and of the month after, in Moment's time zone.
QDateTime MonthStart(const QDateTime& Moment);
QDateTime NextMonthStart(const QDateTime& Moment);
// A stored check's moment in local time: a fixed UTC offset becomes the local zone, so that
// a month's bounds follow summer time; a moment in a named zone stays in it.
QDateTime LocalMoment(const QDateTime& Moment);
// "YYYY-MM" of Moment's local month, as the history groups its rows.
QString MonthKey(const QDateTime& Moment);

// Traffic of each whole day of the month of Checks up to its newest check, the month's total
// read at each midnight off the straight line between checks (0 when the month begins), so
// that a gap of days spreads over them; a total that went down counts as no traffic.
std::vector<double> WholeDaysMB(const std::vector<TStoredCheck>& MonthChecks);

} // namespace History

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

struct TProjection {
    QDateTime At;      // the check it is made from
    double UsedMB = 0; // U
    double MonthEndMB = 0;
    double RateMBPerDay = 0;
    std::optional<QDateTime> LimitCrossing; // when U < L < month-end traffic
    std::optional<double> DailyBudgetMB;    // when U < L
    bool LimitPassed = false;               // U >= L > 0 already
};

struct TProjectionOutcome {
    std::optional<TProjection> Projection;
    TNoProjection Why = TNoProjection::NoCheckThisMonth;
};

// MonthChecks: successful checks of one account, oldest first; the newest one is projected
// and only checks of its calendar month (in its own time zone) are used. LimitMB of 0 or
// less: no limit.
TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB);

// The first moment of Moment's month and of the month after, in Moment's time zone.
QDateTime MonthStart(const QDateTime& Moment);
QDateTime NextMonthStart(const QDateTime& Moment);
// "YYYY-MM" of Moment's local month, as the history groups its rows.
QString MonthKey(const QDateTime& Moment);

// Traffic of each day of the month of Checks (index 0 the 1st): the growth of the month's
// total since the previous check, never below 0, counted on the day of the check.
std::vector<double> DailyTrafficMB(const std::vector<TStoredCheck>& MonthChecks);

} // namespace History

#pragma once
// A month's days from its checks, as the history window's table and bars and the CSV of days
// have them.

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

#include "HistoryStore.h"

namespace History {

struct TMonthDay {
    QDate Date;
    // The day's traffic and the month so far at its end (at the newest check on its day), read
    // off the straight line between checks; none for a day after the newest check.
    std::optional<double> DayMB, TotalMB;
    int Checks = 0; // successful checks that ended on the day
    // A day without a check of its own has only its share of the traffic between the checks
    // around it.
    bool Measured() const { return Checks > 0; }
};

// MonthChecks: one account's successful checks of one month, oldest first; none: the month of
// Now. Its days from the 1st to today in the present month, to the newest check's in a past one.
std::vector<TMonthDay> MonthDays(const std::vector<TStoredCheck>& MonthChecks,
                                 const QDateTime& Now);

} // namespace History

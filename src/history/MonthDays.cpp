/*
 * Builds one row per day of a month from its checks. WholeDaysMB supplies the traffic of each day
 * that ended at a midnight before the newest check. The day holding the newest check takes the
 * rest of the month's highest total.
 */
#include "MonthDays.h"

#include <algorithm>

#include "Projection.h"

namespace History {

std::vector<TMonthDay> MonthDays(const std::vector<TStoredCheck>& MonthChecks,
                                 const QDateTime& Now) {
    const QDateTime Reference = MonthChecks.empty() ? Now : MonthChecks.back().EndedAt;
    const QDateTime Start = MonthStart(Reference);
    // Whole days read at midnight off the line between checks, so that a gap's traffic spreads
    // over its days; the newest check's day ends at that check.
    const std::vector<double> Whole = WholeDaysMB(MonthChecks);
    std::optional<double> LineEnd;
    for (const TStoredCheck& Check : MonthChecks)
        if (Check.EndedAt >= Start)
            LineEnd = std::max(LineEnd.value_or(0), Check.TotalBytes() / 1048576.0);
    const bool Present = MonthKey(Now) == MonthKey(Reference);
    const int LastDay =
        std::min(Present ? Now.date().day() : Reference.date().day(), Start.date().daysInMonth());
    // Only one day past the whole days gets a value, and only when some check falls in the month.
    // For example, Whole {10, 20} and LineEnd 45 give day 3 a DayMB of 15 and a total of 45, and
    // later days get none.
    const std::size_t Known = LineEnd ? Whole.size() + 1 : 0;
    std::vector<TMonthDay> Days;
    double Running = 0;
    for (int Day = 1; Day <= LastDay; ++Day) {
        TMonthDay Row;
        Row.Date = Start.date().addDays(Day - 1);
        const auto Index = static_cast<std::size_t>(Day - 1);
        if (Index < Known) {
            Row.DayMB = Index < Whole.size() ? Whole[Index] : std::max(0.0, *LineEnd - Running);
            Running += *Row.DayMB;
            Row.TotalMB = Running;
        }
        for (const TStoredCheck& Check : MonthChecks)
            Row.Checks += Check.EndedAt.date() == Row.Date;
        Days.push_back(Row);
    }
    return Days;
}

} // namespace History

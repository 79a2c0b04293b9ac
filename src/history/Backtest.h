#pragma once
// How far the projection was off on the account's own past months: each complete month
// projected again, day by day, from only the checks up to that day, beside the month's end.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "HistoryStore.h"

namespace History {

struct TBacktestRow {
    QString Month;                       // "YYYY-MM"
    int Day = 0;                         // of the month, the day of the last check used
    QDateTime At;                        // that check
    double MonthEndMB = 0;               // projected for the moment of the month's last check
    std::optional<double> LowMB, HighMB; // the range, when the projection had one
    double ActualMB = 0;                 // the month's last successful check
    double ErrorPercent() const;         // |projected - actual| / actual
    bool Inside() const;                 // the actual end within the range
};

// Months: the successful checks of one account grouped by month, oldest month first (months
// without a check may be left out). A month counts as complete when it ended before Now and
// its last check came in its last 48 hours, so that its end is known. Each projection is for
// the moment of that last check, which its figure is set beside, and sees the three months
// before its own, as the program's does. With OnlyDay, one projection a month: the one made
// with the checks up to the end of that day of the month.
std::vector<TBacktestRow> Backtest(const std::vector<std::vector<TStoredCheck>>& Months,
                                   const QDateTime& Now, std::optional<int> OnlyDay = {});

struct TBacktestDay {
    int Day = 0;
    int Months = 0; // complete months with a projection on that day
    double MeanErrorPercent = 0;
    int WithRange = 0, Inside = 0;
};

// The rows of each of Days; a day no month has a projection for has Months 0.
std::vector<TBacktestDay> BacktestByDay(const std::vector<TBacktestRow>& Rows,
                                        const std::vector<int>& Days);

} // namespace History

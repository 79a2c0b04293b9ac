#pragma once
// The past months' checks that the projection's range and the backtest read, through the
// store's month query, so that a read is bounded by the months asked for.

#include <QString>

#include <vector>

#include "Backtest.h"
#include "HistoryStore.h"

namespace History {

// The projection looks this many months back.
constexpr int ProjectionEarlierMonths = 3;

// The Count months ("YYYY-MM") before Month, oldest first; none when Month is not one.
std::vector<QString> MonthsBefore(const QString& Month, int Count);

// The successful checks of Account in Months (oldest first), month by month; months without
// one are left out.
std::vector<std::vector<TStoredCheck>> ChecksOfMonths(THistoryStore& Store, const QString& Account,
                                                      const std::vector<QString>& Months);

// The projection's earlier months: the successful checks of the months before Month, in one
// list, oldest first.
std::vector<TStoredCheck> EarlierMonthsChecks(THistoryStore& Store, const QString& Account,
                                              const QString& Month,
                                              int Count = ProjectionEarlierMonths);

// The projections of the year of months before Now's, each made with the checks up to the end
// of Now's day of the month, beside those months' ends.
std::vector<TBacktestRow> PastYearAtDay(THistoryStore& Store, const QString& Account,
                                        const QDateTime& Now);

} // namespace History

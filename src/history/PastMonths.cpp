/*
 * Reads the successful checks of the months before a given one through the store's month query.
 * MonthsBefore names the months, and ChecksOfMonths reads each one and drops those without checks.
 * The callers flatten the result for the projection or hand it to Backtest.
 */
#include "PastMonths.h"

#include <QDate>

#include "Projection.h"

namespace History {

std::vector<QString> MonthsBefore(const QString& Month, int Count) {
    const QDate First = QDate::fromString(Month + QStringLiteral("-01"), Qt::ISODate);
    std::vector<QString> Months;
    // For example, "2024-03" with Count 2 gives "2024-01" and "2024-02". An unparsable Month ends
    // the loop at once.
    for (int Back = Count; Back >= 1 && First.isValid(); --Back)
        Months.push_back(First.addMonths(-Back).toString(QStringLiteral("yyyy-MM")));
    return Months;
}

std::vector<std::vector<TStoredCheck>> ChecksOfMonths(THistoryStore& Store, const QString& Account,
                                                      const std::vector<QString>& Months) {
    std::vector<std::vector<TStoredCheck>> Result;
    for (const QString& Month : Months)
        if (auto Checks = Store.MonthSuccessful(Account, Month); !Checks.empty())
            Result.push_back(std::move(Checks));
    return Result;
}

std::vector<TStoredCheck> EarlierMonthsChecks(THistoryStore& Store, const QString& Account,
                                              const QString& Month, int Count) {
    std::vector<TStoredCheck> Checks;
    for (const auto& Some : ChecksOfMonths(Store, Account, MonthsBefore(Month, Count)))
        Checks.insert(Checks.end(), Some.begin(), Some.end());
    return Checks;
}

std::vector<TBacktestRow> PastYearAtDay(THistoryStore& Store, const QString& Account,
                                        const QDateTime& Now) {
    // A year of months judged, and the months before them that their projections look back on.
    constexpr int MonthsJudged = 12;
    // Fifteen months are asked for: the twelve judged, plus the three before them that the oldest
    // judged month looks back on.
    const auto Past = ChecksOfMonths(
        Store, Account, MonthsBefore(MonthKey(Now), MonthsJudged + ProjectionEarlierMonths));
    return Backtest(Past, Now, Now.date().day());
}

} // namespace History

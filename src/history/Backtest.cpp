/*
 * Replays the projection over complete past months. For each month, after the last check of each
 * day, it projects the month's end from that month's checks so far plus those of the three months
 * before. Each projection goes into a row beside the actual end. BacktestByDay then gathers those
 * rows by day of the month into counts and a mean error.
 */
#include "Backtest.h"

#include <cmath>

#include "Projection.h"

namespace History {

double TBacktestRow::ErrorPercent() const {
    // Zero when the actual total is not positive; projected 1100 against actual 1000 gives 10.
    return ActualMB > 0 ? 100 * std::abs(MonthEndMB - ActualMB) / ActualMB : 0;
}

bool TBacktestRow::Inside() const {
    // False for a row without a range.
    return LowMB && HighMB && *LowMB <= ActualMB && ActualMB <= *HighMB;
}

std::vector<TBacktestRow> Backtest(const std::vector<std::vector<TStoredCheck>>& Months,
                                   const QDateTime& Now, std::optional<int> OnlyDay) {
    constexpr qint64 KnownEndSeconds = qint64{48} * 3600;
    constexpr int EarlierMonths = 3;
    std::vector<TBacktestRow> Rows;
    for (std::size_t I = 0; I < Months.size(); ++I) {
        const std::vector<TStoredCheck>& Month = Months[I];
        if (Month.empty())
            continue;
        const QDateTime Last = LocalMoment(Month.back().EndedAt);
        const QDateTime End = NextMonthStart(Last);
        // A month not yet over, or whose last check came more than 48 hours before the next month
        // began, is skipped.
        if (End > Now || Last.secsTo(End) > KnownEndSeconds)
            continue;
        const QDateTime EarliestUsed = MonthStart(Last).addMonths(-EarlierMonths);
        std::vector<TStoredCheck> Earlier;
        // Earlier months count whole, as long as their last check falls on or after the first day
        // three months back: a month ending in May reaches back to February 1.
        for (std::size_t J = 0; J < I; ++J)
            if (!Months[J].empty() && Months[J].back().EndedAt >= EarliestUsed)
                Earlier.insert(Earlier.end(), Months[J].begin(), Months[J].end());

        // The last check's total bytes stand for the month's actual end.
        const double ActualMB = Month.back().TotalBytes() / 1048576.0;
        std::vector<TStoredCheck> SoFar;
        for (std::size_t K = 0; K < Month.size(); ++K) {
            SoFar.push_back(Month[K]);
            const QDate Day = LocalMoment(Month[K].EndedAt).date();
            const bool LastOfDay =
                K + 1 == Month.size() || LocalMoment(Month[K + 1].EndedAt).date() != Day;
            // With OnlyDay 10, the day chosen is the last one on or before the 10th whose next
            // check falls after the 10th; when no check came on the 10th, an earlier day's row is
            // made and carries that day's number.
            const bool Wanted =
                !OnlyDay || (Day.day() <= *OnlyDay &&
                             (K + 1 == Month.size() ||
                              LocalMoment(Month[K + 1].EndedAt).date().day() > *OnlyDay));
            if (!LastOfDay || !Wanted)
                continue;
            // Set beside the month's last check, the projection is for that moment.
            const auto Outcome = ProjectMonthUntil(SoFar, Earlier, Last);
            if (!Outcome.Projection)
                continue;
            const TProjection& P = *Outcome.Projection;
            TBacktestRow Row{MonthKey(Last), Day.day(),    P.At,    P.MonthEndMB,
                             std::nullopt,   std::nullopt, ActualMB};
            if (P.Range) {
                Row.LowMB = P.Range->LowMB;
                Row.HighMB = P.Range->HighMB;
            }
            Rows.push_back(Row);
        }
    }
    return Rows;
}

std::vector<TBacktestDay> BacktestByDay(const std::vector<TBacktestRow>& Rows,
                                        const std::vector<int>& Days) {
    std::vector<TBacktestDay> Result;
    for (const int Day : Days) {
        TBacktestDay D{Day, 0, 0, 0, 0};
        double ErrorSum = 0;
        for (const TBacktestRow& Row : Rows) {
            if (Row.Day != Day)
                continue;
            ++D.Months;
            ErrorSum += Row.ErrorPercent();
            D.WithRange += Row.LowMB.has_value();
            D.Inside += Row.Inside();
        }
        D.MeanErrorPercent = D.Months > 0 ? ErrorSum / D.Months : 0;
        Result.push_back(D);
    }
    return Result;
}

} // namespace History

/*
 * Checks RunOutOf, which turns a month's figures into the day the package runs out and that
 * month's bill. Crossing builds figures with 600 MB used and 1536 MB projected for the month end,
 * with an optional crossing time, passed flag, bill and chance. A forecast is given only for a
 * crossing that falls in the projection's own month and has not already passed. When a range with
 * a chance is present, a chance of 0.4 gives no forecast and 0.5 gives one.
 */
#include <utility>

#include <gtest/gtest.h>

#include "Announcements.h"

namespace {

// The month's record with a projection that reaches 1536 MB of a 1024 MB package, priced at
// Bill.
Figures::TMonthFigures Crossing(const QDateTime& At, std::optional<QDateTime> When,
                                bool Passed = false, std::optional<std::int64_t> Bill = 157,
                                std::optional<double> Chance = std::nullopt) {
    History::TProjection P;
    P.At = At;
    P.UsedMB = 600;
    P.MonthEndMB = 1536;
    P.LimitCrossing = std::move(When);
    P.LimitPassed = Passed;
    // The range, from 1200 to 1800 MB, exists only when a chance is given. Without it, the chance
    // plays no part in the result.
    if (Chance)
        P.Range = History::TProjectionRange{1200, 1800, Chance, std::nullopt, std::nullopt};
    Figures::TMonthFigures F;
    F.Projection = {P, History::TNoProjection::None};
    F.MonthEndBill = Bill;
    return F;
}

} // namespace

TEST(RunOutForecastTest, TheDayWithinTheMonthAndItsBillOrNothing) {
    const QDateTime At(QDate(2026, 12, 10), QTime(12, 0));
    const QDateTime Day24(QDate(2026, 12, 24), QTime(3, 0));

    const auto Forecast = RunOutOf(Crossing(At, Day24));
    ASSERT_TRUE(Forecast.has_value());
    EXPECT_EQ(Forecast->Date, QDate(2026, 12, 24));
    // The bill is copied from the figures as it is, and an absent bill stays absent.
    EXPECT_EQ(Forecast->Bill, 157) << "the record's own bill";

    const auto Unpriced = RunOutOf(Crossing(At, Day24, false, std::nullopt));
    ASSERT_TRUE(Unpriced.has_value());
    EXPECT_FALSE(Unpriced->Bill.has_value());

    EXPECT_FALSE(RunOutOf(Crossing(At, std::nullopt))) << "no crossing";
    // A crossing that falls in the month after the projection gives no forecast.
    EXPECT_FALSE(RunOutOf(Crossing(At, QDateTime(QDate(2027, 1, 2), QTime(1, 0))))) << "next month";
    EXPECT_FALSE(RunOutOf(Crossing(At, std::nullopt, true))) << "passed";
    // Default figures carry no projection at all.
    EXPECT_FALSE(RunOutOf(Figures::TMonthFigures{})) << "no projection";
    // The warning never says more than the report's chance: not while passing is unlikely.
    EXPECT_FALSE(RunOutOf(Crossing(At, Day24, false, 157, 0.4)));
    EXPECT_TRUE(RunOutOf(Crossing(At, Day24, false, 157, 0.5)));
}

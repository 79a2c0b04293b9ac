#include <gtest/gtest.h>

#include <QTimeZone>

#include "Backtest.h"

using namespace History;

namespace {

const QTimeZone Zagreb("Europe/Zagreb");

// A check at midnight after each day, from the traffic of each day.
std::vector<TStoredCheck> Month(int MonthOfYear, const std::vector<double>& DayMB) {
    std::vector<TStoredCheck> Checks;
    double Total = 0;
    for (std::size_t I = 0; I < DayMB.size(); ++I) {
        Total += DayMB[I];
        Checks.push_back(
            {QDateTime(QDate(2026, MonthOfYear, static_cast<int>(I) + 2), QTime(0, 0), Zagreb),
             Total * 1048576.0, 0});
    }
    return Checks;
}

std::vector<double> Days(std::initializer_list<std::pair<int, double>> Runs) {
    std::vector<double> Result;
    for (const auto& [Count, MB] : Runs)
        Result.insert(Result.end(), static_cast<std::size_t>(Count), MB);
    return Result;
}

// May ends unknown (its last check on the 10th); September is 29 days of 100 MB, its last
// check on the 30th at midnight (2900 MB); November 15 days of 100 MB and then 14 of 200 MB
// (4300 MB on the 30th at midnight), projected with September before it; December is still
// running. No summer time ends in these months.
class BacktestTest : public testing::Test {
protected:
    const std::vector<std::vector<TStoredCheck>> History{
        Month(5, Days({{9, 100}})), Month(9, Days({{29, 100}})),
        Month(11, Days({{15, 100}, {14, 200}})), Month(12, Days({{3, 100}}))};
    const QDateTime Now{QDate(2026, 12, 5), QTime(12, 0), Zagreb};
};

TEST_F(BacktestTest, EveryDayOfTheCompleteMonthsBesideTheirEnds) {
    const auto Rows = Backtest(History, Now);
    // September and November from the 2nd (a day in) to the 30th.
    ASSERT_EQ(Rows.size(), 29u + 29u);
    EXPECT_EQ(Rows.front().Month, "2026-09");
    EXPECT_EQ(Rows.front().Day, 2);
    EXPECT_EQ(Rows.back().Month, "2026-11");
    EXPECT_EQ(Rows.back().Day, 30);

    // September: 100 MB a day every day reads 3000 MB; the month's last check said 2900. Even
    // days leave no spread: the range is the projection alone, and misses.
    for (std::size_t I = 0; I < 29; ++I) {
        SCOPED_TRACE(Rows[I].Day);
        EXPECT_NEAR(Rows[I].MonthEndMB, 3000, 1e-6);
        EXPECT_DOUBLE_EQ(Rows[I].ActualMB, 2900);
        EXPECT_NEAR(Rows[I].ErrorPercent(), 100.0 / 29, 1e-9);
        // Two whole days are too few for a range.
        EXPECT_EQ(Rows[I].LowMB.has_value(), Rows[I].Day >= 4);
        EXPECT_FALSE(Rows[I].Inside());
    }
}

TEST_F(BacktestTest, NovemberWorkedOutByHand) {
    const auto Rows = Backtest(History, Now);
    const auto Day = [&](int D) {
        for (const auto& R : Rows)
            if (R.Month == "2026-11" && R.Day == D)
                return R;
        ADD_FAILURE() << D;
        return TBacktestRow{};
    };
    // The 15th: 1400 MB in 14 days, September's 100 MB a day alike: 1400 + 16 x 100.
    EXPECT_NEAR(Day(15).MonthEndMB, 3000, 1e-6);
    EXPECT_NEAR(Day(15).ErrorPercent(), 1300.0 / 4300 * 100, 1e-9);
    // The 20th: 2300 MB in 19 days, September weighing 14 days of 100 MB:
    // (2300 + 1400) / 33 a day for 11 days.
    EXPECT_NEAR(Day(20).MonthEndMB, 2300 + 11 * 3700.0 / 33, 1e-6);
    // The 25th: 3300 MB in 24 days; (3300 + 1400) / 38 a day for 6 days. The days' variance
    // (44 of 100 MB, 9 of 200) is 44 x 9 x 100^2 / 53 / 52; the remainder's is
    // 6 s2 + 36 s2 / 38; the range is the remainder times exp(-/+ 1.6 sqrt(ln(1 + var /
    // rest^2))).
    const double Rest = 6 * 4700.0 / 38;
    const double S2 = 44 * 9 * 10000.0 / 53 / 52;
    const double S = std::sqrt(std::log1p((6 * S2 + 36 * S2 / 38) / (Rest * Rest)));
    const TBacktestRow R25 = Day(25);
    EXPECT_NEAR(R25.MonthEndMB, 3300 + Rest, 1e-6);
    ASSERT_TRUE(R25.LowMB && R25.HighMB);
    EXPECT_NEAR(*R25.LowMB, 3300 + Rest * std::exp(-1.6 * S), 1e-6);
    EXPECT_NEAR(*R25.HighMB, 3300 + Rest * std::exp(1.6 * S), 1e-6);
    EXPECT_NEAR(*R25.HighMB, 4219.6, 0.5); // the figure as worked on paper
    EXPECT_FALSE(R25.Inside());            // the heavier second half was a change of habit
}

TEST_F(BacktestTest, ByDayAveragesTheMonths) {
    const auto ByDay = BacktestByDay(Backtest(History, Now), {5, 20, 30});
    ASSERT_EQ(ByDay.size(), 3u);
    EXPECT_EQ(ByDay[0].Months, 2);
    EXPECT_NEAR(ByDay[0].MeanErrorPercent, (100.0 / 29 + 1300.0 / 43) / 2, 1e-9);
    EXPECT_EQ(ByDay[0].WithRange, 2);
    EXPECT_EQ(ByDay[0].Inside, 0);
    EXPECT_EQ(ByDay[2].Months, 2);
}

TEST_F(BacktestTest, OneDayAMonthAndNothingUnknown) {
    // The 16th: the last check up to the end of that day in each month.
    const auto Rows = Backtest(History, Now, 16);
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[0].Day, 16);
    EXPECT_EQ(Rows[1].Day, 16);
    // Without a complete month there is nothing to judge by.
    EXPECT_TRUE(Backtest({History[0], History[3]}, Now).empty());
    // Before November is over, only September is judged.
    for (const auto& Row : Backtest(History, QDateTime(QDate(2026, 11, 29), QTime(12, 0), Zagreb)))
        EXPECT_EQ(Row.Month, "2026-09");
}

} // namespace

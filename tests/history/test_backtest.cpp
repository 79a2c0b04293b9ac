#include <gtest/gtest.h>

#include <QTimeZone>

#include "Backtest.h"
#include "Zagreb.h"

using namespace History;

namespace {

using TestZagreb::Zagreb;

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
// check on the 30th at midnight (2900 MB), a day before the month is over; November 15 days of
// 100 MB and then 14 of 200 MB (4300 MB on the 30th at midnight), projected with September
// before it; December is still running. No summer time ends in these months.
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

    // September: 100 MB a day every day, projected for the moment of its last check (the
    // 30th at midnight, not the month's end a day later), is exactly its 2900 MB: like is
    // set beside like, and the range holds it once there is one (two observed days beyond the
    // first).
    for (std::size_t I = 0; I < 29; ++I) {
        SCOPED_TRACE(Rows[I].Day);
        EXPECT_NEAR(Rows[I].MonthEndMB, 2900, 1e-6);
        EXPECT_DOUBLE_EQ(Rows[I].ActualMB, 2900);
        EXPECT_NEAR(Rows[I].ErrorPercent(), 0, 1e-9);
        EXPECT_EQ(Rows[I].LowMB.has_value(), Rows[I].Day >= 4);
        EXPECT_EQ(Rows[I].Inside(), Rows[I].Day >= 4);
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
    // The 15th: 1400 MB in 14 days, September alike: 100 MB a day for the 15 days to the last
    // check.
    EXPECT_NEAR(Day(15).MonthEndMB, 2900, 1e-6);
    EXPECT_NEAR(Day(15).ErrorPercent(), 1400.0 / 4300 * 100, 1e-9);
    // The 20th: 2300 MB in 19 days. The steady reading: the stretches' spread, November's 19
    // days (15 of 100 MB, 4 of 200, about 121 MB a day: 2.155) and September's even 29 beside
    // the typical 1.5, is v = 3.655 / 49. The last seven days (157.14 MB a day) against the
    // twelve before (100): z^2 = ln(1.5714)^2 / (0.09 + v / 7 + v / 12) = 1.9115, the twelve
    // weigh 4.614 days, the month 134.44 MB a day over 11.614 days; against September (100 MB a
    // day): z^2 = 0.8848, September weighs 8.995 days: 119.409 MB a day. The habit reading:
    // ln 2 is 2.8 spreads, and four such days make a habit begun on the 16th the likeliest
    // (0.922; 200 MB a day); one begun on the 15th (180) has 0.040, and the other starts share
    // the rest: 198.883. 0.7 x 198.883 + 0.3 x 119.409 = 175.040 MB a day for 10 days, where
    // the month's rest did go at 200.
    EXPECT_NEAR(Day(20).MonthEndMB, 2300 + 10 * 175.0404, 1e-3);
    // The 25th: 3300 MB. The range's high end stops at every day left as heavy as the
    // heaviest seen (200 MB), which is where the heavier second half did end.
    const TBacktestRow R25 = Day(25);
    ASSERT_TRUE(R25.LowMB && R25.HighMB);
    EXPECT_LT(*R25.LowMB, R25.MonthEndMB);
    EXPECT_NEAR(*R25.HighMB, 3300 + 5 * 200, 1e-6);
    EXPECT_TRUE(R25.Inside());
}

TEST_F(BacktestTest, ByDayAveragesTheMonths) {
    const auto ByDay = BacktestByDay(Backtest(History, Now), {5, 20, 30});
    ASSERT_EQ(ByDay.size(), 3u);
    // The 5th: September exact, November 2900 for 4300 (100 MB a day, September alike).
    EXPECT_EQ(ByDay[0].Months, 2);
    EXPECT_NEAR(ByDay[0].MeanErrorPercent, (0 + 1400.0 / 43) / 2, 1e-9);
    EXPECT_EQ(ByDay[0].WithRange, 2);
    EXPECT_EQ(ByDay[0].Inside, 1);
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

#include <gtest/gtest.h>

#include <QTimeZone>

#include "Projection.h"

using namespace History;

namespace {

const QTimeZone Zagreb("Europe/Zagreb");
constexpr double Day = 86400.0;

TStoredCheck At(int Year, int Month, int DayOfMonth, int Hour, double MB) {
    return {QDateTime(QDate(Year, Month, DayOfMonth), QTime(Hour, 0), Zagreb), MB * 1048576.0, 0};
}

// A check at the end of each day (midnight), from the traffic of each day, in December 2026.
std::vector<TStoredCheck> DaysOf(const std::vector<double>& DayMB, int Year = 2026,
                                 int Month = 12) {
    std::vector<TStoredCheck> Checks;
    double Total = 0;
    for (std::size_t I = 0; I < DayMB.size(); ++I) {
        Total += DayMB[I];
        Checks.push_back(At(Year, Month, static_cast<int>(I) + 2, 0, Total));
    }
    return Checks;
}

std::vector<double> Repeat(std::vector<double> Pattern, std::size_t Count) {
    std::vector<double> Days;
    while (Days.size() < Count)
        Days.push_back(Pattern[Days.size() % Pattern.size()]);
    return Days;
}

struct ProjectionCase {
    const char* Name;
    std::vector<TStoredCheck> Checks;
    std::int32_t LimitMB;
    TNoProjection Why;
    double MonthEndMB = 0;
    double RateMBPerDay = 0;
    std::optional<QDateTime> Crossing = std::nullopt;
    std::optional<double> BudgetMB = std::nullopt;
    std::vector<TStoredCheck> Earlier = {};
};

TEST(Projection, Table) {
    const std::vector<ProjectionCase> Cases{
        // December: 31 days. Ten days in, 1000 MB: 100 MB a day.
        {"MonthToDateOnly",
         {At(2026, 12, 11, 0, 1000)},
         2048,
         TNoProjection::None,
         3100,
         100,
         QDateTime(QDate(2026, 12, 21), QTime(11, 31, 12), Zagreb),
         1048.0 / 21},
        // A one-off 2100 MB day counts as three busy days (3 x 100 MB): (3000 - 1800) / 10.
        {"OneOffDayCountsUpToThreeBusyDays",
         DaysOf({100, 100, 100, 100, 2100, 100, 100, 100, 100, 100}), 0, TNoProjection::None,
         3000 + 120 * 21, 120},
        // Two days of 300 MB after a November of 100 MB days weighing 14 days:
        // (2 x 300 + 14 x 100) / 16 = 125 MB a day.
        {"EarlierMonthSteadiesTheStart", DaysOf({300, 300}), 0, TNoProjection::None, 600 + 125 * 29,
         125, std::nullopt, std::nullopt, DaysOf(std::vector<double>(29, 100), 2026, 11)},
        {"LimitNotReached",
         {At(2026, 12, 11, 0, 1000)},
         5000,
         TNoProjection::None,
         3100,
         100,
         std::nullopt,
         4000.0 / 21},
        {"LimitAlreadyPassed", {At(2026, 12, 11, 0, 3000)}, 2048, TNoProjection::None, 9300, 300},
        {"FirstDay", {At(2026, 12, 1, 23, 80)}, 2048, TNoProjection::FirstDay},
        {"NoCheck", {}, 2048, TNoProjection::NoCheckThisMonth},
        {"CounterReset",
         {At(2026, 12, 5, 0, 1500), At(2026, 12, 11, 0, 1000)},
         2048,
         TNoProjection::CounterReset},
        // A correction eight days back no longer stops it; the total held at 800 MB until it
        // grew again: days 800, 0, then 25 MB, and the first counts as 3 x 25.
        {"CorrectionMoreThanAWeekAgo",
         {At(2026, 12, 2, 0, 800), At(2026, 12, 3, 0, 700), At(2026, 12, 11, 0, 1000)},
         0,
         TNoProjection::None,
         1000 + (1000 - 725) / 10.0 * 21,
         27.5},
        // Last month's checks never set the pace of a new one.
        {"NewMonthIgnoresTheOldOne",
         {At(2026, 11, 28, 0, 5000), At(2026, 12, 3, 0, 200)},
         0,
         TNoProjection::None,
         200 + 100 * 29,
         100},
        // February 2027: 28 days.
        {"TwentyEightDays", {At(2027, 2, 8, 0, 700)}, 0, TNoProjection::None, 2800, 100},
        // March 2027 loses an hour on the 28th: the month is 31 days less one hour.
        {"SummerTimeBegins",
         {At(2027, 3, 11, 0, 1000)},
         0,
         TNoProjection::None,
         1000 + 100 * (21 - 1 / 24.0),
         100},
        // October 2026 gains an hour on the 25th: 30 days and one hour have passed by the 31st.
        {"SummerTimeEnds",
         {At(2026, 10, 31, 0, 3010)},
         0,
         TNoProjection::None,
         3010 + 3010 / (30 + 1 / 24.0),
         3010 / (30 + 1 / 24.0)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TProjectionOutcome Out = ProjectMonth(C.Checks, C.LimitMB, C.Earlier);
        EXPECT_EQ(Out.Why, C.Why);
        ASSERT_EQ(Out.Projection.has_value(), C.Why == TNoProjection::None);
        if (!Out.Projection)
            continue;
        const TProjection& P = *Out.Projection;
        EXPECT_NEAR(P.MonthEndMB, C.MonthEndMB, 1e-6);
        EXPECT_NEAR(P.RateMBPerDay, C.RateMBPerDay, 1e-6);
        EXPECT_EQ(P.LimitCrossing.has_value(), C.Crossing.has_value());
        if (P.LimitCrossing && C.Crossing) {
            EXPECT_NEAR(P.LimitCrossing->msecsTo(*C.Crossing), 0, 1000)
                << P.LimitCrossing->toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(P.DailyBudgetMB.has_value(), C.BudgetMB.has_value());
        if (P.DailyBudgetMB && C.BudgetMB) {
            EXPECT_NEAR(*P.DailyBudgetMB, *C.BudgetMB, 1e-6);
        }
        EXPECT_EQ(P.LimitPassed, C.LimitMB > 0 && P.UsedMB >= C.LimitMB);
    }
}

TEST(Projection, MonthBoundsFollowTheZone) {
    const QDateTime Mid(QDate(2027, 3, 15), QTime(12, 0), Zagreb);
    EXPECT_EQ(MonthStart(Mid).secsTo(NextMonthStart(Mid)), 31 * Day - 3600);
    const QDateTime Dec(QDate(2026, 12, 31), QTime(23, 59), Zagreb);
    EXPECT_EQ(NextMonthStart(Dec), QDateTime(QDate(2027, 1, 1), QTime(0, 0), Zagreb));
}

TEST(Projection, DailyTrafficCountsGrowthOnTheDayOfTheCheck) {
    const auto Days =
        DailyTrafficMB({At(2026, 12, 1, 8, 100), At(2026, 12, 1, 20, 150), At(2026, 12, 3, 8, 400),
                        At(2026, 12, 3, 9, 350), At(2026, 12, 4, 8, 500)});
    ASSERT_EQ(Days.size(), 31u);
    EXPECT_DOUBLE_EQ(Days[0], 150);
    EXPECT_DOUBLE_EQ(Days[1], 0);
    EXPECT_DOUBLE_EQ(Days[2], 250); // the later correction down is not negative traffic
    EXPECT_DOUBLE_EQ(Days[3], 150);
    EXPECT_TRUE(DailyTrafficMB({}).empty());
}

} // namespace

namespace {

double HeaviestDay(const std::vector<TStoredCheck>& Checks) {
    double Heaviest = 0, Previous = 0;
    for (const TStoredCheck& Check : Checks) {
        Heaviest = std::max(Heaviest, Check.TotalBytes() / 1048576.0 - Previous);
        Previous = Check.TotalBytes() / 1048576.0;
    }
    return Heaviest;
}

// November to its 29th as the earlier month: 100 MB a day on average.
const std::vector<TStoredCheck> November = DaysOf(Repeat({60, 140, 100, 80, 120}, 29), 2026, 11);

} // namespace

TEST(ProjectionRange, BoundsOverMonthSeries) {
    struct RangeCase {
        const char* Name;
        std::vector<TStoredCheck> Month, Earlier;
        bool HasRange;
    };
    const std::vector<RangeCase> Cases{
        {"Steady", DaysOf(Repeat({100}, 10)), {}, true},
        {"Alternating", DaysOf(Repeat({50, 150}, 12)), {}, true},
        {"WeekendRhythm", DaysOf(Repeat({80, 80, 80, 80, 80, 300, 300}, 20)), {}, true},
        {"OneOffDownload", DaysOf({100, 90, 110, 6000, 100, 95, 105, 100}), {}, true},
        {"IdleThenSomething", DaysOf({0, 0, 0, 0, 12, 0, 0}), {}, true},
        {"HeavyThenLight", DaysOf({900, 800, 700, 500, 300, 150, 80, 50, 40, 30}), {}, true},
        // Too few days to say how sure: the projection alone.
        {"SecondDayOfTheFirstMonth", DaysOf({300}), {}, false},
        {"ThirdDayOfTheFirstMonth", DaysOf({300, 280}), {}, false},
        // The earlier month gives the day-to-day spread from the second day on.
        {"SecondDayWithNovember", DaysOf({300}), November, true},
        {"SecondDayOfAHugeDayWithNovember", DaysOf({20000}), November, true},
        {"LateWithNovember", DaysOf(Repeat({200, 20}, 25)), November, true},
        {"QuietMonthAfterABusyOne", DaysOf(Repeat({5}, 12)), November, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Out = ProjectMonth(C.Month, 0, C.Earlier);
        ASSERT_TRUE(Out.Projection);
        const TProjection& P = *Out.Projection;
        ASSERT_EQ(P.Range.has_value(), C.HasRange);
        if (!P.Range)
            continue;
        // The heaviest day the history has seen, over every day left, bounds the high end.
        const double Heaviest = std::max(HeaviestDay(C.Earlier), HeaviestDay(C.Month));
        const double DaysLeft = 31.0 - static_cast<double>(C.Month.size());
        EXPECT_GE(P.Range->LowMB, P.UsedMB);
        EXPECT_LE(P.Range->LowMB, P.MonthEndMB + 1e-9);
        EXPECT_GE(P.Range->HighMB, P.MonthEndMB - 1e-9);
        EXPECT_LE(P.Range->HighMB, P.UsedMB + Heaviest * DaysLeft + 1e-6);
        EXPECT_FALSE(P.Range->LimitChance); // no limit
    }
}

TEST(ProjectionRange, EvenDaysLeaveNoDoubtAndSpreadWidensIt) {
    const auto Steady = ProjectMonth(DaysOf(Repeat({100}, 10)), 0).Projection;
    ASSERT_TRUE(Steady && Steady->Range);
    EXPECT_NEAR(Steady->MonthEndMB, 3100, 1e-6);
    EXPECT_NEAR(Steady->Range->LowMB, Steady->MonthEndMB, 1e-6);
    EXPECT_NEAR(Steady->Range->HighMB, Steady->MonthEndMB, 1e-6);
    const auto Narrow = ProjectMonth(DaysOf(Repeat({90, 110}, 10)), 0).Projection;
    const auto Wide = ProjectMonth(DaysOf(Repeat({10, 190}, 10)), 0).Projection;
    ASSERT_TRUE(Narrow && Narrow->Range && Wide && Wide->Range);
    EXPECT_LT(Wide->Range->LowMB, Narrow->Range->LowMB);
    EXPECT_GT(Wide->Range->HighMB, Narrow->Range->HighMB);
}

// On the second day a heavy first day would read, on a straight line, as thirty more of them;
// the earlier month says what a day usually is.
TEST(ProjectionRange, SecondDayIsNotAbsurd) {
    const auto Alone = ProjectMonth(DaysOf({3000}), 0).Projection;
    const auto Steadied = ProjectMonth(DaysOf({3000}), 0, November).Projection;
    ASSERT_TRUE(Alone && Steadied && Steadied->Range);
    EXPECT_LT(Steadied->MonthEndMB, Alone->MonthEndMB / 4);
    EXPECT_GT(Steadied->MonthEndMB, 3000 + 100 * 29);
}

TEST(ProjectionRange, LimitChanceAndCrossingDays) {
    const auto Month = DaysOf(Repeat({40, 160}, 10)); // 100 MB a day, 1000 MB used
    struct LimitCase {
        std::int32_t LimitMB;
        double ChanceAtLeast, ChanceAtMost;
        bool Crossing;
    };
    for (const LimitCase& C : std::vector<LimitCase>{{500, 1, 1, false},
                                                     {1500, 0.9, 1, true},
                                                     {3000, 0.3, 0.7, true},
                                                     {4500, 0, 0.1, false},
                                                     {9000, 0, 0.01, false}}) {
        SCOPED_TRACE(C.LimitMB);
        const auto P = ProjectMonth(Month, C.LimitMB).Projection;
        ASSERT_TRUE(P && P->Range && P->Range->LimitChance);
        EXPECT_GE(*P->Range->LimitChance, C.ChanceAtLeast);
        EXPECT_LE(*P->Range->LimitChance, C.ChanceAtMost);
        ASSERT_EQ(P->Range->CrossingFrom.has_value(), C.Crossing);
        ASSERT_EQ(P->Range->CrossingTo.has_value(), C.Crossing);
        if (!C.Crossing)
            continue;
        EXPECT_LE(*P->Range->CrossingFrom, *P->LimitCrossing);
        EXPECT_GE(*P->Range->CrossingTo, *P->LimitCrossing);
        EXPECT_LT(*P->Range->CrossingTo, NextMonthStart(P->At));
    }
}

TEST(ProjectionRange, NoneWithoutAProjection) {
    for (const auto& Out :
         {ProjectMonth({At(2026, 12, 1, 20, 300)}, 0, November),
          ProjectMonth({At(2026, 12, 8, 0, 1500), At(2026, 12, 11, 0, 1000)}, 0, November)})
        EXPECT_FALSE(Out.Projection);
}

TEST(Projection, WholeDaysReadTheTotalAtEachMidnight) {
    // Noon of the 2nd 300 MB, a gap, noon of the 5th 600 MB: 100 MB a day across the gap.
    const auto Days =
        WholeDaysMB({At(2026, 12, 2, 12, 300), At(2026, 12, 5, 12, 600), At(2026, 12, 5, 18, 550)});
    ASSERT_EQ(Days.size(), 4u);
    EXPECT_NEAR(Days[0], 200, 1e-9); // 0 MB at the month's start, 300 MB 36 hours later
    EXPECT_NEAR(Days[1], 200 * 0.5 + 100 * 0.5, 1e-9);
    EXPECT_NEAR(Days[2], 100, 1e-9);
    EXPECT_NEAR(Days[3], 100, 1e-9); // the correction down is no negative day
    EXPECT_TRUE(WholeDaysMB({At(2026, 12, 1, 12, 100)}).empty());
}

#include <gtest/gtest.h>

#include <QTimeZone>

#include "DaySeries.h"
#include "Projection.h"
#include "Zagreb.h"

using namespace History;

namespace {

using TestZagreb::Zagreb;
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
    double Tolerance = 1e-6;
};

// Days of MB each, in runs: {{10, 1000}, {7, 100}} is ten days of 1000 MB and seven of 100.
// Three months before December of the same MB every day.
std::vector<TStoredCheck> ThreeMonthsOf(double MB) {
    std::vector<TStoredCheck> Checks;
    for (const int Month : {9, 10, 11}) {
        const auto Some = DaysOf(std::vector<double>(29, MB), 2026, Month);
        Checks.insert(Checks.end(), Some.begin(), Some.end());
    }
    return Checks;
}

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
        // The pace is 0.7 of the habit reading's and 0.3 of the steady one's; where a month is
        // one level both are its pace. The chances of where the present habit began follow
        // from the log days (a quiet day as 1 MB): their day-to-day spread here is the least,
        // 0.25^2, a new habit's level is their mean give or take 1.5, and a habit changes with
        // chance 0.01 a day.
        //
        // A one-off 2100 MB day counts as three busy days (3 x 100 MB): the steady reading is
        // (2600 - 1800) / 6 = 133.333. The habit reading sees the capped day 4.4 spreads above
        // the rest: the whole month is one habit with chance 0.9752, and the other starts
        // (100 to 150 MB a day) share the rest: 132.759.
        {"OneOffDayCountsUpToThreeBusyDays",
         DaysOf({100, 100, 2100, 100, 100, 100}),
         0,
         TNoProjection::None,
         2600 + 132.9314 * 25,
         132.9314,
         std::nullopt,
         std::nullopt,
         {},
         1e-3},
        // Back from a week away: the days of nothing neither cap the days since (their third
        // quartile is nothing) nor weigh against them (nothing is no pace to agree with): the
        // steady reading is 300 / 7 a day. The habit reading is the three days since alone
        // (ln 100 is 18 spreads above a quiet day): 100.
        {"BackFromAWeekAway", DaysOf(Runs({{7, 0}, {3, 100}})), 0, TNoProjection::None,
         300 + (70 + 90 / 7.0) * 21, 70 + 90 / 7.0},
        // Two days of 150 MB after a November of 100 MB days. The steady reading: every
        // observed day is like its month's others, so the spread is the typical 0.5 counted as
        // 3 observations beside 28 + 1 observed: v = 1.5 / 32. The paces differ by z^2 =
        // ln(1.5)^2 / (0.3^2 + v / 2 + v / 29) = 1.4289, and November weighs 14 exp(-z^2 / 2)
        // = 6.8524 days: (2 x 150 + 6.8524 x 100) / 8.8524 = 111.296 MB a day. The habit
        // reading: ln 1.5 is 1.6 spreads, so November's habit goes on with chance 0.950
        // ((300 + 14 x 100) / 16 = 106.25), one begun on the 1st has 0.0135 (150), and the
        // other starts share the rest: 107.324. 0.7 x 107.324 + 0.3 x 111.296 = 108.515.
        {"EarlierMonthSteadiesTheStart", DaysOf({150, 150}), 0, TNoProjection::None,
         300 + 108.5154 * 29, 108.5154, std::nullopt, std::nullopt,
         DaysOf(std::vector<double>(29, 100), 2026, 11), 1e-3},
        // After three months of 2600 MB a day (about 80 GB), ten days of 70: the earlier
        // months differ by z^2 = ln(2600 / 70)^2 / (0.3^2 + ...) > 100, weigh nothing, and the
        // month is its own: 700 + 21 x 70. With them at 14 days it read 33 GB.
        {"LightMonthAfterHeavyOnes", DaysOf(Runs({{10, 70}})), 0, TNoProjection::None,
         700 + 21 * 70, 70, std::nullopt, std::nullopt, ThreeMonthsOf(2600)},
        {"HeavyMonthAfterLightOnes", DaysOf(Runs({{10, 2600}})), 0, TNoProjection::None,
         26000 + 21 * 2600, 2600, std::nullopt, std::nullopt, ThreeMonthsOf(70)},
        // Inside the month alike: its last seven days against its earlier ten, at a tenth or
        // ten times their pace, weigh (almost) alone. The steady reading, down: v = (8.418 +
        // 1.5) / 19 = 0.5221, z^2 = ln(10)^2 / (0.09 + v / 7 + v / 10) = 24.46, the ten weigh
        // 4.9e-5 days: 100.0063 MB a day; up: v = 0.8716, z^2 = 17.57, 1.53e-3 days: 999.8038.
        // The habit reading is the seven days' alone (ln 10 is 9 spreads): 100 and 1000.
        {"HeavyToLightWithinTheMonth",
         DaysOf(Runs({{10, 1000}, {7, 100}})),
         0,
         TNoProjection::None,
         10700 + 14 * 100.0019,
         100.0019,
         std::nullopt,
         std::nullopt,
         {},
         1e-3},
        {"LightToHeavyWithinTheMonth",
         DaysOf(Runs({{10, 100}, {7, 1000}})),
         0,
         TNoProjection::None,
         8000 + 14 * 999.9411,
         999.9411,
         std::nullopt,
         std::nullopt,
         {},
         1e-3},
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
        // A whole day has passed: the first day's traffic sets the pace.
        {"OneDayIn", {At(2026, 12, 2, 0, 80)}, 0, TNoProjection::None, 80 * 31, 80},
        {"NoCheck", {}, 2048, TNoProjection::NoCheckThisMonth},
        // On the last day the budget is what is left for today (the day counts as one), not
        // what is left spread over the hour or the minute remaining.
        {"LastDayBudget",
         {At(2026, 12, 31, 23, 3000)},
         5120,
         TNoProjection::None,
         3000 + 3000 / (30 + 23 / 24.0) / 24,
         3000 / (30 + 23 / 24.0),
         std::nullopt,
         2120},
        {"LastMinuteBudget",
         {{QDateTime(QDate(2026, 12, 31), QTime(23, 59), Zagreb), 3000 * 1048576.0, 0}},
         5120,
         TNoProjection::None,
         3000 + 3000 / (31 - 1 / 1440.0) / 1440,
         3000 / (31 - 1 / 1440.0),
         std::nullopt,
         2120},
        {"FirstMinuteOfTheMonth",
         {{QDateTime(QDate(2027, 1, 1), QTime(0, 1), Zagreb), 2 * 1048576.0, 0}},
         5120,
         TNoProjection::FirstDay},
        {"CounterReset",
         {At(2026, 12, 5, 0, 1500), At(2026, 12, 11, 0, 1000)},
         2048,
         TNoProjection::CounterReset},
        // A correction eight days back no longer stops it; the total held at 800 MB until it
        // grew again: days 800, 0, then 25 MB. The last seven days (25 MB) beside the three
        // before (800 capped at 3 x 25, 0, 25: 33.33 MB), whose stretches from check to check
        // (800 MB, 0, 300 in 8 days, at 110 MB a day) spread v = (39.35 + 1 + 3.476 + 1.5) / 5
        // = 9.064: z^2 = ln(0.75)^2 / (0.09 + v / 7 + v / 3) = 0.01878, and the three weigh
        // 2.9720 days: (175 + 99.07) / 9.9720 = 27.4836 MB a day, the steady reading. The habit
        // reading is the eight days of 25 MB since the quiet one: 0.7 x 25 + 0.3 x 27.4836.
        {"CorrectionMoreThanAWeekAgo",
         {At(2026, 12, 2, 0, 800), At(2026, 12, 3, 0, 700), At(2026, 12, 11, 0, 1000)},
         0,
         TNoProjection::None,
         1000 + 25.7451 * 21,
         25.7451,
         std::nullopt,
         std::nullopt,
         {},
         2e-3},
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
        EXPECT_NEAR(P.MonthEndMB, C.MonthEndMB, C.Tolerance * 30);
        EXPECT_NEAR(P.RateMBPerDay, C.RateMBPerDay, C.Tolerance);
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

TEST(ProjectionRange, SpreadWidensIt) {
    const auto Even = ProjectMonth(DaysOf(Repeat({100}, 10)), 0).Projection;
    const auto Narrow = ProjectMonth(DaysOf(Repeat({90, 110}, 10)), 0).Projection;
    const auto Wide = ProjectMonth(DaysOf(Repeat({10, 190}, 10)), 0).Projection;
    ASSERT_TRUE(Even && Even->Range && Narrow && Narrow->Range && Wide && Wide->Range);
    EXPECT_NEAR(Even->MonthEndMB, 3100, 1e-6);
    EXPECT_LT(Narrow->Range->LowMB, Even->Range->LowMB);
    EXPECT_GT(Narrow->Range->HighMB, Even->Range->HighMB);
    EXPECT_LT(Wide->Range->LowMB, Narrow->Range->LowMB);
    EXPECT_GT(Wide->Range->HighMB, Narrow->Range->HighMB);
}

// The high end never passes every remaining day as heavy as the heaviest day seen: days of
// nothing and of 200 MB spread so that the log-normal's high end would be above it.
TEST(ProjectionRange, HighEndStopsAtTheHeaviestDayOnEveryDayLeft) {
    const auto P = ProjectMonth(DaysOf(Repeat({0, 200}, 10)), 0).Projection;
    ASSERT_TRUE(P && P->Range);
    EXPECT_NEAR(P->Range->HighMB, 1000 + 200 * 21, 1e-6);
    EXPECT_GT(P->Range->HighMB, P->MonthEndMB);
}

// Traffic of 21 days, each seen at midnight, every third midnight, or every seventh.
const std::vector<double> ThreeWeeks{120, 80, 95,  210, 60,  150, 300, 90, 110, 70, 130,
                                     250, 85, 100, 60,  140, 95,  280, 75, 120, 105};

std::vector<TStoredCheck> EveryNth(const std::vector<TStoredCheck>& Checks, std::size_t N) {
    std::vector<TStoredCheck> Some;
    for (std::size_t I = N - 1; I < Checks.size(); I += N)
        Some.push_back(Checks[I]);
    return Some;
}

// Days read off the line across a gap are not observations: the same traffic seen less often
// gives the same projection and a wider range, and one check none.
TEST(ProjectionRange, FewerObservationsWidenIt) {
    const auto Daily = DaysOf(ThreeWeeks);
    double Width = 0, Low = 1e9;
    for (const std::size_t N : {1, 3, 7}) {
        SCOPED_TRACE(N);
        const auto P = ProjectMonth(EveryNth(Daily, N), 0).Projection;
        ASSERT_TRUE(P && P->Range);
        EXPECT_NEAR(P->MonthEndMB, ProjectMonth(Daily, 0).Projection->MonthEndMB, 30);
        EXPECT_GT(P->Range->HighMB - P->Range->LowMB, Width);
        EXPECT_LT(P->Range->LowMB, Low);
        Width = P->Range->HighMB - P->Range->LowMB;
        Low = P->Range->LowMB;
    }
    const auto One = ProjectMonth({Daily.back()}, 0).Projection;
    ASSERT_TRUE(One);
    EXPECT_FALSE(One->Range);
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

namespace {

// 10 MB a day to the 13th, then a download of 4540 MB by 20:00 that day; a 5120 MB package.
std::vector<TStoredCheck> BurstToday() {
    auto Checks = DaysOf(Repeat({10}, 12));
    Checks.push_back(At(2026, 12, 13, 20, 120 + 4540));
    return Checks;
}

} // namespace

// Today's partial day is capped as whole days are (at 3 x 10 MB), so the burst is not
// repeated over the days left. By hand, the steady reading: the last 6 days and today's 20
// hours (60 + 30 MB in 6.833 days, 13.17 MB a day) beside the 6 before (10 MB), the
// stretches' spread v = 11.75 (the burst's stretch is 12.5 days' worth in 0.83 of one): z^2 =
// 0.0201, the six weigh 5.94 days: 11.696 MB a day. The habit reading: the twelve days are one
// habit with chance 0.987, (120 + 30) / 12.833 = 11.688, and a habit begun later weighs the
// capped 30 MB more: 11.727. The pace is 11.718 MB a day and the month ends at 4660 + 18.167 x
// 11.718 = 4872.9 MB. It stays under the limit: no crossing and so no run-out notice, and the
// chance of passing it is that of another 460 MB in 18 days, 22 %, which the range's high end
// allows.
TEST(ProjectionRange, ABurstTodayIsNotRepeated) {
    const auto P = ProjectMonth(BurstToday(), 5120).Projection;
    ASSERT_TRUE(P && P->Range && P->Range->LimitChance);
    EXPECT_NEAR(P->MonthEndMB, 4872.88, 0.01);
    EXPECT_FALSE(P->LimitCrossing);
    EXPECT_NEAR(*P->Range->LimitChance, 0.224, 0.001);
    EXPECT_GT(P->Range->HighMB, 5120);
    EXPECT_LE(P->Range->HighMB, 4660 + 4540 * 18.1667);
}

// A day above the cap counts whole when the day after it is above the cap too: two heavy days
// and a heavy morning after ten of 100 MB are a change of habit, which the pace follows (with
// every heavy day capped at 300 MB, the habit reading alone could not pass 300 MB a day, and
// the pace 0.7 x 300 + 0.3 x 1000 = 510), while one heavy day among light ones stays a one-off
// download (its cap, 300 MB, weighs at most as a habit begun on it: under 150 MB a day).
TEST(Projection, TwoHeavyDaysAreAChangeOfHabitOneIsADownload) {
    auto Change = DaysOf(Runs({{10, 100}, {2, 1000}}));
    Change.push_back(At(2026, 12, 13, 12, 3000 + 500));
    const auto Switched = ProjectMonth(Change, 0).Projection;
    const auto OneOff = ProjectMonth(DaysOf(Runs({{10, 100}, {1, 1000}, {2, 100}})), 0).Projection;
    ASSERT_TRUE(Switched && OneOff);
    EXPECT_GT(Switched->RateMBPerDay, 600);
    EXPECT_LT(OneOff->RateMBPerDay, 150);
}

// From its third whole day on, a month caps its days by its own: a download of 2000 MB among
// days of 100 MB counts as 300 MB (three times their third quartile), not by the earlier
// months' days of 1000 MB, which would let it count whole (733 MB a day). Those months are
// another habit, so the pace is the month's own: (100 + 300 + 100) / 3 a day.
TEST(Projection, ThreeWholeDaysCapTheMonthByItsOwnDays) {
    const auto P = ProjectMonth(DaysOf({100, 2000, 100}), 0, ThreeMonthsOf(1000)).Projection;
    ASSERT_TRUE(P);
    EXPECT_NEAR(P->RateMBPerDay, 500.0 / 3, 25);
}

// Whatever the limit, the month's end, the range, the chance and the crossing say one thing:
// the chance is one half or more exactly when the month ends at or past the limit, a crossing
// (which the run-out notice follows) only then, between the range's crossings.
TEST(ProjectionRange, NeverContradictsItself) {
    const std::vector<std::pair<const char*, std::vector<TStoredCheck>>> Months{
        {"BurstToday", BurstToday()},
        {"HeavyToLight", DaysOf(Runs({{10, 1000}, {7, 100}}))},
        {"WeeklyChecks", EveryNth(DaysOf(ThreeWeeks), 7)},
        {"Alternating", DaysOf(Repeat({40, 160}, 10))},
        {"NothingAndMuch", DaysOf(Repeat({0, 200}, 10))},
    };
    for (const auto& [Name, Checks] : Months) {
        const double U = Checks.back().TotalBytes() / 1048576.0;
        for (double L = U * 0.9; L < U * 8; L *= 1.02) {
            SCOPED_TRACE(std::string(Name) + " " + std::to_string(L));
            const auto P = ProjectMonth(Checks, static_cast<std::int32_t>(L)).Projection;
            ASSERT_TRUE(P && P->Range && P->Range->LimitChance);
            const double Limit = static_cast<std::int32_t>(L);
            const double Chance = *P->Range->LimitChance;
            EXPECT_EQ(Chance >= 0.5, P->MonthEndMB >= Limit);
            EXPECT_EQ(P->LimitCrossing.has_value(), U < Limit && Limit < P->MonthEndMB);
            EXPECT_EQ(P->LimitPassed, U >= Limit);
            EXPECT_LE(P->Range->LowMB, P->MonthEndMB);
            EXPECT_GE(P->Range->HighMB, P->MonthEndMB);
            if (!P->LimitCrossing)
                continue;
            EXPECT_GE(Chance, 0.5);
            EXPECT_LE(*P->Range->CrossingFrom, *P->LimitCrossing);
            EXPECT_GE(*P->Range->CrossingTo, *P->LimitCrossing);
        }
    }
}

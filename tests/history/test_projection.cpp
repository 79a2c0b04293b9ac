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

struct ProjectionCase {
    const char* Name;
    std::vector<TStoredCheck> Checks;
    std::int32_t LimitMB;
    TNoProjection Why;
    double MonthEndMB = 0;
    double RateMBPerDay = 0;
    std::optional<QDateTime> Crossing = std::nullopt;
    std::optional<double> BudgetMB = std::nullopt;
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
        // The earliest check between a week and a day back sets the pace: 900 MB in 6 days.
        {"RecentRate",
         {At(2026, 12, 3, 0, 50), At(2026, 12, 5, 0, 100), At(2026, 12, 10, 12, 600),
          At(2026, 12, 11, 0, 1000)},
         0,
         TNoProjection::None,
         1000 + 150 * 21,
         150},
        // 12 hours back is too recent and 8 days back too old: month to date.
        {"NothingInTheWindow",
         {At(2026, 12, 3, 0, 500), At(2026, 12, 10, 12, 990), At(2026, 12, 11, 0, 1000)},
         0,
         TNoProjection::None,
         3100,
         100},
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
        {"CounterReset",
         {At(2026, 12, 5, 0, 1500), At(2026, 12, 11, 0, 1000)},
         2048,
         TNoProjection::CounterReset},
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
        const TProjectionOutcome Out = ProjectMonth(C.Checks, C.LimitMB);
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

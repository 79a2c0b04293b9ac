#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "DaySeries.h"
#include "HabitChange.h"

using namespace History;

namespace {

// A day's log spread of 0.25, a new habit anywhere within 1.5 of 5, a change one day in 100.
const THabitModel Model{0.0625, 5, 2.25, 0.01};

// The run length the chances favour and its chance.
std::pair<std::size_t, double> Likeliest(const std::vector<double>& Chances) {
    const auto It = std::max_element(Chances.begin(), Chances.end());
    return {static_cast<std::size_t>(It - Chances.begin()) + 1, *It};
}

} // namespace

TEST(HabitChange, RunChancesFindWhereTheHabitBegan) {
    struct Case {
        const char* Name;
        std::vector<double> LogDays;
        std::size_t Run; // the likeliest run
        double AtLeast;  // and its chance
    };
    const std::vector<Case> Cases{
        {"OneHabit", Runs({{20, 4.6}}), 20, 0.8},
        {"HeavyToLight", Runs({{10, 7.9}, {5, 4.2}}), 5, 0.95},
        {"LightToHeavy", Runs({{10, 4.2}, {2, 7.9}}), 2, 0.95},
        // Half a spread from day to day is no change; 0.75 a day for a week is.
        {"Noise", Runs({{6, 4.6}, {1, 4.73}, {6, 4.6}}), 13, 0.8},
        {"SmallLasting", Runs({{15, 4.6}, {7, 5.35}}), 7, 0.5},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<double> Chances = HabitRunChances(C.LogDays, Model);
        ASSERT_EQ(Chances.size(), C.LogDays.size());
        EXPECT_NEAR(std::accumulate(Chances.begin(), Chances.end(), 0.0), 1, 1e-12);
        const auto [Run, Chance] = Likeliest(Chances);
        EXPECT_EQ(Run, C.Run);
        EXPECT_GE(Chance, C.AtLeast);
    }
}

TEST(HabitChange, EdgesAndAbsurdValues) {
    EXPECT_TRUE(HabitRunChances({}, Model).empty());
    EXPECT_EQ(HabitRunChances({4.6}, Model), std::vector<double>{1.0});
    // A total of absurd size (ln of 1e300 MB) is too far for any density: a new habit, and
    // never a NaN.
    const auto Chances = HabitRunChances({4.6, 4.6, 690.8, 4.6}, Model);
    ASSERT_EQ(Chances.size(), 4u);
    for (const double C : Chances)
        EXPECT_TRUE(std::isfinite(C));
    EXPECT_NEAR(std::accumulate(Chances.begin(), Chances.end(), 0.0), 1, 1e-12);
}

TEST(HabitChange, DayToDayVarianceIgnoresTheFewBigSteps) {
    // Steps of 1 between neighbours: sigma = 1 x 1.4826 / sqrt(2).
    EXPECT_NEAR(DayToDayVariance({0, 1, 0, 1, 0, 1, 0}, 0.01), 1.4826 * 1.4826 / 2, 1e-12);
    // One step of 5 among none: the median step is none, so the least.
    EXPECT_DOUBLE_EQ(DayToDayVariance(Runs({{10, 0}, {10, 5}}), 0.0625), 0.0625);
    // An even number of steps takes the lower of the two middle ones, so that of two steps
    // the one a change of habit makes does not count: steps 1 and 2, then 1, 2, 3 and 4.
    EXPECT_NEAR(DayToDayVariance({0, 1, 3}, 0.01), 1.4826 * 1.4826 / 2, 1e-12);
    EXPECT_NEAR(DayToDayVariance({0, 1, 3, 0, 4}, 0.01), 4 * 1.4826 * 1.4826 / 2, 1e-12);
    EXPECT_DOUBLE_EQ(DayToDayVariance({3}, 0.0625), 0.0625);
    EXPECT_DOUBLE_EQ(DayToDayVariance({}, 0.0625), 0.0625);
}

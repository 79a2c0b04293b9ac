#include <utility>

#include <gtest/gtest.h>

#include "RunOutForecast.h"

namespace {

TIniPackage Package1GB() {
    TIniPackage Package;
    Package.Name = QStringLiteral("Mali 1 GB");
    Package.LimitBlock = 1024;
    Package.LimitPrice = 39;
    Package.ExtraBlock = 512;
    Package.ExtraPrice = 19;
    Package.Valid = true;
    return Package;
}

TIniBandwidth Line2048() {
    TIniBandwidth Line;
    Line.Name = QStringLiteral("ADSL 2048/384");
    Line.Price = 99;
    Line.Valid = true;
    return Line;
}

History::TProjectionOutcome Crossing(const QDateTime& At, std::optional<QDateTime> When,
                                     bool Passed = false) {
    History::TProjection P;
    P.At = At;
    P.UsedMB = 600;
    P.MonthEndMB = 1536;
    P.LimitCrossing = std::move(When);
    P.LimitPassed = Passed;
    return {P, History::TNoProjection::None};
}

} // namespace

TEST(RunOutForecastTest, TheDayWithinTheMonthAndItsBillOrNothing) {
    const TIniPackage Package = Package1GB();
    const TIniBandwidth Line = Line2048();
    const QDateTime At(QDate(2026, 12, 10), QTime(12, 0));

    const auto Forecast =
        RunOutForecast(Crossing(At, QDateTime(QDate(2026, 12, 24), QTime(3, 0))), Package, Line);
    ASSERT_TRUE(Forecast.has_value());
    EXPECT_EQ(Forecast->Date, QDate(2026, 12, 24));
    ASSERT_TRUE(Forecast->Bill.has_value());
    EXPECT_EQ(*Forecast->Bill, 99 + 39 + 19.0) << "one block of 512 MB over the 1024 included";

    const auto Unpriced = RunOutForecast(Crossing(At, QDateTime(QDate(2026, 12, 24), QTime(3, 0))),
                                         Package, TIniBandwidth{});
    ASSERT_TRUE(Unpriced.has_value());
    EXPECT_FALSE(Unpriced->Bill.has_value());

    EXPECT_FALSE(RunOutForecast(Crossing(At, std::nullopt), Package, Line)) << "no crossing";
    EXPECT_FALSE(
        RunOutForecast(Crossing(At, QDateTime(QDate(2027, 1, 2), QTime(1, 0))), Package, Line))
        << "next month";
    EXPECT_FALSE(RunOutForecast(Crossing(At, std::nullopt, true), Package, Line)) << "passed";
    EXPECT_FALSE(RunOutForecast({std::nullopt, History::TNoProjection::FirstDay}, Package, Line));
}

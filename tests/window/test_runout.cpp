#include <QTemporaryDir>

#include <utility>

#include <gtest/gtest.h>

#include "CheckWarnings.h"
#include "DateTime.h"
#include "HistoryPanel.h"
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

// After a check, the month's checks in the history foresee the run-out: said once a month,
// and not for a failed check.
TEST(CheckWarningsTest, TheMonthInTheHistoryForeseesTheRunOutOnce) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    THistoryPanel History(Dir.filePath(QStringLiteral("history.sqlite3")));
    const QString Account = QStringLiteral("ivan.horvat");
    TThreadResult Result;
    Result.Success = true;
    for (int Day = 1; Day <= 10; ++Day) { // 90 MB a day: 900 MB at noon of the 10th
        Result.StartTime = Result.EndTime =
            ToTDateTime(QDateTime(QDate(2026, 3, Day), QTime(12, 0)));
        Result.DownloadBytes = Day * 90.0 * BytesPerMB;
        History.Record(Result, Account, QStringLiteral("https://portal.example"));
    }
    TParamData Params;
    Params.Username = Account;
    Params.WarningShare = 0;
    TCheckWarnings Warnings(History, std::make_shared<TMemoryAnnouncements>());

    TThreadResult Failed = Result;
    Failed.ErrorText = QStringLiteral("Veza nije uspostavljena.");
    EXPECT_TRUE(Warnings.After(Failed, Params, Package1GB(), Line2048(), 1).empty());

    const auto Said = Warnings.After(Result, Params, Package1GB(), Line2048(), 0);
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said[0].Kind, TAnnouncementKind::RunOut);
    EXPECT_TRUE(Said[0].Body.contains(QStringLiteral("11.03.2026"))) << Said[0].Body.toStdString();
    EXPECT_TRUE(Warnings.After(Result, Params, Package1GB(), Line2048(), 0).empty())
        << "once a month";
}

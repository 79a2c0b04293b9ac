// The history window's days: the table's rows, the day under the pointer, now on the chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

#include <cmath>

#include "HistoryPage.h"

namespace {

const QTimeZone Zagreb("Europe/Zagreb");
const QLocale Hr(QStringLiteral("hr_HR"));

// Ten days of two checks each, 50 MB apart: 100 MB a day.
std::vector<History::TStoredCheck> TenDays() {
    std::vector<History::TStoredCheck> Checks;
    double MB = 0;
    for (int Day = 1; Day <= 10; ++Day)
        for (int Hour : {6, 18})
            Checks.push_back({QDateTime(QDate(2026, 12, Day), QTime(Hour, 0), Zagreb),
                              (MB += 50) * 1048576.0, 0});
    return Checks;
}

Views::THistoryPageModel Compose(const std::vector<History::TStoredCheck>& Checks,
                                 const QDateTime& Now) {
    return Views::ComposeHistoryPage(Checks, {}, Now, TIniPackage{}, TIniBandwidth{}, Hr);
}

TEST(HistoryDays, OneRowPerDayUpToTodayWithItsTrafficTotalAndChecks) {
    const QDateTime Now(QDate(2026, 12, 11), QTime(20, 0), Zagreb);
    const auto M = Compose(TenDays(), Now);
    ASSERT_EQ(M.DayRows.size(), 11u); // today has no check yet, and still a row
    for (std::size_t I = 0; I < 10; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(M.DayRows[I].Date, QDate(2026, 12, static_cast<int>(I) + 1));
        EXPECT_NEAR(M.DayRows[I].DayMB, 100, 1e-9);
        EXPECT_NEAR(M.DayRows[I].TotalMB, 100.0 * static_cast<double>(I + 1), 1e-9);
        EXPECT_EQ(M.DayRows[I].Checks, 2);
    }
    EXPECT_EQ(M.DayRows[10].Checks, 0);
    EXPECT_NEAR(M.DayRows[10].TotalMB, 1000, 1e-9);
    ASSERT_TRUE(M.Today);
    EXPECT_NEAR(*M.Today, 10 + 20.0 / 24, 1e-9);
    // The page says how old its figures are.
    EXPECT_EQ(M.Age, QStringLiteral("Stanje od 10.12.2026. 18:00 (prije 1 d)."));
    EXPECT_EQ(Views::HistoryDayText(M.DayRows[2], Hr),
              QStringLiteral("03.12.2026.: 100,00 MB, ukupno 300,00 MB, provjera: 2"));

    // An empty history: the days so far at zero, no age to tell.
    const auto Empty = Compose({}, QDateTime(QDate(2026, 12, 3), QTime(9, 0), Zagreb));
    ASSERT_EQ(Empty.DayRows.size(), 3u);
    EXPECT_EQ(Empty.DayRows[2].TotalMB, 0);
    EXPECT_TRUE(Empty.Age.isEmpty());
}

// The chart's geometry of a 301-pixel page: x = 4 + 293 × day / 31, top 22, ChartHeight tall.
TEST(HistoryDays, ThePointerFindsTheDayUnderItOnTheChartOnly) {
    const auto M = Compose(TenDays(), QDateTime(QDate(2026, 12, 10), QTime(20, 0), Zagreb));
    const auto X = [](double Day) { return 4 + static_cast<int>(std::lround(293 * Day / 31)); };
    struct Case {
        const char* Name;
        int ChartHeight;
        QPoint Point;
        std::optional<std::size_t> Day;
    };
    const Case Cases[] = {
        {"first day", 140, {X(0.5), 100}, 0},
        {"fifth day", 140, {X(4.5), 30}, 4},
        {"a day's last pixel", 140, {X(5) - 1, 100}, 4},
        {"today", 140, {X(9.5), 100}, 9},
        {"days to come", 140, {X(20), 100}, std::nullopt},
        {"above the chart", 140, {X(4.5), 10}, std::nullopt},
        {"below the chart", 140, {X(4.5), 22 + 140}, std::nullopt},
        {"a taller chart", 400, {X(4.5), 22 + 399}, 4},
        {"left of it", 140, {2, 100}, std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Views::HistoryDayAt(M, 301, C.ChartHeight, C.Point), C.Day);
    }
}

TEST(HistoryDays, TheChartGrowsWithTheWindowAndMarksNow) {
    EXPECT_EQ(Views::HistoryChartHeight(200), 140); // the smallest window keeps 140
    EXPECT_EQ(Views::HistoryChartHeight(900), 450);
    const auto M = Compose(TenDays(), QDateTime(QDate(2026, 12, 10), QTime(12, 0), Zagreb));
    const QImage Small = Views::DrawHistoryPage(M, 801);
    const QImage Tall = Views::DrawHistoryPage(M, 801, 450);
    EXPECT_EQ(Tall.height() - Small.height(), 450 - 140);
    // Now: a dotted silver line down the chart at 9.5 days.
    const int Now = 4 + static_cast<int>(std::lround(793 * 9.5 / 31));
    int Silver = 0;
    for (int Y = 22; Y < 22 + 450; ++Y)
        Silver += Tall.pixelColor(Now, Y) == QColor(192, 192, 192);
    EXPECT_GE(Silver, 100); // the bars and lines cover the rest
    if (HasFailure())
        Tall.save(QDir::temp().filePath(QStringLiteral("kavrilo-history-days.png")));
}

} // namespace

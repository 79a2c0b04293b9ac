// The history window's days: the table's rows, the day under the pointer, now on the chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

#include <cmath>

#include "HistoryPage.h"
#include "RecordPage.h"
#include "Zagreb.h"

namespace {

using TestZagreb::Hr;
using TestZagreb::Zagreb;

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
    return RecordPage::Page(Checks, {}, Now, TIniPackage{}, TIniBandwidth{}, Hr);
}

TEST(HistoryDays, OneRowPerDayUpToTodayWithItsTrafficTotalAndChecks) {
    const QDateTime Now(QDate(2026, 12, 11), QTime(20, 0), Zagreb);
    const auto M = Compose(TenDays(), Now);
    ASSERT_EQ(M.DayRows.size(), 11u); // today has no check yet, and still a row
    // Read at midnight off the line between 18:00 and 06:00: the 1st carries its first 6
    // hours at the pace from 0, the 10th ends at its last check.
    for (std::size_t I = 0; I < 10; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(M.DayRows[I].Date, QDate(2026, 12, static_cast<int>(I) + 1));
        EXPECT_NEAR(M.DayRows[I].DayMB.value_or(-1), I == 0 ? 125 : I == 9 ? 75 : 100, 1e-9);
        EXPECT_NEAR(M.DayRows[I].TotalMB.value_or(-1),
                    100.0 * static_cast<double>(I + 1) + 25 * (I < 9), 1e-9);
        EXPECT_EQ(M.DayRows[I].Checks, 2);
    }
    // Nothing is known of today yet.
    EXPECT_EQ(M.DayRows[10].Checks, 0);
    EXPECT_FALSE(M.DayRows[10].DayMB || M.DayRows[10].TotalMB);
    ASSERT_TRUE(M.Today);
    EXPECT_NEAR(*M.Today, 10 + 20.0 / 24, 1e-9);
    // The page says how old its figures are.
    EXPECT_EQ(M.Age, QStringLiteral("Stanje od 10.12.2026. 18:00 (prije 1 d)."));
    EXPECT_EQ(Views::HistoryDayText(M.DayRows[2], Hr),
              QStringLiteral("03.12.2026.: 100,00 MB, ukupno 325,00 MB, provjera: 2"));
    EXPECT_EQ(Views::HistoryDayText(M.DayRows[10], Hr),
              QStringLiteral("11.12.2026.: bez provjere"));

    // An empty history: the days so far, none of them measured.
    const auto Empty = Compose({}, QDateTime(QDate(2026, 12, 3), QTime(9, 0), Zagreb));
    ASSERT_EQ(Empty.DayRows.size(), 3u);
    for (const Views::THistoryDayRow& Row : Empty.DayRows)
        EXPECT_FALSE(Row.Measured() || Row.DayMB || Row.TotalMB);
    EXPECT_TRUE(Empty.Age.isEmpty());
}

// Checks a week apart, at midnight on the 2nd and the 9th: the 700 MB between them spread
// over the seven days, each drawn hollow as not measured, the days of a check filled.
TEST(HistoryDays, AGapsTrafficSpreadsOverItsDaysMarkedAsNotMeasured) {
    const std::vector<History::TStoredCheck> Weekly{
        {QDateTime(QDate(2026, 12, 2), QTime(0, 0), Zagreb), 100 * 1048576.0, 0},
        {QDateTime(QDate(2026, 12, 9), QTime(0, 0), Zagreb), 800 * 1048576.0, 0}};
    const auto M = Compose(Weekly, QDateTime(QDate(2026, 12, 10), QTime(12, 0), Zagreb));
    ASSERT_EQ(M.DayRows.size(), 10u);
    for (std::size_t I = 0; I < 8; ++I) {
        SCOPED_TRACE(I);
        EXPECT_NEAR(M.DayRows[I].DayMB.value_or(-1), 100, 1e-9);
        EXPECT_EQ(M.DayRows[I].Measured(), I == 1);
    }
    EXPECT_NEAR(M.DayRows[8].DayMB.value_or(-1), 0, 1e-9); // begun at its check
    EXPECT_TRUE(M.DayRows[8].Measured());
    EXPECT_FALSE(M.DayRows[9].DayMB);
    EXPECT_EQ(Views::HistoryDayText(M.DayRows[4], Hr),
              QStringLiteral("05.12.2026.: bez provjere; između provjera oko 100,00 MB, "
                             "ukupno oko 500,00 MB"));
    EXPECT_EQ(M.DayScaleMB, 100);

    // A 301-pixel page: a day's bar reaches half the chart's 140 pixels at the days' scale.
    const QImage Page = Views::DrawHistoryPage(M, 301);
    const auto Centre = [](int Day) {
        return 4 + static_cast<int>(std::lround(293 * (Day - 0.5) / 31));
    };
    const QColor Teal(0, 128, 128);
    const int Inside = 162 - 30; // within every bar, above its bottom edge
    EXPECT_EQ(Page.pixelColor(Centre(2), Inside), Teal) << "the day of a check, filled";
    for (const int Day : {1, 3, 8})
        EXPECT_NE(Page.pixelColor(Centre(Day), Inside), Teal) << Day << ": hollow";
    EXPECT_EQ(Page.pixelColor(Centre(3), 162 - 70), Teal) << "its top edge";
    EXPECT_NE(Page.pixelColor(Centre(3), 162 - 75), Teal) << "no higher";
    // The days' axis is labelled on the right, in a colour of its own.
    int Labelled = 0;
    for (int Y = 22; Y < 162; ++Y)
        for (int X = 240; X < 297; ++X)
            Labelled += Page.pixelColor(X, Y) == QColor(64, 224, 208);
    EXPECT_GT(Labelled, 20);
    if (HasFailure())
        Page.save(QDir::temp().filePath(QStringLiteral("kavrilo-history-gap.png")));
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

// The heading names whose history it is; a name too long for the picture is shortened at its
// end, the title stays whole.
TEST(HistoryDays, TheHeadingNamesTheAccount) {
    Views::THistoryPageModel Model;
    Model.Title = QStringLiteral("Promet u mjesecu 12.2026.");
    const auto Chars = [](const QString& Text) { return static_cast<int>(Text.size()); };
    EXPECT_EQ(Views::HistoryHeading(Model, 10, Chars), Model.Title) << "no account: the title";
    Model.Account = QStringLiteral("ivan.horvat@example.com");
    struct Case {
        int Room;
        QString Expected;
    };
    for (const Case& C :
         {Case{100, QString::fromUtf8("Promet u mjesecu 12.2026. · ivan.horvat@example.com")},
          Case{51, QString::fromUtf8("Promet u mjesecu 12.2026. · ivan.horvat@example.com")},
          Case{50, QString::fromUtf8("Promet u mjesecu 12.2026. · ivan.horvat@example.c…")},
          Case{36, QString::fromUtf8("Promet u mjesecu 12.2026. · ivan.ho…")},
          Case{5, QString::fromUtf8("Promet u mjesecu 12.2026. · …")}})
        EXPECT_EQ(Views::HistoryHeading(Model, C.Room, Chars), C.Expected) << C.Room;
}

} // namespace

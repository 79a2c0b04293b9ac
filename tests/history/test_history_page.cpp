/*
 * Builds the history page's model and texts from stored checks in Zagreb time with the Croatian
 * locale, and checks the figures a user reads. RecordPage::Page turns checks, monthly summaries,
 * the package and the speed into day rows, a running total, a projection with its range and note,
 * and past-month rows. The remaining tests cover the free helpers the page uses: the past-accuracy
 * sentence, the two axis scales and the name offered for the CSV export.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "../views/RecordPage.h"
#include "HistoryCsv.h"
#include "HistoryPage.h"
#include "Zagreb.h"

using namespace History;

namespace {

using TestZagreb::Zagreb;

// Places a check at midnight or another whole hour in December 2026, Zagreb time, with its total
// in MB turned into bytes at 1048576 bytes to the MB.
TStoredCheck At(int DayOfMonth, int Hour, double MB) {
    return {QDateTime(QDate(2026, 12, DayOfMonth), QTime(Hour, 0), Zagreb), MB * 1048576.0, 0};
}

// The checks lie on one line from 0 MB at 1 December 00:00: 50 MB twelve hours in, 500 MB 4.5 days
// later and 1000 MB 5 days after that, each 100 MB a day. The bill is the speed's 99 plus the
// package's 59 kn; at 3100 MB, 1052 MB over 2048 needs three 512 MB blocks at 19 kn, giving 215
// kn, while November's 1000 MB stays at 158 kn.
TEST(HistoryPage, MonthByDayWithTotalLimitProjectionAndPastMonths) {
    TIniPackage Package;
    Package.LimitBlock = 2048;
    Package.LimitPrice = 59;
    Package.ExtraBlock = 512;
    Package.ExtraPrice = 19;
    Package.Valid = true;
    const TIniBandwidth Speed{QStringLiteral("ADSL"), 99, true};
    const std::vector<TMonthSummary> Months{{"2026-12", 1000 * 1048576.0, 12},
                                            {"2026-11", std::nullopt, 3}};
    const auto M = RecordPage::Page({At(1, 12, 50), At(6, 0, 500), At(11, 0, 1000)}, Months,
                                    QDateTime(), Package, Speed, QLocale(QStringLiteral("hr_HR")));
    EXPECT_EQ(M.Days, 31);
    // Read at each midnight off the line between checks: 100 MB every day, the 11th begun at
    // its check; only the days of a check are measured.
    ASSERT_EQ(M.DayRows.size(), 11u);
    for (std::size_t Day = 0; Day < 11; ++Day) {
        SCOPED_TRACE(Day + 1);
        EXPECT_NEAR(M.DayRows[Day].DayMB.value_or(-1), Day < 10 ? 100 : 0, 1e-9);
        EXPECT_NEAR(M.DayRows[Day].TotalMB.value_or(-1), std::min<double>(Day + 1, 10) * 100, 1e-9);
        EXPECT_EQ(M.DayRows[Day].Measured(), Day == 0 || Day == 5 || Day == 10);
    }
    EXPECT_DOUBLE_EQ(M.DayScaleMB, 100);
    // Each check gives one point of the total; the third is 10 days into the month at 1000 MB.
    ASSERT_EQ(M.Total.size(), 3u);
    EXPECT_DOUBLE_EQ(M.Total[2].x(), 10);
    EXPECT_DOUBLE_EQ(M.Total[2].y(), 1000);
    // 500 MB in the 5 days before the newest check: 100 MB a day to the 31st.
    ASSERT_TRUE(M.ProjectionFrom && M.ProjectionTo);
    EXPECT_DOUBLE_EQ(M.ProjectionTo->x(), 31);
    EXPECT_NEAR(M.ProjectionTo->y(), 3100, 1e-6);
    EXPECT_EQ(M.LimitMB, 2048);
    // 3100 MB is just over 3 GB, so the scale rounds up to 4 whole gigabytes, 4096 MB.
    EXPECT_EQ(M.ScaleMB, 4096);
    // Read at each midnight, every day carried 100 MB: a range with no width, not shown.
    EXPECT_EQ(M.ProjectionLowMB, M.ProjectionHighMB);
    EXPECT_EQ(M.Note, QStringLiteral("Procjena za kraj mjeseca: 3.100,00 MB, 215 kn.")); // 3 blocks
    ASSERT_EQ(M.Months.size(), 2u);
    EXPECT_EQ(M.Months[0].Month, "12.2026.");
    EXPECT_EQ(M.Months[0].Traffic, "1.000,00 MB");
    EXPECT_EQ(M.Months[0].Bill, "158 kn");
    EXPECT_EQ(M.Months[0].Checks, "12");
    EXPECT_EQ(M.Months[1].Traffic, "-"); // a month of failed checks only
    EXPECT_EQ(M.Months[1].Bill, "-");
}

// The 11th falls 40 MB, 160 MB and so on at each midnight, ten days summing to 1000 MB; the
// package and speed are left at their defaults.
TEST(HistoryPage, TheRangeIsABandAroundTheProjection) {
    // Ten days that alternate 40 and 160 MB: 1000 MB, 100 MB a day to 3100 MB.
    std::vector<TStoredCheck> Checks;
    for (int Day = 1; Day <= 10; ++Day)
        Checks.push_back(At(Day + 1, 0, 100.0 * Day - (Day % 2 == 1 ? 60 : 0)));
    const auto M = RecordPage::Page(Checks, {}, QDateTime(), TIniPackage{}, TIniBandwidth{},
                                    QLocale(QStringLiteral("hr_HR")));
    ASSERT_TRUE(M.ProjectionLowMB && M.ProjectionHighMB && M.ProjectionTo);
    EXPECT_LT(*M.ProjectionLowMB, M.ProjectionTo->y() - 100);
    EXPECT_GT(*M.ProjectionHighMB, M.ProjectionTo->y() + 100);
    // The note gives the band that should hold the month's end 8 times in 10.
    EXPECT_TRUE(M.Note.contains(QStringLiteral("; 8 od 10 puta između "))) << M.Note.toStdString();
}

// October's projection of 110 is 10 % off its end of 100, inside 100 to 120; November's 80 is 20 %
// off, outside 85 to 95, giving a mean of 15,0 % and 1 of 2 inside.
TEST(HistoryPage, PastMonthsAtThisDaySayHowFarTheProjectionWasOff) {
    const QLocale Croatian(QStringLiteral("hr_HR"));
    const TBacktestRow October{"2026-10", 16, QDateTime(), 110, 100, 120, 100}; // 10 %, inside
    const TBacktestRow November{"2026-11", 16, QDateTime(), 80, 85, 95, 100};   // 20 %, outside
    EXPECT_EQ(Views::PastAccuracyText({October, November}, 16, Croatian),
              QStringLiteral("Na 16. dan u mjesecu procjena je u prošlim mjesecima (2) "
                             "griješila prosječno 15,0 %; kraj mjeseca bio je u njezinom rasponu "
                             "1 od 2 puta, a raspon ga treba obuhvatiti 8 od 10 puta."));
    // A month without a range still counts toward the mean error, (20 + 20) / 2, but not toward
    // how often the range held: 0 of 1.
    const TBacktestRow Early{"2026-09", 16, QDateTime(), 80, std::nullopt, std::nullopt, 100};
    EXPECT_EQ(Views::PastAccuracyText({Early, November}, 16, Croatian),
              QStringLiteral("Na 16. dan u mjesecu procjena je u prošlim mjesecima (2) "
                             "griješila prosječno 20,0 %; kraj mjeseca bio je u njezinom rasponu "
                             "0 od 1 puta (ostali mjeseci nisu imali raspon), a raspon ga treba "
                             "obuhvatiti 8 od 10 puta."));
    // One month is not yet a record.
    EXPECT_TRUE(Views::PastAccuracyText({October}, 16, Croatian).isEmpty());
}

// Zero and NaN give no scale; otherwise the value rounds up to 1, 100, 200 or 500 MB, then to
// whole figures in gigabytes, so that 2120 MB becomes 5 GB; infinity stops at 1e9.
TEST(HistoryPage, TheDaysAxisIsARoundFigureInMegabytesThenGigabytes) {
    for (const auto& [MB, Scale] :
         std::vector<std::pair<double, double>>{{0, 0},
                                                {std::numeric_limits<double>::quiet_NaN(), 0},
                                                {0.3, 1},
                                                {80, 100},
                                                {101, 200},
                                                {500, 500},
                                                {501, 1024},
                                                {2120, 5120},
                                                {20480, 20480},
                                                {std::numeric_limits<double>::infinity(), 1.0e9}})
        EXPECT_EQ(Views::HistoryDayScaleMB(MB), Scale) << MB;
}

// Zero still gets one gigabyte; whole gigabytes up to 10 GB, then steps of 5 GB, so 10241 MB
// becomes 15 GB; infinity stops at 1e9 rather than overflowing.
TEST(HistoryPage, ScaleIsWholeGigabytesThenFiveAndNeverBreaks) {
    for (const auto& [MB, Scale] :
         std::vector<std::pair<double, double>>{{0, 1024},
                                                {1024, 1024},
                                                {1025, 2048},
                                                {10240, 10240},
                                                {10241, 15360},
                                                {std::numeric_limits<double>::infinity(), 1.0e9}})
        EXPECT_EQ(Views::HistoryScaleMB(MB), Scale) << MB;
}

// The name offered for the days' file carries the account's name, with nothing in it that a
// path could take for a folder, a control or a blank.
TEST(HistoryPage, TheDaysFileIsNamedAfterItsAccountSafely) {
    const QDate December(2026, 12, 1);
    // Slashes, backslashes, blanks, control characters, colons and stars each become one
    // underscore; dots and non-ASCII letters stay. An empty account drops its part and its dash,
    // and 100 letters are cut to 64.
    for (const auto& [Account, Expected] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("ivan.horvat@example.com"),
              QStringLiteral("kavrilo-ivan.horvat@example.com-2026-12.csv")},
             {QStringLiteral("ivančica"), QStringLiteral("kavrilo-ivančica-2026-12.csv")},
             {QStringLiteral("../../etc/x"), QStringLiteral("kavrilo-.._.._etc_x-2026-12.csv")},
             {QStringLiteral("a\\b c\n\t:*"), QStringLiteral("kavrilo-a_b_c____-2026-12.csv")},
             {QString(), QStringLiteral("kavrilo-2026-12.csv")},
             {QString(100, u'a'),
              QStringLiteral("kavrilo-") + QString(64, u'a') + QStringLiteral("-2026-12.csv")}})
        EXPECT_EQ(History::DaysCsvFileName(Account, December), Expected) << Account.toStdString();
}

} // namespace

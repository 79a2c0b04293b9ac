#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>

#include "HistoryPage.h"
#include "RecordPage.h"

namespace {

// Ten days that alternate 40 and 160 MB: at the month's end the band spans from the low end's
// height to the high end's, around the projection's lime; nothing of it before the newest
// check.
TEST(HistoryPicture, TheRangeIsABandAroundTheProjection) {
    const QTimeZone Zagreb("Europe/Zagreb");
    std::vector<History::TStoredCheck> Checks;
    for (int Day = 1; Day <= 10; ++Day)
        Checks.push_back({QDateTime(QDate(2026, 12, Day + 1), QTime(0, 0), Zagreb),
                          (100.0 * Day - (Day % 2 == 1 ? 60 : 0)) * 1048576.0, 0});
    const auto M = RecordPage::Page(Checks, {}, QDateTime(), TIniPackage{}, TIniBandwidth{},
                                    QLocale(QStringLiteral("hr_HR")));
    ASSERT_TRUE(M.ProjectionLowMB && M.ProjectionHighMB);

    const QImage Page = Views::DrawHistoryPage(M, 301);
    const auto X = [](double Day) { return 4 + static_cast<int>(std::lround(293 * Day / 31)); };
    const auto Y = [&](double MB) {
        return 162 - static_cast<int>(std::lround(140 * MB / M.ScaleMB));
    };
    const QColor Band(0, 96, 0);
    const int End = X(31) - 1;
    EXPECT_EQ(Page.pixelColor(End, Y(*M.ProjectionHighMB) + 1), Band);
    EXPECT_EQ(Page.pixelColor(End, Y(*M.ProjectionLowMB) - 1), Band);
    EXPECT_NE(Page.pixelColor(End, Y(*M.ProjectionHighMB) - 3), Band);
    EXPECT_NE(Page.pixelColor(End, Y(*M.ProjectionLowMB) + 3), Band);
    EXPECT_NE(Page.pixelColor(X(5), Y(1500)), Band);
    if (HasFailure())
        Page.save(QStringLiteral("history-band.png"));
}

} // namespace

namespace {

// A month whose limit is the chart's full height: 1830 MB of a 2 GB package on its last
// afternoon, the projection and its range under the limit. The limit's red line runs along the
// chart's top edge, where one row of red against the white above reads as a border: it shows
// inside the chart too, against the black, at both sizes the window draws it.
TEST(HistoryPicture, TheLimitOnTheTopEdgeStaysVisible) {
    const QTimeZone Zagreb("Europe/Zagreb");
    TIniPackage Package;
    Package.LimitBlock = 2048;
    Package.Valid = true;
    std::vector<History::TStoredCheck> Checks;
    for (int Day = 1; Day <= 30; ++Day)
        Checks.push_back(
            {QDateTime(QDate(2026, 12, Day + 1), QTime(0, 0), Zagreb), 60.0 * Day * 1048576.0, 0});
    Checks.push_back({QDateTime(QDate(2026, 12, 31), QTime(12, 0), Zagreb), 1830 * 1048576.0, 0});
    const QDateTime Now(QDate(2026, 12, 31), QTime(13, 0), Zagreb);
    const auto M = RecordPage::Page(Checks, {}, Now, Package, TIniBandwidth{},
                                    QLocale(QStringLiteral("hr_HR")));
    ASSERT_EQ(M.ScaleMB, 2048);
    ASSERT_EQ(M.LimitMB, 2048);
    for (const auto& [Width, ChartHeight] : {std::pair{301, 140}, std::pair{801, 450}}) {
        SCOPED_TRACE(Width);
        const QImage Page = Views::DrawHistoryPage(M, Width, ChartHeight);
        const int Top = 22, Left = 4, Right = Width - 4;
        for (const int Y : {Top, Top + 1}) {
            int Red = 0;
            for (int X = Left; X < Right; ++X)
                Red += Page.pixelColor(X, Y) == QColor(255, 0, 0);
            // The total's line and the axis label cover a little of it; the rest is red.
            EXPECT_GE(Red, (Right - Left) * 3 / 4) << "row " << Y << " of " << Right - Left;
        }
        if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
            Page.save(QStringLiteral("%1/history-limit-top-%2.png").arg(Shots).arg(Width));
        if (HasFailure())
            Page.save(QStringLiteral("history-limit-top-%1.png").arg(Width));
    }
}

// The axes in the figures' number format, to the last decimal: 45 GB in quarters, a day's
// axis of 5 MB in halves.
TEST(HistoryPicture, AxisLabelsAreWrittenAsEveryOtherFigure) {
    const QLocale Before = KavriloLocale();
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    const std::pair<double, const char*> Cases[] = {
        {45 * 1024 / 4.0, "11,25 GB"},
        {27 * 1024 / 4.0, "6,75 GB"},
        {45 * 1024 / 2.0, "22,5 GB"},
        {10 * 1024, "10 GB"},
        {768, "768 MB"},
        {2.5, "2,5 MB"},
        {0.5, "0,5 MB"},
        {5120 / 2.0, "2,5 GB"},
    };
    for (const auto& [MB, Text] : Cases)
        EXPECT_EQ(Views::HistoryScaleText(MB), QString::fromUtf8(Text)) << MB;
    SetKavriloLocale(Before);
}

} // namespace

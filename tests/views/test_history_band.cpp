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
    const auto M = RecordPage::Page(Checks, {}, QDateTime(), TIniPackage{},
                                             TIniBandwidth{}, QLocale(QStringLiteral("hr_HR")));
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

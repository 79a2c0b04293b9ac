// The history window's layout: the parts fill the window at every size with no band left
// empty, side by side when wide, scrolled as a whole only when too short for the least of each.
#include <gtest/gtest.h>

#include <numeric>

#include "HistoryLayout.h"

namespace {

using Views::THistoryWindowLayout;

constexpr int Margin = 4, Gap = 4, ScrollBar = 14;

// Notes that wrap to one more line below 340 pixels; the tables' columns take 300.
Views::THistoryWindowNeeds Needs(int DayRows, int MonthRows = 3) {
    Views::THistoryWindowNeeds N;
    N.TextHeight = [](int Width) { return Width < 340 ? 130 : 114; };
    N.TablesWidth = 300 + 2 + ScrollBar;
    N.HeaderHeight = 22;
    N.RowHeight = 20;
    N.MonthRows = MonthRows;
    N.DayRows = DayRows;
    N.BarHeight = 24;
    return N;
}

int Rows(const QRect& Table) {
    return (Table.height() - 22) / 20;
}

TEST(HistoryLayout, ThePartsFillTheWindowAtEverySize) {
    struct Case {
        const char* Name;
        QSize Area;
        int DayRows;
        bool Wide, Scrolls;
        int LeastDayRows; // whole rows the day table shows
    };
    const Case Cases[] = {
        {"smallest", {300, 360}, 17, false, true, 17},
        {"default", {360, 520}, 17, false, false, Views::HistoryMinDayRows},
        {"default, first day", {360, 520}, 1, false, false, 1},
        {"tall and narrow", {360, 1800}, 31, false, false, 31},
        {"maximised", {1280, 800}, 31, true, false, 31},
        {"wide and short", {1280, 250}, 17, true, true, 17},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto N = Needs(C.DayRows);
        const THistoryWindowLayout L = Views::LayOutHistoryWindow(C.Area, ScrollBar, N);
        EXPECT_EQ(L.Wide, C.Wide);
        const int Width = C.Area.width() - (C.Scrolls ? ScrollBar : 0);
        EXPECT_EQ(L.Page.width(), Width);
        EXPECT_EQ(L.Page.height() > C.Area.height(), C.Scrolls);
        EXPECT_GE(L.Page.height(), C.Area.height());
        EXPECT_GE(L.ChartHeight, Views::HistoryMinChartHeight);
        EXPECT_EQ(L.Picture.height(), N.TextHeight(L.Picture.width()) + L.ChartHeight);
        EXPECT_GE(Rows(L.Days), std::min(C.LeastDayRows, C.DayRows));
        EXPECT_GE(Rows(L.Months), std::min(N.MonthRows, 3));
        // Edge to edge: margins around, a gap between parts.
        EXPECT_EQ(L.Picture.topLeft(), QPoint(Margin, Margin));
        EXPECT_EQ(L.Bar.bottom() + 1 + Margin, L.Page.height());
        EXPECT_EQ(L.Bar.left(), Margin);
        EXPECT_EQ(L.Bar.right() + 1 + Margin, Width);
        EXPECT_EQ(L.Months.bottom() + 1 + Gap, L.Days.top());
        EXPECT_EQ(L.Days.bottom() + 1 + Gap, L.Bar.top());
        EXPECT_EQ(L.Days.right(), L.Bar.right());
        if (C.Wide) {
            // The tables as wide as their columns beside a picture as tall as they are.
            EXPECT_EQ(L.Months.width(), N.TablesWidth);
            EXPECT_EQ(L.Picture.right() + 1 + Gap, L.Months.left());
            EXPECT_EQ(L.Picture.bottom(), L.Days.bottom());
            EXPECT_EQ(L.Months.top(), Margin);
        } else {
            EXPECT_EQ(L.Picture.width(), Width - 2 * Margin);
            EXPECT_EQ(L.Picture.bottom() + 1 + Gap, L.Months.top());
            EXPECT_EQ(L.Months.width(), L.Picture.width());
        }
        // A scrolled window shows the tables whole: one scroll bar, not three.
        if (C.Scrolls) {
            EXPECT_EQ(Rows(L.Days), C.DayRows);
            EXPECT_EQ(Rows(L.Months), N.MonthRows);
        }
    }
}

// Room to spare goes to the chart and the days alike; the days stop at their last row, the
// months at a third of it.
TEST(HistoryLayout, RoomToSpareIsSharedUntilATableHasAllItsRows) {
    const auto Short = Views::LayOutHistoryWindow({360, 600}, ScrollBar, Needs(31, 12));
    const auto Taller = Views::LayOutHistoryWindow({360, 700}, ScrollBar, Needs(31, 12));
    EXPECT_EQ(Taller.Months.height() - Short.Months.height(), 100 / 3);
    EXPECT_NEAR(Taller.ChartHeight - Short.ChartHeight, Taller.Days.height() - Short.Days.height(),
                1);
    const auto Few = Views::LayOutHistoryWindow({360, 700}, ScrollBar, Needs(2, 1));
    EXPECT_EQ(Few.Days.height(), 22 + 2 * 20);
    EXPECT_EQ(Few.Months.height(), 22 + 20);
}

TEST(HistoryLayout, ColumnsShareTheRoomToSpareAndKeepTheirWidthsWithoutIt) {
    const std::vector<int> Natural{45, 72, 83, 61};
    const auto Wider = Views::SpreadColumns(Natural, 522);
    EXPECT_EQ(std::accumulate(Wider.begin(), Wider.end(), 0), 522);
    for (std::size_t I = 0; I < Natural.size(); ++I)
        EXPECT_NEAR(Wider[I], Natural[I] * 2, 1) << I;
    EXPECT_EQ(Views::SpreadColumns(Natural, 200), Natural);
    EXPECT_EQ(Views::SpreadColumns({0, 0}, 100), std::vector<int>({0, 0}));
}

} // namespace

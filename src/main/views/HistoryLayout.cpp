#include "HistoryLayout.h"

#include <algorithm>
#include <numeric>

namespace Views {

namespace {

constexpr int Margin = 4, Gap = 4;
constexpr int MinMonthRows = 3;
// Narrower than this beside the tables, the chart goes above them.
constexpr int WidePictureWidth = 440;

int TableHeight(const THistoryWindowNeeds& N, int Rows) {
    return N.HeaderHeight + Rows * N.RowHeight;
}

// At least the smallest of every part, or with Whole every row of the tables; Page.height()
// above the area's when they do not fit.
THistoryWindowLayout Lay(QSize Area, const THistoryWindowNeeds& N, bool Whole) {
    THistoryWindowLayout L;
    const int Inner = Area.width() - 2 * Margin;
    // An empty history still shows a row saying so.
    const int MonthRows = std::max(N.MonthRows, 1), DayRows = std::max(N.DayRows, 1);
    const int MonthsFull = TableHeight(N, MonthRows);
    const int DaysFull = TableHeight(N, DayRows);
    const int MonthsLeast = Whole ? MonthsFull : TableHeight(N, std::min(MonthRows, MinMonthRows));
    const int DaysLeast = Whole ? DaysFull : TableHeight(N, std::min(DayRows, HistoryMinDayRows));
    L.Wide = Inner - Gap - N.TablesWidth >= WidePictureWidth;
    if (L.Wide) {
        const int PictureWidth = Inner - Gap - N.TablesWidth;
        const int Text = N.TextHeight(PictureWidth);
        const int Least = std::max(Text + HistoryMinChartHeight, MonthsLeast + Gap + DaysLeast);
        const int Column = std::max(Area.height() - 2 * Margin - N.BarHeight - Gap, Least);
        L.ChartHeight = Column - Text;
        L.Picture = QRect(Margin, Margin, PictureWidth, Column);
        const int Months = std::clamp(MonthsFull, MonthsLeast, std::max(MonthsLeast, Column / 3));
        const int TablesLeft = Margin + PictureWidth + Gap;
        L.Months = QRect(TablesLeft, Margin, N.TablesWidth, Months);
        L.Days = QRect(TablesLeft, Margin + Months + Gap, N.TablesWidth, Column - Months - Gap);
        L.Bar = QRect(Margin, Margin + Column + Gap, Inner, N.BarHeight);
    } else {
        const int Text = N.TextHeight(Inner);
        const int Fixed = 2 * Margin + Text + 3 * Gap + N.BarHeight;
        int Free = Area.height() - Fixed - HistoryMinChartHeight - MonthsLeast - DaysLeast;
        // What is to spare goes to the months up to a third of it, then half to the chart and
        // half to the days; the days no further than their last row.
        const int MoreMonths = std::clamp(MonthsFull - MonthsLeast, 0, std::max(Free, 0) / 3);
        Free = std::max(Free - MoreMonths, 0);
        const int MoreDays = std::min(Free - Free / 2, std::max(DaysFull - DaysLeast, 0));
        L.ChartHeight = HistoryMinChartHeight + Free - MoreDays;
        const int Months = MonthsLeast + MoreMonths, Days = DaysLeast + MoreDays;
        L.Picture = QRect(Margin, Margin, Inner, Text + L.ChartHeight);
        L.Months = QRect(Margin, L.Picture.bottom() + 1 + Gap, Inner, Months);
        L.Days = QRect(Margin, L.Months.bottom() + 1 + Gap, Inner, Days);
        L.Bar = QRect(Margin, L.Days.bottom() + 1 + Gap, Inner, N.BarHeight);
    }
    L.Page = QSize(Area.width(), L.Bar.bottom() + 1 + Margin);
    return L;
}

} // namespace

THistoryWindowLayout LayOutHistoryWindow(QSize Area, int ScrollBarWidth,
                                         const THistoryWindowNeeds& Needs) {
    const THistoryWindowLayout Fitted = Lay(Area, Needs, false);
    if (Fitted.Page.height() <= Area.height())
        return Fitted;
    // Scrolled anyway: the tables at their full height, so that only the window scrolls.
    return Lay(QSize(Area.width() - ScrollBarWidth, Area.height()), Needs, true);
}

std::vector<int> SpreadColumns(const std::vector<int>& Natural, int Available) {
    const int Sum = std::accumulate(Natural.begin(), Natural.end(), 0);
    if (Sum <= 0 || Sum >= Available)
        return Natural;
    std::vector<int> Widths;
    int Given = 0, Done = 0;
    for (const int Width : Natural) {
        Done += Width;
        // Rounded on the running sum, so the columns fill Available exactly.
        const int Until = static_cast<int>(static_cast<long long>(Available) * Done / Sum);
        Widths.push_back(Until - Given);
        Given = Until;
    }
    return Widths;
}

} // namespace Views

#pragma once
// Where the history window's parts go at a given size: the picture (title, chart, legend and
// notes), the table of months, the table of days and the row below them (the explanation and
// the CSV button). Narrow, one above the other; wide, the picture beside the tables. The chart
// and the day table take what the rest leaves, so no band stays empty; a window too short for
// the least of each scrolls as a whole, its tables then at their full height.

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

namespace Views {

struct THistoryWindowNeeds {
    std::function<int(int Width)> TextHeight; // the picture's height less its chart's, at Width
    int TablesWidth = 0;  // the wider table's columns, frame and vertical scroll bar
    int HeaderHeight = 0; // a table's header with its frame
    int RowHeight = 0;
    int MonthRows = 0, DayRows = 0;
    int BarHeight = 0;
};

struct THistoryWindowLayout {
    QSize Page; // the area's size, or taller when the window scrolls
    QRect Picture;
    int ChartHeight = 0;
    QRect Months, Days, Bar;
    bool Wide = false;
};

inline constexpr int HistoryMinChartHeight = 120;
inline constexpr int HistoryMinDayRows = 5;

// Area: the window's inside; ScrollBarWidth: what a vertical scroll bar takes from it.
THistoryWindowLayout LayOutHistoryWindow(QSize Area, int ScrollBarWidth,
                                         const THistoryWindowNeeds& Needs);

// Columns of Natural widths in Available pixels: the room to spare shared in proportion to
// their widths; none taken away when short (the table then scrolls).
std::vector<int> SpreadColumns(const std::vector<int>& Natural, int Available);

} // namespace Views

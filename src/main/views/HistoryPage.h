#pragma once
// The history page: the current month by day (traffic per day as bars, the running total,
// the package limit and the projection to the month's end) and a table of past months.

#include <QImage>
#include <QLocale>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include "Backtest.h"
#include "HistoryStore.h"
#include "Locale.h"
#include "Projection.h"
#include "UnitIniFile.h"

namespace Views {

struct THistoryMonthRow {
    QString Month, Traffic, Bill, Checks;
};

// Chart points are (day of the month as a real number from 0 to Days, MB).
struct THistoryPageModel {
    QString Title;
    int Days = 31;
    std::vector<double> DailyMB;
    std::vector<QPointF> Total;
    std::optional<QPointF> ProjectionFrom, ProjectionTo;
    // The range's ends at the month's end: a band from ProjectionFrom around the projection.
    std::optional<double> ProjectionLowMB, ProjectionHighMB;
    double LimitMB = 0; // 0: no limit line
    double ScaleMB = 1024;
    double DayScaleMB = 0; // the largest day; bars reach 40 % of the chart's height
    QString Note;          // why there is no projection, or what is wrong with the history
    QString Accuracy;      // how far the projection was off on past months at this day
    std::vector<THistoryMonthRow> Months;
};

// The chart's full height: whole GB up to 10 GB, then whole 5 GB; at least 1 GB.
double HistoryScaleMB(double MB);

// MonthChecks: the successful checks of the shown month, oldest first; Now gives the month
// when there is none yet.
THistoryPageModel ComposeHistoryPage(const std::vector<History::TStoredCheck>& MonthChecks,
                                     const std::vector<History::TMonthSummary>& Months,
                                     const QDateTime& Now, const TIniPackage& Package,
                                     const TIniBandwidth& Bandwidth,
                                     const QLocale& Locale = KavriloLocale());
// EarlierChecks: the successful checks of the months before, for the projection's range.
THistoryPageModel ComposeHistoryPage(const std::vector<History::TStoredCheck>& MonthChecks,
                                     const std::vector<History::TStoredCheck>& EarlierChecks,
                                     const std::vector<History::TMonthSummary>& Months,
                                     const QDateTime& Now, const TIniPackage& Package,
                                     const TIniBandwidth& Bandwidth,
                                     const QLocale& Locale = KavriloLocale());

// How far the projection was off on the past months at Day of the month, from a backtest
// made with OnlyDay = Day; empty with fewer than two months.
QString PastAccuracyText(const std::vector<History::TBacktestRow>& Rows, int Day,
                         const QLocale& Locale = KavriloLocale());

struct THistoryPageLayout {
    int ChartLeft = 4, ChartTop = 22, ChartHeight = 140;
    int ChartRight(int Width) const { return Width - 4; }
};

// Width pixels wide, as tall as the table needs.
QImage DrawHistoryPage(const THistoryPageModel& Model, int Width);

} // namespace Views

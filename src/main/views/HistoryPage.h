#pragma once
// The history page: the current month by day (traffic per day as bars, the running total,
// the package limit and the projection to the month's end) and a table of past months.

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include "Backtest.h"
#include "HistoryStore.h"
#include "Locale.h"
#include "MonthFigures.h"
#include "Projection.h"
#include "UnitIniFile.h"

namespace Views {

struct THistoryMonthRow {
    QString Month, Traffic, Bill, Checks;
};

// One day of the shown month in the window's table and in the chart's tooltip.
struct THistoryDayRow {
    QDate Date;
    double DayMB = 0;   // the day's traffic, read off the line between checks at midnight
    double TotalMB = 0; // the month so far at the day's end
    int Checks = 0;     // successful checks that ended on the day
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
    QString Age;           // when the newest figure was taken and how long ago
    QString Note;          // why there is no projection, or what is wrong with the history
    QString Accuracy;      // how far the projection was off on past months at this day
    std::vector<THistoryMonthRow> Months;
    std::optional<double> Today;         // where now is on the chart, when it shows this month
    std::vector<THistoryDayRow> DayRows; // days 1 to today (or the last check's day)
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
// F: the present month's record, whose projection the page draws.
THistoryPageModel ComposeHistoryPage(const Figures::TMonthFigures& F,
                                     const std::vector<History::TStoredCheck>& MonthChecks,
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

// The chart's height for a window whose page area is AreaHeight tall: half of it, at least
// the 140 pixels of the smallest window.
int HistoryChartHeight(int AreaHeight);

// Width pixels wide with a chart ChartHeight tall, as tall as the table needs.
QImage DrawHistoryPage(const THistoryPageModel& Model, int Width, int ChartHeight = 140);

// The row of the day under Point on a page drawn at Width and ChartHeight; none outside the
// chart or past the rows (days still to come).
std::optional<std::size_t> HistoryDayAt(const THistoryPageModel& Model, int Width, int ChartHeight,
                                        QPoint Point);
// "17.12.2026.: 85,20 MB, ukupno 1.320,00 MB, 24 provjere"
QString HistoryDayText(const THistoryDayRow& Row, const QLocale& Locale = KavriloLocale());

} // namespace Views

#pragma once
// The history page: the current month by day (traffic per day as bars, the running total,
// the package limit and the projection to the month's end) and a table of past months.

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "Backtest.h"
#include "HistoryStore.h"
#include "Locale.h"
#include "MonthDays.h"
#include "MonthFigures.h"
#include "Projection.h"
#include "UnitIniFile.h"

namespace Views {

struct THistoryMonthRow {
    QString Month, Traffic, Bill, Checks;
};

// One day of the shown month in the window's table, the chart's tooltip and the CSV file.
using THistoryDayRow = History::TMonthDay;

// Chart points are (day of the month as a real number from 0 to Days, MB).
struct THistoryPageModel {
    QString Account; // whose history, for the CSV file
    QString Title;
    int Days = 31;
    std::vector<QPointF> Total;
    std::optional<QPointF> ProjectionFrom, ProjectionTo;
    // The range's ends at the month's end: a band from ProjectionFrom around the projection.
    std::optional<double> ProjectionLowMB, ProjectionHighMB;
    double LimitMB = 0; // 0: no limit line
    double ScaleMB = 1024;
    // The bars' own axis, on the right: a day of DayScaleMB reaches half the chart's height.
    double DayScaleMB = 0;
    QString Age;      // when the newest figure was taken and how long ago
    QString Note;     // why there is no projection, or what is wrong with the history
    QString Accuracy; // how far the projection was off on past months at this day
    std::vector<THistoryMonthRow> Months;
    std::optional<double> Today;         // where now is on the chart, when it shows this month
    std::vector<THistoryDayRow> DayRows; // days 1 to today (or the last check's day)
};

// The chart's full height: whole GB up to 10 GB, then whole 5 GB; at least 1 GB.
double HistoryScaleMB(double MB);
// The day bars' axis, at least MB: 1, 2 or 5 times a power of ten MB up to 500 MB, then of
// ten GB; 0 for no traffic.
double HistoryDayScaleMB(double MB);

// An axis's round figure as every other figure is written, to its last decimal and without
// trailing zeros: "512 MB", "11,25 GB" (a quarter of 45 GB), "2,5 MB".
QString HistoryScaleText(double MB);

// What the range and the chance mean, for the window's "?".
QString RangeExplanation();

// F: the month's record, whose projection the page draws; MonthChecks: the successful checks
// of the shown month, oldest first; Now gives the month when there is none yet.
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

// The title and whose history it is ("Promet u mjesecu 12.2026. · ivan"), the account's name
// shortened at its end when the whole is wider than Room by TextWidth.
QString HistoryHeading(const THistoryPageModel& Model, int Room,
                       const std::function<int(const QString&)>& TextWidth);

// Width pixels wide with a chart ChartHeight tall: the heading, the chart, its legend and the
// notes.
QImage DrawHistoryPage(const THistoryPageModel& Model, int Width, int ChartHeight = 140);
// The height of that picture less its chart's.
int HistoryPageTextHeight(const THistoryPageModel& Model, int Width);

// The row of the day under Point on a page drawn at Width and ChartHeight; none outside the
// chart or past the rows (days still to come).
std::optional<std::size_t> HistoryDayAt(const THistoryPageModel& Model, int Width, int ChartHeight,
                                        QPoint Point);
// "17.12.2026.: 85,20 MB, ukupno 1.320,00 MB, provjera: 24"
QString HistoryDayText(const THistoryDayRow& Row, const QLocale& Locale = KavriloLocale());

} // namespace Views

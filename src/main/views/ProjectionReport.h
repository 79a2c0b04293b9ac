#pragma once
// The month's projection as the status report shows it, in the report's colours.

#include <QLocale>

#include <vector>

#include "Locale.h"
#include "MonthFigures.h"

namespace Views {

struct TReportRun;

// The projection's rows as report runs, after one empty line.
std::vector<TReportRun> ProjectionRuns(const Figures::TMonthFigures& F,
                                       const QLocale& Locale = KavriloLocale());

} // namespace Views

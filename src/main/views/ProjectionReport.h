#pragma once
// The month's projection as the status report, kavrilo-check and the history page show it.

#include <QColor>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "Locale.h"
#include "Projection.h"
#include "UnitIniFile.h"

namespace Views {

struct TReportRun;

// The cost page's bill for a month of Bytes; nothing without a valid line speed and package,
// or when the package names no block size to price the excess with.
std::optional<std::int64_t> BillOfTraffic(double Bytes, const TIniPackage& Package,
                                          const TIniBandwidth& Bandwidth);

// "2.100,00 MB – 3.400,00 MB"
QString RangeText(const History::TProjectionRange& Range, const QLocale& Locale = KavriloLocale());
// A chance of 0 to 1 as whole percent, "65 %"; 1 to 99 % while it is neither sure nor
// impossible.
QString ChanceText(double Chance);

struct TProjectionRow {
    QString Label; // empty: a line of its own (the heading or why there is no projection)
    QString Value;
    QColor Color;
    bool Bold = false;
};
std::vector<TProjectionRow> ProjectionRows(const History::TProjectionOutcome& Outcome,
                                           const TIniPackage& Package,
                                           const TIniBandwidth& Bandwidth,
                                           const QLocale& Locale = KavriloLocale());
// The rows as report runs, after one empty line.
std::vector<TReportRun> ProjectionRuns(const History::TProjectionOutcome& Outcome,
                                       const TIniPackage& Package, const TIniBandwidth& Bandwidth,
                                       const QLocale& Locale = KavriloLocale());

} // namespace Views

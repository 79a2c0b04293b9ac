#pragma once
// The figures in words, as the report page, the tooltip, kavrilo-check and the panels write
// them: one wording and one number format for each figure.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

#include "Locale.h"
#include "MonthFigures.h"

namespace Figures {

// "upravo", "prije 12 min", "prije 3 h", "prije 2 d": the largest whole unit.
QString AgeText(std::int64_t Seconds);
// "Zadnje poznato stanje: 280,11 MB, 17.12.2026. 14:05 (prije 3 h)": the newest successful
// check of the present month with its age; empty without one.
QString LastKnownText(const TMonthFigures& F, const QLocale& Locale = KavriloLocale());
// "U ovom mjesecu još nema provjere." and, when known, the month before's final traffic.
QString NoMonthCheckText(const TMonthFigures& F, const QLocale& Locale = KavriloLocale());

// Why the portal's latest answer cannot be right, in one sentence; empty when nothing says so:
// "Portal sada javlja manje prometa (0,00 MB) nego u 21:48 (61.224,41 MB).", the earlier
// check's day added ("nego 16.12. u 21:48") when it was on another day than the fall.
QString SuspectText(const TMonthFigures& F, const QLocale& Locale = KavriloLocale());

// "2.100,00 MB – 3.400,00 MB"
QString RangeText(const History::TProjectionRange& Range, const QLocale& Locale = KavriloLocale());
// A chance of 0 to 1 as whole percent, "65 %"; 1 to 99 % while it is neither sure nor
// impossible.
QString ChanceText(double Chance);

// How a row of the projection is meant to stand out; each view has its own colours for it.
enum class TTone { Heading, Plain, Alarm, Good };

struct TProjectionRow {
    QString Label; // empty: a line of its own (the heading or why there is no projection)
    QString Value;
    TTone Tone = TTone::Plain;
    bool Bold = false;
};
// The month's end as rows: the traffic, its range, the bill, the crossing and its days, the
// chance, the daily budget and the pace; or one row saying why there is none.
std::vector<TProjectionRow> ProjectionRows(const TMonthFigures& F,
                                           const QLocale& Locale = KavriloLocale());
// The longest label of the rows, in characters.
qsizetype ProjectionLabelWidth();
// The rows as lines of text, each label padded to Width (and at least one blank after it).
std::vector<QString> ProjectionLines(const TMonthFigures& F, int Width,
                                     const QLocale& Locale = KavriloLocale());

} // namespace Figures

#pragma once
// How old the shown figures are. After a failed check the views fall back on the month's
// newest successful check, as the month's record gives it, and say when it was made, so an
// old figure never passes for a fresh one; once the month has turned, no past month's figure
// passes for this one's.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

#include "Locale.h"
#include "MonthFigures.h"
#include "ThreadResult.h"

namespace Views {

// A figure older than the result shown: the month's total and when it was checked.
struct TLastKnown {
    double MB = 0;
    QDateTime At;
};

// The present month's newest successful check, or nothing without one.
std::optional<TLastKnown> LastKnownOf(const Figures::TMonthFigures& F);

// Whether the record holds the check of Result or a later one: the month's figures are then
// the record's. A result newer than every check the record holds (one the history could not
// keep, the test controls' sample data) stands on its own, as does any result beside a record
// without checks (no history).
bool RecordCovers(const Figures::TMonthFigures& F, const TThreadResult& Result);
// The record's newest successful check of the month as a result: its traffic and its moment.
TThreadResult AsChecked(const Figures::TMonthFigures& F);

// Text at most Width characters long: cut at a word and ended with "…" when it is longer.
QString ShortenedAtWord(const QString& Text, qsizetype Width);

// The tray tooltip after a failed check with a last known figure, at most 63 characters:
// the error, cut to fit, over the figure with its date and time (a tooltip is not redrawn as
// time passes, so it names the moment rather than an age).
QString StaleTooltip(const QString& ErrorText, const TLastKnown& Last,
                     const QLocale& Locale = KavriloLocale());
// The tray tooltip while the portal's latest answer cannot be right, at most 63 characters:
// what it says now over what it said before ("Portal javlja manje: 0,00 MB" and
// "Prije, u 21:48: 61.224,41 MB"), or that the page after the login was unknown.
QString SuspectTooltip(const Figures::TMonthFigures& F, const QLocale& Locale = KavriloLocale());
// The tray tooltip of a month without a check yet, at most 63 characters.
QString NewMonthTooltip(const Figures::TMonthFigures& F, const QLocale& Locale = KavriloLocale());

} // namespace Views

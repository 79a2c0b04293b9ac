#pragma once
// How old the shown figures are. After a failed check the views fall back on the last
// successful check in the history and say when it was made, so an old figure never passes
// for a fresh one.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

#include "Locale.h"

namespace Views {

// The last successful check: the month's total and when it ended.
struct TLastKnown {
    double MB = 0;
    QDateTime At;
};

// Whole seconds from At to Now; 0 when At lies ahead (a clock set back).
std::int64_t AgeSeconds(const QDateTime& At, const QDateTime& Now);
// "upravo", "prije 12 min", "prije 3 h", "prije 2 d": the largest whole unit.
QString AgeText(std::int64_t Seconds);
// "Zadnje poznato stanje: 280,11 MB, 17.12.2026. 14:05 (prije 3 h)"
QString LastKnownText(const TLastKnown& Last, const QDateTime& Now,
                      const QLocale& Locale = KavriloLocale());
// The tray tooltip after a failed check with a last known figure, at most 63 characters:
// the error, cut to fit, over the figure with its date and time (a tooltip is not redrawn as
// time passes, so it names the moment rather than an age).
QString StaleTooltip(const QString& ErrorText, const TLastKnown& Last,
                     const QLocale& Locale = KavriloLocale());

} // namespace Views

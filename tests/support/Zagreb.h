#pragma once
// The tests' clock is Zagreb's, as a user's is: the zone is set before any global of a test
// file that includes this is made, whatever the machine's own zone.

#include <QLocale>
#include <QTimeZone>

#include <ctime>

namespace TestZagreb {

inline const bool ZoneSet = [] {
    qputenv("TZ", "Europe/Zagreb");
    tzset();
    return true;
}();

inline const QTimeZone Zagreb("Europe/Zagreb");
inline const QLocale Hr(QStringLiteral("hr_HR"));

} // namespace TestZagreb

/*
 * Converts between QDateTime and a local day count from 30 December 1899, in which the fraction is
 * the time of day. It also formats such values with a small pattern language. ToQDateTime splits
 * off the whole days and rounds the fraction to milliseconds. FormatDateTime scans the pattern
 * from left to right and tries the longer token first.
 */
#include "DateTime.h"

#include <cmath>

namespace {
constexpr qint64 MsPerDay = 86'400'000;
const QDate Epoch(1899, 12, 30);

QString Pad(int Value, int Width) { return QStringLiteral("%1").arg(Value, Width, 10, QChar('0')); }
} // namespace

TDateTime Now() { return ToTDateTime(QDateTime::currentDateTime()); }

TDateTime ToTDateTime(const QDateTime& Local) {
    const QDateTime L = Local.toLocalTime();
    return static_cast<double>(Epoch.daysTo(L.date())) +
           static_cast<double>(L.time().msecsSinceStartOfDay()) / MsPerDay;
}

QDateTime ToQDateTime(TDateTime Value) {
    const double Days = std::floor(Value);
    // For example, 0.5 gives 43,200,000 ms, which is noon. A fraction just below 1 can round up to
    // 86,400,000, which the branch below carries into the next day.
    auto Ms = static_cast<qint64>(std::llround((Value - Days) * MsPerDay));
    QDate Date = Epoch.addDays(static_cast<qint64>(Days));
    if (Ms >= MsPerDay) { // rounding reached midnight
        Ms -= MsPerDay;
        Date = Date.addDays(1);
    }
    return QDateTime(Date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(Ms)));
}

QChar TimeSeparator(const QLocale& Locale) {
    const QString Format = Locale.timeFormat(QLocale::ShortFormat);
    // The first non-letter right after an hour letter is taken as the separator, so "HH.mm" gives
    // '.'. A format with none gives ':'.
    for (int i = 1; i < Format.size(); ++i)
        if ((Format[i - 1] == 'h' || Format[i - 1] == 'H') && !Format[i].isLetter())
            return Format[i];
    return QChar(':');
}

QString FormatDateTime(const QString& Pattern, TDateTime Value, const QLocale& Locale) {
    const QDateTime Moment = ToQDateTime(Value);
    const QDate D = Moment.date();
    const QTime T = Moment.time();
    QString Out;
    for (int i = 0; i < Pattern.size();) {
        const auto Rest = QStringView(Pattern).mid(i);
        // yyyy is matched before yy, so a four-letter year is not read as two two-digit years.
        if (Rest.startsWith(u"yyyy")) {
            Out += Pad(D.year(), 4), i += 4;
        } else if (Rest.startsWith(u"yy")) {
            Out += Pad(D.year() % 100, 2), i += 2;
        } else if (Rest.startsWith(u"dd")) {
            Out += Pad(D.day(), 2), i += 2;
        } else if (Rest.startsWith(u"mm")) {
            Out += Pad(D.month(), 2), i += 2;
        } else if (Rest.startsWith(u"hh")) {
            Out += Pad(T.hour(), 2), i += 2;
        } else if (Rest.startsWith(u"nn")) {
            Out += Pad(T.minute(), 2), i += 2;
        } else if (Rest.startsWith(u"ss")) {
            Out += Pad(T.second(), 2), i += 2;
        } else {
            Out += Pattern[i] == ':' ? TimeSeparator(Locale) : Pattern[i];
            ++i;
        }
    }
    return Out;
}

/*
 * Builds the demonstration account's traffic, connections and portal pages as pure functions of
 * dates and times, so a given moment yields the same numbers on every run. Scatter turns a day's
 * or month's Julian number into a fixed fraction. DayWeight uses it to give each day its share of
 * the month. MonthBytesAt sums those weights up to a moment and scales them to the month's end
 * total. Listing and SeedChecks both read MonthBytesAt, so seeded history and the listing served
 * now agree. LineOf fixes each account's address, daily start time and days per connection for
 * UserPage, ConnectionStart and Listing.
 */
#include "DemoAccount.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Cp1250.h"

namespace {

// A fixed pseudo-random number in [0, 1) for a key (splitmix64).
double Scatter(std::uint64_t Key) {
    Key += 0x9E3779B97F4A7C15ULL;
    Key = (Key ^ (Key >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    Key = (Key ^ (Key >> 27U)) * 0x94D049BB133111EBULL;
    Key ^= Key >> 31U;
    // The top 53 bits divided by 2^53 give a double in [0, 1), each value exactly representable; 1
    // is never reached.
    return static_cast<double>(Key >> 11U) / static_cast<double>(1ULL << 53U);
}

// Some days the family is online more than on others.
double DayWeight(QDate Day) {
    // Weights lie in [0.55, 1.45), so the busiest day carries at most about 2.6 times the quietest
    // day's traffic; a date always gets the same weight.
    return 0.55 + 0.9 * Scatter(static_cast<std::uint64_t>(Day.toJulianDay()));
}

int MonthsBetween(QDate Earlier, QDate Later) {
    // Counts calendar months whatever the day: 31 January to 1 February gives 1, and a Later
    // before Earlier gives a negative number, which MonthEndShare sends to its default case.
    return (Later.year() - Earlier.year()) * 12 + Later.month() - Earlier.month();
}

QDate FirstOfMonth(QDate Day) {
    return {Day.year(), Day.month(), 1};
}

QString Text(const QDateTime& Moment, const char* Format) {
    // The C locale keeps digits and formats independent of the user's locale.
    return QLocale::c().toString(Moment, QString::fromLatin1(Format));
}

QString Whole(double Value) {
    // Rounds half away from zero before printing, so byte counts show as whole numbers with no
    // fraction or exponent.
    return QString::number(std::llround(Value));
}

} // namespace

namespace Demo {

double MonthEndShare(QDate Month, QDate Today) {
    // Months count back from Today: the current month ends at 1.3 of the package, the previous one
    // at 1.12 and the one before at 0.78. Older or future months get a fixed value in [0.7, 1.1)
    // keyed by the month's first day.
    switch (MonthsBetween(Month, Today)) {
    case 0:
        return 1.3;
    case 1:
        return 1.12;
    case 2:
        return 0.78;
    default:
        return 0.7 + 0.4 * Scatter(static_cast<std::uint64_t>(FirstOfMonth(Month).toJulianDay()));
    }
}

double MonthBytesAt(const QDateTime& Moment, QDate Today, const QString& Of) {
    const QDate Day = Moment.date();
    const QDate First = FirstOfMonth(Day);
    double Total = 0;
    double Before = 0;
    // Total sums the weights of every day in the month, and Before sums only the days already
    // gone; at noon on the 10th, days 1 to 9 enter Before and half of the 10th's weight is added
    // below.
    for (int Index = 0; Index < Day.daysInMonth(); ++Index) {
        const double Weight = DayWeight(First.addDays(Index));
        Total += Weight;
        if (Index + 1 < Day.day())
            Before += Weight;
    }
    // The part of today already elapsed scales today's weight, so the curve rises smoothly within
    // a day instead of jumping at midnight.
    Before += DayWeight(Day) * Moment.time().msecsSinceStartOfDay() / 86400000.0;
    const double EndMB = Of == Account         ? MonthEndShare(First, Today) * PackageLimitMB
                         : Of == SecondAccount ? SecondShare * SecondLimitMB
                                               : double{OtherMonthEndMB};
    // The month's end total in MB times Before/Total, in bytes; for the first account this month
    // at half the weight, that is 0.5 × 1.3 × 5120 MB.
    return EndMB * BytesPerMB * Before / Total;
}

// The floor of 23 times a fraction in [0, 1) adds 0 to 22 whole MB to the 3; the same Served count
// always yields the same burst.
double BurstBytes(long long Served) {
    // 3 to 25 MB: a few minutes of a download or a video on a 4 Mbit/s line.
    const double MB = 3 + std::floor(23 * Scatter(static_cast<std::uint64_t>(Served) + 7919));
    return MB * BytesPerMB;
}

QByteArray LoginFormPage() {
    return "<html><body><form method=post action=index.php name=loginform>"
           "<input name=username><input type=password name=passwd>"
           "<input type=submit name=Submit value=Ulaz></form></body></html>";
}

QByteArray WrongPasswordPage() {
    // The Croatian text goes through ToCp1250 so the whole page is in one code page; the
    // surrounding ASCII needs no conversion.
    return "<html><body><p>" + ToCp1250(u"Lozinka je pogrešna!") + "</p>" + LoginFormPage() +
           "</body></html>";
}

// Only the two exact demonstration names get lines of their own; every other name shares one line
// that reconnects every 2 days.
TLine LineOf(const QString& Of) {
    // The weekend house's router stays on line for days at a time, on an address of its own.
    if (Of == SecondAccount)
        return {QStringLiteral("198.51.100.23"), QTime(18, 12, 40), 3};
    if (Of != Account)
        return {QStringLiteral("203.0.113.77"), QTime(6, 31, 5), 2};
    return {QStringLiteral("192.0.2.45"), QTime(7, 58, 12), 1};
}

int ConnectionsBy(QDate Day, const QString& Of) {
    // With DaysPerConnection 3, days 1–3 give 1 connection, day 4 gives 2 and day 7 gives 3; a
    // daily line gives the day's number.
    return (Day.day() - 1) / LineOf(Of).DaysPerConnection + 1;
}

QDateTime ConnectionStart(const QDateTime& Now, const QString& Of) {
    const TLine Line = LineOf(Of);
    // The newest connection starts DaysPerConnection × (count − 1) days after the 1st; on the 4th
    // with 3 days per connection, that is the 4th itself.
    const QDate Day =
        FirstOfMonth(Now.date())
            .addDays(qint64{ConnectionsBy(Now.date(), Of) - 1} * Line.DaysPerConnection);
    const QDateTime Start(Day, Line.Online);
    // Before the day's Online time the new connection has not begun, so the previous one is
    // reported, DaysPerConnection days earlier; early on the 1st this lands in the previous month.
    return Start <= Now ? Start : QDateTime(Day.addDays(-Line.DaysPerConnection), Line.Online);
}

QByteArray UserPage(const QDateTime& Now, const QString& Of) {
    const QDateTime Online = ConnectionStart(Now, Of);
    // The e-mail cell uses Of itself when it contains '@' and otherwise appends a fixed domain.
    // Both names are HTML-escaped. arg fills the markers by number, so %4 may come before %2 in
    // the text.
    const QString Page =
        QStringLiteral("<html><body><table>\r\n"
                       "<tr><td>Korisničko ime:</td><td><b> %1 </b></td></tr>\r\n"
                       "<tr><td>Tip korisnika:</td><td>ADSL privatni</td></tr>\r\n"
                       "<tr><td>Primarna e-mail adresa:</td><td>%4 :: "
                       "<a href=\"m.php\">promijeni</a></td></tr>\r\n"
                       "<tr><td>IP adresa:</td><td>%2</td></tr>\r\n"
                       "<tr><td>Početak veze:</td><td>%3</td></tr>\r\n"
                       "</table></body></html>\r\n")
            .arg(Of.toHtmlEscaped(), LineOf(Of).Address, Text(Online, "dd.MM.yyyy hh:mm:ss"),
                 (Of.contains(QLatin1Char('@')) ? Of : Of + QStringLiteral("@example.com"))
                     .toHtmlEscaped());
    return ToCp1250(Page);
}

QByteArray Listing(const QDateTime& Now, double Bytes, const QString& Of) {
    // Tab-separated with CRLF line ends; each row below ends with an empty note column.
    QString Out = QStringLiteral("Početak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\r\n");
    const TLine Line = LineOf(Of);
    const QDate First = FirstOfMonth(Now.date());
    double Counted = 0;
    // One connection for every DaysPerConnection days of the month so far, the newest still on.
    for (int Index = 0; Index < Now.date().day(); Index += Line.DaysPerConnection) {
        const QDate LastDay =
            First.addDays(std::min(Index + Line.DaysPerConnection, Now.date().day()) - 1);
        const bool Today = LastDay == Now.date();
        // A closed connection ends at the month's bytes at midnight after its last day. The one
        // still on takes Bytes, which the caller may have raised with extra traffic, so the rows
        // add up to Bytes.
        const double UpTo =
            Today ? Bytes
                  : MonthBytesAt(QDateTime(LastDay.addDays(1), QTime(0, 0)), Now.date(), Of);
        // Differences of rounded running totals telescope, so the rows sum to exactly round(Bytes)
        // with no drift from rounding each row.
        const double DayBytes = std::round(UpTo) - std::round(Counted);
        Counted = UpTo;
        // Down is rounded and up is the remainder, so each row's two columns add up to DayBytes
        // exactly.
        const double Down = std::round(DayBytes * DownloadShare);
        const QDateTime Start(First.addDays(Index), Line.Online);
        // Closed connections end at 23:40 on their last day. Seconds is clamped to zero when Now
        // is earlier than the Online time on the newest connection's first day.
        const QDateTime End = Today ? Now : QDateTime(LastDay, QTime(23, 40));
        const qint64 Seconds = std::max<qint64>(0, Start.secsTo(End));
        Out += Text(Start, "dd.MM.yyyy hh:mm") + QLatin1Char('\t') + Text(End, "dd.MM.yyyy hh:mm") +
               QLatin1Char('\t') + Whole(Down) + QLatin1Char('\t') + Whole(DayBytes - Down) +
               QLatin1Char('\t') + QString::number(Seconds) + QStringLiteral("\t\r\n");
    }
    return ToCp1250(Out);
}

std::vector<History::TCheckRecord> SeedChecks(QDate Month, const QDateTime& Until, QDate Today,
                                              const QString& Portal, int StepHours,
                                              const QString& Of) {
    std::vector<History::TCheckRecord> Checks;
    const QDate First = FirstOfMonth(Month);
    // Seeding stops at Until or at the month's end, whichever comes first, so a past month is
    // filled whole and the current one up to Until.
    const QDateTime MonthEnd(First.addMonths(1), QTime(0, 0));
    // Starts at 02:00 on the 1st; with a 3-hour step, a 30-day month gives 8 checks a day, 240 in
    // all.
    for (QDateTime At(First, QTime(2, 0)); At < Until && At < MonthEnd;
         At = At.addSecs(StepHours * 3600LL)) {
        const double Bytes = MonthBytesAt(At, Today, Of);
        History::TCheckRecord Check;
        Check.Account = Of;
        Check.Portal = Portal;
        // Each made-up check lasts 3 seconds and ends at At.
        Check.StartedAt = At.addSecs(-3);
        Check.EndedAt = At;
        Check.Success = true;
        Check.DownloadBytes = std::round(Bytes * DownloadShare);
        // Upload is the remainder after rounding, so the two add up to round(Bytes).
        Check.UploadBytes = std::round(Bytes) - Check.DownloadBytes;
        Check.ConnectionCount = ConnectionsBy(At.date(), Of);
        // Online time is 60% of the time since the month began: 10 days in gives 518400 seconds.
        Check.OnlineSeconds = QDateTime(First, QTime(0, 0)).secsTo(At) * 6 / 10;
        Checks.push_back(Check);
    }
    return Checks;
}

QByteArray TariffFileText() {
    // A Qt resource; when it cannot be opened the result is empty, which WriteTariffs reports as
    // an error.
    QFile File(QStringLiteral(":/demo/kavrilo.ini"));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return File.readAll();
}

} // namespace Demo

/*
 * Builds the history page's model from the month's record, its successful checks, the past months'
 * summaries and the package: the total's points, the projection and its range, the limit, the
 * notes, both axis scales, the day rows and the month table. The month shown is that of the newest
 * check, or of Now without one, and every chart position is in days since that month's start. Both
 * scales are rounded up from the largest figure drawn. PastAccuracyText turns backtest rows into a
 * sentence on the projection's average error and on how often the range held.
 */
#include <algorithm>
#include <cmath>

#include "HistoryPage.h"

#include "FigureTexts.h"
#include "ViewsCompose.h"

namespace Views {

// Example: 3276.8 MB (3.2 GB) rounds up to 4 GB, 4096 MB; 0 MB still gives 1024.
double HistoryScaleMB(double MB) {
    constexpr double GB = 1024;
    constexpr double Largest = 1.0e9; // far beyond any month, still a sound picture
    // Infinite, NaN or huge figures all give the cap, so the chart always has a finite scale.
    if (!std::isfinite(MB) || MB > Largest)
        return Largest;
    if (MB <= 10 * GB)
        return std::max(1.0, std::ceil(MB / GB)) * GB;
    // Past 10 GB, steps of 5 GB: 12 GB gives ceil(12 / 5) * 5 = 15 GB, 15360 MB.
    return std::ceil(MB / (5 * GB)) * 5 * GB;
}

double HistoryDayScaleMB(double MB) {
    constexpr double Largest = 1.0e9;
    // The negated test also turns NaN into 0, which means no bars.
    if (!(MB > 0))
        return 0;
    if (!std::isfinite(MB) || MB > Largest)
        return Largest;
    // Up to 500 MB in MB, then in GB, so that the axis reads in round figures.
    const double Unit = MB > 500 ? 1024 : 1;
    // Tries 1, 2 and 5 times each power of ten of Unit until one reaches MB: 85.2 gives 100, 700
    // gives 1024 (1 GB). The cap above keeps the loop finite.
    for (double Power = Unit;; Power *= 10)
        for (const double Step : {1.0, 2.0, 5.0})
            if (Step * Power >= MB)
                return Step * Power;
}

QString RangeExplanation() {
    return QStringLiteral(
        "Raspon je ono između čega kraj mjeseca padne otprilike 8 puta od 10, prema tome "
        "koliko se promet dosadašnjih dana razlikovao, a izgledi prekoračenja su vjerojatnost, "
        "iz istog izračuna, da mjesec završi iznad limita paketa.");
}

namespace {
QString NoProjectionNote(History::TNoProjection Why) {
    switch (Why) {
    case History::TNoProjection::FirstDay:
        return QStringLiteral("Procjena je moguća nakon prvog dana u mjesecu.");
    case History::TNoProjection::CounterReset:
        return QStringLiteral("Promet mjeseca se smanjio: procjena nije moguća.");
    case History::TNoProjection::NoCheckThisMonth:
        return QStringLiteral("U ovom mjesecu još nema uspješne provjere.");
    case History::TNoProjection::None:
        break;
    }
    return {};
}
} // namespace

THistoryPageModel ComposeHistoryPage(const Figures::TMonthFigures& F,
                                     const std::vector<History::TStoredCheck>& MonthChecks,
                                     const std::vector<History::TMonthSummary>& Months,
                                     const QDateTime& Now, const TIniPackage& Package,
                                     const TIniBandwidth& Bandwidth, const QLocale& Locale) {
    THistoryPageModel M;
    // The newest check chooses the month, so a month with checks is shown even after Now has moved
    // on.
    const QDateTime Reference = MonthChecks.empty() ? Now : MonthChecks.back().EndedAt;
    const QDateTime Start = History::MonthStart(Reference);
    M.Title = QStringLiteral("Promet u mjesecu ") + Reference.toString(QStringLiteral("MM.yyyy."));
    M.Days = Start.date().daysInMonth();
    // A limit line only for a valid package with a positive limit.
    M.LimitMB = Package.Valid && Package.LimitBlock > 0 ? Package.LimitBlock : 0;

    const auto DayOf = [&](const QDateTime& Moment) {
        // Milliseconds into days, clamped to 0..Days: a check 60 hours after the month's start
        // sits at 2.5.
        return std::clamp(static_cast<double>(Start.msecsTo(Moment)) / 86400000.0, 0.0,
                          static_cast<double>(M.Days));
    };
    // Highest starts at the limit, so the scale always reaches the limit line as well as the
    // total, the projection and the range.
    double Highest = M.LimitMB;
    for (const History::TStoredCheck& Check : MonthChecks) {
        // Checks from before the month's start are left off the chart.
        if (Check.EndedAt < Start)
            continue;
        M.Total.emplace_back(DayOf(Check.EndedAt), Check.TotalBytes() / BytesPerMB);
        Highest = std::max(Highest, M.Total.back().y());
    }
    const History::TProjectionOutcome& Outcome = F.Projection;
    if (Outcome.Projection) {
        const History::TProjection& P = *Outcome.Projection;
        // The projection's line runs from its own moment and MB to the month's last day at the
        // projected total.
        M.ProjectionFrom = QPointF(DayOf(P.At), P.UsedMB);
        M.ProjectionTo = QPointF(M.Days, P.MonthEndMB);
        Highest = std::max(Highest, P.MonthEndMB);
        M.Note = QStringLiteral("Procjena za kraj mjeseca: ") + MBText(P.MonthEndMB, Locale);
        if (F.MonthEndBill)
            M.Note += QStringLiteral(", ") + KunaText(*F.MonthEndBill);
        if (P.Range) {
            M.ProjectionLowMB = P.Range->LowMB;
            M.ProjectionHighMB = P.Range->HighMB;
            Highest = std::max(Highest, P.Range->HighMB);
            // The range goes into the note only when its ends read differently; equal texts would
            // say nothing.
            if (MBText(P.Range->LowMB, Locale) != MBText(P.Range->HighMB, Locale))
                M.Note += QStringLiteral("; 8 od 10 puta između ") +
                          MBText(P.Range->LowMB, Locale) + QStringLiteral(" i ") +
                          MBText(P.Range->HighMB, Locale);
        }
        // The full stop follows whether or not a bill or a range was added.
        M.Note += QLatin1Char('.');
    } else {
        M.Note = NoProjectionNote(Outcome.Why);
    }
    // A today line only when Now falls in the month shown; a past month has none.
    if (History::MonthKey(Now) == History::MonthKey(Reference))
        M.Today = DayOf(Now);
    if (!MonthChecks.empty()) {
        const QDateTime& Last = MonthChecks.back().EndedAt;
        M.Age = QStringLiteral("Stanje od %1 (%2).")
                    .arg(Locale.toString(Last, QStringLiteral("dd.MM.yyyy. HH:mm")),
                         Figures::AgeText(Figures::AgeSeconds(Last, Now)));
    }
    // The table's days: up to today in the current month, to the last check in a past one.
    M.DayRows = History::MonthDays(MonthChecks, Now);
    double LargestDay = 0;
    // The largest single day sets the bars' axis; days without a figure count as 0.
    for (const THistoryDayRow& Row : M.DayRows)
        LargestDay = std::max(LargestDay, Row.DayMB.value_or(0));
    M.ScaleMB = HistoryScaleMB(Highest);
    M.DayScaleMB = HistoryDayScaleMB(LargestDay);

    for (const History::TMonthSummary& Summary : Months) {
        THistoryMonthRow Row;
        // A month key that does not parse as a date is shown as it stands.
        const QDate First = QDate::fromString(Summary.Month + QStringLiteral("-01"), Qt::ISODate);
        Row.Month = First.isValid() ? First.toString(QStringLiteral("MM.yyyy.")) : Summary.Month;
        // A month without a total shows "-" for both its traffic and its bill.
        Row.Traffic = Summary.TrafficBytes ? MBText(*Summary.TrafficBytes / BytesPerMB, Locale)
                                           : QStringLiteral("-");
        const auto Bill = Summary.TrafficBytes
                              ? BillOfTraffic(*Summary.TrafficBytes, Package, Bandwidth)
                              : std::nullopt;
        Row.Bill = Bill ? KunaText(*Bill) : QStringLiteral("-");
        Row.Checks = QString::number(Summary.Checks);
        M.Months.push_back(Row);
    }
    return M;
}

QString PastAccuracyText(const std::vector<History::TBacktestRow>& Rows, int Day,
                         const QLocale& Locale) {
    // Fewer than two past months give no sentence.
    if (Rows.size() < 2)
        return {};
    double ErrorSum = 0;
    int WithRange = 0, Inside = 0;
    for (const History::TBacktestRow& Row : Rows) {
        ErrorSum += Row.ErrorPercent();
        // WithRange counts rows that have a range and Inside those whose month end fell within it;
        // when WithRange is short of the row count, the sentence notes that the other months had
        // no range.
        WithRange += Row.LowMB.has_value();
        Inside += Row.Inside();
    }
    // The average is the mean of ErrorPercent over every row, written to one decimal in Locale.
    QString Text = QStringLiteral("Na %1. dan u mjesecu procjena je u prošlim mjesecima (%2) "
                                  "griješila prosječno %3 %")
                       .arg(Day)
                       .arg(Rows.size())
                       .arg(Locale.toString(ErrorSum / static_cast<double>(Rows.size()), 'f', 1));
    // The range's record, set beside what the range claims above it (8 times in 10).
    if (WithRange > 0)
        Text += QStringLiteral("; kraj mjeseca bio je u njezinom rasponu %1 od %2 puta%3, a raspon "
                               "ga treba obuhvatiti 8 od 10 puta")
                    .arg(Inside)
                    .arg(WithRange)
                    .arg(static_cast<std::size_t>(WithRange) < Rows.size()
                             ? QStringLiteral(" (ostali mjeseci nisu imali raspon)")
                             : QString());
    return Text + QLatin1Char('.');
}

} // namespace Views

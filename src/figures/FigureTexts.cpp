/*
 * Puts one account's month figures into Croatian text: ages, the last known state, why an answer
 * is suspect, ranges, chances and the month-end projection. ProjectionRows picks which projection
 * rows appear, and with what tone, from the fields of TMonthFigures. ProjectionLines turns those
 * rows into padded lines; a width such as ProjectionLabelWidth gives suits them, since it measures
 * the same label constants the rows use. Moments are turned to local time before they are written.
 */
#include "FigureTexts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DateTime.h"
#include "Pricing.h"

namespace Figures {

namespace {

// The projection's labels, which a text output lines its values up after.
const QString TrafficLabel = QStringLiteral("Promet:");
const QString RangeLabel = QStringLiteral("Raspon (80 %):");
const QString BillLabel = QStringLiteral("Račun:");
const QString CrossingLabel = QStringLiteral("Prekoračenje:");
const QString BetweenLabel = QStringLiteral("Vjerojatno između:");
const QString ChanceLabel = QStringLiteral("Izgledi prekoračenja:");
const QString BudgetLabel = QStringLiteral("Dnevno smijete:");
const QString PaceLabel = QStringLiteral("Dnevna potrošnja:");
// ProjectionLabelWidth measures only the labels listed here, so a label added to ProjectionRows
// must be added here too, or its lines can overrun the width.
const std::array<const QString*, 8> Labels{&TrafficLabel,  &RangeLabel,   &BillLabel,
                                           &CrossingLabel, &BetweenLabel, &ChanceLabel,
                                           &BudgetLabel,   &PaceLabel};

// NoCheckThisMonth and None leave the switch and share the sentence after it. Any outcome without
// a projection therefore still gets a reason.
QString Why(History::TNoProjection Reason) {
    switch (Reason) {
    case History::TNoProjection::FirstDay:
        return QStringLiteral("Procjena: moguća nakon prvog dana u mjesecu.");
    case History::TNoProjection::CounterReset:
        return QStringLiteral("Procjena: nije moguća, promet mjeseca se smanjio.");
    case History::TNoProjection::NoCheckThisMonth:
    case History::TNoProjection::None:
        break;
    }
    return QStringLiteral("Procjena: u ovom mjesecu još nema provjere.");
}

// Needs F.MonthEndBill to be set; ProjectionRows calls this only then. The bracketed range is
// added only when both ends are known and differ. When they are equal, the single bill stands
// alone.
QString BillText(const TMonthFigures& F) {
    QString Bill = KunaText(*F.MonthEndBill);
    if (!F.MonthEndBillLow || !F.MonthEndBillHigh || *F.MonthEndBillLow == *F.MonthEndBillHigh)
        return Bill;
    return Bill + QStringLiteral(" (") + KunaText(*F.MonthEndBillLow) + QStringLiteral(" – ") +
           KunaText(*F.MonthEndBillHigh) + QLatin1Char(')');
}

QString DayText(const QDateTime& Moment, const QLocale& Locale) {
    // In FormatDateTime's patterns "mm" is the month, as the crossing row's "hh:nn" for minutes
    // shows. DaysText compares these texts.
    return FormatDateTime(QStringLiteral("dd.mm."), ToTDateTime(Moment.toLocalTime()), Locale);
}

// "23.12. i 26.12.", or the one day when both ends fall on it.
QString DaysText(const QDateTime& From, const QDateTime& To, const QLocale& Locale) {
    const QString First = DayText(From, Locale), Last = DayText(To, Locale);
    // The days are compared as text, so two moments on the same local day print that day once.
    return First == Last ? First : First + QStringLiteral(" i ") + Last;
}

QString MomentText(const QDateTime& At, const QLocale& Locale) {
    // This uses Qt's own pattern language, where MM is the month and mm the minute, unlike
    // FormatDateTime above.
    return Locale.toString(At.toLocalTime(), QStringLiteral("dd.MM.yyyy. HH:mm"));
}

} // namespace

// Each unit truncates. For example, 7199 s is at least an hour but under a day, so 7199 / 3600
// gives "prije 1 h". A negative age falls into "upravo".
QString AgeText(std::int64_t Seconds) {
    constexpr std::int64_t Minute = 60, Hour = 3600, Day = 86400;
    if (Seconds < Minute)
        return QStringLiteral("upravo");
    if (Seconds < Hour)
        return QStringLiteral("prije %1 min").arg(Seconds / Minute);
    if (Seconds < Day)
        return QStringLiteral("prije %1 h").arg(Seconds / Hour);
    return QStringLiteral("prije %1 d").arg(Seconds / Day);
}

QString LastKnownText(const TMonthFigures& F, const QLocale& Locale) {
    // Traffic exists only with a success in the present month. A missing age prints as "upravo"
    // through value_or(0).
    if (!F.Traffic || !F.LastSuccess)
        return {};
    return QStringLiteral("Zadnje poznato stanje: %1, %2 (%3)")
        .arg(MBText(F.Traffic->TotalMB(), Locale), MomentText(*F.LastSuccess, Locale),
             AgeText(F.AgeSeconds.value_or(0)));
}

QString NoMonthCheckText(const TMonthFigures& F, const QLocale& Locale) {
    QString Text = QStringLiteral("U ovom mjesecu još nema provjere.");
    // The month before's total is added only when that month had a successful check.
    if (F.PreviousTraffic)
        Text +=
            QStringLiteral(" Prošli mjesec: %1.").arg(MBText(F.PreviousTraffic->TotalMB(), Locale));
    return Text;
}

QString SuspectText(const TMonthFigures& F, const QLocale& Locale) {
    switch (F.Suspect) {
    case TSuspect::TrafficFell: {
        // Without the fall's details the case breaks out of the switch and the text is empty.
        if (!F.Fall)
            break;
        const QDateTime From = F.Fall->From.toLocalTime();
        QString When = QStringLiteral("u ") + Locale.toString(From.time(), QStringLiteral("HH:mm"));
        // The earlier check's date is added only when it fell on another local day than the later
        // check.
        if (From.date() != F.Fall->To.toLocalTime().date())
            When = Locale.toString(From.date(), QStringLiteral("dd.MM.")) + QLatin1Char(' ') + When;
        return QStringLiteral("Portal sada javlja manje prometa (%1) nego %2 (%3).")
            .arg(MBText(F.Fall->ToMB, Locale), When, MBText(F.Fall->FromMB, Locale));
    }
    case TSuspect::UnknownPage:
        return QStringLiteral("Portal je nakon prijave poslao stranicu koju program ne poznaje: "
                              "možda se promijenio.");
    case TSuspect::None:
        break;
    }
    return {};
}

QString RangeText(const History::TProjectionRange& Range, const QLocale& Locale) {
    return MBText(Range.LowMB, Locale) + QStringLiteral(" – ") + MBText(Range.HighMB, Locale);
}

QString ChanceText(double Chance) {
    // For example, 0.004 rounds to 0 % and 0.996 to 100 %. The clamp turns these into 1 % and 99
    // %, while exactly 0 and 1 still print 0 % and 100 %.
    long Percent = std::lround(100 * Chance);
    // Rounding never makes a doubt a certainty.
    if (Chance > 0 && Chance < 1)
        Percent = std::clamp(Percent, 1L, 99L);
    return QString::number(Percent) + QStringLiteral(" %");
}

std::vector<TProjectionRow> ProjectionRows(const TMonthFigures& F, const QLocale& Locale) {
    const History::TProjection* P = F.Projected();
    if (P == nullptr)
        return {{QString(), Why(F.Projection.Why), TTone::Heading, false}};
    std::vector<TProjectionRow> Rows{
        {QString(), QStringLiteral("Procjena do kraja mjeseca:"), TTone::Heading, true},
        {TrafficLabel, MBText(P->MonthEndMB, Locale), TTone::Plain, true}};
    // Days all alike leave no spread to show.
    if (P->Range && MBText(P->Range->LowMB, Locale) != MBText(P->Range->HighMB, Locale))
        Rows.push_back({RangeLabel, RangeText(*P->Range, Locale), TTone::Plain, false});
    if (F.MonthEndBill)
        Rows.push_back({BillLabel, BillText(F), TTone::Plain, true});
    // This adds at most one crossing row: a crossing moment, or the package already used (both
    // alarms), or, with a limit, enough for the month. Without a limit and without a crossing
    // there is no such row.
    if (P->LimitCrossing)
        Rows.push_back({CrossingLabel,
                        FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"),
                                       ToTDateTime(P->LimitCrossing->toLocalTime()), Locale),
                        TTone::Alarm, true});
    else if (P->LimitPassed)
        Rows.push_back(
            {CrossingLabel, QStringLiteral("paket je već potrošen"), TTone::Alarm, true});
    else if (F.IncludedMB)
        Rows.push_back(
            {CrossingLabel, QStringLiteral("paket dostaje do kraja mjeseca"), TTone::Good, true});
    if (P->Range && P->Range->CrossingFrom && P->Range->CrossingTo)
        Rows.push_back({BetweenLabel,
                        DaysText(*P->Range->CrossingFrom, *P->Range->CrossingTo, Locale),
                        TTone::Alarm, false});
    // The chance is left out once the package is already used up.
    if (P->Range && P->Range->LimitChance && !P->LimitPassed)
        Rows.push_back({ChanceLabel, ChanceText(*P->Range->LimitChance), TTone::Plain, false});
    if (P->DailyBudgetMB)
        Rows.push_back({BudgetLabel, MBText(*P->DailyBudgetMB, Locale), TTone::Good, true});
    // The pace row always closes the list.
    Rows.push_back({PaceLabel, MBText(P->RateMBPerDay, Locale), TTone::Plain, false});
    return Rows;
}

qsizetype ProjectionLabelWidth() {
    // size() counts UTF-16 units; each letter in these labels, "č" and "š" included, is one unit.
    qsizetype Widest = 0;
    for (const QString* Label : Labels)
        Widest = std::max(Widest, Label->size());
    return Widest;
}

std::vector<QString> ProjectionLines(const TMonthFigures& F, int Width, const QLocale& Locale) {
    std::vector<QString> Lines;
    // Each label gets one space before padding, so even a label as wide as Width keeps a blank
    // before its value. leftJustified does not cut a longer one.
    for (const TProjectionRow& Row : ProjectionRows(F, Locale))
        Lines.push_back(Row.Label.isEmpty()
                            ? Row.Value
                            : (Row.Label + QLatin1Char(' ')).leftJustified(Width) + Row.Value);
    return Lines;
}

} // namespace Figures

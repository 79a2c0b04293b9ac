#include "ProjectionReport.h"

#include "DateTime.h"
#include "Views.h"

#include <algorithm>
#include <cmath>

namespace Views {

std::optional<std::int64_t> BillOfTraffic(double Bytes, const TIniPackage& Package,
                                          const TIniBandwidth& Bandwidth) {
    if (!Package.Valid || !Bandwidth.Valid)
        return std::nullopt;
    TThreadResult Month;
    Month.DownloadBytes = Bytes;
    const TCostCalculation Cost = CalculateCost(Month, Package);
    if (Cost.MissingBlockSize)
        return std::nullopt;
    return ComposeBill(Cost, Package, Bandwidth).Sum;
}

namespace {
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

QString RangeBillText(const History::TProjection& P, std::int64_t Bill, const TIniPackage& Package,
                      const TIniBandwidth& Bandwidth) {
    if (!P.Range)
        return KunaText(Bill);
    const auto Low = BillOfTraffic(P.Range->LowMB * BytesPerMB, Package, Bandwidth);
    const auto High = BillOfTraffic(P.Range->HighMB * BytesPerMB, Package, Bandwidth);
    if (!Low || !High || *Low == *High)
        return KunaText(Bill);
    return KunaText(Bill) + QStringLiteral(" (") + KunaText(*Low) + QStringLiteral(" – ") +
           KunaText(*High) + QLatin1Char(')');
}

QString DayText(const QDateTime& Moment, const QLocale& Locale) {
    return FormatDateTime(QStringLiteral("dd.mm."), ToTDateTime(Moment.toLocalTime()), Locale);
}

} // namespace

QString RangeText(const History::TProjectionRange& Range, const QLocale& Locale) {
    return MBText(Range.LowMB, Locale) + QStringLiteral(" – ") + MBText(Range.HighMB, Locale);
}

QString ChanceText(double Chance) {
    long Percent = std::lround(100 * Chance);
    // Rounding never makes a doubt a certainty.
    if (Chance > 0 && Chance < 1)
        Percent = std::clamp(Percent, 1L, 99L);
    return QString::number(Percent) + QStringLiteral(" %");
}

std::vector<TProjectionRow> ProjectionRows(const History::TProjectionOutcome& Outcome,
                                           const TIniPackage& Package,
                                           const TIniBandwidth& Bandwidth, const QLocale& Locale) {
    if (!Outcome.Projection)
        return {{QString(), Why(Outcome.Why), Palette::Navy, false}};
    const History::TProjection& P = *Outcome.Projection;
    std::vector<TProjectionRow> Rows{
        {QString(), QStringLiteral("Procjena do kraja mjeseca:"), Palette::Navy, true},
        {QStringLiteral("Promet:"), MBText(P.MonthEndMB, Locale), Palette::Black, true}};
    // Days all alike leave no spread to show.
    if (P.Range && MBText(P.Range->LowMB, Locale) != MBText(P.Range->HighMB, Locale))
        Rows.push_back(
            {QStringLiteral("Raspon (80 %):"), RangeText(*P.Range, Locale), Palette::Black, false});
    if (const auto Bill = BillOfTraffic(P.MonthEndMB * BytesPerMB, Package, Bandwidth))
        Rows.push_back({QStringLiteral("Račun:"), RangeBillText(P, *Bill, Package, Bandwidth),
                        Palette::Black, true});
    if (P.LimitCrossing)
        Rows.push_back({QStringLiteral("Prekoračenje:"),
                        FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"),
                                       ToTDateTime(P.LimitCrossing->toLocalTime()), Locale),
                        Palette::Red, true});
    else if (P.LimitPassed)
        Rows.push_back({QStringLiteral("Prekoračenje:"), QStringLiteral("paket je već potrošen"),
                        Palette::Red, true});
    else if (Package.Valid && Package.LimitBlock > 0)
        Rows.push_back({QStringLiteral("Prekoračenje:"),
                        QStringLiteral("paket dostaje do kraja mjeseca"), Palette::Green, true});
    if (P.Range && P.Range->CrossingFrom && P.Range->CrossingTo)
        Rows.push_back({QStringLiteral("Vjerojatno između:"),
                        DayText(*P.Range->CrossingFrom, Locale) + QStringLiteral(" i ") +
                            DayText(*P.Range->CrossingTo, Locale),
                        Palette::Red, false});
    if (P.Range && P.Range->LimitChance && !P.LimitPassed)
        Rows.push_back({QStringLiteral("Izgledi prekoračenja:"), ChanceText(*P.Range->LimitChance),
                        Palette::Black, false});
    if (P.DailyBudgetMB)
        Rows.push_back({QStringLiteral("Dnevno smijete:"), MBText(*P.DailyBudgetMB, Locale),
                        Palette::Green, true});
    Rows.push_back({QStringLiteral("Dnevna potrošnja:"), MBText(P.RateMBPerDay, Locale),
                    Palette::Black, false});
    return Rows;
}

std::vector<TReportRun> ProjectionRuns(const History::TProjectionOutcome& Outcome,
                                       const TIniPackage& Package, const TIniBandwidth& Bandwidth,
                                       const QLocale& Locale) {
    const QString Crlf = QStringLiteral("\r\n");
    std::vector<TReportRun> Runs{{Crlf, Palette::Black, false, true}};
    for (const TProjectionRow& Row : ProjectionRows(Outcome, Package, Bandwidth, Locale)) {
        const bool WindowText = Row.Color == Palette::Black;
        if (Row.Label.isEmpty()) {
            Runs.push_back({QLatin1Char(' ') + Row.Value + Crlf, Row.Color, Row.Bold, false});
            continue;
        }
        Runs.push_back(
            {QLatin1Char(' ') + Row.Label + QLatin1Char('\t'), Palette::Black, false, true});
        Runs.push_back({Row.Value + Crlf, Row.Color, Row.Bold, WindowText});
    }
    return Runs;
}

} // namespace Views

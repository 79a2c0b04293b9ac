#include "ProjectionReport.h"

#include "DateTime.h"
#include "Views.h"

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
} // namespace

std::vector<TProjectionRow> ProjectionRows(const History::TProjectionOutcome& Outcome,
                                           const TIniPackage& Package,
                                           const TIniBandwidth& Bandwidth, const QLocale& Locale) {
    if (!Outcome.Projection)
        return {{QString(), Why(Outcome.Why), Palette::Navy, false}};
    const History::TProjection& P = *Outcome.Projection;
    std::vector<TProjectionRow> Rows{
        {QString(), QStringLiteral("Procjena do kraja mjeseca:"), Palette::Navy, true},
        {QStringLiteral("Promet:"), MBText(P.MonthEndMB, Locale), Palette::Black, true}};
    if (const auto Bill = BillOfTraffic(P.MonthEndMB * BytesPerMB, Package, Bandwidth))
        Rows.push_back({QStringLiteral("Račun:"), KunaText(*Bill), Palette::Black, true});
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

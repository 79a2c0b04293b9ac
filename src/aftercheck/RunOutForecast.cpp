/*
 * Turns a month projection into the run-out warning: the day the included traffic is used up, plus
 * the priced projected month-end traffic.
 */
#include "RunOutForecast.h"

#include "ProjectionReport.h"

std::optional<TRunOutForecast> RunOutForecast(const History::TProjectionOutcome& Outcome,
                                              const TIniPackage& Package,
                                              const TIniBandwidth& Bandwidth) {
    if (!Outcome.Projection)
        return std::nullopt;
    const History::TProjection& P = *Outcome.Projection;
    // No forecast is made once the limit is passed, when there is no crossing, or when the
    // crossing is at or after the next month's start.
    if (P.LimitPassed || !P.LimitCrossing || *P.LimitCrossing >= History::NextMonthStart(P.At))
        return std::nullopt;
    TRunOutForecast Forecast{P.LimitCrossing->date(), std::nullopt};
    // The bill is left empty when BillOfTraffic can price no bill for the projected bytes.
    if (const auto Bill = Views::BillOfTraffic(P.MonthEndMB * BytesPerMB, Package, Bandwidth))
        Forecast.Bill = static_cast<double>(*Bill);
    return Forecast;
}

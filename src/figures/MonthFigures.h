#pragma once
// One account's month as one record: what every view and output shows, composed in one
// place from the history's rows, the tariff, the settings and the moment. A figure shown
// anywhere is a field of this record, so that no two places can disagree.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include "FigureClass.h"
#include "HistoryStore.h"
#include "Projection.h"
#include "UnitIniFile.h"

namespace Figures {

// The line speed and package the month is priced by.
struct TTariffChoice {
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

struct TFiguresSettings {
    std::int32_t WarningShare = 0;         // percent of the included traffic; 0: none
    std::int32_t CheckIntervalMinutes = 0; // 0: no automatic checking
};

struct TTraffic {
    double DownloadMB = 0;
    double UploadMB = 0;
    double TotalMB() const { return DownloadMB + UploadMB; }
};

// Why the portal's latest answer cannot be right. The figures keep the portal's numbers, for
// the bill follows them; the mark says not to believe them.
enum class TSuspect {
    None,
    TrafficFell, // the month's total fell from one successful check to the next
    UnknownPage, // after the login, neither the user page nor a refusal the program knows
};

// A fall is one of at least this much: the figures are written to the hundredth of a MB, so a
// smaller one is the portal's rounding and could not even be shown.
constexpr double FallToleranceMB = 0.01;

// The month's total before and after it fell.
struct TTrafficFall {
    double FromMB = 0, ToMB = 0;
    QDateTime From, To; // the two checks' ends
};

struct TMonthFigures {
    QString Account;
    QDateTime Now;        // the moment composed for, local time
    QString Month;        // "YYYY-MM": Now's local month, the present month
    QDateTime MonthStart; // its first moment, local midnight on the 1st
    std::int64_t StaleAfterSeconds = std::int64_t{6} * 3600;

    // The newest check, of any month, failed or not.
    std::optional<QDateTime> LastCheck;
    bool LastCheckSuccess = false;
    QString LastError;
    // The newest successful check, of any month, and how old it is at Now.
    std::optional<QDateTime> LastSuccess;
    std::optional<std::int64_t> AgeSeconds;

    // The present month at its newest successful check: none until the month has one, so
    // that no figure of a past month passes for this one's.
    std::optional<TTraffic> Traffic;
    QString Package;                  // its name in the tariff file; empty: not found there
    std::optional<double> IncludedMB; // the package's included traffic; none: no limit
    std::optional<double> SharePercent;
    std::optional<double> ToNextBlockMB; // before the next additional block is charged
    std::optional<double> TodayMB;       // Now's day so far: its row in the day table (MonthDays)
    History::TProjectionOutcome Projection;
    std::optional<std::int64_t> MonthEndBill; // kn; none without a known line speed and package
    std::optional<std::int64_t> MonthEndBillLow, MonthEndBillHigh; // the range's, with a range

    // The month before the present one as it ended: its newest successful check.
    QString PreviousMonth;
    std::optional<TTraffic> PreviousTraffic;

    // Holds only while the newest check of the month is the one that fell (or, for an unknown
    // page, while the newest check is that failure): the next check that is not below it clears it.
    TSuspect Suspect = TSuspect::None;
    std::optional<TTrafficFall> Fall; // with TrafficFell

    // What Settled is judged from; what they reached (ReachedOf) is what the notices say.
    TClassFacts ClassFacts;
    TClass Settled = TClass::None;              // before the figures' age is judged
    TClass Class = TClass::None;                // at Now
    std::optional<std::int64_t> ChecksRecorded; // every check kept, failed too; none: unknown
    std::int64_t SkippedRows = 0;               // rows the reads left out

    const History::TProjection* Projected() const {
        return Projection.Projection ? &*Projection.Projection : nullptr;
    }
    bool AnswerSuspect() const { return Suspect != TSuspect::None; }
    std::optional<double> DailyBudgetMB() const {
        return Projected() ? Projected()->DailyBudgetMB : std::nullopt;
    }
};

// Whole seconds from At to Now; 0 when At lies ahead (a clock set back).
std::int64_t AgeSeconds(const QDateTime& At, const QDateTime& Now);

// When the record composed at F.Now next changes without a check: the moment its fresh
// figures go stale, or the month's turn, whichever comes first.
QDateTime NextChange(const TMonthFigures& F);

// Rows of any months may be handed in: only those of Now's month count as the present month,
// and only those of the months before it as its earlier months.
TMonthFigures ComposeFigures(const QString& Account, const History::TAccountRows& Rows,
                             const TTariffChoice& Tariff, const TFiguresSettings& Settings,
                             const QDateTime& Now);

} // namespace Figures

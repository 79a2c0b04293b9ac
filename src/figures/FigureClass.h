#pragma once
// The class of an account's figures, as a panel colours it and `--status` exits with: one rule
// for the composition and for a stored snapshot put at a later moment. Needs neither Qt nor
// the history's code, so that the panel's fast path can use it.

#include <cstdint>
#include <optional>

namespace Figures {

// Most pressing first, as the class is chosen: none, error, stale, critical, warning, ok.
enum class TClass { Ok, Warning, Critical, Stale, Error, None };

// Figures go stale after two check intervals or 6 hours, whichever is longer.
constexpr std::int64_t StaleAfterSeconds(std::int32_t CheckIntervalMinutes) {
    const std::int64_t Intervals = std::int64_t{2} * CheckIntervalMinutes * 60;
    const std::int64_t Floor = std::int64_t{6} * 3600;
    return Intervals > Floor ? Intervals : Floor;
}

struct TClassFacts {
    bool Checked = false;      // the account has a check at all
    bool LastFailed = false;   // ... and the newest one failed
    bool MonthFigures = false; // a successful check in the present month
    double TotalMB = 0;        // the present month's traffic at it
    std::optional<double> IncludedMB;
    std::int32_t WarningShare = 0;  // percent; 0: no warning share
    bool ProjectedCrossing = false; // the projection passes the included traffic this month
    bool AnswerSuspect = false;     // the portal's latest answer cannot be right
};

// The class before the figures' age is judged: none without a check, or without one in the
// present month (the month has turned since); over the included traffic is critical, at it or
// at the warning share or heading past it is a warning, and so is an answer that cannot be
// right, however good its figures look.
constexpr TClass SettledClass(const TClassFacts& F) {
    if (!F.Checked)
        return TClass::None;
    if (F.LastFailed)
        return TClass::Error;
    if (!F.MonthFigures)
        return TClass::None;
    if (F.IncludedMB && F.TotalMB > *F.IncludedMB)
        return TClass::Critical;
    const bool AtLimit = F.IncludedMB && *F.IncludedMB > 0 && F.TotalMB >= *F.IncludedMB;
    const bool ShareReached = F.IncludedMB && *F.IncludedMB > 0 && F.WarningShare > 0 &&
                              F.TotalMB * 100.0 >= F.WarningShare * *F.IncludedMB;
    return AtLimit || ShareReached || F.ProjectedCrossing || F.AnswerSuspect ? TClass::Warning
                                                                             : TClass::Ok;
}

// Figures are fresh while the newest success is no older than StaleAfter; none is never fresh.
constexpr bool FreshAt(std::optional<std::int64_t> AgeSeconds, std::int64_t StaleAfter) {
    return AgeSeconds && *AgeSeconds <= StaleAfter;
}

// The settled class at a moment: judged figures that are no longer fresh are stale.
constexpr TClass ClassAt(TClass Settled, std::optional<std::int64_t> AgeSeconds,
                         std::int64_t StaleAfter) {
    const bool Judged =
        Settled == TClass::Ok || Settled == TClass::Warning || Settled == TClass::Critical;
    return Judged && !FreshAt(AgeSeconds, StaleAfter) ? TClass::Stale : Settled;
}

} // namespace Figures

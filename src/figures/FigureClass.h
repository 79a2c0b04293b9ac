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

// What the month's traffic has reached, each a reason for the class. The month's traffic
// notices say these and nothing else, so that such a class comes with its notice (said once a
// month) and no notice comes without one: past the included traffic, at it, at the warning
// share of it, or heading past it before the month ends.
struct TReached {
    bool OverLimit = false; // critical
    bool AtLimit = false;   // all of it used, not more
    bool Share = false;
    bool Crossing = false;
};

// Compared as products: a share of a limit computed first (80 / 100.0 * 1500) can round below
// the traffic that is exactly that share of it.
constexpr TReached ReachedOf(const TClassFacts& F) {
    TReached R;
    if (!F.MonthFigures)
        return R;
    R.Crossing = F.ProjectedCrossing;
    if (!F.IncludedMB)
        return R;
    const double Limit = *F.IncludedMB;
    R.OverLimit = F.TotalMB > Limit;
    R.AtLimit = Limit > 0 && F.TotalMB == Limit;
    R.Share = Limit > 0 && F.WarningShare > 0 && F.TotalMB * 100.0 >= F.WarningShare * Limit;
    return R;
}

// The class before the figures' age is judged: none without a check, or without one in the
// present month (the month has turned since); over the included traffic is critical, any other
// of ReachedOf is a warning, and so is an answer that cannot be right, however good its
// figures look.
constexpr TClass SettledClass(const TClassFacts& F) {
    if (!F.Checked)
        return TClass::None;
    if (F.LastFailed)
        return TClass::Error;
    if (!F.MonthFigures)
        return TClass::None;
    const TReached R = ReachedOf(F);
    if (R.OverLimit)
        return TClass::Critical;
    return R.AtLimit || R.Share || R.Crossing || F.AnswerSuspect ? TClass::Warning : TClass::Ok;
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

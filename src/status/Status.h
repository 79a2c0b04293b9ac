#pragma once
// The account's present state as a panel, a metrics file or a broker shows it: composed from
// the history, the tariff and the settings (StatusCompose.h), then put at a moment and written
// out here. This half needs neither Qt nor the history's code, so that the fast path of
// `kavrilo-check --status` can load nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FigureClass.h"

namespace Status {

using Figures::TClass;

// The month's projection with the names `kavrilo-check --json` gives it.
struct TProjectionFields {
    double MonthEndMB = 0;
    std::optional<std::int64_t> MonthEndBill;
    double RateMBPerDay = 0;
    std::string LimitCrossing; // local time with offset; empty: none
    std::optional<double> DailyBudgetMB;
};

struct TStatus {
    std::string Account;
    std::string Month; // "2026-12": the present month when composed
    // The newest check, failed or not; no LastCheckUnix: no check yet.
    std::optional<std::int64_t> LastCheckUnix;
    std::string LastCheckAt; // "2026-12-17T09:00:00+01:00"
    bool LastCheckSuccess = false;
    std::string LastCheckError;
    // The newest successful check, of any month.
    std::optional<std::int64_t> LastSuccessUnix;
    std::string LastSuccessAt;
    // The present month's figures at its newest successful check: none before the first.
    bool MonthFigures = false;
    double DownloadMB = 0;
    double UploadMB = 0;
    std::optional<double> IncludedMB; // the package's included traffic; none: no limit
    std::optional<double> SharePercent;
    std::optional<TProjectionFields> Projection;
    std::optional<double> PreviousMonthMB; // the month before, as it ended
    std::string TodayDate;                 // "2026-12-17": the local day TodayMB was counted on
    double TodayMB = 0;
    // Why the portal's latest answer cannot be right; empty: nothing says so.
    std::string SuspectReason;
    // Decided when composed; the moment may still turn them stale.
    TClass Settled = TClass::None;
    std::int64_t StaleAfterSeconds = std::int64_t{6} * 3600;
    std::vector<std::string> ReportLines; // the status report's lines, for a tooltip

    // Set by AtMoment.
    std::optional<std::int64_t> AgeSeconds;
    TClass Class = TClass::None;

    double TotalMB() const { return DownloadMB + UploadMB; }
};

// Puts the composed S at NowUnix (Today: its local date, "YYYY-MM-DD"): the age of the figures,
// today's traffic (none counted yet on a day without a check), and whether the figures
// have gone stale.
TStatus AtMoment(TStatus S, std::int64_t NowUnix, const std::string& Today);

// "ok", "warning", ...: waybar's class and the JSON's Class.
const char* ClassName(TClass Class);
// The exit status of `kavrilo-check --status` for Class.
int ExitStatus(TClass Class);

enum class TForm { Line, Json, Waybar };
// S in Form: StatusLine, StatusJson or WaybarJson.
std::string Written(const TStatus& S, TForm Form);
// The exit status of `kavrilo-check --status` for S in Form: waybar hides a module whose
// command fails, so its JSON carries the class and the status is 0.
int ExitStatus(const TStatus& S, TForm Form);

// One object with the documented stable names, one line, no trailing newline.
std::string StatusJson(const TStatus& S);
// "300,4 MB · 29 % · do kraja mjeseca ~609 MB": one line for i3blocks or polybar; an answer
// that cannot be right adds why.
std::string StatusLine(const TStatus& S);
// waybar's custom module with return-type json: text, alt, tooltip, class, percentage.
std::string WaybarJson(const TStatus& S);

// Every account at once (`--status --all`), in the order given; never empty.
// The most pressing class of them, an account with no check yet the least: the exit status
// and waybar's class.
TClass WorstClass(const std::vector<TStatus>& All);
// The account nearest its limit (Figures::NearestLimit): the highest share, the first of a
// tie, else the first.
const TStatus& NearestLimit(const std::vector<TStatus>& All);
// A line per account, named; a JSON array of StatusJson's objects; or one waybar module whose
// text is the account nearest its limit and whose tooltip has every account.
std::string WrittenAll(const std::vector<TStatus>& All, TForm Form);
int ExitStatusAll(const std::vector<TStatus>& All, TForm Form);

// waybar's module when the status cannot be composed: class error, Why in the tooltip.
std::string ErrorWaybarJson(const std::string& Why);

// "1.320,5": Croatian grouping and decimal comma.
std::string CroatianNumber(double Value, int Decimals);
// Value as a JSON string literal, quotes included.
std::string JsonString(const std::string& Value);

} // namespace Status

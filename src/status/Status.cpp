/*
 * Writes a composed status as a Croatian text line, a JSON object or a waybar module, for one
 * account or for all. AtMoment comes first: it sets AgeSeconds and Class, which every writer
 * reads. JSON is built by hand through a small object builder and a string escaper, non-finite
 * numbers written as null, and waybar's text and tooltip are also escaped for Pango markup. Each
 * class maps to a fixed exit status, except that waybar always gets 0.
 */
#include "Status.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "NearestLimit.h"

namespace Status {

namespace {

// Shortest text that reads back as the same double; JSON has no NaN or infinity.
std::string JsonNumber(double Value) {
    if (!std::isfinite(Value))
        return "null";
    char Buffer[64];
    // With no precision given, to_chars writes the shortest form that reads back as the same
    // double.
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
    return {Buffer, End};
}

// Absent gives null; doubles go through JsonNumber, integers through to_string. Example: an
// optional holding 42 gives 42.
template <typename T> std::string JsonOr(const std::optional<T>& Value) {
    if (!Value)
        return "null";
    if constexpr (std::is_same_v<T, double>)
        return JsonNumber(*Value);
    else
        return std::to_string(*Value);
}

std::string JsonTextOrNull(const std::string& Value) {
    // An empty string stands for absence, so it is written as null rather than as an empty JSON
    // string.
    return Value.empty() ? "null" : JsonString(Value);
}

// A JSON object built one member at a time; names are escaped here, but values must already be
// JSON.
class TObject {
public:
    TObject& Add(const char* Name, const std::string& Json) {
        // A comma goes before every member but the first, judged by Out holding more than the
        // opening brace.
        Out += Out.size() > 1 ? "," : "";
        Out += JsonString(Name) + ":" + Json;
        return *this;
    }
    // Out is left unchanged, so Text may be called more than once.
    std::string Text() const { return Out + "}"; }

private:
    std::string Out = "{";
};

std::string ProjectionJson(const std::optional<TProjectionFields>& P) {
    if (!P)
        return "null";
    return TObject()
        .Add("MonthEndMB", JsonNumber(P->MonthEndMB))
        .Add("MonthEndBill", JsonOr(P->MonthEndBill))
        .Add("RateMBPerDay", JsonNumber(P->RateMBPerDay))
        .Add("LimitCrossing", JsonTextOrNull(P->LimitCrossing))
        .Add("DailyBudgetMB", JsonOr(P->DailyBudgetMB))
        .Text();
}

// waybar reads text and tooltip as Pango markup.
std::string Markup(const std::string& Text) {
    // Only the three characters replaced below are escaped; quotes pass through, and JsonString
    // escapes them afterwards.
    std::string Out;
    for (const char C : Text) {
        switch (C) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

std::string Joined(const std::vector<std::string>& Parts, const char* Separator) {
    std::string Out;
    for (const std::string& Part : Parts)
        Out += (Out.empty() ? "" : Separator) + Part;
    return Out;
}

} // namespace

TStatus AtMoment(TStatus S, std::int64_t NowUnix, const std::string& Today) {
    // The age is worked out again on each call and stays absent while no success is known.
    S.AgeSeconds.reset();
    if (S.LastSuccessUnix) {
        // Clamped at 0, so a success stamped after NowUnix gives age 0, not a negative one.
        S.AgeSeconds = std::max<std::int64_t>(0, NowUnix - *S.LastSuccessUnix);
        // TodayMB counted on an earlier day is zeroed; without any success TodayMB is kept as
        // composed.
        if (S.TodayDate != Today)
            S.TodayMB = 0;
    }
    S.TodayDate = Today;
    S.Class = Figures::ClassAt(S.Settled, S.AgeSeconds, S.StaleAfterSeconds);
    return S;
}

const char* ClassName(TClass Class) {
    // None and any value not listed fall through to "none".
    switch (Class) {
    case TClass::Ok:
        return "ok";
    case TClass::Warning:
        return "warning";
    case TClass::Critical:
        return "critical";
    case TClass::Stale:
        return "stale";
    case TClass::Error:
        return "error";
    case TClass::None:
        break;
    }
    return "none";
}

int ExitStatus(TClass Class) {
    // None and any value not listed give 7.
    switch (Class) {
    case TClass::Ok:
        return 0;
    case TClass::Warning:
        return 3;
    case TClass::Critical:
        return 4;
    case TClass::Stale:
        return 5;
    case TClass::Error:
        return 6;
    case TClass::None:
        break;
    }
    return 7;
}

std::string Written(const TStatus& S, TForm Form) {
    switch (Form) {
    case TForm::Json:
        return StatusJson(S);
    case TForm::Waybar:
        return WaybarJson(S);
    case TForm::Line:
        break;
    }
    return StatusLine(S);
}

int ExitStatus(const TStatus& S, TForm Form) {
    return Form == TForm::Waybar ? 0 : ExitStatus(S.Class);
}

std::string JsonString(const std::string& Value) {
    std::string Out = "\"";
    for (const char C : Value) {
        const auto Byte = static_cast<unsigned char>(C);
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += C;
        } else if (C == '\n') {
            Out += "\\n";
        } else if (Byte < 0x20) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\u%04x", Byte);
            Out += Escape;
        } else {
            Out += C;
        }
    }
    return Out + "\"";
}

std::string CroatianNumber(double Value, int Decimals) {
    if (!std::isfinite(Value))
        return "-";
    char Buffer[64];
    // The magnitude is formatted with printf, then its whole part is grouped and its point turned
    // into a comma. Example: 1320.46 with one decimal prints 1320.5 and gives 1.320,5.
    std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, std::abs(Value));
    const std::string Plain = Buffer;
    const std::size_t Point = Plain.find('.');
    const std::string Whole = Plain.substr(0, Point);
    std::string Out;
    for (std::size_t I = 0; I < Whole.size(); ++I) {
        // A dot goes before each digit that has a multiple of three digits to its right.
        if (I > 0 && (Whole.size() - I) % 3 == 0)
            Out += '.';
        Out += Whole[I];
    }
    if (Point != std::string::npos)
        Out += "," + Plain.substr(Point + 1);
    // The minus is added only if a non-zero digit remains, so -0.04 at one decimal gives 0,0, not
    // -0,0.
    const bool Negative = Value < 0 && Out.find_first_not_of("0.,") != std::string::npos;
    return Negative ? "-" + Out : Out;
}

std::string StatusJson(const TStatus& S) {
    const bool Checked = S.LastCheckUnix.has_value();
    const bool Figures = S.MonthFigures;
    // Before the month's first success these figures are null rather than zero.
    const auto Figure = [&](double Value) { return Figures ? JsonNumber(Value) : "null"; };
    // DailyBudgetMB is repeated at the top level from the projection, null without one;
    // LastCheckSuccess is null when there has been no check.
    return TObject()
        .Add("Account", JsonString(S.Account))
        .Add("Month", JsonTextOrNull(S.Month))
        .Add("Class", JsonString(ClassName(S.Class)))
        .Add("LastCheck", JsonTextOrNull(S.LastCheckAt))
        .Add("LastCheckSuccess", Checked ? (S.LastCheckSuccess ? "true" : "false") : "null")
        .Add("LastCheckError", JsonString(S.LastCheckError))
        .Add("LastSuccess", JsonTextOrNull(S.LastSuccessAt))
        .Add("DownloadMB", Figure(S.DownloadMB))
        .Add("UploadMB", Figure(S.UploadMB))
        .Add("TotalMB", Figure(S.TotalMB()))
        .Add("AgeSeconds", JsonOr(S.AgeSeconds))
        .Add("IncludedMB", JsonOr(S.IncludedMB))
        .Add("SharePercent", JsonOr(S.SharePercent))
        .Add("Projection", ProjectionJson(S.Projection))
        .Add("TodayMB", Figure(S.TodayMB))
        .Add("DailyBudgetMB",
             JsonOr(S.Projection ? S.Projection->DailyBudgetMB : std::optional<double>()))
        .Add("PreviousMonthMB", JsonOr(S.PreviousMonthMB))
        .Add("AnswerSuspect", S.SuspectReason.empty() ? "false" : "true")
        .Add("SuspectReason", JsonTextOrNull(S.SuspectReason))
        .Text();
}

std::string StatusLine(const TStatus& S) {
    if (!S.LastCheckUnix)
        return "nema provjere";
    std::vector<std::string> Parts;
    // There is a success from an earlier month, but none yet in this one.
    if (!S.MonthFigures && S.LastSuccessUnix)
        Parts.emplace_back("ovaj mjesec još bez provjere");
    if (S.MonthFigures) {
        Parts.push_back(CroatianNumber(S.TotalMB(), 1) + " MB");
        // The share is floored, so 29.9 % shows as 29 %.
        if (S.SharePercent)
            Parts.push_back(CroatianNumber(std::floor(*S.SharePercent), 0) + " %");
        if (S.Projection)
            Parts.push_back("do kraja mjeseca ~" + CroatianNumber(S.Projection->MonthEndMB, 0) +
                            " MB");
    }
    if (!S.SuspectReason.empty())
        Parts.push_back(S.SuspectReason);
    if (S.Class == TClass::Error)
        Parts.emplace_back("provjera nije uspjela");
    else if (S.Class == TClass::Stale)
        Parts.emplace_back("stari podaci");
    return Joined(Parts, " · ");
}

std::string WaybarJson(const TStatus& S) {
    // Floored and clamped to 0 to 100 for percentage; no share gives 0.
    const double Share = S.SharePercent ? std::clamp(std::floor(*S.SharePercent), 0.0, 100.0) : 0;
    return TObject()
        .Add("text", JsonString(Markup(StatusLine(S))))
        .Add("alt", JsonString(ClassName(S.Class)))
        .Add("tooltip", JsonString(Markup(Joined(S.ReportLines, "\n"))))
        .Add("class", JsonString(ClassName(S.Class)))
        .Add("percentage", std::to_string(static_cast<int>(Share)))
        .Text();
}

// An account with no check yet is the least pressing: it never hides another's class.
TClass WorstClass(const std::vector<TStatus>& All) {
    // Classes rank by their enum values, None below every other; an empty list gives Ok.
    const auto Pressing = [](TClass C) { return C == TClass::None ? -1 : static_cast<int>(C); };
    TClass Worst = All.empty() ? TClass::Ok : TClass::None;
    for (const TStatus& S : All)
        if (Pressing(S.Class) > Pressing(Worst))
            Worst = S.Class;
    return Worst;
}

const TStatus& NearestLimit(const std::vector<TStatus>& All) {
    std::vector<std::optional<double>> Shares;
    Shares.reserve(All.size());
    for (const TStatus& S : All)
        Shares.push_back(S.MonthFigures ? S.SharePercent : std::nullopt);
    // All must hold at least one status for this index to exist.
    return All[Figures::NearestLimit(Shares)];
}

std::string WrittenAll(const std::vector<TStatus>& All, TForm Form) {
    std::vector<std::string> Parts;
    switch (Form) {
    case TForm::Json:
        for (const TStatus& S : All)
            Parts.push_back(StatusJson(S));
        return "[" + Joined(Parts, ",") + "]";
    case TForm::Waybar: {
        // The text comes from the account nearest its limit and the class is the worst of all, so
        // the two may come from different accounts.
        const TStatus& Nearest = NearestLimit(All);
        for (const TStatus& S : All)
            Parts.push_back(S.Account + "\n" + Joined(S.ReportLines, "\n"));
        const double Share =
            Nearest.SharePercent ? std::clamp(std::floor(*Nearest.SharePercent), 0.0, 100.0) : 0;
        const TClass Worst = WorstClass(All);
        return TObject()
            .Add("text", JsonString(Markup(Nearest.Account + ": " + StatusLine(Nearest))))
            .Add("alt", JsonString(ClassName(Worst)))
            .Add("tooltip", JsonString(Markup(Joined(Parts, "\n\n"))))
            .Add("class", JsonString(ClassName(Worst)))
            .Add("percentage", std::to_string(static_cast<int>(Share)))
            .Text();
    }
    case TForm::Line:
        break;
    }
    for (const TStatus& S : All)
        Parts.push_back(S.Account + ": " + StatusLine(S));
    return Joined(Parts, "\n");
}

int ExitStatusAll(const std::vector<TStatus>& All, TForm Form) {
    return Form == TForm::Waybar ? 0 : ExitStatus(WorstClass(All));
}

std::string ErrorWaybarJson(const std::string& Why) {
    // It has the same five keys as WaybarJson, so the module keeps its shape; percentage is fixed
    // at 0.
    return TObject()
        .Add("text", JsonString("greška"))
        .Add("alt", JsonString(ClassName(TClass::Error)))
        .Add("tooltip", JsonString(Markup(Why)))
        .Add("class", JsonString(ClassName(TClass::Error)))
        .Add("percentage", "0")
        .Text();
}

} // namespace Status

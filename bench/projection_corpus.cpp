// How well the month's projection guesses the month's end, on two generated corpora, the same
// on every run: "steady" users whose use keeps one level (60 users x 6 months) and "changing"
// households that move between spells of light, middle and heavy use (60 x 12 months). For
// days 3 to 28 it prints the mean absolute error of our projection, of the straight line
// (month so far / time so far x month) and of the former rule (the pace of the last week), and
// how often the month's end fell inside the range; then the backtest of one changing household,
// month by month. The method was tuned on the default seed; another seed judges it.
// Usage: bench_projection_corpus [--brief] [SEED]; --brief prints the summary alone.

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Backtest.h"
#include "Projection.h"

namespace {

using History::TStoredCheck;
using TMonths = std::vector<std::vector<TStoredCheck>>;

constexpr double MiB = 1048576.0;

// A small generator of our own, so the corpus does not depend on the standard library's
// distributions.
class TRandom {
public:
    explicit TRandom(std::uint64_t Seed) : State(Seed) {}
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Normal() {
        const double A = std::max(Uniform(), 1e-300);
        return std::sqrt(-2 * std::log(A)) * std::cos(2 * M_PI * Uniform());
    }
    bool Chance(double P) { return Uniform() < P; }
    double Between(double A, double B) { return A + (B - A) * Uniform(); }

private:
    std::uint64_t Next() {
        std::uint64_t Z = (State += 0x9e3779b97f4a7c15ULL);
        Z = (Z ^ (Z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        Z = (Z ^ (Z >> 27)) * 0x94d049bb133111ebULL;
        return Z ^ (Z >> 31);
    }
    std::uint64_t State;
};

// --- steady users -------------------------------------------------------------------------

struct TUser {
    double DailyMB;       // a typical weekday
    double WeekendFactor; // Saturday and Sunday against a weekday
    double Noise;         // the spread of a day, on the log scale
};

enum class TShape { Even, HeavyToLight, LightToHeavy, Holiday };

// The evening carries the most of a day.
const std::array<double, 24> HourWeights{1, 1, 0.5, 0.3, 0.3, 0.3, 0.5, 1, 1.5, 2, 2, 2,
                                         2, 2, 2,   2,   2.5, 3,   4,   5, 6,   6, 4, 2};

TUser MakeUser(TRandom& R) {
    const double Kind = R.Uniform();
    const double Typical = Kind < 0.35 ? 40 : Kind < 0.8 ? 300 : 1500; // light, middle, heavy
    return {Typical * std::exp(0.4 * R.Normal()), R.Between(0.5, 2.0), R.Between(0.3, 0.8)};
}

// One month of hourly checks (month totals), with a gap of days now and then.
std::vector<TStoredCheck> MakeMonth(TRandom& R, const TUser& User, QDate First,
                                    const QTimeZone& Zone) {
    const int Days = First.daysInMonth();
    const double Pick = R.Uniform();
    const TShape Shape = Pick < 0.5    ? TShape::Even
                         : Pick < 0.65 ? TShape::HeavyToLight
                         : Pick < 0.8  ? TShape::LightToHeavy
                                       : TShape::Holiday;
    const int HolidayFrom = static_cast<int>(R.Between(0, Days - 9));
    const int HolidayDays = static_cast<int>(R.Between(7, 11));
    int GapFrom = -1, GapDays = 0;
    if (R.Chance(0.35)) {
        GapFrom = static_cast<int>(R.Between(1, Days - 6));
        GapDays = static_cast<int>(R.Between(2, 6));
    }
    double HourSum = 0;
    for (const double W : HourWeights)
        HourSum += W;

    std::vector<TStoredCheck> Checks;
    double Total = 0;
    for (int Day = 0; Day < Days; ++Day) {
        const QDate Date = First.addDays(Day);
        const double Along = (Day + 0.5) / Days;
        double Factor = std::exp(User.Noise * R.Normal() - User.Noise * User.Noise / 2);
        if (Date.dayOfWeek() >= 6)
            Factor *= User.WeekendFactor;
        if (Shape == TShape::HeavyToLight)
            Factor *= 1.7 - 1.4 * Along;
        else if (Shape == TShape::LightToHeavy)
            Factor *= 0.3 + 1.4 * Along;
        else if (Shape == TShape::Holiday && Day >= HolidayFrom && Day < HolidayFrom + HolidayDays)
            Factor *= 0.05;
        double DayMB = User.DailyMB * Factor;
        const bool OneOff = R.Chance(1.0 / 45);
        const int OneOffHour = static_cast<int>(R.Between(0, 24));
        const double OneOffMB = R.Between(2048, 8192);
        for (int Hour = 0; Hour < 24; ++Hour) {
            Total += DayMB * HourWeights[static_cast<std::size_t>(Hour)] / HourSum;
            if (OneOff && Hour == OneOffHour)
                Total += OneOffMB;
            if (Day >= GapFrom && Day < GapFrom + GapDays)
                continue;
            const QDateTime At(Date, QTime(Hour, 59), Zone);
            // Stored checks come back at a fixed UTC offset.
            Checks.push_back({At.toOffsetFromUtc(At.offsetFromUtc()), Total * MiB, 0});
        }
    }
    return Checks;
}

TMonths SteadyUser(TRandom& R, int Months, const QTimeZone& Zone) {
    const TUser User = MakeUser(R);
    TMonths History;
    for (int Index = 0; Index < Months; ++Index)
        History.push_back(MakeMonth(R, User, QDate(2026, 1, 1).addMonths(Index), Zone));
    return History;
}

// --- changing households ------------------------------------------------------------------

// A weekday of light (about 2 GB a month), middle (15 GB) and heavy use (80 GB).
constexpr std::array<double, 3> LevelMB{70, 500, 2700};
const std::array<const char*, 3> LevelNames{"light", "middle", "heavy"};

struct THousehold {
    double Scale;         // the household's own lift of every level
    double WeekendFactor; // Saturday and Sunday against a weekday
    double Noise;         // the spread of a day, on the log scale
    int OnFrom, OnTo;     // the hours its computer is on and checks, both included
};

// A month's use: the level it starts at and the one it ends at from SwitchDay on (0: the whole
// month at To).
struct TMonthPlan {
    int From = 0, To = 0, SwitchDay = 0;
};

THousehold MakeHousehold(TRandom& R) {
    const double Scale = std::exp(0.3 * R.Normal());
    const double Weekend = R.Between(0.6, 1.8);
    const double Noise = R.Between(0.3, 0.8);
    if (R.Chance(0.4))
        return {Scale, Weekend, Noise, 0, 23};
    const int From = static_cast<int>(R.Between(6, 10));
    return {Scale, Weekend, Noise, From, static_cast<int>(R.Between(21, 24))};
}

// One month of hourly checks while the computer is on, none on a few days in a row now and
// then, nor while the household is away on a holiday.
std::vector<TStoredCheck> MakeHouseholdMonth(TRandom& R, const THousehold& H, TMonthPlan Plan,
                                             QDate First, const QTimeZone& Zone) {
    const int Days = First.daysInMonth();
    const double Drift = std::exp(0.15 * R.Normal());
    int HolidayFrom = -1, HolidayDays = 0;
    bool Away = false;
    if (R.Chance(0.2)) {
        HolidayFrom = static_cast<int>(R.Between(0, Days - 5));
        HolidayDays = static_cast<int>(R.Between(5, 12));
        Away = R.Chance(0.5);
    }
    int GapFrom = -1, GapDays = 0;
    if (R.Chance(0.3)) {
        GapFrom = static_cast<int>(R.Between(1, Days - 6));
        GapDays = static_cast<int>(R.Between(1, 6));
    }
    double HourSum = 0;
    for (const double W : HourWeights)
        HourSum += W;

    std::vector<TStoredCheck> Checks;
    double Total = 0;
    for (int Day = 0; Day < Days; ++Day) {
        const QDate Date = First.addDays(Day);
        const int Level = Day < Plan.SwitchDay ? Plan.From : Plan.To;
        double Factor = std::exp(H.Noise * R.Normal() - H.Noise * H.Noise / 2);
        if (Date.dayOfWeek() >= 6)
            Factor *= H.WeekendFactor;
        const bool Holiday = Day >= HolidayFrom && Day < HolidayFrom + HolidayDays;
        if (Holiday)
            Factor *= 0.05;
        const double DayMB = LevelMB[static_cast<std::size_t>(Level)] * H.Scale * Drift * Factor;
        const bool OneOff = R.Chance(1.0 / 30);
        const int OneOffHour = static_cast<int>(R.Between(0, 24));
        const double OneOffMB = R.Between(2048, 8192);
        const bool Checking = !(Day >= GapFrom && Day < GapFrom + GapDays) && !(Holiday && Away);
        for (int Hour = 0; Hour < 24; ++Hour) {
            Total += DayMB * HourWeights[static_cast<std::size_t>(Hour)] / HourSum;
            if (OneOff && Hour == OneOffHour)
                Total += OneOffMB;
            if (!Checking || Hour < H.OnFrom || Hour > H.OnTo)
                continue;
            const QDateTime At(Date, QTime(Hour, 59), Zone);
            Checks.push_back({At.toOffsetFromUtc(At.offsetFromUtc()), Total * MiB, 0});
        }
    }
    return Checks;
}

// Spells of a few months at one level; a switch to another comes on any day of a month.
TMonths ChangingHousehold(TRandom& R, int Months, const QTimeZone& Zone) {
    const THousehold H = MakeHousehold(R);
    int Level = static_cast<int>(R.Between(0, 3));
    TMonths History;
    for (int Index = 0; Index < Months; ++Index) {
        const QDate First = QDate(2026, 1, 1).addMonths(Index);
        TMonthPlan Plan{Level, Level, 0};
        if (R.Chance(0.3)) {
            Plan.To = (Level + (R.Chance(0.5) ? 1 : 2)) % 3;
            Plan.SwitchDay = static_cast<int>(R.Between(0, First.daysInMonth()));
            Level = Plan.To;
        }
        History.push_back(MakeHouseholdMonth(R, H, Plan, First, Zone));
    }
    return History;
}

// --- judging ------------------------------------------------------------------------------

// The rule before the range: the pace since the earliest check between a week and a day ago.
std::optional<double> WeekPaceMB(const std::vector<TStoredCheck>& Checks) {
    const QDateTime T = Checks.back().EndedAt.toLocalTime();
    const QDateTime Start = History::MonthStart(T);
    const double E = static_cast<double>(Start.msecsTo(T)) / 1000;
    const double M = static_cast<double>(Start.msecsTo(History::NextMonthStart(T))) / 1000;
    const double U = Checks.back().TotalBytes() / MiB;
    double Rate = U / E;
    for (const TStoredCheck& C : Checks) {
        const double Back = static_cast<double>(C.EndedAt.msecsTo(T)) / 1000;
        if (C.EndedAt < Start || Back > 7 * 86400 || Back < 86400)
            continue;
        Rate = (U - C.TotalBytes() / MiB) / Back;
        break;
    }
    return U + Rate * (M - E);
}

double StraightLineMB(const std::vector<TStoredCheck>& Checks) {
    const QDateTime T = Checks.back().EndedAt.toLocalTime();
    const QDateTime Start = History::MonthStart(T);
    const double E = static_cast<double>(Start.msecsTo(T));
    const double M = static_cast<double>(Start.msecsTo(History::NextMonthStart(T)));
    return Checks.back().TotalBytes() / MiB / E * M;
}

struct TDayFigures {
    double Ours = 0, Straight = 0, Former = 0;
    int Projections = 0, WithRange = 0, Inside = 0;
};

constexpr int FirstDay = 3, LastDay = 28;
using TByDay = std::array<TDayFigures, LastDay + 1>;

// The checks of Month up to the last one of Day; none when no check came that day.
std::optional<std::vector<TStoredCheck>> UpToDay(const std::vector<TStoredCheck>& Month, int Day) {
    const auto End = std::find_if(Month.begin(), Month.end(), [&](const auto& C) {
        return C.EndedAt.toLocalTime().date().day() > Day;
    });
    if (End == Month.begin() || std::prev(End)->EndedAt.toLocalTime().date().day() != Day)
        return std::nullopt;
    return std::vector<TStoredCheck>(Month.begin(), End);
}

std::vector<TStoredCheck> ThreeBefore(const TMonths& History, std::size_t Index) {
    std::vector<TStoredCheck> Earlier;
    for (std::size_t Back = Index < 3 ? 0 : Index - 3; Back < Index; ++Back)
        Earlier.insert(Earlier.end(), History[Back].begin(), History[Back].end());
    return Earlier;
}

void JudgeUser(const TMonths& History, TByDay& ByDay) {
    for (std::size_t Index = 0; Index < History.size(); ++Index) {
        const std::vector<TStoredCheck>& Month = History[Index];
        const double Actual = Month.back().TotalBytes() / MiB;
        const std::vector<TStoredCheck> Earlier = ThreeBefore(History, Index);
        for (int Day = FirstDay; Day <= LastDay; ++Day) {
            const auto SoFar = UpToDay(Month, Day);
            if (!SoFar)
                continue;
            const auto Out = History::ProjectMonth(*SoFar, 0, Earlier);
            if (!Out.Projection)
                continue;
            const auto Error = [&](double MB) { return std::abs(MB - Actual) / Actual; };
            TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
            F.Ours += Error(Out.Projection->MonthEndMB);
            F.Straight += Error(StraightLineMB(*SoFar));
            F.Former += Error(*WeekPaceMB(*SoFar));
            ++F.Projections;
            if (const auto& Range = Out.Projection->Range) {
                ++F.WithRange;
                F.Inside += Actual >= Range->LowMB && Actual <= Range->HighMB;
            }
        }
    }
}

struct TSummary {
    double Ratio = 0, WorstRatio = 0, Former = 0, Coverage = 0;
    int WorstDay = 0;
    std::array<double, 3> At{}; // ours / straight on days 7, 14 and 21
};

double DayRatio(const TByDay& ByDay, int Day) {
    const TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
    return F.Straight > 0 ? F.Ours / F.Straight : 0;
}

TSummary Summarize(const TByDay& ByDay) {
    TSummary S;
    TDayFigures Middle;
    for (int Day = 7; Day <= 25; ++Day) {
        const TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
        if (F.Projections == 0)
            continue;
        const double N = F.Projections;
        Middle.Ours += F.Ours / N;
        Middle.Straight += F.Straight / N;
        Middle.Former += F.Former / N;
        Middle.WithRange += F.WithRange;
        Middle.Inside += F.Inside;
        if (DayRatio(ByDay, Day) > S.WorstRatio) {
            S.WorstRatio = DayRatio(ByDay, Day);
            S.WorstDay = Day;
        }
    }
    S.Ratio = Middle.Ours / Middle.Straight;
    S.Former = Middle.Former / Middle.Straight;
    S.Coverage = Middle.WithRange ? 100.0 * Middle.Inside / Middle.WithRange : 0;
    S.At = {DayRatio(ByDay, 7), DayRatio(ByDay, 14), DayRatio(ByDay, 21)};
    return S;
}

void PrintTable(const TByDay& ByDay) {
    std::printf("| Day | Months | Our error | Straight line | Ours / straight | Former rule | "
                "In the range |\n|---|---|---|---|---|---|---|\n");
    for (int Day = FirstDay; Day <= LastDay; ++Day) {
        const TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
        if (F.Projections == 0)
            continue;
        const double N = F.Projections;
        std::printf("| %d | %d | %.1f %% | %.1f %% | %.2f | %.1f %% | %.0f %% |\n", Day,
                    F.Projections, 100 * F.Ours / N, 100 * F.Straight / N, F.Ours / F.Straight,
                    100 * F.Former / N, F.WithRange ? 100.0 * F.Inside / F.WithRange : 0.0);
    }
}

void PrintSummary(const char* Name, std::uint64_t Seed, const TSummary& S) {
    std::printf("| %s | %llu | %.2f (%s) | %.2f on day %d (%s) | %.1f %% (%s) | %.2f | %.2f | %.2f "
                "| %.2f |\n",
                Name, static_cast<unsigned long long>(Seed), S.Ratio,
                S.Ratio <= 0.8 ? "met" : "missed", S.WorstRatio, S.WorstDay,
                S.WorstRatio <= 1 ? "met" : "missed", S.Coverage,
                S.Coverage >= 70 && S.Coverage <= 90 ? "met" : "missed", S.At[0], S.At[1], S.At[2],
                S.Former);
}

// Three months of heavy use, three light, a month that turns from middle to heavy on the 12th,
// heavy with a holiday away, then light again: each month judged on its 10th and its 20th.
void PrintHouseholdBacktest(std::uint64_t Seed, const QTimeZone& Zone) {
    TRandom R(Seed);
    const THousehold H{1.0, 1.3, 0.5, 7, 23};
    const std::vector<TMonthPlan> Plans{{2, 2, 0}, {2, 2, 0},  {2, 2, 0},  {0, 0, 0},
                                        {0, 0, 0}, {0, 0, 0},  {1, 2, 11}, {2, 2, 0},
                                        {2, 2, 0}, {2, 0, 16}, {0, 0, 0},  {0, 1, 0}};
    TMonths History;
    for (std::size_t I = 0; I < Plans.size(); ++I)
        History.push_back(MakeHouseholdMonth(
            R, H, Plans[I], QDate(2026, 1, 1).addMonths(static_cast<int>(I)), Zone));
    const QDateTime Later(QDate(2027, 6, 1), QTime(0, 0), Zone);
    std::printf("| Month | Use | Month's end | On the 10th: ours | straight line | in the range | "
                "On the 20th: ours | straight line | in the range |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    const std::array<std::vector<History::TBacktestRow>, 2> Rows{
        History::Backtest(History, Later, 10), History::Backtest(History, Later, 20)};
    const auto Name = [](int Level) {
        return std::string(LevelNames[static_cast<std::size_t>(Level)]);
    };
    for (std::size_t I = 0; I < History.size(); ++I) {
        const QString Key = History::MonthKey(History[I].back().EndedAt);
        const TMonthPlan& P = Plans[I];
        std::printf("| %s | %s | %.0f MB |", Key.toUtf8().constData(),
                    (P.From == P.To ? Name(P.To) : Name(P.From) + " to " + Name(P.To)).c_str(),
                    History[I].back().TotalBytes() / MiB);
        for (const auto& OfDay : Rows) {
            const auto Row = std::find_if(OfDay.begin(), OfDay.end(),
                                          [&](const auto& R) { return R.Month == Key; });
            if (Row == OfDay.end()) {
                std::printf(" - | - | - |");
                continue;
            }
            const double Straight = StraightLineMB(*UpToDay(History[I], Row->Day));
            std::printf(" %.0f MB (%.0f %%) | %.0f %% | %s |", Row->MonthEndMB, Row->ErrorPercent(),
                        100 * std::abs(Straight - Row->ActualMB) / Row->ActualMB,
                        Row->LowMB ? (Row->Inside() ? "yes" : "no") : "-");
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    // The corpora live in the program's home zone, summer time included.
    qputenv("TZ", "Europe/Zagreb");
    const QTimeZone Zone("Europe/Zagreb");
    int Arg = 1;
    const bool Brief = argc > Arg && std::strcmp(argv[Arg], "--brief") == 0;
    Arg += Brief;
    const std::uint64_t Seed = argc > Arg ? std::strtoull(argv[Arg], nullptr, 10) : 20261217;

    struct TCorpus {
        const char* Name;
        const char* Who;
        const char* What;
        int Users, Months;
        TMonths (*Make)(TRandom&, int, const QTimeZone&);
        std::uint64_t SeedLift;
    };
    const std::array<TCorpus, 2> Corpora{
        {{"steady", "users", "each at one level", 60, 6, SteadyUser, 0},
         {"changing", "households", "in spells of light, middle and heavy use", 60, 12,
          ChangingHousehold, 1}}};
    std::vector<TSummary> Summaries;
    for (const TCorpus& C : Corpora) {
        TRandom R(Seed + C.SeedLift);
        TByDay ByDay{};
        for (int U = 0; U < C.Users; ++U)
            JudgeUser(C.Make(R, C.Months, Zone), ByDay);
        Summaries.push_back(Summarize(ByDay));
        if (Brief)
            continue;
        std::printf("Corpus \"%s\": %d %s x %d months, %s; hourly checks; seed %llu\n\n", C.Name,
                    C.Users, C.Who, C.Months, C.What, static_cast<unsigned long long>(Seed));
        PrintTable(ByDay);
        std::printf("\n");
    }
    std::printf("Days 7 to 25 (goals: mean <= 0.80 x the straight line's, no day above 1.00 x, "
                "70 to 90 %% inside the range)\n\n"
                "| Corpus | Seed | Mean / straight | Worst day | In the range | Day 7 | Day 14 | "
                "Day 21 | Former rule |\n|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t I = 0; I < Corpora.size(); ++I)
        PrintSummary(Corpora[I].Name, Seed, Summaries[I]);
    if (!Brief) {
        std::printf("\nA changing household, each month projected on its 10th and its 20th "
                    "(the error against the month's last check):\n\n");
        PrintHouseholdBacktest(Seed, Zone);
    }
    return 0;
}

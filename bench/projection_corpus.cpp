// How well the month's projection guesses the month's end, on a generated corpus of users and
// months: for days 3 to 28 the mean absolute error of our projection, of the straight line
// (month so far / time so far x month) and of the former rule (the pace of the last week), and
// how often the month's end fell inside the range. The corpus is the same on every run.
// Usage: bench_projection_corpus [USERS [MONTHS [SEED]]], default 60 users of 6 months; the
// range's width was set on the default seed, so another seed shows it was not merely fitted.

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Projection.h"

namespace {

using History::TStoredCheck;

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

} // namespace

int main(int argc, char** argv) {
    // The corpus lives in the program's home zone, summer time included.
    qputenv("TZ", "Europe/Zagreb");
    const QTimeZone Zone("Europe/Zagreb");
    const int Users = argc > 1 ? std::atoi(argv[1]) : 60;
    const int Months = argc > 2 ? std::atoi(argv[2]) : 6;
    const std::uint64_t Seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261217;
    constexpr int FirstDay = 3, LastDay = 28;
    std::array<TDayFigures, LastDay + 1> ByDay{};

    TRandom R(Seed);
    for (int U = 0; U < Users; ++U) {
        const TUser User = MakeUser(R);
        std::vector<std::vector<TStoredCheck>> History;
        for (int Index = 0; Index < Months; ++Index) {
            const QDate First = QDate(2026, 1, 1).addMonths(Index);
            History.push_back(MakeMonth(R, User, First, Zone));
            const std::vector<TStoredCheck>& Month = History.back();
            const double Actual = Month.back().TotalBytes() / MiB;
            std::vector<TStoredCheck> Earlier;
            for (int Back = std::max(0, Index - 3); Back < Index; ++Back)
                Earlier.insert(Earlier.end(), History[static_cast<std::size_t>(Back)].begin(),
                               History[static_cast<std::size_t>(Back)].end());
            for (int Day = FirstDay; Day <= LastDay; ++Day) {
                // The checks up to the last one of the day; none on a day of the gap.
                const auto End = std::find_if(Month.begin(), Month.end(), [&](const auto& C) {
                    return C.EndedAt.toLocalTime().date().day() > Day;
                });
                if (End == Month.begin() ||
                    std::prev(End)->EndedAt.toLocalTime().date().day() != Day)
                    continue;
                const std::vector<TStoredCheck> SoFar(Month.begin(), End);
                const auto Out = History::ProjectMonth(SoFar, 0, Earlier);
                if (!Out.Projection)
                    continue;
                const auto Error = [&](double MB) { return std::abs(MB - Actual) / Actual; };
                TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
                F.Ours += Error(Out.Projection->MonthEndMB);
                F.Straight += Error(StraightLineMB(SoFar));
                F.Former += Error(*WeekPaceMB(SoFar));
                ++F.Projections;
                if (const auto& Range = Out.Projection->Range) {
                    ++F.WithRange;
                    F.Inside += Actual >= Range->LowMB && Actual <= Range->HighMB;
                }
            }
        }
    }

    std::printf("Corpus: %d users x %d months of hourly checks, seed %llu\n\n", Users, Months,
                static_cast<unsigned long long>(Seed));
    std::printf("| Day | Months | Our error | Straight line | Ours / straight | Former rule | "
                "In the range |\n|---|---|---|---|---|---|---|\n");
    TDayFigures Middle;
    double WorstRatio = 0;
    int WorstDay = 0;
    for (int Day = FirstDay; Day <= LastDay; ++Day) {
        const TDayFigures& F = ByDay[static_cast<std::size_t>(Day)];
        if (F.Projections == 0)
            continue;
        const double N = F.Projections;
        const double Ratio = F.Ours / F.Straight;
        std::printf("| %d | %d | %.1f %% | %.1f %% | %.2f | %.1f %% | %.0f %% |\n", Day,
                    F.Projections, 100 * F.Ours / N, 100 * F.Straight / N, Ratio,
                    100 * F.Former / N, F.WithRange ? 100.0 * F.Inside / F.WithRange : 0.0);
        if (Day >= 7 && Day <= 25) {
            Middle.Ours += F.Ours / N;
            Middle.Straight += F.Straight / N;
            Middle.Former += F.Former / N;
            Middle.WithRange += F.WithRange;
            Middle.Inside += F.Inside;
            if (Ratio > WorstRatio) {
                WorstRatio = Ratio;
                WorstDay = Day;
            }
        }
    }
    const double Ratio = Middle.Ours / Middle.Straight;
    const double Coverage = Middle.WithRange ? 100.0 * Middle.Inside / Middle.WithRange : 0;
    std::printf("\nDays 7 to 25: our mean error %.2f x the straight line's (goal <= 0.80: %s); "
                "worst day %d at %.2f x (goal <= 1: %s); the former rule %.2f x; in the range "
                "%.1f %% (goal 70 to 90 %%: %s)\n",
                Ratio, Ratio <= 0.8 ? "met" : "missed", WorstDay, WorstRatio,
                WorstRatio <= 1 ? "met" : "missed", Middle.Former / Middle.Straight, Coverage,
                Coverage >= 70 && Coverage <= 90 ? "met" : "missed");
    return 0;
}

#include "Projection.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <utility>

#include "HabitChange.h"

namespace History {

namespace {

constexpr double SecondsPerDay = 86400.0;
// A day counts towards the pace up to this many times the third quartile of the days it is
// judged with, above a weekend's or a busy week's usual lift.
constexpr double DayCapQuartiles = 3;
// From this many whole days on, the month's own days set its cap, unless they are mostly
// nothing.
constexpr std::size_t OwnCapDays = 3;
// The month's last days, today included, set beside its earlier ones.
constexpr double RecentDays = 7;
// The earlier months weigh at most as much as this many days of the month.
constexpr double EarlierWeightDays = 14;
// How far a pace strays from the one before it without a change of habit (log scale).
constexpr double HabitDrift = 0.3;
// The habit reading: the chance that a household's habit changes from one day to the next, how
// far (log scale) a new habit's level may be from the household's usual one, a day's least
// spread around its habit's level (log scale), and the traffic below which a day counts as
// quiet whatever it carried.
constexpr double HabitChangeChance = 0.01;
constexpr double NewHabitSpread = 1.5;
constexpr double LeastDaySpread = 0.25;
constexpr double QuietDayMB = 1;
// The habit reading's share of the pace; the rest is the steady reading's.
constexpr double HabitShare = 0.7;
// How far the pace may still move before the month ends (relative).
constexpr double PaceDrift = 0.5;
// A typical household's day, its variance relative to its month's pace, and how many
// observations' worth that guess counts as.
constexpr double TypicalVariance = 0.5;
constexpr double TypicalFreedom = 3;
// Checks this many days apart or more make an observation.
constexpr double ObservationMinimumDays = 0.75;
// Observations beyond each month's first that a range needs.
constexpr double RangeMinimumFreedom = 2;
// The range's half-width in standard deviations (on the log scale) from many observations:
// 1.28 for a true 80 % interval, widened because heavy days come in runs.
constexpr double RangeDeviations = 1.6;

QDateTime Midnight(QDate Day, const QDateTime& Like) {
    switch (Like.timeSpec()) {
    case Qt::TimeZone:
        return QDateTime(Day, QTime(0, 0), Like.timeZone());
    case Qt::OffsetFromUTC:
        return QDateTime(Day, QTime(0, 0), Qt::OffsetFromUTC, Like.offsetFromUtc());
    case Qt::UTC:
        return QDateTime(Day, QTime(0, 0), Qt::UTC);
    case Qt::LocalTime:
        break;
    }
    return QDateTime(Day, QTime(0, 0));
}

double MB(const TStoredCheck& Check) {
    return Check.TotalBytes() / 1048576.0;
}

double Seconds(const QDateTime& From, const QDateTime& To) {
    return static_cast<double>(From.msecsTo(To)) / 1000.0;
}

} // namespace

QDateTime MonthStart(const QDateTime& Moment) {
    const QDate Day = Moment.date();
    return Midnight(QDate(Day.year(), Day.month(), 1), Moment);
}

QDateTime NextMonthStart(const QDateTime& Moment) {
    const QDate Day = Moment.date();
    return Midnight(QDate(Day.year(), Day.month(), 1).addMonths(1), Moment);
}

QDateTime LocalMoment(const QDateTime& Moment) {
    return Moment.timeSpec() == Qt::OffsetFromUTC ? Moment.toLocalTime() : Moment;
}

QString MonthKey(const QDateTime& Moment) {
    return Moment.toLocalTime().toString(QStringLiteral("yyyy-MM"));
}

namespace {

// A stretch between two checks: what the history observed, as opposed to the days read off
// the straight line between them.
struct TSpan {
    double MB = 0, Days = 0;
};

// What one month of the history shows: its whole days and its observed stretches.
struct TMonthSeen {
    std::vector<double> Days;
    std::vector<TSpan> Spans;
};

// The month's stretches from its start (0 MB) from check to check, each at least most of a
// day long; a total that went down counts as no traffic.
std::vector<TSpan> ObservedSpans(const std::vector<TStoredCheck>& MonthChecks) {
    if (MonthChecks.empty())
        return {};
    QDateTime From = MonthStart(LocalMoment(MonthChecks.back().EndedAt));
    double FromMB = 0;
    std::vector<TSpan> Spans;
    for (const TStoredCheck& Check : MonthChecks) {
        const double Days = Seconds(From, Check.EndedAt) / SecondsPerDay;
        if (Days < ObservationMinimumDays)
            continue;
        Spans.push_back({std::max(0.0, MB(Check) - FromMB), Days});
        From = Check.EndedAt;
        FromMB = MB(Check);
    }
    return Spans;
}

TMonthSeen Seen(const std::vector<TStoredCheck>& MonthChecks) {
    return {WholeDaysMB(MonthChecks), ObservedSpans(MonthChecks)};
}

// The earlier months, month by month.
std::vector<TMonthSeen> EarlierMonths(const std::vector<TStoredCheck>& EarlierChecks) {
    std::vector<TMonthSeen> Months;
    std::vector<TStoredCheck> Month;
    QDateTime MonthEnd;
    const auto Flush = [&] {
        if (!Month.empty())
            Months.push_back(Seen(Month));
        Month.clear();
    };
    for (const TStoredCheck& Check : EarlierChecks) {
        if (Month.empty() || Check.EndedAt >= MonthEnd) {
            Flush();
            MonthEnd = NextMonthStart(LocalMoment(Check.EndedAt));
        }
        Month.push_back(Check);
    }
    Flush();
    return Months;
}

double Quantile(std::vector<double> Values, double Q) {
    if (Values.empty())
        return 0;
    const auto K = static_cast<std::size_t>(std::floor(Q * static_cast<double>(Values.size() - 1)));
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(K), Values.end());
    return Values[K];
}

double CappedSum(std::span<const double> Values, double Cap) {
    double Sum = 0;
    for (const double V : Values)
        Sum += std::min(V, Cap);
    return Sum;
}

// A day counts towards a pace up to a few times the third quartile of the days it is judged
// with; days mostly of nothing cap nothing.
double DayCap(const std::vector<double>& Days) {
    const double Cap = DayCapQuartiles * Quantile(Days, 0.75);
    return Cap > 0 ? Cap : std::numeric_limits<double>::infinity();
}

// The day-to-day spread relative to each month's own pace, pooled over the months: a stretch
// of k days with T MB, in a month of m MB a day, adds (T / m - k)^2 / k, and each month's
// observations beyond the first are its degrees of freedom. A typical household's spread counts
// as a few observations more, so that a spread read off few observations leans on it and the
// range from them is wider for the doubt, never narrower.
struct TSpread {
    double Variance = 0;
    double Observed = 0; // the degrees of freedom the observations give
    double Freedom() const { return Observed + TypicalFreedom; }
};

TSpread RelativeSpread(const std::vector<const std::vector<TSpan>*>& Months) {
    double Squares = 0, Observed = 0;
    for (const auto* Spans : Months) {
        double MB = 0, Days = 0;
        for (const TSpan& S : *Spans) {
            MB += S.MB;
            Days += S.Days;
        }
        if (Spans->size() < 2 || MB <= 0)
            continue;
        const double PerDay = MB / Days;
        for (const TSpan& S : *Spans)
            Squares += (S.MB / PerDay - S.Days) * (S.MB / PerDay - S.Days) / S.Days;
        Observed += static_cast<double>(Spans->size() - 1);
    }
    return {(Squares + TypicalFreedom * TypicalVariance) / (Observed + TypicalFreedom), Observed};
}

// The one-sided 90 % quantile of Student's t over the normal's (Cornish-Fisher, within 2 % from
// one degree of freedom on): how much wider a range from few observations must be.
double FewObservationsFactor(double Freedom) {
    constexpr double Z = 1.2815515655446004;
    const double Z3 = Z * Z * Z;
    const double Z5 = Z3 * Z * Z;
    const double T =
        Z + (Z3 + Z) / (4 * Freedom) + (5 * Z5 + 16 * Z3 + 3 * Z) / (96 * Freedom * Freedom);
    return T / Z;
}

double NormalUpperTail(double Z) {
    return 0.5 * std::erfc(Z / std::sqrt(2.0));
}

// A pace and the days it rests on.
struct TEvidence {
    double MBPerDay = 0, Days = 0;
};

// Newer evidence beside older: the older weighs its days, at most MaxOlderDays, while the two
// agree, and less as the newer pace departs from it by more than a habit's drift and the
// doubt of paces read off few days allow (exp(-z^2 / 2), z the log of their ratio over that
// doubt): a pace a tenth or ten times the older one is the newer evidence's own.
TEvidence Blend(TEvidence Newer, TEvidence Older, double MaxOlderDays, double Variance) {
    if (Older.Days <= 0 || Newer.Days <= 0)
        return Older.Days > 0 ? Older : Newer;
    double Weight = std::min(Older.Days, MaxOlderDays);
    if (Newer.MBPerDay > 0 && Older.MBPerDay > 0) {
        const double Z2 = std::pow(std::log(Newer.MBPerDay / Older.MBPerDay), 2) /
                          (HabitDrift * HabitDrift + Variance / Newer.Days + Variance / Older.Days);
        Weight *= std::exp(-Z2 / 2);
    } else if (Newer.MBPerDay > 0 || Older.MBPerDay > 0) {
        Weight = 0;
    }
    const double Days = Newer.Days + Weight;
    return {(Newer.Days * Newer.MBPerDay + Weight * Older.MBPerDay) / Days, Days};
}

// The month's pace from its whole days and today so far (Elapsed days in all), each capped:
// its last days set beside its earlier ones.
TEvidence MonthPace(const std::vector<double>& Days, double Today, double Elapsed, double Cap,
                    double Variance) {
    const double TodayPart = std::max(0.0, Elapsed - static_cast<double>(Days.size()));
    const auto Recent = static_cast<std::size_t>(
        std::clamp(std::floor(RecentDays - TodayPart), 0.0, static_cast<double>(Days.size())));
    const std::size_t Older = Days.size() - Recent;
    const double RecentDaysCount = static_cast<double>(Recent) + TodayPart;
    const TEvidence New{(CappedSum(std::span(Days).subspan(Older), Cap) + std::min(Today, Cap)) /
                            RecentDaysCount,
                        RecentDaysCount};
    if (Older == 0)
        return New;
    const TEvidence Old{CappedSum(std::span(Days).first(Older), Cap) / static_cast<double>(Older),
                        static_cast<double>(Older)};
    return Blend(New, Old, Old.Days, Variance);
}

// What the projection reads off the month so far and the months before it.
struct TReading {
    std::vector<double> Days, EarlierDays; // whole days, of the month and of the months before
    double TodayMB = 0;                    // today so far: a day like the others
    TSpread Spread;
    // The heaviest day the history allows: a stretch of several days between two checks may
    // have carried all of its traffic on one of them.
    double HeaviestMB = 0;
};

TReading Read(const std::vector<TStoredCheck>& MonthChecks,
              const std::vector<TStoredCheck>& EarlierChecks, double UsedMB) {
    TReading R;
    const TMonthSeen This = Seen(MonthChecks);
    const std::vector<TMonthSeen> Before = EarlierMonths(EarlierChecks);
    R.Days = This.Days;
    R.TodayMB = std::max(0.0, UsedMB - std::accumulate(R.Days.begin(), R.Days.end(), 0.0));
    R.HeaviestMB = R.TodayMB;
    std::vector<const std::vector<TSpan>*> Spans{&This.Spans};
    for (const TMonthSeen& Month : Before) {
        R.EarlierDays.insert(R.EarlierDays.end(), Month.Days.begin(), Month.Days.end());
        Spans.push_back(&Month.Spans);
    }
    for (const auto* Some : Spans)
        for (const TSpan& S : *Some)
            R.HeaviestMB = std::max(R.HeaviestMB, S.MB);
    for (const auto* Some : {&R.Days, &R.EarlierDays})
        for (const double Day : *Some)
            R.HeaviestMB = std::max(R.HeaviestMB, Day);
    R.Spread = RelativeSpread(Spans);
    return R;
}

// Days capped as a pace counts them, but a day above the cap followed by another (NextMB after
// the last) is a change of habit rather than a one-off download, and counts whole.
std::vector<double> CountedDays(const std::vector<double>& Days, double Cap, double NextMB) {
    std::vector<double> Counted;
    Counted.reserve(Days.size());
    for (std::size_t I = 0; I < Days.size(); ++I) {
        const double Next = I + 1 < Days.size() ? Days[I + 1] : NextMB;
        Counted.push_back(Next > Cap ? Days[I] : std::min(Days[I], Cap));
    }
    return Counted;
}

// Days from the start of each of the month's first Count + 1 days to T, in real time, so that a
// day of 23 or 25 hours is one.
std::vector<double> DaysSinceMidnights(const QDateTime& T, std::size_t Count) {
    std::vector<double> Since;
    Since.reserve(Count + 1);
    const QDate First = MonthStart(T).date();
    for (std::size_t I = 0; I <= Count; ++I)
        Since.push_back(Seconds(Midnight(First.addDays(static_cast<qint64>(I)), T), T) /
                        SecondsPerDay);
    return Since;
}

// A household's days on the log scale, and the habits they are taken to run in.
std::pair<std::vector<double>, THabitModel> HabitModelOf(const std::vector<double>& Days) {
    std::vector<double> Logs;
    Logs.reserve(Days.size());
    for (const double Day : Days)
        Logs.push_back(std::log(std::max(Day, QuietDayMB)));
    const THabitModel Model{DayToDayVariance(Logs, LeastDaySpread * LeastDaySpread),
                            std::accumulate(Logs.begin(), Logs.end(), 0.0) /
                                static_cast<double>(Logs.size()),
                            NewHabitSpread * NewHabitSpread, HabitChangeChance};
    return {std::move(Logs), Model};
}

// The habit reading: any day of the earlier months or of the month may be the first of the
// present habit, and the pace is that of the days since (the earlier months' at most as many
// days as they may weigh, today's part included), weighed by the chance that it began there.
TEvidence HabitPace(const TReading& R, const QDateTime& T, double Cap) {
    const double TodayMB = std::min(R.TodayMB, Cap);
    std::vector<double> Days = CountedDays(R.EarlierDays, DayCap(R.EarlierDays), 0);
    const std::size_t Earlier = Days.size();
    const std::vector<double> Own = CountedDays(R.Days, Cap, R.TodayMB);
    Days.insert(Days.end(), Own.begin(), Own.end());
    const std::vector<double> Since = DaysSinceMidnights(T, Own.size());
    if (Days.empty())
        return {TodayMB / Since[0], Since[0]};
    const auto [Logs, Model] = HabitModelOf(Days);
    const std::vector<double> Chances = HabitRunChances(Logs, Model);
    TEvidence Pace;
    double MB = TodayMB, OldMB = 0, OldDays = 0;
    for (std::size_t Run = 1; Run <= Days.size(); ++Run) {
        const std::size_t I = Days.size() - Run;
        if (I >= Earlier) {
            MB += Days[I];
        } else {
            OldMB += Days[I];
            OldDays += 1;
        }
        const double Old = OldDays > EarlierWeightDays ? EarlierWeightDays / OldDays : 1.0;
        const double Count = Since[I >= Earlier ? I - Earlier : 0] + Old * OldDays;
        Pace.MBPerDay += Chances[Run - 1] * (MB + Old * OldMB) / Count;
        Pace.Days += Chances[Run - 1] * Count;
    }
    return Pace;
}

// The steady reading: the month's own days, its last week beside its earlier ones, steadied by
// the earlier months' as far as it agrees with them.
TEvidence SteadyPace(const TReading& R, double Elapsed, double Cap) {
    TEvidence Pace = MonthPace(R.Days, R.TodayMB, Elapsed, Cap, R.Spread.Variance);
    if (!R.EarlierDays.empty()) {
        const auto Count = static_cast<double>(R.EarlierDays.size());
        Pace = Blend(Pace, {CappedSum(R.EarlierDays, DayCap(R.EarlierDays)) / Count, Count},
                     EarlierWeightDays, R.Spread.Variance);
    }
    return Pace;
}

// MB a day for the rest of the month and the days it rests on: the month's own days, capped
// (a one-off download of several GB says nothing of the days to come), read two ways, one
// quick to follow a change of habit and one slow to give up a habit for a quiet week, and never
// above the heaviest day seen.
TEvidence PaceOf(const TReading& R, const QDateTime& T, double Elapsed) {
    std::vector<double> All = R.EarlierDays;
    All.insert(All.end(), R.Days.begin(), R.Days.end());
    const double Own =
        R.Days.size() >= OwnCapDays ? DayCap(R.Days) : std::numeric_limits<double>::infinity();
    const double Cap = std::isfinite(Own) ? Own : DayCap(All);
    const TEvidence Habit = HabitPace(R, T, Cap);
    const TEvidence Steady = SteadyPace(R, Elapsed, Cap);
    const auto Share = [](double H, double S) { return HabitShare * H + (1 - HabitShare) * S; };
    return {std::min(Share(Habit.MBPerDay, Steady.MBPerDay), R.HeaviestMB),
            Share(Habit.Days, Steady.Days)};
}

// The month's remaining traffic is taken as log-normal around the projection: it cannot go
// below nothing and a heavy day lifts it more than a light one lowers it. Its variance is that
// of the remaining days' sum (D v r^2) and of the pace itself (D^2 r^2 (v / n + drift^2)),
// v the observed spread of a day relative to its month's pace.
TProjectionRange RangeOf(const TProjection& P, const TReading& In, double PaceDays, double LimitMB,
                         const QDateTime& End) {
    const double U = P.UsedMB;
    const double Rest = P.MonthEndMB - U;
    const double R2 = P.RateMBPerDay * P.RateMBPerDay;
    const double SecondsLeft = Seconds(P.At, End);
    const double DaysLeft = SecondsLeft / SecondsPerDay;
    const double V = In.Spread.Variance;
    const double Var =
        DaysLeft * V * R2 + DaysLeft * DaysLeft * R2 * (V / PaceDays + PaceDrift * PaceDrift);
    // Every day left as heavy as the heaviest the history has seen: the most that is plausible.
    const double Ceiling = U + In.HeaviestMB * DaysLeft;
    const double S = Rest > 0 ? std::sqrt(std::log1p(Var / (Rest * Rest))) : 0.0;
    const double K = RangeDeviations * FewObservationsFactor(In.Spread.Freedom());

    TProjectionRange R;
    R.LowMB = U + Rest * std::exp(-K * S);
    R.HighMB = std::max(P.MonthEndMB, std::min(U + Rest * std::exp(K * S), Ceiling));
    const double L = LimitMB;
    if (L > 0) {
        if (U >= L)
            R.LimitChance = 1.0;
        else if (L >= Ceiling || Rest <= 0)
            R.LimitChance = 0.0;
        else if (S == 0)
            R.LimitChance = P.MonthEndMB >= L ? 1.0 : 0.0;
        else
            R.LimitChance = NormalUpperTail(std::log((L - U) / Rest) / S);
    }
    if (P.LimitCrossing) {
        const auto CrossingAt = [&](double EndMB) {
            return P.At.addMSecs(std::llround((L - U) / (EndMB - U) * SecondsLeft * 1000.0));
        };
        R.CrossingFrom = CrossingAt(R.HighMB);
        R.CrossingTo = R.LowMB > L ? CrossingAt(R.LowMB) : End.addSecs(-1);
    }
    return R;
}

// Whole days left in the month counting Moment's day as one.
int DaysLeftCountingToday(const QDateTime& Moment) {
    return Moment.date().daysInMonth() - Moment.date().day() + 1;
}

TProjectionOutcome Project(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB,
                           const std::vector<TStoredCheck>& EarlierChecks,
                           std::optional<QDateTime> Until) {
    if (MonthChecks.empty())
        return {std::nullopt, TNoProjection::NoCheckThisMonth};
    const TStoredCheck& Latest = MonthChecks.back();
    const QDateTime T = LocalMoment(Latest.EndedAt);
    const QDateTime Start = MonthStart(T);
    const QDateTime End = Until ? std::clamp(*Until, T, NextMonthStart(T)) : NextMonthStart(T);
    const double E = Seconds(Start, T) / SecondsPerDay;
    if (E < 1)
        return {std::nullopt, TNoProjection::FirstDay};
    const double U = MB(Latest);
    // A total that went down in the last week: the portal corrected or reset it, and no pace
    // read across that is sound.
    const QDateTime WeekAgo = std::max(Start, T.addSecs(qint64{-7} * 86400));
    for (const TStoredCheck& Check : MonthChecks)
        if (Check.EndedAt >= WeekAgo && MB(Check) > U)
            return {std::nullopt, TNoProjection::CounterReset};

    const TReading Reading = Read(MonthChecks, EarlierChecks, U);
    const TEvidence Pace = PaceOf(Reading, T, E);
    const double Rate = Pace.MBPerDay;
    if (!std::isfinite(Rate))
        return {std::nullopt, TNoProjection::CounterReset};

    TProjection P;
    P.At = T;
    P.UsedMB = U;
    P.RateMBPerDay = Rate;
    P.MonthEndMB = U + Rate * Seconds(T, End) / SecondsPerDay;
    const double L = LimitMB;
    if (L > 0 && U < L) {
        P.DailyBudgetMB = (L - U) / DaysLeftCountingToday(T);
        if (L < P.MonthEndMB)
            P.LimitCrossing = T.addMSecs(std::llround((L - U) / Rate * SecondsPerDay * 1000.0));
    }
    P.LimitPassed = L > 0 && U >= L;
    if (Reading.Spread.Observed >= RangeMinimumFreedom)
        P.Range = RangeOf(P, Reading, Pace.Days, L, End);
    return {P, TNoProjection::None};
}

} // namespace

TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks,
                                std::int32_t LimitMB) {
    return Project(MonthChecks, LimitMB, {}, std::nullopt);
}

TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB,
                                const std::vector<TStoredCheck>& EarlierChecks) {
    return Project(MonthChecks, LimitMB, EarlierChecks, std::nullopt);
}

TProjectionOutcome ProjectMonthUntil(const std::vector<TStoredCheck>& MonthChecks,
                                     const std::vector<TStoredCheck>& EarlierChecks,
                                     const QDateTime& Until) {
    return Project(MonthChecks, 0, EarlierChecks, Until);
}

std::vector<double> WholeDaysMB(const std::vector<TStoredCheck>& MonthChecks) {
    if (MonthChecks.empty())
        return {};
    const QDateTime Start = MonthStart(LocalMoment(MonthChecks.back().EndedAt));
    // (milliseconds since the month began, the month's total so far)
    std::vector<std::pair<qint64, double>> Line{{0, 0.0}};
    for (const TStoredCheck& Check : MonthChecks) {
        const qint64 Ms = Start.msecsTo(Check.EndedAt);
        if (Ms < Line.back().first)
            continue;
        Line.emplace_back(Ms, std::max(Line.back().second, MB(Check)));
    }
    std::vector<double> Days;
    double Previous = 0;
    std::size_t Segment = 1;
    for (int Day = 1;; ++Day) {
        const qint64 Ms = Start.msecsTo(Midnight(Start.date().addDays(Day), Start));
        if (Ms > Line.back().first)
            break;
        while (Line[Segment].first < Ms)
            ++Segment;
        const auto& [Ms0, MB0] = Line[Segment - 1];
        const auto& [Ms1, MB1] = Line[Segment];
        const double Total = Ms1 == Ms0 ? MB1
                                        : MB0 + (MB1 - MB0) * static_cast<double>(Ms - Ms0) /
                                                    static_cast<double>(Ms1 - Ms0);
        Days.push_back(Total - Previous);
        Previous = Total;
    }
    return Days;
}

} // namespace History

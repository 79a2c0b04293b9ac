#include "Projection.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace History {

namespace {

constexpr double SecondsPerDay = 86400.0;
// A day counts towards the pace up to this many times the history's third quartile of days,
// above a weekend's or a busy week's usual lift.
constexpr double DayCapQuartiles = 3;
// The earlier months weigh as much as this many days of the month.
constexpr double EarlierWeightDays = 14;
// Fewer whole days than this in the history say too little of its spread for a range.
constexpr std::size_t RangeMinimumDays = 3;
// The range's half-width in standard deviations (on the log scale): 1.28 for a true 80 %
// interval, widened because a heavy day is seldom alone; set on bench_projection_corpus so
// that 8 months in 10 end inside.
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

// Earlier months' whole days, month by month.
std::vector<double> EarlierDaysMB(const std::vector<TStoredCheck>& EarlierChecks) {
    std::vector<double> Days;
    std::vector<TStoredCheck> Month;
    QDateTime MonthEnd;
    const auto Flush = [&] {
        const auto Whole = WholeDaysMB(Month);
        Days.insert(Days.end(), Whole.begin(), Whole.end());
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
    return Days;
}

double Quantile(std::vector<double> Values, double Q) {
    if (Values.empty())
        return 0;
    const auto K = static_cast<std::size_t>(std::floor(Q * static_cast<double>(Values.size() - 1)));
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(K), Values.end());
    return Values[K];
}

double Mean(const std::vector<double>& Values) {
    return Values.empty() ? 0
                          : std::accumulate(Values.begin(), Values.end(), 0.0) /
                                static_cast<double>(Values.size());
}

double Variance(const std::vector<double>& Values) {
    if (Values.size() < 2)
        return 0;
    const double Mu = Mean(Values);
    double Sum = 0;
    for (const double V : Values)
        Sum += (V - Mu) * (V - Mu);
    return Sum / static_cast<double>(Values.size() - 1);
}

double CappedMean(const std::vector<double>& Values, double Cap) {
    double Sum = 0;
    for (const double V : Values)
        Sum += std::min(V, Cap);
    return Values.empty() ? 0 : Sum / static_cast<double>(Values.size());
}

double NormalUpperTail(double Z) {
    return 0.5 * std::erfc(Z / std::sqrt(2.0));
}

// MB a day for the rest of the month: the month so far, less what its days carried beyond a
// few busy days (a one-off download of several GB says nothing of the days to come), and
// while the month is young steadied by the earlier months' days, capped alike.
double PaceMBPerDay(double UsedMB, double ElapsedDays, const std::vector<double>& Days,
                    const std::vector<double>& Before, const std::vector<double>& All) {
    const double Cap = DayCapQuartiles * Quantile(All, 0.75);
    double Excess = 0;
    for (const double Day : Days)
        Excess += std::max(0.0, Day - Cap);
    const double Rate = std::max(0.0, UsedMB - Excess) / ElapsedDays;
    if (Before.empty())
        return Rate;
    return (ElapsedDays * Rate + EarlierWeightDays * CappedMean(Before, Cap)) /
           (ElapsedDays + EarlierWeightDays);
}

// The month's remaining traffic is taken as log-normal around the projection: it cannot go
// below nothing and a heavy day lifts it more than a light one lowers it. Its variance is that
// of the remaining days' sum (D sigma^2) and of the pace itself (D^2 sigma^2 / Weight), sigma^2
// the spread of the history's whole days All.
TProjectionRange RangeOf(const TProjection& P, const std::vector<double>& All, double Weight,
                         double LimitMB, const QDateTime& MonthEnd) {
    const double U = P.UsedMB;
    const double Rest = P.MonthEndMB - U;
    const double SecondsLeft = static_cast<double>(P.At.msecsTo(MonthEnd)) / 1000.0;
    const double DaysLeft = SecondsLeft / SecondsPerDay;
    const double Sigma2 = Variance(All);
    const double Var = DaysLeft * Sigma2 + DaysLeft * DaysLeft * Sigma2 / std::max(Weight, 1.0);
    // Every day left as heavy as the heaviest the history has seen: the most that is plausible.
    const double Ceiling = U + *std::max_element(All.begin(), All.end()) * DaysLeft;
    const double S = Rest > 0 ? std::sqrt(std::log1p(Var / (Rest * Rest))) : 0.0;

    TProjectionRange R;
    R.LowMB = U + Rest * std::exp(-RangeDeviations * S);
    R.HighMB = std::max(P.MonthEndMB, std::min(U + Rest * std::exp(RangeDeviations * S), Ceiling));
    const double L = LimitMB;
    if (L > 0) {
        if (U >= L)
            R.LimitChance = 1.0;
        else if (L >= Ceiling || Rest <= 0)
            R.LimitChance = 0.0;
        else if (S == 0)
            R.LimitChance = P.MonthEndMB > L ? 1.0 : 0.0;
        else
            R.LimitChance = NormalUpperTail(std::log((L - U) / Rest) / S);
    }
    if (P.LimitCrossing) {
        const auto CrossingAt = [&](double EndMB) {
            return P.At.addMSecs(std::llround((L - U) / (EndMB - U) * SecondsLeft * 1000.0));
        };
        R.CrossingFrom = CrossingAt(R.HighMB);
        R.CrossingTo = R.LowMB > L ? CrossingAt(R.LowMB) : MonthEnd.addSecs(-1);
    }
    return R;
}

} // namespace

TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks,
                                std::int32_t LimitMB) {
    return ProjectMonth(MonthChecks, LimitMB, {});
}

TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks, std::int32_t LimitMB,
                                const std::vector<TStoredCheck>& EarlierChecks) {
    if (MonthChecks.empty())
        return {std::nullopt, TNoProjection::NoCheckThisMonth};
    const TStoredCheck& Latest = MonthChecks.back();
    const QDateTime T = LocalMoment(Latest.EndedAt);
    const QDateTime Start = MonthStart(T);
    const double E = Seconds(Start, T);
    const double M = Seconds(Start, NextMonthStart(T));
    if (E < SecondsPerDay)
        return {std::nullopt, TNoProjection::FirstDay};
    const double U = MB(Latest);
    // A total that went down in the last week: the portal corrected or reset it, and no pace
    // read across that is sound.
    const QDateTime WeekAgo = std::max(Start, T.addSecs(qint64{-7} * 86400));
    for (const TStoredCheck& Check : MonthChecks)
        if (Check.EndedAt >= WeekAgo && MB(Check) > U)
            return {std::nullopt, TNoProjection::CounterReset};

    const std::vector<double> Days = WholeDaysMB(MonthChecks);
    const std::vector<double> Before = EarlierDaysMB(EarlierChecks);
    std::vector<double> All = Before;
    All.insert(All.end(), Days.begin(), Days.end());

    const double Remaining = (M - E) / SecondsPerDay;
    const double Rate = PaceMBPerDay(U, E / SecondsPerDay, Days, Before, All);
    if (!std::isfinite(Rate))
        return {std::nullopt, TNoProjection::CounterReset};

    TProjection P;
    P.At = T;
    P.UsedMB = U;
    P.RateMBPerDay = Rate;
    P.MonthEndMB = U + Rate * Remaining;
    const double L = LimitMB;
    const double RatePerSecond = Rate / SecondsPerDay;
    if (L > 0 && U < L) {
        P.DailyBudgetMB = (L - U) / Remaining;
        if (L < P.MonthEndMB)
            P.LimitCrossing = T.addMSecs(std::llround((L - U) / RatePerSecond * 1000.0));
    }
    P.LimitPassed = L > 0 && U >= L;

    if (All.size() >= RangeMinimumDays)
        P.Range = RangeOf(
            P, All, static_cast<double>(Days.size()) + (Before.empty() ? 0 : EarlierWeightDays), L,
            NextMonthStart(T));
    return {P, TNoProjection::None};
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

std::vector<double> DailyTrafficMB(const std::vector<TStoredCheck>& MonthChecks) {
    if (MonthChecks.empty())
        return {};
    const QDateTime Start = MonthStart(LocalMoment(MonthChecks.back().EndedAt));
    std::vector<double> Days(static_cast<std::size_t>(Start.date().daysInMonth()), 0.0);
    double Previous = 0;
    for (const TStoredCheck& Check : MonthChecks) {
        if (Check.EndedAt < Start)
            continue;
        const auto Day = static_cast<std::size_t>(Check.EndedAt.date().day() - 1);
        if (Day < Days.size())
            Days[Day] += std::max(0.0, MB(Check) - Previous);
        Previous = MB(Check);
    }
    return Days;
}

} // namespace History

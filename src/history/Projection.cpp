#include "Projection.h"

#include <QTimeZone>

#include <cmath>

namespace History {

namespace {

constexpr double SecondsPerDay = 86400.0;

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

QString MonthKey(const QDateTime& Moment) {
    return Moment.toLocalTime().toString(QStringLiteral("yyyy-MM"));
}

TProjectionOutcome ProjectMonth(const std::vector<TStoredCheck>& MonthChecks,
                                std::int32_t LimitMB) {
    if (MonthChecks.empty())
        return {std::nullopt, TNoProjection::NoCheckThisMonth};
    const TStoredCheck& Latest = MonthChecks.back();
    // A stored check carries a fixed offset; the month's bounds follow the local zone, summer
    // time included.
    const QDateTime T = Latest.EndedAt.timeSpec() == Qt::OffsetFromUTC
                            ? Latest.EndedAt.toLocalTime()
                            : Latest.EndedAt;
    const QDateTime Start = MonthStart(T);
    const double E = Seconds(Start, T);
    const double M = Seconds(Start, NextMonthStart(T));
    if (E < SecondsPerDay)
        return {std::nullopt, TNoProjection::FirstDay};
    const double U = MB(Latest);

    // The earliest check between a week and a day ago gives the recent pace; without one
    // the month so far does.
    double Rate = U / E;
    const QDateTime WindowFrom = T.addSecs(qint64{-7} * 86400);
    const QDateTime WindowTo = T.addSecs(-86400);
    for (const TStoredCheck& Check : MonthChecks) {
        if (Check.EndedAt < Start || Check.EndedAt < WindowFrom || Check.EndedAt > WindowTo)
            continue;
        Rate = (U - MB(Check)) / Seconds(Check.EndedAt, T);
        break;
    }
    if (!std::isfinite(Rate) || Rate < 0)
        return {std::nullopt, TNoProjection::CounterReset};

    TProjection P;
    P.At = T;
    P.UsedMB = U;
    P.RateMBPerDay = Rate * SecondsPerDay;
    P.MonthEndMB = U + Rate * (M - E);
    const double L = LimitMB;
    if (L > 0 && U < L) {
        P.DailyBudgetMB = (L - U) / ((M - E) / SecondsPerDay);
        if (L < P.MonthEndMB)
            P.LimitCrossing = T.addMSecs(std::llround((L - U) / Rate * 1000.0));
    }
    P.LimitPassed = L > 0 && U >= L;
    return {P, TNoProjection::None};
}

std::vector<double> DailyTrafficMB(const std::vector<TStoredCheck>& MonthChecks) {
    if (MonthChecks.empty())
        return {};
    const QDateTime& Last = MonthChecks.back().EndedAt;
    const QDateTime Start =
        MonthStart(Last.timeSpec() == Qt::OffsetFromUTC ? Last.toLocalTime() : Last);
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

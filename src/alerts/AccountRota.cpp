#include "AccountRota.h"

#include <algorithm>

namespace {

// A timer that fires a moment early still finds the account due.
constexpr std::chrono::seconds Slack{5};

} // namespace

void TAccountRota::SetAccounts(const QStringList& NewNames) {
    std::map<QString, TCheckSchedule> Kept;
    for (const QString& Name : NewNames) {
        TCheckSchedule& Schedule = Kept[Name];
        if (const auto Old = Schedules.find(Name); Old != Schedules.end())
            Schedule = Old->second;
        Schedule.SetAutomatic(Automatic, Interval);
    }
    Names = NewNames;
    Schedules = std::move(Kept);
}

void TAccountRota::SetAutomatic(bool On, std::chrono::minutes NewInterval) {
    Automatic = On;
    Interval = NewInterval;
    for (auto& [Name, Schedule] : Schedules)
        Schedule.SetAutomatic(On, NewInterval);
}

TCheckSchedule& TAccountRota::Schedule(const QString& Name) {
    const auto [At, New] = Schedules.try_emplace(Name);
    if (New)
        At->second.SetAutomatic(Automatic, Interval);
    return At->second;
}

const TCheckSchedule& TAccountRota::Schedule(const QString& Name) const {
    static const TCheckSchedule None;
    const auto At = Schedules.find(Name);
    return At == Schedules.end() ? None : At->second;
}

QStringList TAccountRota::Round(TReason Why, const TClockReading& Now) {
    // The timer was armed for the soonest account: that one is due whatever the clock says
    // (a clock put back, a timer a moment early), and so is any due by then.
    std::chrono::milliseconds Soonest = Interval;
    for (const QString& Name : Names)
        if (const TCheckSchedule& S = Schedule(Name); S.TimerWanted() && S.Checked())
            Soonest = std::min(Soonest, S.Remaining(Now));
    QStringList Due;
    for (const QString& Name : Names) {
        TCheckSchedule& S = Schedule(Name);
        bool Wanted = true;
        switch (Why) {
        case TReason::User:
            S.Release();
            break;
        case TReason::Timer:
            // An account added since the last round has waited long enough.
            Wanted = S.TimerWanted() && (!S.Checked() || S.Remaining(Now) <= Soonest + Slack);
            break;
        case TReason::CatchUp:
            Wanted = S.CatchUpWanted(Now);
            break;
        case TReason::Unattended:
            Wanted = !S.Stopped();
            break;
        }
        if (Wanted)
            Due << Name;
    }
    return Due;
}

bool TAccountRota::TimerWanted() const {
    return std::any_of(Names.begin(), Names.end(),
                       [this](const QString& Name) { return Schedule(Name).TimerWanted(); });
}

std::chrono::milliseconds TAccountRota::NextDelay() const {
    std::chrono::milliseconds Soonest = Interval;
    for (const QString& Name : Names)
        if (const TCheckSchedule& S = Schedule(Name); S.TimerWanted())
            Soonest = std::min(Soonest, S.NextDelay());
    return Soonest;
}

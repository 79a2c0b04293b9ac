#pragma once
// Several accounts' schedules side by side, for one timer: each account's failures, retries
// and stops are its own, so a refused login or a failing portal for one account neither stops
// nor hurries the others. Pure: every moment is handed in.

#include <QString>
#include <QStringList>

#include <chrono>
#include <map>

#include "CheckSchedule.h"

class TAccountRota {
public:
    // Unattended: a run nobody watches (a timer of the system's) that checks every account.
    enum class TReason { User, Timer, CatchUp, Unattended };

    // In the order they are checked. An account still named keeps its schedule; a new one
    // starts afresh.
    void SetAccounts(const QStringList& Names);
    const QStringList& Accounts() const { return Names; }
    void SetAutomatic(bool On, std::chrono::minutes Interval);

    TCheckSchedule& Schedule(const QString& Name);
    const TCheckSchedule& Schedule(const QString& Name) const;

    // The accounts to check now, in order: every one when the user asks (lifting their
    // stops), at the timer those due, after a wake-up those worth catching up, unattended
    // every one not stopped.
    QStringList Round(TReason Why, const TClockReading& Now);

    // The timer runs while any account wants it, every shortest delay of theirs: a round
    // then checks the accounts due, so a retry never hurries the others.
    bool TimerWanted() const;
    std::chrono::milliseconds NextDelay() const;

private:
    QStringList Names;
    std::map<QString, TCheckSchedule> Schedules;
    bool Automatic = false;
    std::chrono::minutes Interval{60};
};

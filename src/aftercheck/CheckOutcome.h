#pragma once
// A finished check as everything after it sees it, and the interface of the pieces that take
// it to the outside (a metrics file, a broker, a panel's status): one piece per output.

#include <QDateTime>
#include <QString>

#include "MonthFigures.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

using Figures::TTariffChoice;

struct TCheckOutcome {
    TThreadResult Result;
    QString Account; // the portal user name as entered
    QString Portal;  // the portal's base address
    TTariffChoice Tariff;
    Figures::TFiguresSettings Settings; // the warning share and the check interval
    QDateTime At;                       // when the check ended
    QString HistoryFile;                // the history it is recorded in
    // The account's month with this check in it, written yet or not: every output formats it.
    Figures::TMonthFigures Figures;
};

class TCheckOutput {
public:
    virtual ~TCheckOutput();
    // Names the output in its errors ("MQTT", "metrics").
    virtual QString Name() const = 0;
    // Called off the GUI thread after the check is recorded, one check at a time and in
    // order. Returns an error text for the user, or nothing when all went well; it never
    // makes the check a failed one. Must end in bounded time: the program's end waits.
    virtual QString Publish(const TCheckOutcome& Outcome) = 0;
};

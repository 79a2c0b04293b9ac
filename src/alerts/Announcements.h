#pragma once
// What a finished check gives the user to hear about, each at most once: the traffic
// warnings once per account and calendar month and an answer of the portal that cannot be
// right once per account and day (remembered across restarts by the memory),
// a refused login and a broken installation every time they happen (both stop the automatic
// checks), failing checks once per run of failures.

#include <QDate>
#include <QString>

#include <cstdint>

#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "MonthFigures.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

// Stored by number in the history database: values never change meaning.
enum class TAnnouncementKind {
    ShareReached = 1, // the month's traffic reached the warning share of the included traffic
    LimitPassed = 2,  // ... passed the included traffic
    RunOut = 3,       // the projection runs out of included traffic before the month ends
    LoginRefused = 4,
    ChecksFailing = 5,
    InstallationFault = 6,
    NoRecentSuccess = 7, // no check succeeded for a day while automatic checks are on
    AnswerSuspect = 8,   // the portal's answer cannot be right: once a day
};

// Year * 100 + month, the month the check ended in.
int YearMonthOf(TDateTime When);
// Year * 10000 + month * 100 + day, the day the check ended on: the period of a daily kind.
int YearMonthDayOf(TDateTime When);
// The period Kind is remembered for: the day for a daily kind, else the month.
int PeriodOf(TAnnouncementKind Kind, TDateTime When);

// YearMonth: the period of PeriodOf, a month or for a daily kind a day.
class TAnnouncementMemory {
public:
    virtual ~TAnnouncementMemory() = default;
    virtual bool WasAnnounced(const QString& Account, int YearMonth, TAnnouncementKind Kind) = 0;
    virtual void Remember(const QString& Account, int YearMonth, TAnnouncementKind Kind) = 0;
};

// Until the program ends only: for tests and when the history database cannot be opened.
class TMemoryAnnouncements : public TAnnouncementMemory {
public:
    bool WasAnnounced(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;
    void Remember(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;

private:
    std::set<std::tuple<QString, int, TAnnouncementKind>> Said;
};

struct TRunOutForecast {
    QDate Date;                       // the day the included traffic is used up
    std::optional<std::int64_t> Bill; // kn, the month's bill at its end, when it can be priced
};

// The run-out the month's record foresees: the crossing of the included traffic its class
// warns of (Figures::ReachedOf). The report shows the same crossing, beside its chance; a
// crossing within the month is the projection's own course passing the limit, so the month is
// then more likely than not to end above it.
std::optional<TRunOutForecast> RunOutOf(const Figures::TMonthFigures& F);

struct TAnnouncementFacts {
    QString Account;
    TThreadResult Result;
    TIniPackage Package; // names the package and prices its additional blocks in the texts
    // The month's record with the check in it: what its figures reached (its class facts)
    // decides the traffic notices.
    Figures::TMonthFigures Month;
    int FailuresInRow = 0; // other than refusals, since the last success, this check included
    // Why the portal's answer cannot be right, from the month's record; empty: nothing.
    QString SuspectReason;
};

struct TAnnouncement {
    TAnnouncementKind Kind;
    QString Summary;
    QString Body;
};

// Checks failing this many times in a row are announced (the text says "Tri").
constexpr int FailuresAnnounced = 3;

// The decision alone: WasAnnounced answers for this account and month.
std::vector<TAnnouncement>
DecideAnnouncements(const TAnnouncementFacts& Facts,
                    const std::function<bool(TAnnouncementKind)>& WasAnnounced);

// Decides and remembers the monthly and the daily ones. A kind made moot by another (the share once
// the limit is passed) is remembered without being said.
std::vector<TAnnouncement> Announce(const TAnnouncementFacts& Facts, TAnnouncementMemory& Memory);

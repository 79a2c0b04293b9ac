#pragma once
// The household as one program runs it: for every account its entry, its tariff, its
// schedule, its last result, its month's figures and its notices. A round checks the accounts
// due one after another through a runner, and every check ends through one path: the record,
// the figures, the outputs, the warnings, the lockout and the stale notice. Listeners hear
// what changed; they hold no account's state of their own.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AccountRota.h"
#include "AfterCheck.h"
#include "Announcements.h"
#include "CheckRunner.h"
#include "FurtherAccounts.h"
#include "MonthFigures.h"
#include "StaleNotice.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

class QTimer;

namespace Session {

inline const QString NoDataMessage = QStringLiteral("Nema podataka.");
inline const QString RefreshingMessage = QStringLiteral("Osvježavam podatke...");

struct TAccountState {
    TAccountEntry Entry; // with the tariff names it is priced by
    Figures::TTariffChoice Tariff;
    TThreadResult Result;
    QString Message = NoDataMessage; // stands for the result while not empty
    Figures::TMonthFigures Month;    // the month at the result; empty while Message stands
    TStaleNotice StaleNotice;
    TTrafficHistory Samples{}; // the chart's newest successful checks, once read
    bool SamplesRead = false;
};

struct TSettings {
    QString PortalAddress, CAFile;
    Figures::TFiguresSettings Figures;
    std::optional<TCheckLogPlace> Log;
    bool Record = true;      // false: the checks stay out of the history
    bool KeepSamples = true; // the chart's samples follow every check
};

class TSession : public QObject {
    Q_OBJECT
public:
    using TReason = TAccountRota::TReason;

    TSession(TAfterCheck& After, std::unique_ptr<TCheckRunner> Runner,
             std::function<TClockReading()> Clock, QObject* Parent = nullptr);
    ~TSession() override;

    void SetTariffs(const TIniBandwidths& Bandwidths, const TIniPackages& Packages);
    void SetSettings(const TSettings& New) { Settings = New; }
    const TSettings& CurrentSettings() const { return Settings; }
    // The household as stored, the first account first. An account still named keeps what it
    // showed; one added shows what the history holds of its month; one gone is forgotten, and
    // the result of its check still running is dropped.
    void SetHousehold(const std::vector<TAccountEntry>& Accounts);

    const std::vector<TAccountState>& Accounts() const { return States; }
    QStringList Names() const;
    const TAccountState* Account(const QString& Name) const;
    TAccountRota& Rota() { return Rota_; }
    const TAccountRota& Rota() const { return Rota_; }

    // A round: every account the reason makes due, one portal conversation at a time. A
    // round asked for while one runs follows it as the user's. Unattended rounds leave out an
    // account whose password was refused (in any process) until it is stored again. False
    // when nothing was started.
    bool StartRound(TReason Why);
    bool Running() const { return Running_; }
    bool Pending() const { return Pending_; }
    const QString& Checking() const { return Checking_; }

    // What the history holds of the account's month now, the shown result kept.
    void Recompose(const QString& Name);
    // The chart's samples, read from the history when first asked for.
    const TTrafficHistory& Samples(const QString& Name);
    // Shown over an account's result: no data yet, a check running; empty lets it stand.
    void SetMessage(const QString& Name, const QString& Message);
    // The user stored the account's password again: unattended checks may send it.
    void PasswordStored(const QString& Name);

    // Why an unattended round left an account out, for the user.
    static QString LockedOutText(const QString& Account);

signals:
    void RoundStarted();
    void CheckStarting(const QString& Account);
    void Progress(const QString& Account, int Step);
    // The account's check waits for another check of it, in this process or another.
    void Waiting(const QString& Account);
    // The account's result, message or figures changed.
    void FiguresChanged(const QString& Account);
    // A check of the account ended and all that follows it is done, the warnings but.
    void CheckEnded(const QString& Account);
    void Announcement(const QString& Account, const TAnnouncement& Said);
    void LockedOut(const QString& Account, const QString& Text);
    void RoundEnded();

private:
    TAccountState* Find(const QString& Name);
    void StartNext();
    void Ended(const QString& Account, const TThreadResult& Result);
    void EndCheck(TAccountState& State, const TThreadResult& Result);
    void ShowStored(TAccountState& State);
    Figures::TMonthFigures Compose(const TAccountState& State);
    void ArmMonthTurn(const Figures::TMonthFigures& Month);
    void MonthTurned();
    bool IsLockedOut(const QString& Account);

    TAfterCheck& After;
    std::unique_ptr<TCheckRunner> Runner;
    std::function<TClockReading()> Clock;
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    TSettings Settings;
    std::vector<TAccountState> States;
    TAccountRota Rota_;
    QStringList RoundLeft;
    QString Checking_;
    bool Running_ = false;
    bool Pending_ = false;
    bool Loaded = false; // the household was set once: later accounts are added ones
    QTimer* MonthTurn = nullptr;
};

// The history's record of a check as a result the views can show.
TThreadResult ResultOf(const History::TCheckRecord& Check);

} // namespace Session

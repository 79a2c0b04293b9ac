/*
 * Keeps one state per household account and runs rounds of checks. StartRound asks the rota which
 * accounts are due, StartNext hands them to the runner one at a time, and Ended chains to the next
 * until RoundLeft is empty. Every ended check passes through EndCheck, which feeds the after-check
 * pipeline, the lockout record, the schedule, the chart samples and the figures before signalling
 * listeners. Figures are recomposed from the history when the household, a message or the month
 * turns, and one single-shot timer serves the nearest change of any account. A round asked for
 * while one runs is kept in Pending_ and started as the user's when the round ends.
 */
#include "Session.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "DateTime.h"
#include "Household.h"
#include "Lockout.h"
#include "PastMonths.h"
#include "Projection.h"

namespace Session {

namespace {

// Drops the oldest sample at the front and writes the new one at the back, so the array keeps its
// length, newest last. Example: {a, b, c} with d pushed gives {b, c, d}.
void PushSample(TTrafficHistory& Samples, double UploadBytes, double DownloadBytes) {
    std::shift_left(Samples.begin(), Samples.end(), 1);
    Samples.back() = TTrafficSample{UploadBytes, DownloadBytes};
}

// Goes through whole milliseconds since the epoch, so any finer part of the wall time is dropped.
QDateTime WallOf(const TClockReading& Reading) {
    const auto Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Reading.Wall.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(Ms.count());
}

} // namespace

TThreadResult ResultOf(const History::TCheckRecord& Check) {
    TThreadResult R;
    R.UserName = Check.Account;
    R.Success = Check.Success;
    R.ErrorText = Check.ErrorText;
    // A failed record with no text still gets one, so a failure never shows blank.
    if (!Check.Success && R.ErrorText.isEmpty())
        R.ErrorText = QStringLiteral("Provjera nije uspjela.");
    // No failure kind is read from the record, so every stored failure shows as Portal.
    R.FailureKind = Check.Success ? TFailureKind::None : TFailureKind::Portal;
    // Invalid times leave the result's defaults rather than being converted.
    if (Check.StartedAt.isValid())
        R.StartTime = ToTDateTime(Check.StartedAt.toLocalTime());
    if (Check.EndedAt.isValid())
        R.EndTime = ToTDateTime(Check.EndedAt.toLocalTime());
    R.DownloadBytes = Check.DownloadBytes;
    R.UploadBytes = Check.UploadBytes;
    R.ConnectionCount = static_cast<int>(Check.ConnectionCount);
    R.OnlineSeconds = static_cast<double>(Check.OnlineSeconds);
    return R;
}

TSession::TSession(TAfterCheck& After, std::unique_ptr<TCheckRunner> Runner,
                   std::function<TClockReading()> Clock, QObject* Parent)
    : QObject(Parent), After(After), Runner(std::move(Runner)), Clock(std::move(Clock)),
      MonthTurn(new QTimer(this)) {
    // Single-shot: ArmMonthTurn starts it again after each composition, so it fires once per armed
    // deadline.
    MonthTurn->setSingleShot(true);
    connect(MonthTurn, &QTimer::timeout, this, &TSession::MonthTurned);
}

TSession::~TSession() = default;

QString TSession::LockedOutText(const QString& Account) {
    return QStringLiteral("%1: portal je odbio lozinku, pa je automatske provjere ne šalju "
                          "ponovno (portal bi mogao zaključati račun). Spremite lozinku ponovno "
                          "ili sami zatražite provjeru (Osvježi, ili kavrilo-check --user %1).")
        .arg(Account);
}

// Only the tariff records are looked up again; the figures keep what they were composed with until
// the next Recompose.
void TSession::SetTariffs(const TIniBandwidths& NewBandwidths, const TIniPackages& NewPackages) {
    Bandwidths = NewBandwidths;
    Packages = NewPackages;
    for (TAccountState& S : States)
        S.Tariff = TariffOf(S.Entry, Bandwidths, Packages);
}

// The pointer points into States and is valid only until States is replaced, as SetHousehold does.
TAccountState* TSession::Find(const QString& Name) {
    const auto At = std::find_if(States.begin(), States.end(), [&Name](const TAccountState& S) {
        return S.Entry.Username == Name;
    });
    return At == States.end() ? nullptr : &*At;
}

const TAccountState* TSession::Account(const QString& Name) const {
    // The const_cast lets the const lookup share Find, which changes nothing.
    return const_cast<TSession*>(this)->Find(Name);
}

QStringList TSession::Names() const {
    QStringList Names;
    for (const TAccountState& S : States)
        Names << S.Entry.Username;
    return Names;
}

void TSession::SetHousehold(const std::vector<TAccountEntry>& Accounts) {
    std::vector<TAccountState> Next;
    QStringList Added, Repriced;
    for (const TAccountEntry& Entry : Accounts) {
        TAccountState State;
        // A kept account carries its whole state over, result, figures, samples and notice
        // included, and is recomposed if its line speed or package changed.
        if (TAccountState* Before = Find(Entry.Username)) {
            State = std::move(*Before);
            if (State.Entry.Bandwidth != Entry.Bandwidth || State.Entry.Package != Entry.Package)
                Repriced << Entry.Username;
        } else if (Loaded) {
            Added << Entry.Username;
        }
        State.Entry = Entry;
        State.Tariff = TariffOf(Entry, Bandwidths, Packages);
        Next.push_back(std::move(State));
    }
    // Pointers into the old vector are dead from here on, which is why Added and Repriced hold
    // names to look up again.
    States = std::move(Next);
    Loaded = true;
    // Names of removed accounts leave the round, so every name StartNext takes is still found.
    RoundLeft.erase(std::remove_if(RoundLeft.begin(), RoundLeft.end(),
                                   [this](const QString& Name) { return Find(Name) == nullptr; }),
                    RoundLeft.end());
    Rota_.SetAccounts(Names());
    for (const QString& Name : Added)
        if (TAccountState* State = Find(Name))
            ShowStored(*State);
    for (const QString& Name : Repriced)
        Recompose(Name);
}

void TSession::ShowStored(TAccountState& State) {
    const QDateTime Now = QDateTime::currentDateTime();
    try {
        const History::TAccountRows Rows = After.History().AccountRows(
            State.Entry.Username, History::MonthKey(Now), History::ProjectionEarlierMonths);
        // No check on record: the account keeps its message and nothing is emitted.
        if (!Rows.LastCheck)
            return;
        State.Result = ResultOf(*Rows.LastCheck);
        State.Message.clear();
        State.Month = Figures::ComposeFigures(State.Entry.Username, Rows, State.Tariff,
                                              Settings.Figures, Now);
        ArmMonthTurn(State.Month);
    } catch (const std::exception&) {
        return; // no data yet, as before
    }
    emit FiguresChanged(State.Entry.Username);
}

Figures::TMonthFigures TSession::Compose(const TAccountState& State) {
    const QDateTime Now = QDateTime::currentDateTime();
    const History::TAccountRows Rows = After.History().AccountRows(
        State.Entry.Username, History::MonthKey(Now), History::ProjectionEarlierMonths);
    return Figures::ComposeFigures(State.Entry.Username, Rows, State.Tariff, Settings.Figures, Now);
}

void TSession::Recompose(const QString& Name) {
    TAccountState* State = Find(Name);
    if (State == nullptr)
        return;
    // A message stands for the result: no figures to read, and no history opened for it.
    State->Month = State->Message.isEmpty() ? Compose(*State) : Figures::TMonthFigures{};
    // Figures emptied by a message have no valid Now, and ArmMonthTurn skips them.
    ArmMonthTurn(State->Month);
    emit FiguresChanged(Name);
}

void TSession::SetMessage(const QString& Name, const QString& Message) {
    TAccountState* State = Find(Name);
    if (State == nullptr)
        return;
    // An empty message lets the result stand and composes figures; a non-empty one clears them.
    State->Message = Message;
    Recompose(Name);
}

// At the month's turn, or when the figures grow old, they are composed again.
void TSession::ArmMonthTurn(const Figures::TMonthFigures& Month) {
    if (!Month.Now.isValid())
        return;
    // Waits until the next change plus one second, kept between one second and 24 hours. Example:
    // a change 90 s away gives 91 000 ms, one already past gives 1 000 ms, and one three days away
    // is cut to 86 400 000 ms, which also fits the int start() takes.
    const qint64 Until =
        std::clamp<qint64>(Month.Now.msecsTo(Figures::NextChange(Month)) + 1000, 1000,
                           std::chrono::milliseconds(std::chrono::hours(24)).count());
    // The timer is shared by every account, so it is restarted only when idle or when this
    // deadline comes sooner: the earliest deadline wins.
    if (!MonthTurn->isActive() || MonthTurn->remainingTime() > Until)
        MonthTurn->start(static_cast<int>(Until));
}

void TSession::MonthTurned() {
    // Each Recompose arms the timer again from the account's new figures.
    for (const QString& Name : Names())
        Recompose(Name);
}

const TTrafficHistory& TSession::Samples(const QString& Name) {
    // Static, so the reference returned for an unknown name outlives the call.
    static const TTrafficHistory None{};
    TAccountState* State = Find(Name);
    if (State == nullptr)
        return None;
    // std::exchange marks the samples read and yields the old flag, so the history is read only on
    // the first call per account.
    if (!std::exchange(State->SamplesRead, true)) {
        State->Samples.fill(TTrafficSample{});
        const auto Checks = After.History().LastSuccessful(Name, TrafficHistoryLength);
        // The checks fill the last slots in the order returned and zeros stay in front. Example:
        // 10 slots and 4 checks give offset 6, slots 6 to 9 filled.
        const std::size_t Offset = State->Samples.size() - Checks.size();
        for (std::size_t I = 0; I < Checks.size(); ++I)
            State->Samples[Offset + I] =
                TTrafficSample{Checks[I].UploadBytes, Checks[I].DownloadBytes};
    }
    return State->Samples;
}

void TSession::PasswordStored(const QString& Name) {
    // Both the rota's hold and the lockout in the shared history are released, so the next
    // unattended round may include the account.
    Rota_.Schedule(Name).Release();
    History::ReleaseLockout(After.History(), Name);
}

bool TSession::IsLockedOut(const QString& Account) {
    // Read from the history, so a refusal recorded by any process counts.
    return History::RefusedAt(After.History(), Account).has_value();
}

bool TSession::StartRound(TReason Why) {
    if (Running_) {
        // The reason of the call made while running is not kept: Ended starts the next round as
        // the user's.
        Pending_ = true;
        return false;
    }
    QStringList Due = Rota_.Round(Why, Clock());
    if (Why != TReason::User)
        for (const QString& Name : QStringList(Due))
            if (IsLockedOut(Name)) {
                Due.removeAll(Name);
                emit LockedOut(Name, LockedOutText(Name));
            }
    if (Due.isEmpty())
        return false;
    // RoundLeft holds the accounts not yet started; StartNext takes from its front.
    RoundLeft = Due;
    Running_ = true;
    emit RoundStarted();
    StartNext();
    return true;
}

void TSession::StartNext() {
    Checking_ = RoundLeft.takeFirst();
    // Account and Password are copies, so they hold even if listeners to SetMessage's signal
    // replace States.
    const QString Account = Checking_;
    const QString Password = Find(Account)->Entry.Password;
    SetMessage(Account, RefreshingMessage);
    emit CheckStarting(Account);
    try {
        // The callbacks capture the name, not the state, since the household may change before
        // they run; Ended looks the account up again.
        Runner->Start(
            {Account, Password, Settings.PortalAddress, Settings.CAFile,
             [this, Account] { emit Waiting(Account); }},
            [this, Account](int Step) { emit Progress(Account, Step); },
            [this, Account](const TThreadResult& Result) { Ended(Account, Result); });
    } catch (const std::exception& Error) {
        // A check that cannot even start ends as a failed one.
        TThreadResult Failed;
        Failed.ErrorText = QString::fromUtf8(Error.what());
        Failed.FailureKind = TFailureKind::Installation;
        Failed.StartTime = Failed.EndTime = Now();
        Ended(Account, Failed);
    }
}

void TSession::Ended(const QString& Account, const TThreadResult& Result) {
    // An account removed meanwhile: its result belongs to nobody else.
    if (TAccountState* State = Find(Account))
        EndCheck(*State, Result);
    // The round ends only when no account is left to start.
    if (!RoundLeft.isEmpty()) {
        StartNext();
        return;
    }
    Running_ = false;
    Checking_.clear();
    emit RoundEnded();
    // A round asked for meanwhile starts now, as the user's.
    if (std::exchange(Pending_, false))
        StartRound(TReason::User);
}

// Every check ends here, in every program.
void TSession::EndCheck(TAccountState& State, const TThreadResult& Result) {
    const QString Account = State.Entry.Username;
    // The chart's past checks are read before this one joins the history, or it would show
    // twice: once read back, once as the new sample.
    if (Settings.KeepSamples)
        Samples(Account);
    std::optional<TCheckOutcome> Outcome;
    try {
        // If After.Run throws, Outcome stays empty: the error is logged when a log is set, and the
        // figures are composed from history below instead.
        Outcome = After.Run({Result, Account, Settings.PortalAddress, State.Tariff,
                             Settings.Figures, Settings.Record, Settings.Log});
    } catch (const std::exception& Error) {
        if (Settings.Log)
            WriteCheckLog(*Settings.Log,
                          QStringLiteral("Application,ERROR,") + QString::fromUtf8(Error.what()));
    }
    if (Settings.Record) {
        // An unknown page after the login says the portal changed, not that it refused.
        if (Result.FailureKind == TFailureKind::Account && !Result.UnknownPage)
            History::RecordRefusal(After.History(), Account, WallOf(Clock()));
        else if (Result.Success && Result.ErrorText.isEmpty())
            History::ReleaseLockout(After.History(), Account);
    }
    TCheckSchedule& Schedule = Rota_.Schedule(Account);
    Schedule.CheckEnded(Result.FailureKind, Clock());
    if (Settings.KeepSamples)
        PushSample(State.Samples, Result.UploadBytes, Result.DownloadBytes);
    State.Result = Result;
    State.Message.clear();
    // Without an outcome the figures come from the history as it now stands.
    State.Month = Outcome ? Outcome->Figures : Compose(State);
    ArmMonthTurn(State.Month);
    std::vector<TAnnouncement> Said;
    // The warnings and the stale notice need the outcome; without one nothing is announced.
    if (Outcome) {
        Said = After.Warnings(*Outcome, Schedule.FailuresSinceSuccess());
        if (auto Stale = State.StaleNotice.CheckEnded(
                Result.ErrorText.isEmpty(), Schedule.TimerWanted(), State.Month.LastSuccess,
                WallOf(Clock()), Result.ErrorText))
            Said.push_back(std::move(*Stale));
    }
    // The listeners may change the household: State is not used past here.
    emit FiguresChanged(Account);
    // Said was filled before the signals, so the announcements survive listeners changing the
    // household.
    emit CheckEnded(Account);
    for (const TAnnouncement& One : Said)
        emit Announcement(Account, One);
}

} // namespace Session

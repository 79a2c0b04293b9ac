/*
 * Publishes a finished check's figures to the metrics file and the MQTT broker through
 * PublishOutputs. Settings and household members are replaced under one mutex from another thread;
 * Publish works on copies taken at its start, so a change during a publish does not affect it.
 * When a metrics file is set, every member's month is composed afresh from the history, and the
 * checked account's month comes from the outcome.
 */
#include "AccountOutputs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "CheckOutputs.h"
#include "HistoryStore.h"
#include "PastMonths.h"
#include "Projection.h"

namespace {
// As long as a panel's poll waits for a writer; a busy history leaves that account out.
constexpr int HistoryWaitMs = 2000;
} // namespace

TAccountOutputs::TAccountOutputs(TOutputSettings Settings) : Settings_(std::move(Settings)) {}

void TAccountOutputs::SetSettings(const TOutputSettings& Settings) {
    const std::lock_guard Lock(Guard);
    Settings_ = Settings;
}

void TAccountOutputs::SetHousehold(std::vector<TMember> NewMembers) {
    const std::lock_guard Lock(Guard);
    Members = std::move(NewMembers);
}

// The history is the truth: every account composed from it now, never the older file.
std::vector<Figures::TMonthFigures>
TAccountOutputs::HouseholdFigures(const TCheckOutcome& Outcome) const {
    // The members are copied and the lock released before any history read, so a slow history
    // never blocks SetSettings or SetHousehold.
    std::vector<TMember> All;
    {
        const std::lock_guard Lock(Guard);
        All = Members;
    }
    std::vector<Figures::TMonthFigures> Figures;
    // The history reader is opened only when some member other than the checked account needs it.
    // It waits up to HistoryWaitMs for a writer.
    std::optional<History::THistoryStore> Store;
    const QDateTime Now =
        Outcome.Figures.Now.isValid() ? Outcome.Figures.Now : QDateTime::currentDateTime();
    for (const TMember& M : All) {
        if (M.Account == Outcome.Account) {
            Figures.push_back(Outcome.Figures);
            continue;
        }
        if (!Store)
            Store.emplace(History::THistoryStore::Reader(Outcome.HistoryFile, HistoryWaitMs));
        const History::TAccountRows Rows =
            Store->AccountRows(M.Account, History::MonthKey(Now), History::ProjectionEarlierMonths);
        Figures.push_back(
            Figures::ComposeFigures(M.Account, Rows, M.Tariff, Outcome.Settings, Now));
    }
    // The checked account is added at the end when it is not a member, so its figures are always
    // in the list. A duplicate member gets the outcome's figures once per entry.
    if (std::none_of(All.begin(), All.end(),
                     [&Outcome](const TMember& M) { return M.Account == Outcome.Account; }))
        Figures.push_back(Outcome.Figures);
    return Figures;
}

TOutputSettings TAccountOutputs::Settings() const {
    const std::lock_guard Lock(Guard);
    return Settings_;
}

QString TAccountOutputs::Name() const {
    return QStringLiteral("Izvoz");
}

QString TAccountOutputs::Publish(const TCheckOutcome& Outcome) {
    const TOutputSettings Now = Settings();
    // Nothing is published, and no error is reported, when no output is wanted or the account is
    // empty.
    if (!OutputsWanted(Now) || Outcome.Account.isEmpty())
        return {};
    // Household figures are composed only when a metrics file is set; otherwise an empty list is
    // passed.
    return PublishOutputs(Now, Outcome.Figures, Outcome.HistoryFile, {}, DefaultMqttTimeout,
                          Now.MetricsFile.isEmpty() ? std::vector<Figures::TMonthFigures>{}
                                                    : HouseholdFigures(Outcome));
}

#include "AccountOutputs.h"

#include <utility>

#include "CheckOutputs.h"
#include "HistoryStore.h"
#include "OutputFigures.h"

TAccountOutputs::TAccountOutputs(TOutputSettings Settings) : Settings_(std::move(Settings)) {}

void TAccountOutputs::SetSettings(const TOutputSettings& Settings) {
    const std::lock_guard Lock(Guard);
    Settings_ = Settings;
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
    if (!OutputsWanted(Now) || Outcome.Account.isEmpty())
        return {};
    // A connection of this thread's own. The check itself may still wait in the writer's
    // queue; its figures come from the outcome either way.
    History::THistoryStore Store(Outcome.HistoryFile);
    return PublishOutputs(Now,
                          OutputFigures(Outcome.Account, Outcome.Result, Store, Outcome.Projection,
                                        Outcome.Tariff.Package, Outcome.Tariff.Bandwidth));
}

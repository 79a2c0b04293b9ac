#include "AccountOutputs.h"

#include <utility>

#include "CheckOutputs.h"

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
    return PublishOutputs(Now, Outcome.Figures, Outcome.HistoryFile, {}, DefaultMqttTimeout);
}

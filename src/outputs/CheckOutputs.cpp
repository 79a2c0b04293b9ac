#include "CheckOutputs.h"

#include <QDir>
#include <QStringList>

#include "FileVersion.h"
#include "MetricsFile.h"
#include "MqttAddress.h"
#include "MqttMemory.h"
#include "MqttMessages.h"
#include "VersionText.h"

namespace {

// Read from the executable once: it does not change while the program runs.
const QString& ProgramVersion() {
    static const QString Version = GetVersionText(ExecutablePath());
    return Version;
}

// At most this many earlier devices go per publication, so that a long list (a settings file
// edited by hand) cannot hold a publication past its time; the rest go with the next ones.
constexpr qsizetype RetractedAtOnce = 16;

std::vector<TMqttMessage> Publication(const QStringList& Retracted,
                                      const Figures::TMonthFigures& Figures) {
    std::vector<TMqttMessage> Messages;
    for (const QString& Id : Retracted) {
        const auto Retract = MqttRetractMessages(Id);
        Messages.insert(Messages.end(), Retract.begin(), Retract.end());
    }
    const auto Own = MqttMessages(Figures, ProgramVersion());
    Messages.insert(Messages.end(), Own.begin(), Own.end());
    return Messages;
}

// The devices that stay are remembered before the broker hears of them, and the retracted
// ones until the broker has taken their removal: a publication cut short leaves its work to
// the next one.
QString PublishMqtt(const TOutputSettings& Settings, const Figures::TMonthFigures& Figures,
                    const QString& HistoryFile, const std::function<bool()>& Cancelled,
                    std::chrono::milliseconds Timeout, QStringList Accounts) {
    Accounts.prepend(Figures.Account);
    Accounts.removeAll(QString());
    Accounts.removeDuplicates();
    QString MemoryError;
    const QStringList Retracted = RememberPublication(HistoryFile, Accounts, MemoryError);

    const TMqttPublisher Publisher(
        {Settings.MqttAddress, Settings.MqttUser, Settings.MqttPassword, Settings.MqttCAFile},
        Timeout);
    const QStringList Now = Retracted.mid(0, RetractedAtOnce);
    if (QString Error = Publisher.Publish(Publication(Now, Figures), Cancelled); !Error.isEmpty())
        return Error;
    if (MemoryError.isEmpty())
        MemoryError = ForgetRetracted(HistoryFile, Now);
    return MemoryError;
}

} // namespace

QString ExampleMetricsFile() {
    return QDir::homePath() + QStringLiteral("/.local/state/kavrilo/metrics/kavrilo.prom");
}

bool OutputsWanted(const TOutputSettings& Settings) {
    return !Settings.MetricsFile.isEmpty() || !Settings.MqttAddress.isEmpty();
}

QString OutputSettingsProblem(const TOutputSettings& Settings) {
    if (!Settings.MetricsFile.isEmpty() && !QDir::isAbsolutePath(Settings.MetricsFile))
        return QStringLiteral("Datoteka metrika treba puni put, npr. %1.")
            .arg(ExampleMetricsFile());
    QString Error;
    if (!Settings.MqttAddress.isEmpty() && !ParseMqttAddress(Settings.MqttAddress, Error))
        return QStringLiteral("MQTT: ") + Error + QLatin1Char('.');
    return {};
}

QString PublishOutputs(const TOutputSettings& Settings, const Figures::TMonthFigures& Figures,
                       const QString& HistoryFile, const std::function<bool()>& Cancelled,
                       std::chrono::milliseconds MqttTimeout,
                       const std::vector<Figures::TMonthFigures>& Household) {
    QStringList Errors;
    if (!Settings.MetricsFile.isEmpty())
        Errors << TMetricsFile(Settings.MetricsFile, Settings.MetricsAccountLabel)
                      .Write(Household.empty() ? std::vector{Figures} : Household);
    if (!Settings.MqttAddress.isEmpty())
        Errors << PublishMqtt(Settings, Figures, HistoryFile, Cancelled, MqttTimeout,
                              Settings.Accounts);
    Errors.removeAll(QString());
    return Errors.join(QStringLiteral("; "));
}

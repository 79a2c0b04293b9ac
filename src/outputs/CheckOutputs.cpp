#include "CheckOutputs.h"

#include <QDir>
#include <QStringList>

#include "MetricsFile.h"
#include "MqttAddress.h"
#include "MqttMessages.h"

bool OutputsWanted(const TOutputSettings& Settings) {
    return !Settings.MetricsFile.isEmpty() || !Settings.MqttAddress.isEmpty();
}

QString OutputSettingsProblem(const TOutputSettings& Settings) {
    if (!Settings.MetricsFile.isEmpty() && !QDir::isAbsolutePath(Settings.MetricsFile))
        return QStringLiteral("Datoteka metrika treba puni put, npr. "
                              "/var/lib/prometheus/node-exporter/kavrilo.prom.");
    QString Error;
    if (!Settings.MqttAddress.isEmpty() && !ParseMqttAddress(Settings.MqttAddress, Error))
        return QStringLiteral("MQTT: ") + Error + QLatin1Char('.');
    return {};
}

QString PublishOutputs(const TOutputSettings& Settings, const Figures::TMonthFigures& Figures,
                       const std::function<bool()>& Cancelled,
                       std::chrono::milliseconds MqttTimeout) {
    QStringList Errors;
    if (!Settings.MetricsFile.isEmpty())
        Errors << TMetricsFile(Settings.MetricsFile, Settings.MetricsAccountLabel,
                               Settings.MetricsAccounts)
                      .Write(Figures);
    if (!Settings.MqttAddress.isEmpty()) {
        const TMqttPublisher Publisher(
            {Settings.MqttAddress, Settings.MqttUser, Settings.MqttPassword, Settings.MqttCAFile},
            MqttTimeout);
        Errors << Publisher.Publish(Figures.Account, MqttStateJson(Figures), Cancelled);
    }
    Errors.removeAll(QString());
    return Errors.join(QStringLiteral("; "));
}

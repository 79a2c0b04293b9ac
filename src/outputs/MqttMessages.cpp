#include "MqttMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace {

// One Home Assistant sensor read from the state message.
struct TSensor {
    const char* Object; // the last level but one of its discovery topic
    const char* Name;
    const char* Key; // in the state message
    const char* DeviceClass;
    const char* Unit;
    const char* StateClass;
    int Precision; // suggested decimals; -1 none
};

// The program's MB are 2^20 bytes: Home Assistant's MiB, so that its conversions hold.
constexpr TSensor Sensors[] = {
    {"traffic", "Promet ovog mjeseca", "total_mb", "data_size", "MiB", "total", 1},
    {"share", "Udio potrošenog paketa", "share_percent", "", "%", "measurement", 0},
    {"projection", "Procjena prometa do kraja mjeseca", "month_end_mb", "data_size", "MiB",
     "measurement", 0},
    {"bill", "Procjena računa", "month_end_bill", "monetary", "HRK", "total", 0},
    {"daily_budget", "Dnevni budžet", "daily_budget_mb", "data_size", "MiB", "measurement", 1},
    {"last_success", "Zadnja uspješna provjera", "last_success", "timestamp", "", "", -1},
};

QJsonValue OrNull(const std::optional<double>& Value) {
    return Value && std::isfinite(*Value) ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
}

// To the hundredth (or with Scale 10 the tenth), as the sensors show them.
std::optional<double> Rounded(const std::optional<double>& Value, double Scale = 100.0) {
    if (!Value)
        return std::nullopt;
    return std::round(*Value * Scale) / Scale;
}

// With the UTC offset, as Home Assistant's timestamps need.
QJsonValue Moment(const std::optional<QDateTime>& At) {
    if (!At || !At->isValid())
        return QJsonValue::Null;
    return At->toOffsetFromUtc(At->offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray Compact(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact);
}

QJsonObject Discovery(const TSensor& Sensor, const QString& Account) {
    const QString Id = MqttAccountId(Account);
    QJsonObject Config{
        {"name", QString::fromUtf8(Sensor.Name)},
        {"unique_id", QStringLiteral("kavrilo_%1_%2").arg(Id, QLatin1String(Sensor.Object))},
        {"state_topic", QString::fromLatin1(MqttStateTopic(Account))},
        {"value_template", QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(Sensor.Key))},
        {"availability_topic", QString::fromLatin1(MqttAvailabilityTopic(Account))},
        {"device", QJsonObject{{"identifiers", QJsonArray{QStringLiteral("kavrilo_") + Id}},
                               {"name", QStringLiteral("Kavrilo ") + Account},
                               {"manufacturer", QStringLiteral("Dravik")},
                               {"model", QStringLiteral("Kavrilo – Provjera prometa")}}},
    };
    const auto Set = [&Config](const char* Name, const char* Value) {
        if (*Value != '\0')
            Config.insert(QLatin1String(Name), QString::fromLatin1(Value));
    };
    Set("device_class", Sensor.DeviceClass);
    Set("unit_of_measurement", Sensor.Unit);
    Set("state_class", Sensor.StateClass);
    if (Sensor.Precision >= 0)
        Config.insert(QStringLiteral("suggested_display_precision"), Sensor.Precision);
    // The month's total starts again at every month: Home Assistant's statistics must know.
    if (QLatin1String(Sensor.Object) == QLatin1String("traffic"))
        Config.insert(QStringLiteral("last_reset_value_template"),
                      QStringLiteral("{{ value_json.month_start }}"));
    return Config;
}

} // namespace

QString MqttAccountId(const QString& Account) {
    QString Id;
    for (const QChar C : Account.normalized(QString::NormalizationForm_KD)) {
        if (C.category() == QChar::Mark_NonSpacing)
            continue;
        const QChar Lower = C.toLower();
        const bool Kept = (Lower >= QLatin1Char('a') && Lower <= QLatin1Char('z')) ||
                          (Lower >= QLatin1Char('0') && Lower <= QLatin1Char('9'));
        Id += Kept ? Lower : QLatin1Char('_');
    }
    return Id.isEmpty() ? QStringLiteral("_") : Id;
}

QByteArray MqttStateTopic(const QString& Account) {
    return "kavrilo/" + MqttAccountId(Account).toLatin1() + "/state";
}

QByteArray MqttAvailabilityTopic(const QString& Account) {
    return "kavrilo/" + MqttAccountId(Account).toLatin1() + "/availability";
}

QJsonObject MqttStateJson(const Figures::TMonthFigures& F) {
    const auto Month = [&F](double Figures::TTraffic::*Part) {
        return F.Traffic ? std::optional((*F.Traffic).*Part) : std::nullopt;
    };
    const auto Known = [](const auto& Value) {
        return Value ? std::optional(static_cast<double>(*Value)) : std::nullopt;
    };
    const History::TProjection* P = F.Projected();
    return QJsonObject{
        {"account", F.Account},
        {"last_check", Moment(F.LastCheck)},
        {"last_check_success", F.LastCheck ? QJsonValue(F.LastCheckSuccess) : QJsonValue::Null},
        {"error", F.LastError},
        {"last_success", Moment(F.LastSuccess)},
        {"month_start", Moment(F.MonthStart)},
        {"download_mb", OrNull(Rounded(Month(&Figures::TTraffic::DownloadMB)))},
        {"upload_mb", OrNull(Rounded(Month(&Figures::TTraffic::UploadMB)))},
        {"total_mb",
         OrNull(Rounded(F.Traffic ? std::optional(F.Traffic->TotalMB()) : std::nullopt))},
        {"included_mb", OrNull(Rounded(F.IncludedMB))},
        {"share_percent", OrNull(Rounded(F.SharePercent, 10.0))},
        {"month_end_mb",
         OrNull(Rounded(P != nullptr ? std::optional(P->MonthEndMB) : std::nullopt))},
        {"month_end_bill", OrNull(Known(F.MonthEndBill))},
        {"daily_budget_mb", OrNull(Rounded(F.DailyBudgetMB()))},
        {"previous_month_mb",
         OrNull(Rounded(F.PreviousTraffic ? std::optional(F.PreviousTraffic->TotalMB())
                                          : std::nullopt))},
        {"checks_recorded", OrNull(Known(F.ChecksRecorded))},
    };
}

std::vector<TMqttMessage> MqttMessages(const QString& Account, const QJsonObject& State) {
    std::vector<TMqttMessage> Messages;
    const QByteArray Node = "homeassistant/sensor/kavrilo_" + MqttAccountId(Account).toLatin1();
    for (const TSensor& Sensor : Sensors)
        Messages.push_back(
            {Node + '/' + Sensor.Object + "/config", Compact(Discovery(Sensor, Account))});
    Messages.push_back({MqttAvailabilityTopic(Account), MqttOnline});
    Messages.push_back({MqttStateTopic(Account), Compact(State)});
    return Messages;
}

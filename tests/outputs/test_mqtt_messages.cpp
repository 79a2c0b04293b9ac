// What MQTT publishes: the account as a topic level, the broker's address, the state message
// and Home Assistant's discovery configurations.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <regex>

#include "MqttAddress.h"
#include "MqttMessages.h"
#include "OutputExample.h"

namespace {

QJsonObject Parsed(const QByteArray& Payload) {
    return QJsonDocument::fromJson(Payload).object();
}

} // namespace

TEST(MqttAccountId, TopicWildcardsAndHomeAssistantRules) {
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("ivan.horvat"), QStringLiteral("ivan_horvat")},
        {QStringLiteral("Ivan+Horvat#1/2"), QStringLiteral("ivan_horvat_1_2")},
        {QStringLiteral("Šime Čačić"), QStringLiteral("sime_cacic")},
        {QStringLiteral("đuro@net.hr"), QStringLiteral("_uro_net_hr")},
        {QString(), QStringLiteral("_")},
    };
    for (const auto& [Account, Id] : Cases)
        EXPECT_EQ(MqttAccountId(Account), Id) << Account.toStdString();
    EXPECT_EQ(MqttStateTopic(QStringLiteral("a/#")), QByteArray("kavrilo/a__/state"));
}

TEST(MqttAddress, WhatIsTakenAndWhatIsRefused) {
    struct TCase {
        const char* Text;
        bool Valid;
        bool Tls;
        const char* Host;
        int Port;
    };
    const TCase Cases[] = {
        {"mqtt://broker.lan", true, false, "broker.lan", 1883},
        {"mqtts://broker.lan", true, true, "broker.lan", 8883},
        {" MQTTS://127.0.0.1:18883/ ", true, true, "127.0.0.1", 18883},
        {"mqtt://[::1]:1884", true, false, "::1", 1884},
        {"http://broker.lan", false, false, "", 0},
        {"broker.lan:1883", false, false, "", 0},
        {"mqtt://ivan:tajna@broker.lan", false, false, "", 0},
        {"mqtt://broker.lan/kavrilo", false, false, "", 0},
        {"mqtt://broker.lan:0", false, false, "", 0},
        {"mqtt://", false, false, "", 0},
    };
    for (const TCase& C : Cases) {
        QString Error;
        const auto Address = ParseMqttAddress(QString::fromUtf8(C.Text), Error);
        ASSERT_EQ(Address.has_value(), C.Valid) << C.Text;
        if (!Address) {
            EXPECT_FALSE(Error.isEmpty()) << C.Text;
            EXPECT_FALSE(Error.contains(QStringLiteral("tajna"))) << C.Text;
            continue;
        }
        EXPECT_EQ(Address->Tls, C.Tls) << C.Text;
        EXPECT_EQ(Address->Host, QString::fromUtf8(C.Host)) << C.Text;
        EXPECT_EQ(Address->Port, C.Port) << C.Text;
    }
}

TEST(MqttStateJson, AKnownMonth) {
    const QJsonObject State = MqttStateJson(ExampleFigures());
    EXPECT_EQ(QJsonDocument(State).toJson(QJsonDocument::Compact).toStdString(),
              R"({"account":"ivan.horvat","checks_recorded":42,"daily_budget_mb":50,)"
              R"("download_mb":250,"error":"Nema veze s poslužiteljem.","included_mb":1024,)"
              R"("last_check":"2026-12-15T08:00:00+01:00","last_check_success":false,)"
              R"("last_success":"2026-12-15T07:00:00+01:00","month_end_bill":199,)"
              R"("month_end_mb":609,"month_start":"2026-12-01T00:00:00+01:00",)"
              R"("previous_month_mb":null,"share_percent":29.3,"total_mb":300,"upload_mb":50})");
    Figures::TMonthFigures None;
    None.Account = QStringLiteral("ivan.horvat");
    const QJsonObject Empty = MqttStateJson(None);
    for (const char* Key : {"last_check", "last_success", "total_mb", "share_percent",
                            "month_end_mb", "month_end_bill", "daily_budget_mb", "checks_recorded"})
        EXPECT_TRUE(Empty.value(QLatin1String(Key)).isNull()) << Key;
}

TEST(MqttMessages, DiscoveryReadsTheStateOfOneDevice) {
    const QJsonObject State = MqttStateJson(ExampleFigures());
    const auto Messages = MqttMessages(QStringLiteral("Ivan.Horvat"), State);
    ASSERT_EQ(Messages.size(), 8u);
    EXPECT_EQ(Messages[6], (TMqttMessage{"kavrilo/ivan_horvat/availability", "online"}));
    EXPECT_EQ(Messages[7].Topic, QByteArray("kavrilo/ivan_horvat/state"));
    EXPECT_EQ(Parsed(Messages[7].Payload), State);

    const std::regex Template(R"(\{\{ value_json\.([a-z_]+) \}\})");
    QStringList Objects;
    for (std::size_t I = 0; I < 6; ++I) {
        const QList<QByteArray> Levels = Messages[I].Topic.split('/');
        ASSERT_EQ(Levels.size(), 5) << Messages[I].Topic.toStdString();
        EXPECT_EQ(Levels[0] + '/' + Levels[1] + '/' + Levels[2] + '/' + Levels[4],
                  QByteArray("homeassistant/sensor/kavrilo_ivan_horvat/config"));
        Objects << QString::fromLatin1(Levels[3]);
        const QJsonObject Config = Parsed(Messages[I].Payload);
        EXPECT_EQ(Config["unique_id"].toString(),
                  QStringLiteral("kavrilo_ivan_horvat_") + Objects.back());
        EXPECT_EQ(Config["state_topic"].toString(), QStringLiteral("kavrilo/ivan_horvat/state"));
        EXPECT_EQ(Config["availability_topic"].toString(),
                  QStringLiteral("kavrilo/ivan_horvat/availability"));
        EXPECT_EQ(Config["device"].toObject()["identifiers"].toArray(),
                  QJsonArray{QStringLiteral("kavrilo_ivan_horvat")});
        // Every template reads a key the state message has.
        std::smatch Key;
        const std::string Value = Config["value_template"].toString().toStdString();
        ASSERT_TRUE(std::regex_match(Value, Key, Template)) << Value;
        EXPECT_TRUE(State.contains(QString::fromStdString(Key[1]))) << Value;
    }
    EXPECT_EQ(Objects, QStringList({"traffic", "share", "projection", "bill", "daily_budget",
                                    "last_success"}));

    const QJsonObject Traffic = Parsed(Messages[0].Payload);
    EXPECT_EQ(Traffic["device_class"], QStringLiteral("data_size"));
    EXPECT_EQ(Traffic["unit_of_measurement"], QStringLiteral("MiB"));
    EXPECT_EQ(Traffic["state_class"], QStringLiteral("total"));
    EXPECT_EQ(Traffic["last_reset_value_template"], QStringLiteral("{{ value_json.month_start }}"));
    const QJsonObject Last = Parsed(Messages[5].Payload);
    EXPECT_EQ(Last["device_class"], QStringLiteral("timestamp"));
    EXPECT_FALSE(Last.contains(QStringLiteral("unit_of_measurement")));
    EXPECT_FALSE(Last.contains(QStringLiteral("state_class")));
    // The same account gives the same configurations at every start.
    EXPECT_EQ(MqttMessages(QStringLiteral("Ivan.Horvat"), State), Messages);
}

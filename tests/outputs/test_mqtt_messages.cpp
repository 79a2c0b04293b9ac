// What MQTT publishes: the account as a topic level, the broker's address, the state message,
// Home Assistant's discovery configurations and availability, and what takes a device away.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <regex>
#include <set>
#include <string_view>

#include "MqttAddress.h"
#include "MqttMessages.h"
#include "OutputExample.h"

namespace {

QJsonObject Parsed(const QByteArray& Payload) {
    return QJsonDocument::fromJson(Payload).object();
}

} // namespace

// The hashes are sha256sum's of the names' UTF-8: the same ids on every run, build and Qt.
TEST(MqttAccountId, AReadableSlugAndAStableHashOfTheExactName) {
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("ivan.horvat"), QStringLiteral("ivan_horvat_93a7782f")},
        {QStringLiteral("Ivan+Horvat#1/2"), QStringLiteral("ivan_horvat_1_2_f5aec176")},
        {QStringLiteral("Šime Čačić"), QStringLiteral("sime_cacic_ac14b225")},
        {QStringLiteral("Đuro@net.hr"), QStringLiteral("duro_net_hr_c32bdc7b")},
        {QStringLiteral("Иван"), QStringLiteral("cc078195")},
        {QString(), QStringLiteral("e3b0c442")},
    };
    for (const auto& [Account, Id] : Cases)
        EXPECT_EQ(MqttAccountId(Account), Id) << Account.toStdString();
    EXPECT_EQ(MqttStateTopic(QStringLiteral("ivan.horvat")),
              QByteArray("kavrilo/ivan_horvat_93a7782f/state"));
    const QString Long = MqttAccountId(QString(100, QLatin1Char('x')));
    EXPECT_EQ(Long, QString(32, QLatin1Char('x')) + QLatin1Char('_') + Long.right(8));

    // Names that slug alike, or not at all, are separate devices.
    const QStringList Alike{"Ivan.Horvat", "ivan_horvat", "ivan horvat", "Иван", "Пётр"};
    QStringList Ids;
    for (const QString& Account : Alike)
        Ids << MqttAccountId(Account);
    const QRegularExpression TopicLevel(QStringLiteral("^[a-z0-9_]+$"));
    for (const QString& Id : Ids)
        EXPECT_TRUE(TopicLevel.match(Id).hasMatch()) << Id.toStdString();
    Ids.removeDuplicates();
    EXPECT_EQ(Ids.size(), Alike.size()) << Ids.join(' ').toStdString();
}

TEST(MqttAccountId, TheOlderBuildsIdsForTheirRetraction) {
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("ivan.horvat"), QStringLiteral("ivan_horvat")},
        {QStringLiteral("Ivan+Horvat#1/2"), QStringLiteral("ivan_horvat_1_2")},
        {QStringLiteral("Šime Čačić"), QStringLiteral("sime_cacic")},
        {QStringLiteral("đuro@net.hr"), QStringLiteral("_uro_net_hr")},
        {QStringLiteral("Иван"), QStringLiteral("____")},
        {QString(), QStringLiteral("_")},
    };
    for (const auto& [Account, Id] : Cases)
        EXPECT_EQ(MqttLegacyAccountId(Account), Id) << Account.toStdString();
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
              R"({"account":"ivan.horvat","answer_suspect":false,"checks_recorded":42,)"
              R"("daily_budget_mb":50,)"
              R"("download_mb":250,"error":"Nema veze s poslužiteljem.","included_mb":1024,)"
              R"("last_check":"2026-12-15T08:00:00+01:00","last_check_success":false,)"
              R"("last_success":"2026-12-15T07:00:00+01:00","month_end_bill":199,)"
              R"("month_end_mb":609,"month_start":"2026-12-01T00:00:00+01:00",)"
              R"("previous_month_mb":null,"share_percent":29.3,"suspect_reason":null,)"
              R"("total_mb":300,"upload_mb":50})");
    Figures::TMonthFigures None;
    None.Account = QStringLiteral("ivan.horvat");
    const QJsonObject Empty = MqttStateJson(None);
    for (const char* Key : {"last_check", "last_success", "total_mb", "share_percent",
                            "month_end_mb", "month_end_bill", "daily_budget_mb", "checks_recorded"})
        EXPECT_TRUE(Empty.value(QLatin1String(Key)).isNull()) << Key;
}

TEST(MqttMessages, DiscoveryReadsTheStateOfOneDevice) {
    Figures::TMonthFigures Figures = ExampleFigures();
    Figures.Account = QStringLiteral("Ivan.Horvat");
    const QJsonObject State = MqttStateJson(Figures);
    const auto Messages = MqttMessages(Figures, QStringLiteral("1.2.3.4"));
    const QString Id = QStringLiteral("ivan_horvat_6c02ec74");
    ASSERT_EQ(Messages.size(), 9u);
    // Fresh figures: the state, then "online" over it.
    EXPECT_EQ(Messages[7].Topic, "kavrilo/" + Id.toLatin1() + "/state");
    EXPECT_EQ(Parsed(Messages[7].Payload), State);
    EXPECT_EQ(Messages[8], (TMqttMessage{"kavrilo/" + Id.toLatin1() + "/availability", "online"}));
    // The answer that cannot be right: a problem sensor of the same device, on the state.
    EXPECT_EQ(Messages[6].Topic,
              "homeassistant/binary_sensor/kavrilo_" + Id.toLatin1() + "/answer_suspect/config");
    const QJsonObject Suspect = Parsed(Messages[6].Payload);
    EXPECT_EQ(Suspect["device_class"], QStringLiteral("problem"));
    EXPECT_EQ(Suspect["value_template"],
              QStringLiteral("{{ 'ON' if value_json.answer_suspect else 'OFF' }}"));
    EXPECT_EQ(Suspect["state_topic"].toString(), QStringLiteral("kavrilo/%1/state").arg(Id));
    EXPECT_EQ(Suspect["unique_id"].toString(), QStringLiteral("kavrilo_%1_answer_suspect").arg(Id));
    EXPECT_TRUE(State.contains(QStringLiteral("answer_suspect")));

    const std::regex Template(R"(\{\{ value_json\.([a-z_]+) \}\})");
    QStringList Objects;
    for (std::size_t I = 0; I < 6; ++I) {
        const QList<QByteArray> Levels = Messages[I].Topic.split('/');
        ASSERT_EQ(Levels.size(), 5) << Messages[I].Topic.toStdString();
        EXPECT_EQ(Levels[0] + '/' + Levels[1] + '/' + Levels[2] + '/' + Levels[4],
                  "homeassistant/sensor/kavrilo_" + Id.toLatin1() + "/config");
        Objects << QString::fromLatin1(Levels[3]);
        const QJsonObject Config = Parsed(Messages[I].Payload);
        EXPECT_EQ(Config["unique_id"].toString(),
                  QStringLiteral("kavrilo_%1_%2").arg(Id, Objects.back()));
        EXPECT_EQ(Config["state_topic"].toString(), QStringLiteral("kavrilo/%1/state").arg(Id));
        EXPECT_EQ(Config["availability_topic"].toString(),
                  QStringLiteral("kavrilo/%1/availability").arg(Id));
        // Unavailable by itself once figures would be stale, had nothing been heard since.
        EXPECT_EQ(Config["expire_after"].toInteger(), 6 * 3600);
        const QJsonObject Device = Config["device"].toObject();
        EXPECT_EQ(Device["identifiers"].toArray(), QJsonArray{QStringLiteral("kavrilo_") + Id});
        EXPECT_EQ(Device["name"].toString(), QStringLiteral("Kavrilo Ivan.Horvat"));
        EXPECT_EQ(Device["sw_version"].toString(), QStringLiteral("1.2.3.4"));
        EXPECT_EQ(Config["origin"].toObject(),
                  (QJsonObject{{"name", "Kavrilo"}, {"sw_version", "1.2.3.4"}}));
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
    // The same account gives the same configurations at every start; an unknown version is
    // left out rather than sent empty.
    EXPECT_EQ(MqttMessages(Figures, QStringLiteral("1.2.3.4")), Messages);
    const QJsonObject Unversioned = Parsed(MqttMessages(Figures, {})[0].Payload);
    EXPECT_FALSE(Unversioned["device"].toObject().contains(QStringLiteral("sw_version")));
    EXPECT_EQ(Unversioned["origin"].toObject(), (QJsonObject{{"name", "Kavrilo"}}));
}

// Availability follows the status's stale rule; "offline" goes first, so that a connection
// cut before the state leaves no "online" over figures that are not fresh.
TEST(MqttMessages, AvailabilityIsTheFiguresFreshness) {
    struct TCase {
        const char* Name;
        std::optional<std::int64_t> Age;
        std::int64_t StaleAfter;
        const char* Availability;
    };
    constexpr std::int64_t Hour = 3600;
    const TCase Cases[] = {
        {"an hour old", Hour, 6 * Hour, "online"},
        {"at the limit", 6 * Hour, 6 * Hour, "online"},
        {"a second past it", 6 * Hour + 1, 6 * Hour, "offline"},
        {"two intervals of 4 hours", 7 * Hour, 8 * Hour, "online"},
        {"no success ever", std::nullopt, 6 * Hour, "offline"},
    };
    for (const TCase& C : Cases) {
        Figures::TMonthFigures F = ExampleFigures();
        F.AgeSeconds = C.Age;
        F.StaleAfterSeconds = C.StaleAfter;
        EXPECT_STREQ(MqttAvailability(F), C.Availability) << C.Name;
        const auto Messages = MqttMessages(F, {});
        const bool Online = std::string_view(C.Availability) == "online";
        const TMqttMessage& Availability = Messages[Online ? 8 : 7];
        EXPECT_TRUE(Availability.Topic.endsWith("/availability")) << C.Name;
        EXPECT_EQ(Availability.Payload, QByteArray(C.Availability)) << C.Name;
        EXPECT_TRUE(Messages[Online ? 7 : 8].Topic.endsWith("/state")) << C.Name;
        EXPECT_EQ(Parsed(Messages[0].Payload)["expire_after"].toInteger(), C.StaleAfter) << C.Name;
    }
}

TEST(MqttRetractMessages, EmptyOnEveryTopicTheDeviceUsed) {
    const Figures::TMonthFigures F = ExampleFigures();
    const auto Retract = MqttRetractMessages(MqttAccountId(F.Account));
    const auto Published = MqttMessages(F, {});
    ASSERT_EQ(Retract.size(), Published.size());
    std::set<QByteArray> Cleared;
    std::set<QByteArray> Used;
    for (std::size_t I = 0; I < Retract.size(); ++I) {
        EXPECT_TRUE(Retract[I].Payload.isEmpty());
        Cleared.insert(Retract[I].Topic);
        Used.insert(Published[I].Topic);
    }
    EXPECT_EQ(Cleared, Used);
}

TEST(MqttIdsToRetract, WhatIsNoLongerPublishedAndNothingThatCannotBeATopic) {
    const QString Ivan = QStringLiteral("ivan.horvat");
    const QString IvanId = MqttAccountId(Ivan);
    const QString Marko = QStringLiteral("marko");
    const QString MarkoId = MqttAccountId(Marko);
    struct TCase {
        const char* Name;
        std::optional<QStringList> Published;
        QStringList Accounts;
        QStringList Retracted;
    };
    const TCase Cases[] = {
        {"the first publication of this build: the older id",
         std::nullopt,
         {Ivan},
         {"ivan_horvat"}},
        {"the same account again", QStringList{IvanId}, {Ivan}, {}},
        {"the account changed", QStringList{IvanId}, {Marko}, {IvanId}},
        {"several accounts, one of them gone",
         QStringList{IvanId, MarkoId, "stari_1234abcd"},
         {Marko, Ivan},
         {"stari_1234abcd"}},
        {"nothing remembered", QStringList{}, {Ivan}, {}},
        {"hand-edited: wildcards, levels, blanks, repeats",
         QStringList{"a/b", "#", "+", "x y", "ž", QString(300, QLatin1Char('a')), "old", "old"},
         {Ivan},
         {"old"}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MqttIdsToRetract(C.Published, C.Accounts), C.Retracted) << C.Name;
}

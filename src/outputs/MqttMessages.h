#pragma once
// What is published to the MQTT broker after a check, as pure functions of the account's
// figures: the state message, Home Assistant's discovery configurations and the availability,
// all retained; and the empty messages that take an earlier device off the broker.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "MonthFigures.h"

struct TMqttMessage {
    QByteArray Topic;
    QByteArray Payload; // empty: the broker forgets the topic's retained message
    bool operator==(const TMqttMessage&) const = default;
};

inline constexpr const char* MqttOnline = "online";
inline constexpr const char* MqttOffline = "offline";

// The account as one topic level and Home Assistant node id: a readable slug (letters without
// their accents, lower case, digits, '_' between words; at most 32 characters) and the first
// 8 hex digits of the SHA-256 of the exact name's UTF-8, so that names that slug alike
// ("Ivan.Horvat", "ivan_horvat", two Cyrillic names) stay apart. The same name gives the same
// id on every run and build.
QString MqttAccountId(const QString& Account);
// The id older builds gave Account (the slug alone, every other character '_'), whose topics
// are taken off the broker at the first publication of this build.
QString MqttLegacyAccountId(const QString& Account);

QByteArray MqttStateTopic(const QString& Account);        // kavrilo/<id>/state
QByteArray MqttAvailabilityTopic(const QString& Account); // kavrilo/<id>/availability

// The state message for Figures: the keys the discovery configurations read (MB are the
// program's MB of 1,048,576 bytes; absent figures are null).
QJsonObject MqttStateJson(const Figures::TMonthFigures& Figures);

// "online" while the figures are fresh by the status's stale rule, else "offline".
const char* MqttAvailability(const Figures::TMonthFigures& Figures);

// Everything one publication after a check sends, in order: every discovery configuration
// (Version, when known, as the device's and the origin's software version), then the state
// and the availability, the one that says less first, so that a connection cut between them
// never leaves "online" over figures that are not fresh.
std::vector<TMqttMessage> MqttMessages(const Figures::TMonthFigures& Figures,
                                       const QString& Version);

// Empty retained messages on the device Id's seven discovery topics, its availability and its
// state: Home Assistant removes the device and the broker keeps nothing of it.
std::vector<TMqttMessage> MqttRetractMessages(const QString& Id);

// The ids of Published that no account of Accounts publishes under, each once, those that
// cannot be a topic level left out. Without a memory (no publication by this build yet) the
// ids older builds gave Accounts.
QStringList MqttIdsToRetract(const std::optional<QStringList>& Published,
                             const QStringList& Accounts);

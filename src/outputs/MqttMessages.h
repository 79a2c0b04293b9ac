#pragma once
// What is published to the MQTT broker after a check, as pure functions of the account and
// its state: the state message and Home Assistant's discovery configurations, all retained.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

#include "MonthFigures.h"

struct TMqttMessage {
    QByteArray Topic;
    QByteArray Payload;
    bool operator==(const TMqttMessage&) const = default;
};

inline constexpr const char* MqttOnline = "online";
inline constexpr const char* MqttOffline = "offline"; // the will: the connection broke

// The account as one topic level and a Home Assistant object id: letters without their
// accents, lower case, digits and '_'; every other character (the wildcards '+' and '#',
// '/', '.', '@', blanks) becomes '_'. The same account always gives the same id.
QString MqttAccountId(const QString& Account);

QByteArray MqttStateTopic(const QString& Account);        // kavrilo/<id>/state
QByteArray MqttAvailabilityTopic(const QString& Account); // kavrilo/<id>/availability

// The state message for Figures: the keys the discovery configurations read (MB are the
// program's MB of 1,048,576 bytes; absent figures are null).
QJsonObject MqttStateJson(const Figures::TMonthFigures& Figures);

// Every discovery configuration, then "online" on the availability topic, then State on the
// state topic: everything one publication after a check sends, in this order.
std::vector<TMqttMessage> MqttMessages(const QString& Account, const QJsonObject& State);

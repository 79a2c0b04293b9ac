#pragma once
// Where the MQTT broker is: the address as the settings hold it, checked and taken apart.

#include <QString>

#include <optional>

struct TMqttAddress {
    bool Tls = false; // mqtts
    QString Host;     // an IPv6 address without its brackets
    int Port = 0;
};

// "mqtt://host[:port]" (port 1883) or "mqtts://host[:port]" (8883), with at most a "/" after
// it. Anything else gives nothing and the reason in Error: another scheme, a path or query,
// and a user or password in the address, which belong in their own settings.
std::optional<TMqttAddress> ParseMqttAddress(const QString& Text, QString& Error);

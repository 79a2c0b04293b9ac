#pragma once
// Where the outputs go after a check: the metrics file and the MQTT broker, in the settings
// file's Application subkey. The MQTT password is kept by the caller (src/keyring): here it
// is only the scrambled fallback of the file.

#include <QString>

struct TOutputSettings {
    QString MetricsFile;             // MetricsFile: full path; empty, no metrics file
    bool MetricsAccountLabel = true; // MetricsAccountLabel: the account name as a label
    QString MqttAddress;             // MqttAddress: mqtt:// or mqtts://; empty, no MQTT
    QString MqttUser;                // MqttUser
    QString MqttPassword;            // MqttPassword, scrambled; empty when kept elsewhere
    QString MqttCAFile;              // MqttCAFile: the broker's CA for mqtts
    bool operator==(const TOutputSettings&) const = default;
};

// A value of the wrong type reads as its default.
TOutputSettings LoadOutputSettings();
// Writes these values only, the rest of the file stays; empty on success, else why.
QString SaveOutputSettings(const TOutputSettings& Settings);

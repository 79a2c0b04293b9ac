#pragma once
// Where the outputs go after a check: the metrics file, the MQTT broker and the panels' signal,
// in the settings file's Application subkey. The MQTT password is kept by the caller
// (src/keyring): here it is only the scrambled fallback of the file.

#include <QString>
#include <QStringList>

#include <optional>

inline const QString DefaultPanelProcesses = QStringLiteral("waybar i3blocks");

struct TOutputSettings {
    QString MetricsFile;             // MetricsFile: full path; empty, no metrics file
    bool MetricsAccountLabel = true; // MetricsAccountLabel: the account name as a label
    // Not stored: every account of the program, whose series the metrics file keeps and
    // whose devices stay on the broker whichever account is published.
    QStringList Accounts;
    QString MqttAddress;  // MqttAddress: mqtt:// or mqtts://; empty, no MQTT
    QString MqttUser;     // MqttUser
    QString MqttPassword; // MqttPassword, scrambled; empty when kept elsewhere
    QString MqttCAFile;   // MqttCAFile: the broker's CA for mqtts
    int PanelSignal = 0;  // PanelSignal: N of SIGRTMIN+N; 0, no signal
    QString PanelProcesses = DefaultPanelProcesses; // PanelProcesses: names, by spaces
    bool operator==(const TOutputSettings&) const = default;
};

// A value of the wrong type, and a signal out of range, reads as its default.
TOutputSettings LoadOutputSettings();
// Writes these values only, the rest of the file stays; empty on success, else why. A password
// MqttPasswordProblem refuses is written nowhere.
QString SaveOutputSettings(const TOutputSettings& Settings);

// Why the broker's password cannot be kept and sent as typed, or empty.
QString MqttPasswordProblem(const QString& Password);

// MqttPublished: the MQTT device ids an older build's publications left on the broker. Now
// kept in the history (see MqttMemory.h), which reads this once as its starting memory;
// nothing when the value is missing.
std::optional<QStringList> LoadMqttPublished();

#pragma once
// The broker's password for a service without a desktop: from a file of the user's own
// (--mqtt-password-file), or from a credential that systemd hands the service (LoadCredential=).

#include <QString>

#include <optional>

// The credential's name under $CREDENTIALS_DIRECTORY.
inline constexpr const char* MqttPasswordCredential = "kavrilo.mqtt-password";

// The file's first line without its line end. Refused with the reason in Error, as ssh refuses a
// private key, when group or others have any access to it; and when it is no regular file, is
// over 4 KiB, holds no password on its first line or one that is not UTF-8.
std::optional<QString> ReadPasswordFile(const QString& FileName, QString& Error);

// The credential Name the service manager passed: nothing and no Error without one (no
// $CREDENTIALS_DIRECTORY, or no such credential in it); nothing and the reason when it cannot
// be read. Its mode is the service manager's, who keeps the folder private to the service.
std::optional<QString> ReadCredential(const QString& Name, QString& Error);

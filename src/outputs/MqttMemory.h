#pragma once
// The MQTT devices the publications left on the broker, remembered in the history database
// (tables mqtt_devices and mqtt_memory, made by a migration step of the history store) so
// that a later publication takes off those no account publishes under any longer. Each
// change is a transaction of its own: processes publishing at once never undo each other.

#include <QString>
#include <QStringList>

#include <optional>

// The devices a publication of Accounts' devices takes off the broker: the remembered ones
// that none of Accounts publishes under. In the same transaction the memory becomes those and
// the accounts' ids, before the broker hears of a new device. The first time, the memory is
// what an older build left in the settings file (MqttPublished), read once. Error says why
// the history could not keep it; the ids are then judged by the settings file alone.
QStringList RememberPublication(const QString& HistoryFile, const QStringList& Accounts,
                                QString& Error);
// Forgets Ids once the broker has taken their removal. Empty on success, else why.
QString ForgetRetracted(const QString& HistoryFile, const QStringList& Ids);
// The ids remembered; nothing while the history keeps no memory yet.
std::optional<QStringList> RememberedDevices(const QString& HistoryFile);

#pragma once
// The outputs' settings with the MQTT password in the desktop's keyring, under a name of its
// own beside the portal account's; scrambled in the settings file when there is no keyring.

#include "AccountStore.h"
#include "OutputSettings.h"

// The keyring entry of the broker's password: "MQTT <user> @ <address>".
QString MqttKeyringName(const TOutputSettings& Settings);

// Fills Settings.MqttPassword from the keyring when the file holds none and a user is named.
// Vault may be null: the settings file alone.
void FetchMqttPassword(TOutputSettings& Settings, TPasswordVault* Vault, TPasswordState& State);

// The stored settings with the password wherever it is kept.
TOutputSettings LoadOutputs(TPasswordVault* Vault, TPasswordState& State);

// Saves Settings, the password into the keyring when it takes it, else scrambled into the
// file; Previous's entry goes when the user or the broker changed, or the password moved into
// the file. ErrorText empty on success; State changes on success only. A password
// MqttPasswordProblem refuses is stored nowhere.
void SaveOutputs(const TOutputSettings& Settings, const TOutputSettings& Previous,
                 TPasswordVault* Vault, QString& ErrorText, TPasswordState& State);

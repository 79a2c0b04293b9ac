#include "OutputsStore.h"

QString MqttKeyringName(const TOutputSettings& Settings) {
    return QStringLiteral("MQTT %1 @ %2").arg(Settings.MqttUser, Settings.MqttAddress);
}

void FetchMqttPassword(TOutputSettings& Settings, TPasswordVault* Vault, TPasswordState& State) {
    State = {};
    if (!Settings.MqttPassword.isEmpty()) {
        State.Place = TPasswordPlace::SettingsFile;
        return;
    }
    if (Vault == nullptr || Settings.MqttUser.isEmpty() || Settings.MqttAddress.isEmpty())
        return;
    const TPasswordVault::TReadResult Read = Vault->Read(MqttKeyringName(Settings));
    if (Read.Status == TPasswordVault::TStatus::Found) {
        Settings.MqttPassword = Read.Password;
        State.Place = TPasswordPlace::Keyring;
    } else if (Read.Status == TPasswordVault::TStatus::Unavailable) {
        State = {TPasswordPlace::KeyringUnavailable, Read.Error};
    }
}

TOutputSettings LoadOutputs(TPasswordVault* Vault, TPasswordState& State) {
    TOutputSettings Settings = LoadOutputSettings();
    FetchMqttPassword(Settings, Vault, State);
    return Settings;
}

void SaveOutputs(const TOutputSettings& Settings, const TOutputSettings& Previous,
                 TPasswordVault* Vault, QString& ErrorText, TPasswordState& State) {
    // Checked before the keyring is written: a refused password is stored nowhere.
    ErrorText = MqttPasswordProblem(Settings.MqttPassword);
    if (!ErrorText.isEmpty())
        return;
    const QString Name = MqttKeyringName(Settings);
    const bool ForKeyring =
        Vault != nullptr && !Settings.MqttUser.isEmpty() && !Settings.MqttPassword.isEmpty();
    // Into the keyring first: the file loses its password only once the keyring has it.
    const QString KeyringError = ForKeyring ? Vault->Write(Name, Settings.MqttPassword) : QString();
    const bool InKeyring = ForKeyring && KeyringError.isEmpty();
    TOutputSettings InFile = Settings;
    if (InKeyring)
        InFile.MqttPassword.clear();
    ErrorText = SaveOutputSettings(InFile);
    if (!ErrorText.isEmpty())
        return;
    // Entries under this program's service name are its own. The entry of the same user and
    // broker stays unless the password now lives in the file: an empty field (the keyring
    // could not be asked when the dialog opened) must not delete it.
    const QString PreviousName = MqttKeyringName(Previous);
    const bool Stale = PreviousName != Name || (!InKeyring && !Settings.MqttPassword.isEmpty());
    if (Vault != nullptr && !Previous.MqttUser.isEmpty() && Stale)
        Vault->Remove(PreviousName);
    if (InKeyring)
        State = {TPasswordPlace::Keyring, {}};
    else
        State = {Settings.MqttPassword.isEmpty() ? TPasswordPlace::None
                                                 : TPasswordPlace::SettingsFile,
                 KeyringError};
}

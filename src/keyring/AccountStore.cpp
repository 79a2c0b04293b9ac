#include "AccountStore.h"

TParamData LoadAccountParams(TPasswordVault* Vault, TPasswordState& State,
                             TAutostartSync Autostart) {
    TParamData P = LoadParams(Autostart);
    State = {};
    if (P.Username.isEmpty())
        return P;
    if (!P.Password.isEmpty()) {
        State.Place = TPasswordPlace::SettingsFile;
        return P;
    }
    // A name without a password is what a save into the keyring leaves in the file.
    if (Vault == nullptr)
        return P;
    const TPasswordVault::TReadResult Read = Vault->Read(P.Username);
    switch (Read.Status) {
    case TPasswordVault::TStatus::Found:
        P.Password = Read.Password;
        State.Place = TPasswordPlace::Keyring;
        break;
    case TPasswordVault::TStatus::NotFound:
        break;
    case TPasswordVault::TStatus::Unavailable:
        State = {TPasswordPlace::KeyringUnavailable, Read.Error};
        break;
    }
    return P;
}

void SaveAccountParams(const TParamData& Params, const QString& PreviousUsername,
                       TPasswordVault* Vault, QString& ErrorText, TPasswordState& State,
                       TAutostartSync Autostart) {
    // Checked before the keyring is written; SaveParams then refuses it as well, writing no
    // settings file, so a refusal stores nothing anywhere.
    if (!AccountProblem(Params).isEmpty()) {
        SaveParams(Params, ErrorText, Autostart);
        return;
    }
    QString KeyringError;
    if (Vault != nullptr && !Params.Username.isEmpty() && !Params.Password.isEmpty()) {
        // Into the keyring first: the file loses its password only once the keyring has it.
        KeyringError = Vault->Write(Params.Username, Params.Password);
        if (KeyringError.isEmpty()) {
            TParamData WithoutPassword = Params;
            WithoutPassword.Password.clear();
            SaveParams(WithoutPassword, ErrorText, Autostart);
            if (!ErrorText.isEmpty())
                return;
            // Entries under this program's service name are its own; a stale one is harmless.
            if (!PreviousUsername.isEmpty() && PreviousUsername != Params.Username)
                Vault->Remove(PreviousUsername);
            State = {TPasswordPlace::Keyring, {}};
            return;
        }
    }
    SaveParams(Params, ErrorText, Autostart);
    if (!ErrorText.isEmpty())
        return;
    State = {Params.Password.isEmpty() ? TPasswordPlace::None : TPasswordPlace::SettingsFile,
             KeyringError};
}

QString PasswordPlaceText(TPasswordPlace Place) {
    switch (Place) {
    case TPasswordPlace::Keyring:
        return QStringLiteral("Lozinka se čuva u spremniku ključeva sustava.");
    case TPasswordPlace::SettingsFile:
        return QStringLiteral("Lozinka se čuva kodirana u datoteci postavki.");
    case TPasswordPlace::KeyringUnavailable:
        return QStringLiteral("Spremnik ključeva s lozinkom sada nije dostupan.");
    case TPasswordPlace::None:
        break;
    }
    return {};
}

#pragma once
// The settings with the password in the desktop's keyring when there is one: the settings
// file then holds the account name and no password. Without a keyring, or when it refuses,
// the password stays scrambled in the settings file as before.

#include "FurtherAccounts.h"
#include "PasswordVault.h"
#include "StoredHousehold.h"
#include "UnitParams.h"

enum class TPasswordPlace {
    None,               // no password stored
    Keyring,            // in the keyring, under the account name
    SettingsFile,       // scrambled in the settings file
    KeyringUnavailable, // meant to be in the keyring, which cannot be asked now
};

struct TPasswordState {
    TPasswordPlace Place = TPasswordPlace::None;
    QString KeyringError; // why the keyring was not used; never holds the password
};

// Vault may be null: the settings file alone. Autostart as for LoadParams.
TParamData LoadAccountParams(TPasswordVault* Vault, TPasswordState& State,
                             TAutostartSync Autostart = TAutostartSync::Leave);

// Saves Params, the password into the keyring when it takes it (a scrambled password of the
// file moves there now), else scrambled into the file. An account AccountProblem refuses is
// stored nowhere. The keyring entry of PreviousUsername
// goes when the name changes. ErrorText as SaveParams gives it; State changes on success only.
// Autostart as for SaveParams: a tool leaves the entry alone, or it would name the tool.
void SaveAccountParams(const TParamData& Params, const QString& PreviousUsername,
                       TPasswordVault* Vault, QString& ErrorText, TPasswordState& State,
                       TAutostartSync Autostart = TAutostartSync::BringInLine);

// For the settings page; empty when no password is stored.
QString PasswordPlaceText(TPasswordPlace Place);

// The further accounts with their passwords: the file's, else the keyring's (left empty when
// the keyring has none or cannot be asked). Vault may be null: the settings file alone.
std::vector<TAccountEntry> LoadFurtherAccountParams(TPasswordVault* Vault);
// Adds Account to the further ones, or updates the one of its name, with its password kept as
// the first account's is. An account AccountProblem refuses is stored nowhere.
void StoreFurtherAccount(const TAccountEntry& Account, TPasswordVault* Vault, QString& ErrorText,
                         TPasswordState& State);
// Takes the further account of that name out of the list and its password out of the
// keyring. False (and nothing changed) when there is none of that name.
bool RemoveFurtherAccount(const QString& Name, TPasswordVault* Vault, QString& ErrorText);

// Stores Change as kavrilo-check --store-account does, deciding on the file as it is now:
// the first account while there is none or it has this name, else a further one. Only the
// values given change (a new password leaves an account's tariff as it was); the password
// goes into the keyring when it takes it, else scrambled into the file. An account
// AccountProblem refuses is stored nowhere. State changes on success only, when a password
// was given.
void StoreAccountChange(const TAccountChange& Change, TPasswordVault* Vault, QString& ErrorText,
                        TPasswordState& State);
// Takes the account of that name out of the settings file (WithoutAccount: nobody is
// re-priced when the first one goes) and its password out of the keyring. False (and
// nothing changed) when there is none of that name.
bool RemoveStoredAccount(const QString& Name, TPasswordVault* Vault, QString& ErrorText);

/*
 * Decides where each account's password lives, the keyring behind TPasswordVault or the settings
 * file, when accounts are loaded, saved and removed. Loading takes a password from the file first
 * and asks the vault only when the file has none. Saving writes the keyring first and strips the
 * password from the file only after the keyring accepted it, so a failed keyring write leaves the
 * password in the file. TPasswordState reports where the password ended up and any keyring error,
 * and a null Vault means only the file is used.
 */
#include "AccountStore.h"

#include "SettingsStore.h"

namespace {

// Where a stored password went: Given as asked, InFile as the file now keeps it.
TPasswordState PlaceOf(const QString& Given, const QString& InFile, const QString& KeyringError) {
    // No password was asked to be stored, so the state stays default.
    if (Given.isEmpty())
        return {};
    // The file kept no password, so the keyring took it; otherwise the keyring write failed and
    // its error goes with the SettingsFile place.
    if (InFile.isEmpty())
        return {TPasswordPlace::Keyring, {}};
    return {TPasswordPlace::SettingsFile, KeyringError};
}

} // namespace

TParamData LoadAccountParams(TPasswordVault* Vault, TPasswordState& State,
                             TAutostartSync Autostart) {
    TParamData P = LoadParams(Autostart);
    State = {};
    if (P.Username.isEmpty())
        return P;
    // A password in the file takes precedence and the keyring is not asked.
    if (!P.Password.isEmpty()) {
        State.Place = TPasswordPlace::SettingsFile;
        return P;
    }
    // A name without a password is what a save into the keyring leaves in the file.
    if (Vault == nullptr)
        return P;
    const TPasswordVault::TReadResult Read = Vault->Read(P.Username);
    // NotFound leaves the password empty and State default; Unavailable keeps the vault's error
    // for the user.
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
        // SaveParams is called only to put its refusal into ErrorText; State keeps its default
        // from the caller.
        SaveParams(Params, ErrorText, Autostart);
        return;
    }
    QString KeyringError;
    // With no vault, no name or no password the keyring is skipped and the full Params go to the
    // file below.
    if (Vault != nullptr && !Params.Username.isEmpty() && !Params.Password.isEmpty()) {
        // Into the keyring first: the file loses its password only once the keyring has it.
        KeyringError = Vault->Write(Params.Username, Params.Password);
        if (KeyringError.isEmpty()) {
            TParamData WithoutPassword = Params;
            WithoutPassword.Password.clear();
            SaveParams(WithoutPassword, ErrorText, Autostart);
            // On a failed file write the previous name's keyring entry is kept and State is left
            // as it was.
            if (!ErrorText.isEmpty())
                return;
            // Entries under this program's service name are its own; a stale one is harmless.
            if (!PreviousUsername.isEmpty() && PreviousUsername != Params.Username)
                Vault->Remove(PreviousUsername);
            State = {TPasswordPlace::Keyring, {}};
            return;
        }
    }
    // Reached when the keyring was skipped or refused the password: the file then keeps it, and
    // any KeyringError is reported with SettingsFile.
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
        // None has no text, so the caller gets an empty string.
        break;
    }
    return {};
}

std::vector<TAccountEntry> LoadFurtherAccountParams(TPasswordVault* Vault) {
    std::vector<TAccountEntry> Accounts = LoadFurtherAccounts();
    if (Vault == nullptr)
        return Accounts;
    // Only entries without a password in the file ask the vault; a miss or an unavailable keyring
    // leaves the password empty without any report.
    for (TAccountEntry& A : Accounts)
        if (A.Password.isEmpty())
            if (auto Read = Vault->Read(A.Username); Read.Status == TPasswordVault::TStatus::Found)
                A.Password = Read.Password;
    return Accounts;
}

void StoreFurtherAccount(const TAccountEntry& Account, TPasswordVault* Vault, QString& ErrorText,
                         TPasswordState& State) {
    TParamData Params;
    Params.Username = Account.Username;
    Params.Password = Account.Password;
    ErrorText = AccountProblem(Params);
    // A problem stops here before the keyring or the file is touched.
    if (!ErrorText.isEmpty())
        return;
    QString KeyringError;
    TAccountEntry InFile = Account;
    if (Vault != nullptr && !Account.Password.isEmpty()) {
        KeyringError = Vault->Write(Account.Username, Account.Password);
        // Only a successful keyring write removes the password from the copy written to the file.
        if (KeyringError.isEmpty())
            InFile.Password.clear();
    }
    // The list as the file holds it now: the keyring's passwords stay where they are.
    ErrorText = ChangeFurtherAccounts([&InFile](std::vector<TAccountEntry>& Accounts) {
        Accounts = WithAccount(Accounts, InFile);
    });
    if (ErrorText.isEmpty())
        State = PlaceOf(Account.Password, InFile.Password, KeyringError);
}

bool RemoveFurtherAccount(const QString& Name, TPasswordVault* Vault, QString& ErrorText) {
    bool Removed = false;
    ErrorText = ChangeFurtherAccounts([&](std::vector<TAccountEntry>& Accounts) {
        // Every entry with the name is erased; a count above 0 means at least one was there.
        Removed =
            std::erase_if(Accounts, [&Name](const auto& A) { return A.Username == Name; }) > 0;
    });
    // If the callback never ran, Removed is still false, so the result can be false with ErrorText
    // set.
    if (!Removed)
        return false;
    // The keyring entry goes only after the file stopped listing the name, so a failed file write
    // keeps both.
    if (ErrorText.isEmpty() && Vault != nullptr)
        Vault->Remove(Name);
    return true;
}

void StoreAccountChange(const TAccountChange& Change, TPasswordVault* Vault, QString& ErrorText,
                        TPasswordState& State) {
    TParamData Params;
    Params.Username = Change.Username;
    Params.Password = Change.Password.value_or(QString());
    // An empty name is refused here, before AccountProblem is consulted.
    ErrorText = Change.Username.isEmpty() ? QStringLiteral("An account needs a name.")
                                          : AccountProblem(Params);
    if (!ErrorText.isEmpty())
        return;
    QString KeyringError;
    TAccountChange InFile = Change;
    if (Vault != nullptr && !Params.Password.isEmpty()) {
        KeyringError = Vault->Write(Change.Username, Params.Password);
        if (KeyringError.isEmpty())
            InFile.Password = QString();
    }
    ErrorText = ChangeSettings([&InFile](TRegistryFile& Reg) {
        const THousehold Before = ReadHousehold(Reg);
        WriteHousehold(Reg, WithStored(Before, InFile), Before);
    });
    if (ErrorText.isEmpty() && Change.Password)
        State = PlaceOf(*Change.Password, *InFile.Password, KeyringError);
}

bool RemoveStoredAccount(const QString& Name, TPasswordVault* Vault, QString& ErrorText) {
    bool Found = false;
    ErrorText = ChangeSettings([&](TRegistryFile& Reg) {
        const THousehold Before = ReadHousehold(Reg);
        const auto After = WithoutAccount(Before, Name);
        // WithoutAccount gives no value when the name is not stored, and then nothing is written.
        Found = After.has_value();
        if (After)
            WriteHousehold(Reg, *After, Before);
    });
    if (!Found)
        return false;
    // Entries under this program's service name are its own; the name is gone from the file.
    if (ErrorText.isEmpty() && Vault != nullptr)
        Vault->Remove(Name);
    return true;
}

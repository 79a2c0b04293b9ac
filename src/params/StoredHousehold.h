#pragma once
// Every account of the settings file as one change sees them, and the changes that
// kavrilo-check makes to them: a store that changes only what it is given, a removal that
// re-prices nobody. Pure functions over the accounts, and their reading and writing within
// one ChangeSettings.

#include <QString>

#include <optional>
#include <vector>

#include "FurtherAccounts.h"
#include "Registry.h"

struct THousehold {
    TAccountEntry First; // User: Username, Password, Bandwidth, Package; no name: none yet
    std::vector<TAccountEntry> Further;
    bool operator==(const THousehold&) const = default;
};

// An account's values to store: those given, the others left as they are (a new account
// has none of its own: empty, the first one's tariff).
struct TAccountChange {
    QString Username;
    std::optional<QString> Password; // as the file keeps it: empty when in the keyring
    std::optional<QString> Bandwidth;
    std::optional<QString> Package;
};

// The change on the first account while there is none or it has this name, else on the
// further account of this name, added at the end when there is none.
THousehold WithStored(THousehold Household, const TAccountChange& Change);
// Without every entry of Name; nothing when there is none. The first account's place goes to
// the next one, and every further account is given the first one's tariff choice as its own
// where it had none, so that each stays priced as it was. A household without any account
// keeps the first one's tariff choice, as the settings page does.
std::optional<THousehold> WithoutAccount(THousehold Household, const QString& Name);

THousehold ReadHousehold(const TRegistryFile& Reg);
// Writes what differs from Before (the first account, the list); throws TRegistryError for
// an account AccountProblem refuses, as WriteFurtherAccounts does.
void WriteHousehold(TRegistryFile& Reg, const THousehold& Now, const THousehold& Before);

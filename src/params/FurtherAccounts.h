#pragma once
// The accounts after the first (TAccountEntry holds any account), in a list of their own in the
// settings file: the first account stays where every version reads it, so an older version still
// finds it and a file of an older version reads unchanged.
//
// Section "Accounts": Count (DWORD), then for each N from 1: UserN and PasswordN (the name
// and password scrambled as the first account's are; PasswordN empty when the password is in
// the keyring), BandwidthN and PackageN.

#include <QString>

#include <functional>
#include <vector>

#include "Registry.h"
#include "UnitParams.h"

// More than any household or small office has; bounds what a damaged file can make us read.
constexpr int MostFurtherAccounts = 64;

struct TAccountEntry {
    QString Username;
    QString Password; // empty when kept in the keyring, or not stored
    QString Bandwidth;
    QString Package;
    bool operator==(const TAccountEntry&) const = default;
};

// An entry that does not decode is left out; a file without the list gives none.
std::vector<TAccountEntry> LoadFurtherAccounts();
std::vector<TAccountEntry> ReadFurtherAccounts(const TRegistryFile& Reg);
// Replaces the list in Reg; throws TRegistryError for an account AccountProblem refuses, a
// name given twice or too many accounts.
void WriteFurtherAccounts(TRegistryFile& Reg, const std::vector<TAccountEntry>& Accounts);
// Replaces the list, leaving every other setting as it is. Refuses (storing nothing) what
// WriteFurtherAccounts refuses. Empty on success, else why.
QString SaveFurtherAccounts(const std::vector<TAccountEntry>& Accounts);
// Change applied to the list as the settings file holds it now (ChangeSettings), so that a
// change made meanwhile by another process stays. Empty on success, else why.
QString ChangeFurtherAccounts(const std::function<void(std::vector<TAccountEntry>&)>& Change);

// Whether each account has a tray icon of its own instead of the one shared icon: the
// list's TrayPerAccount (DWORD), off when missing.
bool LoadTrayPerAccount();
QString SaveTrayPerAccount(bool On);

// The list with Account added, or updated when its name is already there.
std::vector<TAccountEntry> WithAccount(std::vector<TAccountEntry> Accounts,
                                       const TAccountEntry& Account);

// Every account to check, the first one first; a further account without a bandwidth or a
// package of its own has the first one's. None without a first account.
std::vector<TAccountEntry> AllAccounts(const TParamData& First,
                                       const std::vector<TAccountEntry>& Further);

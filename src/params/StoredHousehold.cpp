/*
 * Edits the whole set of accounts as pure functions, and reads and writes it within one
 * ChangeSettings. The first account lives in the User subkey and the others in the list of
 * FurtherAccounts. Apply always sets the name and each optional field only when it is given.
 * WithStored sends a change to the first account or to a further one. WithoutAccount removes every
 * entry of a name and moves the next account into first place. WriteHousehold writes only the part
 * that differs, so an unchanged part keeps its stored scrambled text.
 */
#include "StoredHousehold.h"

#include <algorithm>

#include "DataPair.h"
#include "SettingsSections.h"
#include "SettingsStore.h"

namespace {

using SettingsSections::User;

// The name is always copied, even when it already matches; fields left out of the change keep
// their values.
void Apply(TAccountEntry& Entry, const TAccountChange& Change) {
    Entry.Username = Change.Username;
    if (Change.Password)
        Entry.Password = *Change.Password;
    if (Change.Bandwidth)
        Entry.Bandwidth = *Change.Bandwidth;
    if (Change.Package)
        Entry.Package = *Change.Package;
}

void RemoveNamed(std::vector<TAccountEntry>& Accounts, const QString& Name) {
    std::erase_if(Accounts, [&Name](const TAccountEntry& A) { return A.Username == Name; });
}

// Each value is read on its own, and one of the wrong type reads as empty. A pair that does not
// decode leaves the name empty, which means there is no first account.
TAccountEntry ReadFirstAccount(const TRegistryFile& Reg) {
    TAccountEntry First;
    const auto Text = [&Reg](const char* Name) {
        try {
            return ReadIniString(Reg, User, QLatin1String(Name), {});
        } catch (const TRegistryError&) {
            return QString();
        }
    };
    const TDataPair Plain = DecodeDataPair({Text("Username"), Text("Password")});
    First.Username = Plain.First;
    First.Password = Plain.Second;
    First.Bandwidth = Text("Bandwidth");
    First.Package = Text("Package");
    return First;
}

// The check runs before any write, so a refused account throws with the User subkey unchanged.
void WriteFirstAccount(TRegistryFile& Reg, const TAccountEntry& First) {
    TParamData Params;
    Params.Username = First.Username;
    Params.Password = First.Password;
    if (QString Problem = AccountProblem(Params); !Problem.isEmpty())
        throw TRegistryError(Problem);
    const TDataPair Stored = EncodeDataPair({First.Username, First.Password});
    WriteIniString(Reg, User, QStringLiteral("Username"), Stored.First);
    WriteIniString(Reg, User, QStringLiteral("Password"), Stored.Second);
    WriteIniString(Reg, User, QStringLiteral("Bandwidth"), First.Bandwidth);
    WriteIniString(Reg, User, QStringLiteral("Package"), First.Package);
}

} // namespace

THousehold WithStored(THousehold Household, const TAccountChange& Change) {
    // With no first account yet, the change becomes the first. Any further entry of the same name
    // is removed so that a name never appears in both places.
    if (Household.First.Username.isEmpty() || Household.First.Username == Change.Username) {
        Apply(Household.First, Change);
        RemoveNamed(Household.Further, Change.Username);
        return Household;
    }
    const auto Found =
        std::find_if(Household.Further.begin(), Household.Further.end(),
                     [&Change](const TAccountEntry& A) { return A.Username == Change.Username; });
    if (Found != Household.Further.end()) {
        Apply(*Found, Change);
    } else {
        // A new entry has empty values for every field the change leaves out; AllAccounts then
        // gives it the first account's tariff.
        TAccountEntry Added;
        Apply(Added, Change);
        Household.Further.push_back(Added);
    }
    return Household;
}

std::optional<THousehold> WithoutAccount(THousehold Household, const QString& Name) {
    const auto Named = [&Name](const TAccountEntry& A) { return A.Username == Name; };
    // An empty name never counts as the first account, so it is looked for only among the further
    // ones.
    const bool First = !Name.isEmpty() && Household.First.Username == Name;
    if (!First && std::none_of(Household.Further.begin(), Household.Further.end(), Named))
        return std::nullopt;
    RemoveNamed(Household.Further, Name);
    if (!First)
        return Household;
    // This runs before promotion, so the account that moves up also keeps the old first account's
    // tariff where it had none of its own.
    for (TAccountEntry& A : Household.Further) {
        if (A.Bandwidth.isEmpty())
            A.Bandwidth = Household.First.Bandwidth;
        if (A.Package.isEmpty())
            A.Package = Household.First.Package;
    }
    // Only the name and password are cleared; Bandwidth and Package stay as the first account's
    // tariff choice.
    if (Household.Further.empty()) {
        Household.First.Username.clear();
        Household.First.Password.clear();
        return Household;
    }
    Household.First = Household.Further.front();
    Household.Further.erase(Household.Further.begin());
    return Household;
}

THousehold ReadHousehold(const TRegistryFile& Reg) {
    return {ReadFirstAccount(Reg), ReadFurtherAccounts(Reg)};
}

// Each part is compared separately, so a change to one further account rewrites only the list,
// never the User subkey.
void WriteHousehold(TRegistryFile& Reg, const THousehold& Now, const THousehold& Before) {
    if (Now.First != Before.First)
        WriteFirstAccount(Reg, Now.First);
    if (Now.Further != Before.Further)
        WriteFurtherAccounts(Reg, Now.Further);
}

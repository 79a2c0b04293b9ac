/*
 * Builds the household's account list and prices each account by name: a name the list lacks gets
 * the first account's line speed and package, and the tariff names are looked up among the tariff
 * file's bandwidth and package records.
 */
#include "Household.h"

#include <algorithm>

namespace Session {

std::vector<TAccountEntry> Household(const TParamData& First,
                                     const std::vector<TAccountEntry>& Further) {
    return AllAccounts(First, Further);
}

TAccountEntry AccountIn(const std::vector<TAccountEntry>& Household, const TParamData& First,
                        const QString& Name) {
    const auto Found = std::find_if(Household.begin(), Household.end(),
                                    [&Name](const TAccountEntry& A) { return A.Username == Name; });
    if (Found != Household.end())
        return *Found;
    // A name not found gets an entry with the second member left empty and the first account's
    // bandwidth and package.
    return {Name, {}, First.Bandwidth, First.Package};
}

Figures::TTariffChoice TariffOf(const TAccountEntry& Account, const TIniBandwidths& Bandwidths,
                                const TIniPackages& Packages) {
    Figures::TTariffChoice Choice;
    FindIniBandwidth(Account.Bandwidth, Bandwidths, Choice.Bandwidth);
    FindIniPackage(Account.Package, Packages, Choice.Package);
    return Choice;
}

Figures::TFiguresSettings FiguresSettingsOf(const TParamData& Settings) {
    // With CheckFlag off the interval is 0, whatever CheckInterval holds.
    return {Settings.WarningShare, Settings.CheckFlag ? Settings.CheckInterval : 0};
}

} // namespace Session

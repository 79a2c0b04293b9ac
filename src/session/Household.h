#pragma once
// Who is in the household and how each account is priced, decided once for every process:
// an account's own line speed and package, else the first account's.

#include <QString>

#include <vector>

#include "FurtherAccounts.h"
#include "MonthFigures.h"
#include "UnitIniFile.h"
#include "UnitParams.h"

namespace Session {

// Every account, the first one first, each with the tariff names it is priced by.
std::vector<TAccountEntry> Household(const TParamData& First,
                                     const std::vector<TAccountEntry>& Further);
// Name's entry; a name the household does not hold is priced as the first account is.
TAccountEntry AccountIn(const std::vector<TAccountEntry>& Household, const TParamData& First,
                        const QString& Name);
// The records the entry's names stand for in the tariff file; a name not there stays empty.
Figures::TTariffChoice TariffOf(const TAccountEntry& Account, const TIniBandwidths& Bandwidths,
                                const TIniPackages& Packages);

// The figures' settings every process composes with: the warning share, and the check
// interval while automatic checks are on (their figures go stale after it).
Figures::TFiguresSettings FiguresSettingsOf(const TParamData& Settings);

} // namespace Session

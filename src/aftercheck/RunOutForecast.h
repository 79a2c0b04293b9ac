#pragma once
// What the run-out warning says, from the month's projection: the day the included traffic
// is used up, when that falls in this month, and the bill of the month's projected traffic.

#include <optional>

#include "Announcements.h"
#include "Projection.h"
#include "UnitIniFile.h"

std::optional<TRunOutForecast> RunOutForecast(const History::TProjectionOutcome& Outcome,
                                              const TIniPackage& Package,
                                              const TIniBandwidth& Bandwidth);

#pragma once
// The figures the outputs report after a check, from the check and the history it is in.

#include <QString>

#include "AccountFigures.h"
#include "HistoryStore.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

// Last is the check just ended; Store the history (with Last recorded, or not); Projection
// the month's as the report shows it. The bill is priced as the cost page prices it.
TAccountFigures OutputFigures(const QString& Account, const TThreadResult& Last,
                              History::THistoryStore& Store,
                              const History::TProjectionOutcome& Projection,
                              const TIniPackage& Package, const TIniBandwidth& Bandwidth);

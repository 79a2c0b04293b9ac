#pragma once
// The status as a formatter of the month's record: the record composed from the history's
// rows, the tariff, the settings and the moment, then written in the status's own terms; and
// a read of those rows that never waits long on a writer and never writes.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include "HistoryStore.h"
#include "MonthFigures.h"
#include "Status.h"
#include "UnitIniFile.h"

namespace Status {

using TStatusRows = History::TAccountRows;

struct TStatusSettings {
    QString Account;
    std::int32_t WarningShare = 0;         // percent of the included traffic; 0: none
    std::int32_t CheckIntervalMinutes = 0; // 0: no automatic checking
};

// The status of the month's record F, at F.Now. AtMoment(FromFigures(F), Later) gives the
// same as composing at Later, as long as nothing it was composed from changed and the month
// did not turn: what a stored snapshot relies on.
TStatus FromFigures(const Figures::TMonthFigures& F);

// FromFigures of the record composed from Rows at Now.
TStatus ComposeStatus(const TStatusRows& Rows, const TIniPackage& Package,
                      const TIniBandwidth& Bandwidth, const TStatusSettings& Settings,
                      const QDateTime& Now);

// AtMoment's arguments for Now.
TStatus AtMoment(const TStatus& Composed, const QDateTime& Now);

// Account's rows for Now's month from the history file, read in one snapshot by a connection
// that never creates, migrates or writes the file and gives up on a lock after LockWaitMs.
// Nothing and Error set when the file cannot be read; a missing file is a history without
// checks.
std::optional<TStatusRows> ReadStatusRows(const QString& FileName, const QString& Account,
                                          const QDateTime& Now, QString& Error,
                                          int LockWaitMs = 150);

} // namespace Status

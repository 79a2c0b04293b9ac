#pragma once
// The status composed from what the history holds: a pure function of the rows, the tariff,
// the settings and the moment, and a read of those rows that never waits on a writer.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "HistoryStore.h"
#include "Status.h"
#include "UnitIniFile.h"

namespace Status {

struct TStatusRows {
    std::optional<History::TCheckRecord> LastCheck; // the newest check, failed or not
    // The successful checks of the newest success's month, oldest first.
    std::vector<History::TStoredCheck> Month;
    std::int64_t ChecksThrough = 0; // the highest check id in the file when read
};

struct TStatusSettings {
    QString Account;
    std::int32_t WarningShare = 0;         // percent of the included traffic; 0: none
    std::int32_t CheckIntervalMinutes = 0; // 0: no automatic checking
};

// Stale after two check intervals or 6 hours, whichever is longer.
std::int64_t StaleAfterSeconds(std::int32_t CheckIntervalMinutes);

// The status at Now. AtMoment(ComposeStatus(..., Now), Later) gives the same as composing
// at Later, as long as no check was recorded in between: what a stored snapshot relies on.
TStatus ComposeStatus(const TStatusRows& Rows, const TIniPackage& Package,
                      const TIniBandwidth& Bandwidth, const TStatusSettings& Settings,
                      const QDateTime& Now);

// AtMoment's arguments for Now.
TStatus AtMoment(const TStatus& Composed, const QDateTime& Now);

// Account's rows from the history file, read in one snapshot. Never creates, migrates or
// writes the file, and gives up on a lock after LockWaitMs. Nothing and Error set when the
// file cannot be read; a missing file is a history without checks.
std::optional<TStatusRows> ReadStatusRows(const QString& FileName, const QString& Account,
                                          QString& Error, int LockWaitMs = 150);

} // namespace Status

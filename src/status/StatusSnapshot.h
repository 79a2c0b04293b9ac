#pragma once
// The composed status kept in the history file, so that a panel's poll need not compose it
// again: `kavrilo-check --status` stores it when it composes, and its fast path answers from
// it while nothing it was made from has changed (a check recorded, the settings file, a
// tariff file, the time zone, the command line or the environment it reads). Needs neither
// Qt nor the history's code. The table is a cache of ours, not part of the documented schema.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Status.h"

struct sqlite3;

namespace Status {

// What a snapshot was made for: the command line's account and tariff file (empty when not
// given) and the environment that decides the settings file, the time zone and the locale.
std::string SnapshotKey(const std::string& Account, const std::string& TariffsFile);

// "inode size mtime" of a file, or "-" when there is none: a change is a new snapshot.
std::string FileStamp(const std::string& Path);

// Text that FromSnapshotText reads back into the same status (before AtMoment).
std::string SnapshotText(const TStatus& S);
std::optional<TStatus> FromSnapshotText(const std::string& Text);

struct TSnapshot {
    std::string Key;
    std::int64_t ChecksThrough = 0; // the highest check id when it was composed
    std::vector<std::string> Files; // the files it was composed from
    TStatus Composed;
};

// Stores Snapshot unless a writer holds the file: a cache is not worth a wait (Db's busy
// timeout is set to none).
void StoreSnapshot(sqlite3* Db, const TSnapshot& Snapshot);
// The snapshot for Key when it is still what composing now would give (before AtMoment).
std::optional<TStatus> FreshSnapshot(sqlite3* Db, const std::string& Key);

// The highest check id; 0 without checks.
std::int64_t ChecksThrough(sqlite3* Db);

} // namespace Status

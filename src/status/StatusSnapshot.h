#pragma once
// The composed status kept beside the history, so that a panel's poll need not compose it
// again: `kavrilo-check --status` stores it when it composes, and its fast path answers from
// it while nothing it was made from has changed (any change to the checks, the settings file,
// the tariff files, the time zone, the tool itself, the command line or the environment it
// reads) and the month has not turned. Needs neither Qt nor the history's code, and never
// writes to the history: a poll must not hold up a writer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Status.h"

struct sqlite3;

namespace Status {

// What a snapshot was made for: the full tool that composes it, the command line's account
// and tariff file (empty when not given) and the environment that decides the settings file,
// the history, the time zone and the locale.
std::string SnapshotKey(const std::string& FullTool, const std::string& Account,
                        const std::string& TariffsFile);
// The account part of the key of `--status --all`: no command line can name it.
inline const std::string AllAccountsKey{"\0all", 4};

// "inode size mtime" of a file, or "-" when there is none: a change is a new snapshot.
std::string FileStamp(const std::string& Path);

// Text that FromSnapshotText reads back into the same status (before AtMoment).
std::string SnapshotText(const TStatus& S);
std::optional<TStatus> FromSnapshotText(const std::string& Text);

struct TSnapshot {
    std::string Key;
    // The history's count of changes to its checks when composed; none: no history file.
    std::optional<std::int64_t> Changes;
    // Composing again gives something else from then on: the month turns, or a row now too
    // far ahead becomes readable (seconds since the epoch).
    std::int64_t ExpiresUnix = 0;
    std::vector<std::string> Files; // the files it was composed from
    std::vector<TStatus> Composed;  // one account's, or with --all every account's
};

// The file the snapshot for Key is kept in: $XDG_RUNTIME_DIR/kavrilo/, or the user's cache
// folder ($XDG_CACHE_HOME/kavrilo/, ~/.cache/kavrilo/) without one; one file a key.
std::string SnapshotFile(const std::string& Key);
// Writes it whole, private to the user (a temporary file renamed over the old one): a poll
// never sees half of one. A failure only leaves the next poll to compose.
void StoreSnapshot(const TSnapshot& Snapshot);
// The snapshot for Key when it is still what composing at NowUnix would give (before
// AtMoment): the same changes in HistoryFile, the same files, not expired.
std::optional<std::vector<TStatus>> FreshSnapshot(const std::string& Key,
                                                  const std::string& HistoryFile,
                                                  std::int64_t NowUnix, int LockWaitMs);

// The count of changes of HistoryFile's checks, read without writing anything; none without
// the file; Failed set when it cannot be read.
std::optional<std::int64_t> HistoryChanges(const std::string& HistoryFile, int LockWaitMs,
                                           bool& Failed);

} // namespace Status

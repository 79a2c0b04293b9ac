#include "HistoryStore.h"

namespace History {

namespace {
// ended_unix and month are derived, so a row inserted by hand with only the documented
// columns sorts and groups like one the program wrote.
void CreateChecks(TDatabase& Db) {
    Db.Exec(R"(
        CREATE TABLE checks (
            id INTEGER PRIMARY KEY,
            account TEXT NOT NULL DEFAULT '',
            portal TEXT NOT NULL DEFAULT '',
            started_at TEXT,
            ended_at TEXT NOT NULL,
            success INTEGER NOT NULL DEFAULT 0,
            error_text TEXT NOT NULL DEFAULT '',
            download_bytes REAL NOT NULL DEFAULT 0,
            upload_bytes REAL NOT NULL DEFAULT 0,
            connection_count INTEGER NOT NULL DEFAULT 0,
            online_seconds INTEGER NOT NULL DEFAULT 0,
            ended_unix INTEGER GENERATED ALWAYS AS (CAST(strftime('%s', ended_at) AS INTEGER)) VIRTUAL,
            month TEXT GENERATED ALWAYS AS (substr(ended_at, 1, 7)) VIRTUAL
        ))");
}

// Start-up reads the newest 75 and the current month of one account.
void IndexChecks(TDatabase& Db) {
    Db.Exec("CREATE INDEX checks_account_time ON checks(account, ended_unix)");
    Db.Exec("CREATE INDEX checks_account_month ON checks(account, month, ended_unix)");
}
// The monthly warnings already given, so that a restart does not give them again. kind: 1 the
// warning share reached, 2 the included traffic passed, 3 the forecast of running out.
void CreateAnnouncements(TDatabase& Db) {
    Db.Exec(R"(
        CREATE TABLE announcements (
            account TEXT NOT NULL,
            month TEXT NOT NULL,
            kind INTEGER NOT NULL,
            announced_at TEXT NOT NULL,
            PRIMARY KEY (account, month, kind)
        ))");
}
} // namespace

const std::vector<TMigration>& HistoryMigrations() {
    static const std::vector<TMigration> Steps{CreateChecks, IndexChecks, CreateAnnouncements};
    return Steps;
}

} // namespace History

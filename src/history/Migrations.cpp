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

// valid: what every read takes for a check (the rest is left out and counted): both totals
// finite from 0 to 2^53, ended_at in the documented form (or with Z for UTC) naming a real
// local time at an offset of at most 14 hours, not before 1970. The '+0 seconds' makes
// datetime() roll 30 February over to March, so only a real date reads back unchanged.
// check_months: the rows of each account by month ('' for rows not valid), kept by triggers
// for every writer, so that the months' table and the count of rows left out cost nothing
// to read however long the history grows.
void SummariseMonths(TDatabase& Db) {
    Db.Exec(R"(
        ALTER TABLE checks ADD COLUMN valid INTEGER GENERATED ALWAYS AS (
            typeof(download_bytes) IN ('integer', 'real')
            AND download_bytes BETWEEN 0 AND 9007199254740992
            AND typeof(upload_bytes) IN ('integer', 'real')
            AND upload_bytes BETWEEN 0 AND 9007199254740992
            AND typeof(ended_at) = 'text'
            AND (ended_at GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9][+-][01][0-9]:[0-5][0-9]'
                 OR ended_at GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]Z')
            AND substr(ended_at, 21, 2) <= '14'
            AND coalesce(datetime(substr(ended_at, 1, 19), '+0 seconds') =
                         replace(substr(ended_at, 1, 19), 'T', ' '), 0)
            AND ended_unix >= 0) VIRTUAL;
        CREATE TABLE check_months (
            account TEXT NOT NULL,
            month TEXT NOT NULL,
            rows INTEGER NOT NULL,
            PRIMARY KEY (account, month)
        ) WITHOUT ROWID;
        INSERT INTO check_months (account, month, rows)
            SELECT account, CASE WHEN valid THEN month ELSE '' END, count(*) FROM checks
            GROUP BY 1, 2;
        CREATE TRIGGER checks_counted AFTER INSERT ON checks BEGIN
            INSERT INTO check_months (account, month, rows)
                VALUES (NEW.account, CASE WHEN NEW.valid THEN NEW.month ELSE '' END, 1)
                ON CONFLICT (account, month) DO UPDATE SET rows = rows + 1;
        END;
        CREATE TRIGGER checks_uncounted AFTER DELETE ON checks BEGIN
            UPDATE check_months SET rows = rows - 1
                WHERE account = OLD.account AND month = CASE WHEN OLD.valid THEN OLD.month ELSE '' END;
            DELETE FROM check_months WHERE rows <= 0;
        END;
        CREATE TRIGGER checks_recounted AFTER UPDATE ON checks BEGIN
            UPDATE check_months SET rows = rows - 1
                WHERE account = OLD.account AND month = CASE WHEN OLD.valid THEN OLD.month ELSE '' END;
            INSERT INTO check_months (account, month, rows)
                VALUES (NEW.account, CASE WHEN NEW.valid THEN NEW.month ELSE '' END, 1)
                ON CONFLICT (account, month) DO UPDATE SET rows = rows + 1;
            DELETE FROM check_months WHERE rows <= 0;
        END;
    )");
}
// check_changes: one number that every insert, update or delete in checks moves on, by any
// writer, so that a cache of what was composed from the checks can tell it is out of date.
void CountChanges(TDatabase& Db) {
    Db.Exec(R"(
        CREATE TABLE check_changes (
            id INTEGER PRIMARY KEY CHECK (id = 1),
            n INTEGER NOT NULL
        );
        INSERT INTO check_changes (id, n) VALUES (1, 0);
        CREATE TRIGGER checks_inserted AFTER INSERT ON checks BEGIN
            UPDATE check_changes SET n = n + 1 WHERE id = 1;
        END;
        CREATE TRIGGER checks_updated AFTER UPDATE ON checks BEGIN
            UPDATE check_changes SET n = n + 1 WHERE id = 1;
        END;
        CREATE TRIGGER checks_deleted AFTER DELETE ON checks BEGIN
            UPDATE check_changes SET n = n + 1 WHERE id = 1;
        END;
    )");
}
// mqtt_devices: the MQTT device ids the latest publications left on the broker, changed by
// every process in transactions of its own. mqtt_memory's one row says the memory is kept
// here; without it, an older build's memory in the settings file is the starting one.
void RememberMqttDevices(TDatabase& Db) {
    Db.Exec(R"(
        CREATE TABLE mqtt_devices (id TEXT PRIMARY KEY) WITHOUT ROWID;
        CREATE TABLE mqtt_memory (id INTEGER PRIMARY KEY CHECK (id = 1));
    )");
}

// The accounts whose password the portal refused, each with the moment, until the password
// is stored again or a person's check signs in: unattended checks of every process leave
// them alone, for portals lock an account after a few wrong tries.
void CreateLockouts(TDatabase& Db) {
    Db.Exec(R"(
        CREATE TABLE lockouts (
            account TEXT PRIMARY KEY,
            refused_at TEXT NOT NULL
        ) WITHOUT ROWID)");
}

// unknown_page: the portal answered the login with a page that is neither the user page nor a
// refusal the program knows (the portal may have changed). 0 for every row before it.
void MarkUnknownPages(TDatabase& Db) {
    Db.Exec("ALTER TABLE checks ADD COLUMN unknown_page INTEGER NOT NULL DEFAULT 0");
}
} // namespace

const std::vector<TMigration>& HistoryMigrations() {
    static const std::vector<TMigration> Steps{
        CreateChecks, IndexChecks,         CreateAnnouncements, SummariseMonths,
        CountChanges, RememberMqttDevices, CreateLockouts,      MarkUnknownPages};
    return Steps;
}

} // namespace History

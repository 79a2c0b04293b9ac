// The composed status kept for the next poll: read back whole, and only while nothing it was
// made from has changed.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "HistoryStore.h"
#include "Sqlite.h"
#include "StatusSnapshot.h"

namespace {

// A status built to test the snapshot text: the account holds a newline, a backslash and an equals
// sign, which a key=value line must carry through, and values such as 367.2 / 3, 100 / 3 and
// 759.0000001 need all their digits to read back equal.
Status::TStatus Sample() {
    Status::TStatus S;
    S.Account = "ivan\n\\n=x";
    // 1797498000 is 3600 seconds before the moment 1797501600 that the sample is then moved to
    // with AtMoment, so the last check is one hour old.
    S.LastCheckUnix = 1797498000;
    S.LastCheckAt = "2026-12-17T09:00:00+01:00";
    S.LastCheckSuccess = true;
    S.LastSuccessUnix = 1797498000;
    S.LastSuccessAt = S.LastCheckAt;
    S.DownloadMB = 367.2 / 3;
    S.UploadMB = 0.1;
    S.IncludedMB = 1024;
    S.SharePercent = 100.0 / 3;
    S.Projection = Status::TProjectionFields{759.0000001, 138, 24, "", 42.1};
    S.TodayDate = "2026-12-17";
    S.TodayMB = 24;
    S.Settled = Status::TClass::Warning;
    S.StaleAfterSeconds = 28800;
    // An empty line and a line with a backslash and a newline, so the list keeps its length and
    // its escapes.
    S.ReportLines = {"Korisničko ime: ivan", "", "a\\b\nc"};
    return Status::AtMoment(S, 1797501600, "2026-12-17");
}

// Both sides are moved to the same moment before comparing, so anything that depends on the time
// is equal. The default status checks that empty fields also read back.
TEST(StatusSnapshot, ReadsBackTheSameStatus) {
    for (Status::TStatus S : {Sample(), Status::AtMoment({}, 0, "2026-12-17")}) {
        const auto Back = Status::FromSnapshotText(Status::SnapshotText(S));
        ASSERT_TRUE(Back.has_value());
        // The outputs are compared, not the structs, so the round trip counts only where it shows
        // in JSON, waybar or the line.
        const auto Moved = Status::AtMoment(*Back, 1797501600, "2026-12-17");
        S = Status::AtMoment(S, 1797501600, "2026-12-17");
        EXPECT_EQ(Status::StatusJson(Moved), Status::StatusJson(S));
        EXPECT_EQ(Status::WaybarJson(Moved), Status::WaybarJson(S));
        EXPECT_EQ(Status::StatusLine(Moved), Status::StatusLine(S));
    }
}

// Empty text, a first line alone, an unknown key, a number that does not parse, a Settled class
// out of range and a line with no '=' must each give nullopt rather than a partial status.
TEST(StatusSnapshot, AnythingElseIsNoSnapshot) {
    const std::string Good = Status::SnapshotText(Sample());
    for (const std::string& Bad :
         {std::string(), std::string("kavrilo-status 1\n"), Good + "Unknown=1\n",
          Good + "DownloadMB=abc\n", Good + "Settled=9\n", Good + "no equals sign\n"})
        EXPECT_FALSE(Status::FromSnapshotText(Bad).has_value()) << Bad;
}

// Snapshots go under XDG_RUNTIME_DIR, so SetUp points it at the temporary directory and TearDown
// puts it back. Source is a file the snapshot depends on, so changing or removing it must make the
// snapshot stale.
class SnapshotStoreTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("history.sqlite3"));
    QString Source = Dir.filePath(QStringLiteral("kavrilo.ini"));
    QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
    static constexpr std::int64_t Now = 1797501600;

    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", Dir.filePath(QStringLiteral("run")).toUtf8());
        Write(Source, "[Paket 1]\n");
        Record();
    }
    void TearDown() override {
        // qgetenv returns a null array when the variable was unset, so the variable is unset again
        // rather than set to an empty value.
        Runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", Runtime);
    }
    static void Write(const QString& Name, const QByteArray& Text) {
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Text);
    }
    void Record() {
        History::THistoryStore Store(File);
        History::TCheckRecord C;
        C.Account = QStringLiteral("ivan");
        C.EndedAt = QDateTime::currentDateTime();
        ASSERT_TRUE(Store.Record(C));
    }
    void Change(const char* Sql) {
        TDatabase Db(File, TDatabase::TOpen::Existing);
        Db.Exec(Sql);
    }
    // The history's change count at this moment, which is stored with the snapshot and compared on
    // each FreshSnapshot. A failed read is a test failure here.
    std::optional<std::int64_t> Changes() {
        bool Failed = false;
        const auto Count = Status::HistoryChanges(File.toStdString(), 100, Failed);
        EXPECT_FALSE(Failed);
        return Count;
    }
    // Stores one status under Key with the current change count, an expiry, and the source file it
    // was made from.
    void Store(const std::string& Key, std::int64_t Expires = Now + 3600) {
        Status::StoreSnapshot({Key, Changes(), Expires, {Source.toStdString()}, {Sample()}});
    }
    bool Fresh(const std::string& Key, std::int64_t At = Now) {
        return Status::FreshSnapshot(Key, File.toStdString(), At, 100).has_value();
    }
};

// Any change to the checks counts, whoever makes it: a new row, an edited one, a deleted one
// whose id a new row then takes again.
TEST_F(SnapshotStoreTest, FreshUntilAnyChangeToTheChecksOrASource) {
    EXPECT_FALSE(Fresh("k")); // none stored yet
    Store("k");
    EXPECT_TRUE(Fresh("k"));
    EXPECT_FALSE(Fresh("other"));
    // A new check changes the count, so the snapshot stored before it is no longer fresh.
    Record();
    EXPECT_FALSE(Fresh("k"));
    Store("k");
    Change("UPDATE checks SET download_bytes = 1e16");
    EXPECT_FALSE(Fresh("k"));
    Store("k");
    Change("DELETE FROM checks WHERE id = (SELECT max(id) FROM checks)");
    Record(); // the same id again
    EXPECT_FALSE(Fresh("k"));
    Store("k");
    EXPECT_TRUE(Fresh("k"));
    Write(Source, "[Paket 2]\n"); // a size of its own, whatever the clock's resolution
    EXPECT_FALSE(Fresh("k"));
    Store("k");
    QFile::remove(Source);
    EXPECT_FALSE(Fresh("k"));
}

// `--status --all` keeps every account's status in one snapshot, in order.
TEST_F(SnapshotStoreTest, EveryAccountComesBackInOrder) {
    Status::TStatus Second = Sample();
    Second.Account = "ana";
    Second.ReportLines = {"Status=ok", ""};
    Status::StoreSnapshot({Status::AllAccountsKey,
                           Changes(),
                           Now + 3600,
                           {Source.toStdString()},
                           {Sample(), Second}});
    // The statuses come back in the order they were stored.
    const auto Back = Status::FreshSnapshot(Status::AllAccountsKey, File.toStdString(), Now, 100);
    ASSERT_TRUE(Back.has_value());
    ASSERT_EQ(Back->size(), 2U);
    EXPECT_EQ((*Back)[0].Account, Sample().Account);
    EXPECT_EQ((*Back)[1].Account, "ana");
    EXPECT_EQ((*Back)[1].ReportLines, Second.ReportLines);
    // A key that was never stored, here the empty one, finds nothing.
    EXPECT_FALSE(Status::FreshSnapshot("", File.toStdString(), Now, 100).has_value());
}

// Expiry is exclusive: stored to expire at Now + 60, the snapshot is fresh at Now + 59 and not at
// Now + 60.
TEST_F(SnapshotStoreTest, ExpiresWhenComposingAgainWouldDiffer) {
    Store("k", Now + 60);
    EXPECT_TRUE(Fresh("k", Now + 59));
    EXPECT_FALSE(Fresh("k", Now + 60));
}

// The snapshot lives beside the history, never in it, and only its owner can read it.
TEST_F(SnapshotStoreTest, KeptPrivateOutsideTheHistory) {
    // Storing a snapshot leaves the history's change count as it was, so nothing was written into
    // the history.
    const auto Before = Changes();
    Store("k");
    EXPECT_EQ(Changes(), Before);
    const QFileInfo Kept(QString::fromStdString(Status::SnapshotFile("k")));
    ASSERT_TRUE(Kept.isFile());
    EXPECT_TRUE(Kept.absolutePath().startsWith(Dir.filePath(QStringLiteral("run"))));
    // No group-read, other-read or other-write bit may be set on the snapshot file.
    EXPECT_EQ(Kept.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // A snapshot file that is damaged or someone else's is no snapshot.
    Write(Kept.filePath(), "kavrilo-snapshot 1\nKey=k\nChanges=x\n");
    EXPECT_FALSE(Fresh("k"));
}

TEST(StatusSnapshotKey, HoldsTheCommandLineAndTheEnvironmentItReads) {
    const std::string Key = Status::SnapshotKey("/bin/t", "ivan", "");
    EXPECT_NE(Key, Status::SnapshotKey("/bin/t", "ana", ""));
    EXPECT_NE(Key, Status::SnapshotKey("/bin/t", "ivan", "t.ini"));
    EXPECT_NE(Key, Status::SnapshotKey("/opt/t", "ivan", ""));
    // The fields of the key must be kept apart, or the pairs ("a\x1f", "") and ("a", "\x1f") would
    // make the same key.
    EXPECT_NE(Status::SnapshotKey("", "a\x1f", ""), Status::SnapshotKey("", "a", "\x1f"));
    // The key also depends on TZ: changing it gives a different key, and restoring it gives the
    // first key back.
    const QByteArray Zone = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    EXPECT_NE(Key, Status::SnapshotKey("/bin/t", "ivan", ""));
    Zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", Zone);
    EXPECT_EQ(Key, Status::SnapshotKey("/bin/t", "ivan", ""));
}

} // namespace

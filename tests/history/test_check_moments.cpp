// A check's moments from the clock to the history, in the hour the clocks go back.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <ctime>

#include "CheckRecord.h"
#include "HistoryStore.h"
#include "Zagreb.h"

namespace {

// As the clock gives it: local time, from the instant.
QDateTime LocalClock(const char* Utc) {
    // Converts the UTC instant to the process's local zone without changing the instant; the
    // offsets expected below hold only when that zone moves from +02:00 to +01:00 at 01:00 UTC on
    // 25 October 2026.
    return QDateTime::fromString(QString::fromLatin1(Utc), Qt::ISODate).toLocalTime();
}

// Beyond the two moments, only the success flag and the downloaded bytes are set; every other
// field keeps its default.
TThreadResult CheckAt(const QDateTime& Start, const QDateTime& End, double Bytes) {
    TThreadResult R;
    SetStart(R, Start);
    SetEnd(R, End);
    R.Success = true;
    R.DownloadBytes = Bytes;
    return R;
}

// Reads the file through SQLite directly, not through the store, so the test sees the text as
// stored; each row adds its first column, and a query that fails leaves the list short and fails
// the comparison.
QStringList Column(const QString& File, const char* Sql) {
    sqlite3* Db = nullptr;
    EXPECT_EQ(sqlite3_open(File.toUtf8().constData(), &Db), SQLITE_OK);
    QStringList Rows;
    sqlite3_exec(
        Db, Sql,
        [](void* Out, int, char** Values, char**) {
            static_cast<QStringList*>(Out)->append(QString::fromUtf8(Values[0]));
            return 0;
        },
        &Rows, nullptr);
    sqlite3_close(Db);
    return Rows;
}

// 00:39Z reads 02:39+02:00 and 01:09Z reads 02:09+01:00, so the later check has the earlier wall
// clock; the newest must still be the 2000-byte one.
TEST(CheckMoments, TheRepeatedHourKeepsItsOffsetAndItsOrder) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("history.sqlite3"));
    // 02:40 summer time, then 02:10 winter time half an hour later.
    const TThreadResult First =
        CheckAt(LocalClock("2026-10-25T00:39:00Z"), LocalClock("2026-10-25T00:40:00Z"), 1000);
    const TThreadResult Second =
        CheckAt(LocalClock("2026-10-25T01:09:00Z"), LocalClock("2026-10-25T01:10:00Z"), 2000);
    {
        History::THistoryStore Store(File);
        for (const TThreadResult* R : {&First, &Second})
            ASSERT_TRUE(Store.Record(CheckRecordOf(*R, QStringLiteral("ivan"),
                                                   QStringLiteral("https://korisnici.example"))));
        const auto Newest = Store.LastSuccessful(QStringLiteral("ivan"), 1);
        ASSERT_EQ(Newest.size(), 1U);
        EXPECT_EQ(Newest[0].DownloadBytes, 2000);
        EXPECT_EQ(Newest[0].EndedAt, Second.EndedAt);
    }
    // Ordering by id gives the insertion order; each moment keeps its own offset.
    EXPECT_EQ(Column(File, "SELECT started_at || ' ' || ended_at FROM checks ORDER BY id")
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "2026-10-25T02:39:00+02:00 2026-10-25T02:40:00+02:00\n"
              "2026-10-25T02:09:00+01:00 2026-10-25T02:10:00+01:00");
}

// No moments are set, so EndMoment reads the plain StartTime and EndTime as local wall clock; 1
// December 08:00 is winter time, +01:00.
TEST(CheckMoments, AResultWithoutMomentsIsReadAsLocalWallClock) {
    TThreadResult R;
    R.StartTime = ToTDateTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    R.EndTime = R.StartTime;
    EXPECT_EQ(History::EndedAtText(EndMoment(R)).toStdString(), "2026-12-01T08:00:00+01:00");
    EXPECT_EQ(StartMoment(R), EndMoment(R));
}

} // namespace

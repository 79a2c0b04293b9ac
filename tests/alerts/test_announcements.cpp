/*
 * Tests which notices a check gives and when. TAnnouncementFacts carries one check's result and
 * the month's figures, and Announce picks the notices and marks them in a memory, so each is given
 * once per account and month, or once per day for a suspect answer. Record builds the month's
 * figures through ComposeFigures, as a check would, so the class, projection and bill the notices
 * read come from that code rather than being set by hand. TMemoryAnnouncements keeps the memory
 * for one run; THistoryAnnouncements keeps it in an SQLite file across restarts. Texts are
 * compared in Croatian, the locale alerts_main sets.
 */
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Announcements.h"
#include "HistoryAnnouncements.h"

namespace {

using K = TAnnouncementKind;
using KindList = std::vector<TAnnouncementKind>;
using Figures::TClass;

// The LimitPassed body ends by quoting ExtraBlock and ExtraPrice from here, as "512,00 MB" and "40
// kn".
TIniPackage Package1GB() {
    TIniPackage P;
    P.Name = QStringLiteral("Mali 1 GB");
    P.LimitBlock = 1024;
    P.LimitPrice = 99;
    P.ExtraBlock = 512;
    P.ExtraPrice = 40;
    P.Valid = true;
    return P;
}

// ComposeFigures uses the line to estimate the month's bill; passing TIniBandwidth{} instead
// leaves MonthEndBill empty, as the run-out test checks.
const TIniBandwidth Line{QStringLiteral("ADSL 2048/384"), 99, true};

// The month's record as a check composes it, after one check with UsedMB (downloaded) at At.
Figures::TMonthFigures Record(double UsedMB, const QDateTime& At, const TIniPackage& Package,
                              int Share, const TIniBandwidth& Bandwidth = Line) {
    // A single row holds the whole month's download, and the same row is both the month's last
    // success and the check's record, so the figures see one successful check.
    History::TAccountRows Rows;
    Rows.Month.push_back({At, UsedMB * BytesPerMB, 0});
    Rows.LastSuccess = Rows.Month.back();
    History::TCheckRecord Check;
    Check.Account = QStringLiteral("ivan.horvat");
    Check.EndedAt = At;
    Check.Success = true;
    Check.DownloadBytes = UsedMB * BytesPerMB;
    Rows.LastCheck = Check;
    return Figures::ComposeFigures(Check.Account, Rows, {Package, Bandwidth}, {Share, 60}, At);
}

// Checked on the 17th at 10:00, the month's record from its last day: too late for the
// projection to pass the limit, so only what the traffic reached is said.
TAnnouncementFacts Facts(double UsedMB, int Month = 12, TIniPackage Package = Package1GB(),
                         int Share = 80) {
    TAnnouncementFacts F;
    F.Account = QStringLiteral("ivan.horvat");
    F.Package = std::move(Package);
    F.Result.Success = true;
    F.Result.DownloadBytes = UsedMB * BytesPerMB;
    F.Result.EndTime = ToTDateTime(QDateTime(QDate(2026, Month, 17), QTime(10, 0)));
    // The first of the month plus one month minus one day is its last day: for Month 12 that is
    // 2027-01-01 minus a day, 31 December; for 11 it is 30 November.
    const QDate Last = QDate(2026, Month, 1).addMonths(1).addDays(-1);
    F.Month = Record(UsedMB, QDateTime(Last, QTime(10, 0)), F.Package, Share);
    return F;
}

// Keeps the kinds in the order Announce gave them, so the comparisons also check order, e.g.
// ShareReached before RunOut.
std::vector<TAnnouncementKind> Kinds(const std::vector<TAnnouncement>& List) {
    std::vector<TAnnouncementKind> Out;
    for (const TAnnouncement& A : List)
        Out.push_back(A.Kind);
    return Out;
}

} // namespace

// A class that warns comes with its notice, and no notice comes without one: both read what
// the month's record reached.
TEST(AnnouncementTest, TheNoticesSayWhatTheRecordsClassWarnsOf) {
    const QString Share55 = QStringLiteral("Iskorišteno 55 % uključenog prometa");
    const QString Share80 = QStringLiteral("Iskorišteno 80 % uključenog prometa");
    const QString All = QStringLiteral("Iskorišteno 100 % uključenog prometa");
    const QString Passed = QStringLiteral("Prekoračen uključeni promet");
    const QString RunOut = QStringLiteral("Uključeni promet potrošit će se prije kraja mjeseca");
    const KindList Both{K::ShareReached, K::RunOut};
    const auto Ok = TClass::Ok, Warning = TClass::Warning, Critical = TClass::Critical;
    struct Case {
        const char* What;
        double UsedMB;
        std::int32_t LimitMB;
        int Share;
        TClass Class;
        bool Early; // checked on the 10th, early enough to pass the limit; else the 31st
        KindList Said;
        QString Summary;                   // of the first notice
        std::optional<double> Chance = {}; // the range's chance of passing the limit, as set
    };
    // With a share of 0 reaching the full limit still warns, with the "100 %" summary; one MB over
    // the limit makes the class Critical and gives LimitPassed alone, whatever the share.
    const Case Cases[] = {
        {"under the share", 700, 1024, 80, Ok, false, {}, {}},
        // 1500 * (55 / 100.0) rounds to 825.0000000000001: the traffic is exactly the share.
        {"exactly the share", 825, 1500, 55, Warning, false, {K::ShareReached}, Share55},
        {"just under the share", 824.99, 1500, 55, Ok, false, {}, {}},
        {"the limit exactly", 1024, 1024, 80, Warning, false, {K::ShareReached}, Share80},
        {"the limit exactly, no share", 1024, 1024, 0, Warning, false, {K::ShareReached}, All},
        {"over the limit", 1025, 1024, 80, Critical, false, {K::LimitPassed}, Passed},
        {"over the limit, no share", 1025, 1024, 0, Critical, false, {K::LimitPassed}, Passed},
        {"heading past the limit", 600, 1024, 80, Warning, true, {K::RunOut}, RunOut},
        {"... at a chance under a half", 600, 1024, 80, Warning, true, {K::RunOut}, RunOut, 0.4},
        {"the share and heading past", 900, 1024, 80, Warning, true, Both, Share80},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TAnnouncementFacts F = Facts(0);
        F.Package.LimitBlock = C.LimitMB;
        // Facts(0) composed the record for a 1024 MB limit, so it is rebuilt here with the case's
        // limit and share.
        const QDateTime At(QDate(2026, 12, C.Early ? 10 : 31), QTime(12, 0));
        F.Month = Record(C.UsedMB, At, F.Package, C.Share);
        EXPECT_EQ(F.Month.Settled, C.Class);
        // Only early cases set Chance; the record then has a projection whose range is replaced,
        // showing that RunOut still comes at a chance of 0.4.
        if (C.Chance) {
            History::TProjection& P = *F.Month.Projection.Projection;
            P.Range = History::TProjectionRange{500, 2500, C.Chance, {}, {}};
        }
        // A fresh memory for each case, so no case is silenced by one run before it.
        TMemoryAnnouncements Memory;
        const auto Said = Announce(F, Memory);
        EXPECT_EQ(Kinds(Said), C.Said);
        if (!Said.empty()) {
            EXPECT_EQ(Said[0].Summary, C.Summary);
        }
    }
}

// One memory over a run of checks: 700 MB says nothing, 819.2 MB (0.8 × 1024) the share, 900 and
// 1024 nothing more, 1100 the passed limit, 1500 nothing again.
TEST(AnnouncementTest, TrafficWarningsComeOncePerMonthInTheirOrder) {
    TMemoryAnnouncements Memory;
    EXPECT_EQ(Kinds(Announce(Facts(700), Memory)), KindList{});
    const auto Share = Announce(Facts(819.2), Memory); // exactly 80 %
    ASSERT_EQ(Kinds(Share), KindList{K::ShareReached});
    EXPECT_EQ(Share[0].Summary, QStringLiteral("Iskorišteno 80 % uključenog prometa"));
    // Numbers use the Croatian decimal comma and thousands dot: 819.2 prints as "819,20", 1024 as
    // "1.024,00".
    EXPECT_EQ(
        Share[0].Body,
        QStringLiteral("Ovaj mjesec: 819,20 MB od 1.024,00 MB uključenih u paket \"Mali 1 GB\"."));
    EXPECT_EQ(Kinds(Announce(Facts(900), Memory)), KindList{});
    EXPECT_EQ(Kinds(Announce(Facts(1024), Memory)), KindList{}) << "reached is not passed";
    const auto Passed = Announce(Facts(1100), Memory);
    ASSERT_EQ(Kinds(Passed), KindList{K::LimitPassed});
    EXPECT_TRUE(
        Passed[0].Body.endsWith(QStringLiteral("Svaki dodatni blok od 512,00 MB stoji 40 kn.")))
        << Passed[0].Body.toStdString();
    EXPECT_EQ(Kinds(Announce(Facts(1500), Memory)), KindList{});
    // A new month starts over.
    EXPECT_EQ(Kinds(Announce(Facts(850, 11), Memory)), KindList{K::ShareReached})
        << "another month is another month, also an earlier one";
}

// At 2000 MB on the 10th the share is reached and the limit passed at once: only LimitPassed is
// said, but all three kinds are marked, so later checks this month stay silent.
TEST(AnnouncementTest, PassingAtOnceSaysOnlyThatAndSilencesTheRestOfTheMonth) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts F = Facts(2000);
    F.Month = Record(2000, QDateTime(QDate(2026, 12, 10), QTime(12, 0)), F.Package, 80);
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{K::LimitPassed});
    for (K Kind : {K::ShareReached, K::RunOut, K::LimitPassed})
        EXPECT_TRUE(Memory.WasAnnounced(QStringLiteral("ivan.horvat"), 202612, Kind));
    EXPECT_FALSE(Memory.WasAnnounced(QStringLiteral("ana"), 202612, K::LimitPassed))
        << "per account";
}

// A negative limit, a default package and a zero limit all mean no traffic notices, even at 100000
// MB on a day early enough for a projection.
TEST(AnnouncementTest, NoTrafficWarningsWithoutALimit) {
    TIniPackage Unlimited = Package1GB();
    Unlimited.LimitBlock = -1;
    TIniPackage Unknown; // not in the tariff file
    TIniPackage Zero = Package1GB();
    Zero.LimitBlock = 0;
    for (const TIniPackage& P : {Unlimited, Unknown, Zero}) {
        TMemoryAnnouncements Memory;
        TAnnouncementFacts F = Facts(100000, 12, P);
        F.Month = Record(100000, QDateTime(QDate(2026, 12, 10), QTime(12, 0)), P, 80);
        EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{}) << P.Name.toStdString();
    }
}

// A share of 0 keeps 1000 of 1024 MB silent, while 1030 MB still passes the limit and warns.
TEST(AnnouncementTest, ShareZeroTurnsOnlyTheShareWarningOff) {
    TMemoryAnnouncements Memory;
    EXPECT_EQ(Kinds(Announce(Facts(1000, 12, Package1GB(), 0), Memory)), KindList{});
    EXPECT_EQ(Kinds(Announce(Facts(1030, 12, Package1GB(), 0), Memory)), KindList{K::LimitPassed});
}

// The day the projection passes the limit and the month's bill, from the record, once.
TEST(AnnouncementTest, RunOutForecastGivesTheDateAndTheBillOnce) {
    const QDateTime Tenth(QDate(2026, 12, 10), QTime(12, 0));
    TMemoryAnnouncements Memory;
    TAnnouncementFacts F = Facts(0);
    F.Month = Record(600, Tenth, F.Package, 80);
    // The asserts make sure the record projects a crossing and a bill, so the body comparison
    // below checks real values rather than a missing one.
    const History::TProjection* P = F.Month.Projected();
    ASSERT_TRUE(P != nullptr && P->LimitCrossing && F.Month.MonthEndBill);
    const QString Day =
        P->LimitCrossing->toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    ASSERT_EQ(P->LimitCrossing->toLocalTime().date().month(), 12);
    const auto Said = Announce(F, Memory);
    ASSERT_EQ(Kinds(Said), KindList{K::RunOut});
    EXPECT_EQ(Said[0].Body, QStringLiteral("Uz dosadašnju potrošnju oko %1. Procijenjeni "
                                           "račun za mjesec: %2 kn.")
                                .arg(Day)
                                .arg(*F.Month.MonthEndBill));
    // The same memory a second time: RunOut is not repeated this month.
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{});
    F.Month = Record(600, Tenth, F.Package, 80, TIniBandwidth{}); // no line speed: the day alone
    ASSERT_FALSE(F.Month.MonthEndBill);
    TMemoryAnnouncements Fresh;
    const auto Unpriced = Announce(F, Fresh);
    ASSERT_EQ(Kinds(Unpriced), KindList{K::RunOut});
    EXPECT_EQ(Unpriced[0].Body, QStringLiteral("Uz dosadašnju potrošnju oko %1.").arg(Day));
    // Not on the month's first day: no projection yet, the share alone.
    TMemoryAnnouncements First;
    // 900 MB on the 1st is past the 819.2 MB share, so ShareReached is what comes.
    F.Month = Record(900, QDateTime(QDate(2026, 12, 1), QTime(20, 0)), F.Package, 80);
    EXPECT_EQ(Kinds(Announce(F, First)), KindList{K::ShareReached});
}

TEST(AnnouncementTest, RefusedLoginEveryTimeFailuresAtTheThirdOnly) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts Refused = Facts(0);
    Refused.Result.FailureKind = TFailureKind::Account;
    Refused.Result.ErrorText = QStringLiteral("Pogrešna lozinka.");
    // A refused login is said on every check, its error text first in the body.
    for (int Time = 0; Time < 2; ++Time) {
        const auto Said = Announce(Refused, Memory);
        ASSERT_EQ(Kinds(Said), KindList{K::LoginRefused});
        EXPECT_TRUE(Said[0].Body.startsWith(QStringLiteral("Pogrešna lozinka. ")));
    }
    TAnnouncementFacts Failed = Facts(5000); // whatever the totals, a failure warns of nothing else
    Failed.Result.FailureKind = TFailureKind::Network;
    Failed.Result.ErrorText = QStringLiteral("Could not resolve host");
    // A network failure is said only when FailuresInRow equals FailuresAnnounced; the rows before
    // and after that one stay silent.
    for (int Row = 1; Row <= 5; ++Row) {
        Failed.FailuresInRow = Row;
        EXPECT_EQ(Kinds(Announce(Failed, Memory)),
                  Row == FailuresAnnounced ? KindList{K::ChecksFailing} : KindList{})
            << Row;
    }
}

TEST(AnnouncementTest, BrokenInstallationIsItsOwnMessageNeverAFailingRun) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts Broken = Facts(0);
    Broken.Result.FailureKind = TFailureKind::Installation;
    Broken.Result.ErrorText = QStringLiteral("Mrežna biblioteka libcurl.so.4 ne može provesti "
                                             "provjeru: libcurl.so.4: cannot open shared object "
                                             "file. Program nije ispravno instaliran.");
    // An installation fault is said on every row, including the one where a network failure would
    // turn into ChecksFailing, and never becomes that kind.
    for (int Row = 1; Row <= FailuresAnnounced; ++Row) {
        Broken.FailuresInRow = Row;
        const auto Said = Announce(Broken, Memory);
        ASSERT_EQ(Kinds(Said), KindList{K::InstallationFault}) << Row;
        EXPECT_TRUE(Said[0].Body.startsWith(Broken.Result.ErrorText));
    }
}

TEST(HistoryAnnouncementTest, RememberedInTheDatabaseForThatAccountAndMonthOnly) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString File = Dir.filePath(QStringLiteral("history.sqlite3"));
    // The account name holds quotes and SQL text; it must be stored and found exactly as given.
    const QString Account = QStringLiteral("ivan'; DROP TABLE announcements; --");
    {
        THistoryAnnouncements Memory(File);
        ASSERT_TRUE(Memory.Persistent());
        EXPECT_FALSE(Memory.WasAnnounced(Account, 202612, K::ShareReached));
        // Remembering the same key twice must leave it marked once, with no failure.
        Memory.Remember(Account, 202612, K::ShareReached);
        Memory.Remember(Account, 202612, K::ShareReached);
        // Finish must succeed within its deadline before the scope ends, so that the marks are in
        // the file when it is opened again.
        ASSERT_TRUE(Memory.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    }
    THistoryAnnouncements Again(File); // the next start of the program
    EXPECT_TRUE(Again.WasAnnounced(Account, 202612, K::ShareReached));
    EXPECT_FALSE(Again.WasAnnounced(Account, 202701, K::ShareReached)) << "the next month";
    EXPECT_FALSE(Again.WasAnnounced(Account, 202612, K::LimitPassed));
    // A shorter name that begins the same is a different account.
    EXPECT_FALSE(Again.WasAnnounced(QStringLiteral("ivan"), 202612, K::ShareReached));

    // A file that is no database: the warnings are still said once in this run.
    const QString Broken = Dir.filePath(QStringLiteral("broken"));
    // A folder at the file's path makes the database unusable: Persistent is false, yet Remember
    // and WasAnnounced still work for this run.
    QDir().mkpath(Broken); // a folder where the file should be
    THistoryAnnouncements Fallback(Broken);
    EXPECT_FALSE(Fallback.Persistent());
    Fallback.Remember(Account, 202612, K::RunOut);
    EXPECT_TRUE(Fallback.WasAnnounced(Account, 202612, K::RunOut));
}

// An answer that cannot be right: said once a day per account, remembered across a restart,
// beside what the check says otherwise (a refused login keeps its own message).
TEST(AnnouncementTest, AnAnswerThatCannotBeRightOnceADayPerAccount) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString File = Dir.filePath(QStringLiteral("history.sqlite3"));
    const QString Reason =
        QStringLiteral("Portal sada javlja manje prometa (0,00 MB) nego u 21:48 (61.224,41 MB).");
    // Builds facts carrying SuspectReason for a check that ended on the given day and hour of
    // December.
    const auto Fallen = [&](int Day, int Hour, const char* Account = "ivan.horvat") {
        TAnnouncementFacts F = Facts(0);
        F.Account = QString::fromLatin1(Account);
        F.SuspectReason = Reason;
        F.Result.EndTime = ToTDateTime(QDateTime(QDate(2026, 12, Day), QTime(Hour, 0)));
        return F;
    };
    {
        THistoryAnnouncements Memory(File);
        const auto First = Announce(Fallen(17, 22), Memory);
        ASSERT_EQ(Kinds(First), KindList{K::AnswerSuspect});
        EXPECT_EQ(First[0].Summary, QStringLiteral("Odgovor portala nije vjerodostojan"));
        EXPECT_TRUE(First[0].Body.startsWith(Reason));
        EXPECT_EQ(Kinds(Announce(Fallen(17, 23), Memory)), KindList{});
        // Another account on the same day is said, since the mark is per account.
        EXPECT_EQ(Kinds(Announce(Fallen(17, 23, "ana"), Memory)), KindList{K::AnswerSuspect});
        ASSERT_TRUE(Memory.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    }
    THistoryAnnouncements Again(File); // the next start of the program
    EXPECT_EQ(Kinds(Announce(Fallen(17, 23), Again)), KindList{}) << "the same day";
    EXPECT_EQ(Kinds(Announce(Fallen(18, 9), Again)), KindList{K::AnswerSuspect}) << "the next";
    // The suspect answer is marked by day, so the month key 202612 finds no mark for it.
    EXPECT_FALSE(Again.WasAnnounced(QStringLiteral("ivan.horvat"), 202612, K::AnswerSuspect))
        << "a day is not its month";

    TAnnouncementFacts Refused = Fallen(19, 9);
    Refused.Result.Success = false;
    Refused.Result.FailureKind = TFailureKind::Account;
    Refused.Result.ErrorText = QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika.");
    // A refused login on another day gives the suspect answer first and the refusal after it, each
    // with its own message.
    EXPECT_EQ(Kinds(Announce(Refused, Again)), (KindList{K::AnswerSuspect, K::LoginRefused}));
}

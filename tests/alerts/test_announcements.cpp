#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Announcements.h"
#include "HistoryAnnouncements.h"

namespace {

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

TAnnouncementFacts Facts(double UsedMB, int Month = 12, TIniPackage Package = Package1GB()) {
    TAnnouncementFacts F;
    F.Account = QStringLiteral("ivan.horvat");
    F.Package = std::move(Package);
    F.Result.Success = true;
    F.Result.DownloadBytes = UsedMB * BytesPerMB;
    F.UsedMB = UsedMB;
    F.Result.EndTime = ToTDateTime(QDateTime(QDate(2026, Month, 17), QTime(10, 0)));
    return F;
}

std::vector<TAnnouncementKind> Kinds(const std::vector<TAnnouncement>& List) {
    std::vector<TAnnouncementKind> Out;
    for (const TAnnouncement& A : List)
        Out.push_back(A.Kind);
    return Out;
}

using K = TAnnouncementKind;
using KindList = std::vector<TAnnouncementKind>;

} // namespace

TEST(AnnouncementTest, TrafficWarningsComeOncePerMonthInTheirOrder) {
    TMemoryAnnouncements Memory;
    EXPECT_EQ(Kinds(Announce(Facts(700), Memory)), KindList{});
    const auto Share = Announce(Facts(819.2), Memory); // exactly 80 %
    ASSERT_EQ(Kinds(Share), KindList{K::ShareReached});
    EXPECT_EQ(Share[0].Summary, QStringLiteral("Iskorišteno 80 % uključenog prometa"));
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

TEST(AnnouncementTest, PassingAtOnceSaysOnlyThatAndSilencesTheRestOfTheMonth) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts F = Facts(2000);
    F.RunOut = TRunOutForecast{QDate(2026, 12, 20), 300};
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{K::LimitPassed});
    for (K Kind : {K::ShareReached, K::RunOut, K::LimitPassed})
        EXPECT_TRUE(Memory.WasAnnounced(QStringLiteral("ivan.horvat"), 202612, Kind));
    EXPECT_FALSE(Memory.WasAnnounced(QStringLiteral("ana"), 202612, K::LimitPassed))
        << "per account";
}

TEST(AnnouncementTest, NoTrafficWarningsWithoutALimit) {
    TIniPackage Unlimited = Package1GB();
    Unlimited.LimitBlock = -1;
    TIniPackage Unknown; // not in the tariff file
    TIniPackage Zero = Package1GB();
    Zero.LimitBlock = 0;
    for (const TIniPackage& P : {Unlimited, Unknown, Zero}) {
        TMemoryAnnouncements Memory;
        TAnnouncementFacts F = Facts(100000, 12, P);
        F.RunOut = TRunOutForecast{QDate(2026, 12, 20), 300};
        EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{}) << P.Name.toStdString();
    }
}

TEST(AnnouncementTest, ShareZeroTurnsOnlyTheShareWarningOff) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts F = Facts(1000);
    F.SharePercent = 0;
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{});
    F = Facts(1030);
    F.SharePercent = 0;
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{K::LimitPassed});
}

TEST(AnnouncementTest, RunOutForecastGivesTheDateAndTheBillOnce) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts F = Facts(300);
    F.RunOut = TRunOutForecast{QDate(2026, 12, 24), 308};
    const auto Said = Announce(F, Memory);
    ASSERT_EQ(Kinds(Said), KindList{K::RunOut});
    EXPECT_EQ(Said[0].Body, QStringLiteral("Uz dosadašnju potrošnju oko 24.12.2026. Procijenjeni "
                                           "račun za mjesec: 308 kn."));
    EXPECT_EQ(Kinds(Announce(F, Memory)), KindList{});
    F.RunOut->Bill.reset(); // no line speed chosen: the day alone
    TMemoryAnnouncements Fresh;
    const auto Unpriced = Announce(F, Fresh);
    ASSERT_EQ(Kinds(Unpriced), KindList{K::RunOut});
    EXPECT_EQ(Unpriced[0].Body, QStringLiteral("Uz dosadašnju potrošnju oko 24.12.2026."));
}

TEST(AnnouncementTest, RefusedLoginEveryTimeFailuresAtTheThirdOnly) {
    TMemoryAnnouncements Memory;
    TAnnouncementFacts Refused = Facts(0);
    Refused.Result.FailureKind = TFailureKind::Account;
    Refused.Result.ErrorText = QStringLiteral("Pogrešna lozinka.");
    for (int Time = 0; Time < 2; ++Time) {
        const auto Said = Announce(Refused, Memory);
        ASSERT_EQ(Kinds(Said), KindList{K::LoginRefused});
        EXPECT_TRUE(Said[0].Body.startsWith(QStringLiteral("Pogrešna lozinka. ")));
    }
    TAnnouncementFacts Failed = Facts(5000); // whatever the totals, a failure warns of nothing else
    Failed.Result.FailureKind = TFailureKind::Network;
    Failed.Result.ErrorText = QStringLiteral("Could not resolve host");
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
    const QString Account = QStringLiteral("ivan'; DROP TABLE announcements; --");
    {
        THistoryAnnouncements Memory(File);
        ASSERT_TRUE(Memory.Persistent());
        EXPECT_FALSE(Memory.WasAnnounced(Account, 202612, K::ShareReached));
        Memory.Remember(Account, 202612, K::ShareReached);
        Memory.Remember(Account, 202612, K::ShareReached);
        ASSERT_TRUE(Memory.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    }
    THistoryAnnouncements Again(File); // the next start of the program
    EXPECT_TRUE(Again.WasAnnounced(Account, 202612, K::ShareReached));
    EXPECT_FALSE(Again.WasAnnounced(Account, 202701, K::ShareReached)) << "the next month";
    EXPECT_FALSE(Again.WasAnnounced(Account, 202612, K::LimitPassed));
    EXPECT_FALSE(Again.WasAnnounced(QStringLiteral("ivan"), 202612, K::ShareReached));

    // A file that is no database: the warnings are still said once in this run.
    const QString Broken = Dir.filePath(QStringLiteral("broken"));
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
        EXPECT_EQ(Kinds(Announce(Fallen(17, 23, "ana"), Memory)), KindList{K::AnswerSuspect});
        ASSERT_TRUE(Memory.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    }
    THistoryAnnouncements Again(File); // the next start of the program
    EXPECT_EQ(Kinds(Announce(Fallen(17, 23), Again)), KindList{}) << "the same day";
    EXPECT_EQ(Kinds(Announce(Fallen(18, 9), Again)), KindList{K::AnswerSuspect}) << "the next";
    EXPECT_FALSE(Again.WasAnnounced(QStringLiteral("ivan.horvat"), 202612, K::AnswerSuspect))
        << "a day is not its month";

    TAnnouncementFacts Refused = Fallen(19, 9);
    Refused.Result.Success = false;
    Refused.Result.FailureKind = TFailureKind::Account;
    Refused.Result.ErrorText = QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika.");
    EXPECT_EQ(Kinds(Announce(Refused, Again)), (KindList{K::AnswerSuspect, K::LoginRefused}));
}

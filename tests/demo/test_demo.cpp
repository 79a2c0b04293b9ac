// The demonstration: its made-up month tells one story (history, listing, projection), its
// portal holds the real conversation with the worker, and its profile is laid out apart
// from the user's folders.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DemoAccount.h"
#include "DemoLayout.h"
#include "DemoPortal.h"
#include "DemoProfile.h"
#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "Projection.h"
#include "UnitIniFile.h"
#include "UnitParams.h"
#include "UnitThreadKavrilo.h"

namespace {

// Bytes in a mebibyte, used to compare byte totals with package limits given in MB.
constexpr double MB = 1048576.0;
// A name the demonstration does not store: an account its user adds.
const QString Added = QStringLiteral("ivan.horvat@example.hr");

// Days that matter: the second (the first day has no projection), the middle, near the end
// of a long and of a short month, and a day in the week summer time ends.
const std::vector<QDateTime> Moments = {
    QDateTime(QDate(2026, 12, 2), QTime(9, 30)),  QDateTime(QDate(2026, 12, 17), QTime(10, 5)),
    QDateTime(QDate(2026, 12, 29), QTime(22, 0)), QDateTime(QDate(2027, 2, 27), QTime(0, 30)),
    QDateTime(QDate(2026, 10, 26), QTime(12, 0)),
};

// Keeps only the end time and the two byte counts of each seeded check, the shape
// History::ProjectMonth takes.
std::vector<History::TStoredCheck> Stored(const std::vector<History::TCheckRecord>& Checks) {
    std::vector<History::TStoredCheck> Out;
    Out.reserve(Checks.size());
    for (const auto& Check : Checks)
        Out.push_back({Check.EndedAt, Check.DownloadBytes, Check.UploadBytes});
    return Out;
}

TEST(DemoAccount, MonthRisesToItsEndShare) {
    // For every moment, the whole month is walked in steps of 5400 seconds, and MonthBytesAt must
    // never fall. The October moment makes the walk cross the end of summer time.
    for (const QDateTime& Now : Moments) {
        SCOPED_TRACE(Now.toString(Qt::ISODate).toStdString());
        const QDate First(Now.date().year(), Now.date().month(), 1);
        double Previous = 0;
        for (QDateTime At(First, QTime(0, 0)); At.date().month() == First.month();
             At = At.addSecs(5400)) {
            const double Bytes = Demo::MonthBytesAt(At, Now.date());
            ASSERT_GE(Bytes, Previous) << At.toString(Qt::ISODate).toStdString();
            Previous = Bytes;
        }
        // The last second of the month: for December, the 1st plus 30 days is the 31st, at
        // 23:59:59.
        const QDateTime Last(First.addDays(First.daysInMonth() - 1), QTime(23, 59, 59));
        // The main account ends within 1 MB of 1.3 times its package. An account the demonstration
        // does not store ends near OtherMonthEndMB.
        EXPECT_NEAR(Demo::MonthBytesAt(Last, Now.date()) / MB, 1.3 * Demo::PackageLimitMB, 1.0);
        EXPECT_NEAR(Demo::MonthBytesAt(Last, Now.date(), Added) / MB, Demo::OtherMonthEndMB, 1.0);
    }
    // The last month went over the package, the one before did not.
    const QDate Today(2026, 12, 17);
    // A share above 1 means November ended over the package; October stayed under it.
    EXPECT_GT(Demo::MonthEndShare(QDate(2026, 11, 1), Today), 1.0);
    EXPECT_LT(Demo::MonthEndShare(QDate(2026, 10, 1), Today), 1.0);
}

// Every line: a connection a day, one of three days, one of two days.
TEST(DemoAccount, ListingAddsUpToTheMonth) {
    for (const QString& Of : {Demo::Account, Demo::SecondAccount, Added})
        for (const QDateTime& Now : Moments) {
            SCOPED_TRACE(Of.toStdString() + " " + Now.toString(Qt::ISODate).toStdString());
            // The month so far plus one burst, the growth the first served listing adds.
            const double Bytes = Demo::MonthBytesAt(Now, Now.date(), Of) + Demo::BurstBytes(1);
            const QByteArray Listing = Demo::Listing(Now, Bytes, Of);
            const TTextDumpLines Lines = ParseTextDump(Listing);
            // The number of listing lines must equal ConnectionsBy for that day and account.
            ASSERT_EQ(static_cast<int>(Lines.size()), Demo::ConnectionsBy(Now.date(), Of));
            double Down = 0;
            double Up = 0;
            for (const TTextDumpLine& Line : Lines) {
                EXPECT_GE(Line.DownloadBytes, 0);
                EXPECT_GE(Line.UploadBytes, 0);
                Down += Line.DownloadBytes;
                Up += Line.UploadBytes;
            }
            // Summed lines match the month to within a byte, and the download share to within
            // 0.01.
            EXPECT_NEAR(Down + Up, Bytes, 1.0);
            EXPECT_NEAR(Down / (Down + Up), Demo::DownloadShare, 0.01);
        }
}

TEST(DemoAccount, ProjectionPassesThePackageBeforeTheMonthEnds) {
    for (const QDateTime& Now : Moments) {
        SCOPED_TRACE(Now.toString(Qt::ISODate).toStdString());
        // The seeded history ends 1200 seconds before Now. The current check is then appended with
        // all its bytes counted as download.
        auto Checks = Stored(Demo::SeedChecks(Now.date(), Now.addSecs(-1200), Now.date(), {}));
        const double Bytes = Demo::MonthBytesAt(Now, Now.date()) + Demo::BurstBytes(1);
        Checks.push_back({Now, Bytes, 0});
        const auto Outcome = History::ProjectMonth(Checks, Demo::PackageLimitMB);
        ASSERT_TRUE(Outcome.Projection.has_value());
        const History::TProjection& P = *Outcome.Projection;
        EXPECT_GT(P.MonthEndMB, Demo::PackageLimitMB);
        // Before the package is used up, a crossing must be projected before the next month
        // starts; once it is used up, LimitPassed is set instead.
        if (P.UsedMB < Demo::PackageLimitMB) {
            ASSERT_TRUE(P.LimitCrossing.has_value());
            EXPECT_LT(*P.LimitCrossing, History::NextMonthStart(Now));
        } else {
            EXPECT_TRUE(P.LimitPassed);
        }
    }
}

TEST(DemoAccount, ChecksGrowByAFewMinutesOfUse) {
    // Every burst for 1 to 200 served listings lies between 3 and 25 MB, and the first two differ,
    // so checks in a row always show growth.
    for (long long Served = 1; Served <= 200; ++Served) {
        EXPECT_GE(Demo::BurstBytes(Served), 3 * MB);
        EXPECT_LE(Demo::BurstBytes(Served), 25 * MB);
    }
    EXPECT_NE(Demo::BurstBytes(1), Demo::BurstBytes(2));
}

// The profile in a temporary folder, with the environment the program gives the portal.
class DemoProfileTest : public testing::Test {
protected:
    QTemporaryDir Home;
    // Home is declared before Profile, so Home.path() already exists when Profile is built.
    // Reordering these two fields would break that.
    QString Profile = Home.path() + QStringLiteral("/profile");

    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        // The XDG folders send every settings and state read or write in these tests to the
        // profile instead of the user's own folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Demo::ConfigFolder(Profile)));
        qputenv("XDG_STATE_HOME", QFile::encodeName(Demo::StateFolder(Profile)));
    }
    void TearDown() override {
        // Cleared so that a later test does not inherit this profile's folders.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }
};

TEST_F(DemoProfileTest, LaysOutAccountTariffsAndThreeMonths) {
    const QDateTime Now(QDate(2026, 12, 17), QTime(10, 5));
    // An empty string means the profile was prepared without error.
    ASSERT_EQ(Demo::PrepareProfile(Profile, Now), QString());

    const TParamData Params = LoadParams();
    EXPECT_EQ(Params.Username, Demo::Account);
    EXPECT_EQ(Params.Password, Demo::Password);
    EXPECT_TRUE(Params.CheckFlag);
    EXPECT_FALSE(Params.Autostart);
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    QString Error;
    // The load's Error is not checked here; the Valid flags below show whether the tariffs were
    // found.
    LoadIniFile(Demo::TariffFile(Profile), Bandwidths, Packages, Error);
    TIniPackage Package;
    TIniBandwidth Bandwidth;
    FindIniPackage(Demo::Package, Packages, Package);
    FindIniBandwidth(Demo::Bandwidth, Bandwidths, Bandwidth);
    EXPECT_TRUE(Package.Valid);
    EXPECT_TRUE(Bandwidth.Valid);
    EXPECT_EQ(Package.LimitBlock, Demo::PackageLimitMB);

    // The household's second line, within its small package every month.
    const std::vector<TAccountEntry> Further = LoadFurtherAccounts();
    ASSERT_EQ(Further.size(), 1U);
    EXPECT_EQ(Further[0].Username, Demo::SecondAccount);
    EXPECT_EQ(Further[0].Password, Demo::Password);
    FindIniPackage(Further[0].Package, Packages, Package);
    EXPECT_EQ(Package.LimitBlock, Demo::SecondLimitMB);

    History::THistoryStore Store(Demo::HistoryFile(Profile));
    for (const auto& Month : Store.Months(Demo::SecondAccount))
        EXPECT_LT(*Month.TrafficBytes / MB, Demo::SecondLimitMB) << Month.Month.toStdString();
    EXPECT_EQ(Store.Months(Demo::SecondAccount).size(), 3U);
    FindIniPackage(Demo::Package, Packages, Package);
    const auto Months = Store.Months(Demo::Account);
    ASSERT_EQ(Months.size(), 3U);
    // Months come newest first: index 0 is December and index 2 is October. The middle month,
    // November, went over the package.
    EXPECT_EQ(Months[0].Month, QStringLiteral("2026-12"));
    EXPECT_EQ(Months[2].Month, QStringLiteral("2026-10"));
    EXPECT_GT(*Months[1].TrafficBytes / MB, Demo::PackageLimitMB);
    EXPECT_LT(*Months[2].TrafficBytes / MB, Demo::PackageLimitMB);
    const auto Latest = Store.LastSuccessful(Demo::Account, 1);
    ASSERT_EQ(Latest.size(), 1U);
    // The latest seeded check ended at least 1200 seconds before Now, leaving room for the live
    // check.
    EXPECT_LE(Latest.back().EndedAt, Now.addSecs(-1200));
    EXPECT_FALSE(QFile::exists(Demo::ConfigFolder(Profile) + QStringLiteral("/autostart")));

    // Reused, it keeps what it has and fills nothing twice; a changed account stays.
    TParamData Changed = Params;
    // The saved package changes with autostart left alone. A second PrepareProfile an hour later
    // must add no checks and must keep this package.
    Changed.Package = QStringLiteral("Napredni 15 GB");
    SaveParams(Changed, Error, TAutostartSync::Leave);
    const std::int64_t Checks = Months[0].Checks + Months[1].Checks + Months[2].Checks;
    ASSERT_EQ(Demo::PrepareProfile(Profile, Now.addSecs(3600)), QString());
    std::int64_t Again = 0;
    for (const auto& Month : Store.Months(Demo::Account))
        Again += Month.Checks;
    EXPECT_EQ(Again, Checks);
    EXPECT_EQ(LoadParams().Package, Changed.Package);
}

class DemoPortalTest : public DemoProfileTest {
protected:
    // Runs one worker against the portal, trusting only the portal's own CA file. The defaults
    // check the main account with the right password.
    TThreadResult Check(const TDemoPortal& Portal, const QString& Password = Demo::Password,
                        const QString& Account = Demo::Account) {
        TThreadKavrilo Worker;
        Worker.PortalAddress = Portal.BaseAddress();
        Worker.CAFile = Portal.CAFile();
        Worker.CheckTraffic(Account, Password);
        return Worker.ThreadResult;
    }
};

TEST_F(DemoPortalTest, ConversationSucceedsAndTheMonthGrowsAtEveryCheck) {
    ASSERT_TRUE(QDir().mkpath(Profile));
    double Before = 0;
    {
        // The braces destroy this portal before the second one opens the same profile.
        const TDemoPortal Portal(Profile);
        EXPECT_TRUE(Portal.BaseAddress().startsWith(QStringLiteral("https://127.0.0.1:")));
        const TThreadResult First = Check(Portal);
        ASSERT_EQ(First.ErrorText, QString());
        EXPECT_EQ(First.UserName, Demo::Account);
        EXPECT_EQ(First.IPAddress, QStringLiteral("192.0.2.45"));
        // The main line has one connection a day, so the count equals today's day of the month.
        EXPECT_EQ(First.ConnectionCount, QDate::currentDate().day());
        const TThreadResult Second = Check(Portal);
        ASSERT_EQ(Second.ErrorText, QString());
        const double Grown =
            Second.DownloadBytes + Second.UploadBytes - First.DownloadBytes - First.UploadBytes;
        EXPECT_GE(Grown, 3 * MB);
        EXPECT_LE(Grown, 26 * MB);
        // A wrong password ends with the portal's error text and serves no listing, so the count
        // below stays 2.
        EXPECT_EQ(Check(Portal, QStringLiteral("nije")).ErrorText,
                  QStringLiteral("Pogrešna lozinka."));
        EXPECT_EQ(Portal.ListingsServed(), 2);
        Before = Second.DownloadBytes + Second.UploadBytes;
        // The weekend house: its own, smaller month, which no check of it grows.
        const TThreadResult House = Check(Portal, Demo::Password, Demo::SecondAccount);
        ASSERT_EQ(House.ErrorText, QString());
        EXPECT_EQ(House.UserName, Demo::SecondAccount);
        EXPECT_LT(House.DownloadBytes + House.UploadBytes,
                  Demo::SecondShare * Demo::SecondLimitMB * MB);
        // ... and its own line: another address, a connection of several days.
        const QDate Today = QDate::currentDate();
        EXPECT_EQ(House.IPAddress, QStringLiteral("198.51.100.23"));
        // The second line has a connection every three days: on the 17th, 16 / 3 = 5, plus 1 gives
        // 6.
        EXPECT_EQ(House.ConnectionCount, (Today.day() - 1) / 3 + 1);
        EXPECT_NE(House.ConnectionStart, First.ConnectionStart);
        EXPECT_TRUE(House.ConnectionStart.endsWith(QStringLiteral(" 18:12:40")))
            << House.ConnectionStart.toStdString();
        EXPECT_TRUE(First.ConnectionStart.endsWith(QStringLiteral(" 07:58:12")))
            << First.ConnectionStart.toStdString();
        // An account added in the demonstration signs in with the same password and has a
        // line of its own, with its name as its address.
        const TThreadResult Flat = Check(Portal, Demo::Password, Added);
        ASSERT_EQ(Flat.ErrorText, QString());
        EXPECT_EQ(Flat.UserName, Added);
        EXPECT_EQ(Flat.EMail, Added);
        EXPECT_EQ(Flat.IPAddress, QStringLiteral("203.0.113.77"));
        // The added account has a connection every two days: on the 17th, 16 / 2 + 1 = 9.
        EXPECT_EQ(Flat.ConnectionCount, (Today.day() - 1) / 2 + 1);
        EXPECT_TRUE(Flat.ConnectionStart.endsWith(QStringLiteral(" 06:31:05")))
            << Flat.ConnectionStart.toStdString();
        EXPECT_LT(Flat.DownloadBytes + Flat.UploadBytes, Demo::OtherMonthEndMB * MB);
        EXPECT_EQ(Check(Portal, QStringLiteral("nije"), Added).ErrorText,
                  QStringLiteral("Pogrešna lozinka."));
        // Still 2: checks of the second and the added account do not count as served listings of
        // the main one.
        EXPECT_EQ(Portal.ListingsServed(), 2);
    }
    // A new run of the profile, with a new CA, goes on from the month's traffic so far.
    const TDemoPortal Again(Profile);
    // The served count is kept in the profile, so a new portal starts at 2 and the month goes on
    // growing from there.
    EXPECT_EQ(Again.ListingsServed(), 2);
    const TThreadResult Third = Check(Again);
    ASSERT_EQ(Third.ErrorText, QString());
    EXPECT_GT(Third.DownloadBytes + Third.UploadBytes, Before);
}

TEST_F(DemoPortalTest, ItsCertificateIsTrustedOnlyWithItsOwnCA) {
    ASSERT_TRUE(QDir().mkpath(Profile));
    const TDemoPortal Portal(Profile);
    TThreadKavrilo Worker;
    Worker.PortalAddress = Portal.BaseAddress();
    // Without the portal's CA file the certificate is not trusted, and the check fails with an
    // error text.
    EXPECT_FALSE(Worker.CheckTraffic(Demo::Account, Demo::Password));
    EXPECT_FALSE(Worker.ThreadResult.ErrorText.isEmpty());
    // The name it was made for is the address, not the host name.
    Worker.PortalAddress =
        QStringLiteral("https://localhost:") + Portal.BaseAddress().section(QLatin1Char(':'), 2);
    Worker.CAFile = Portal.CAFile();
    // Even with the right CA this fails, because the certificate is made for the address and not
    // for the host name.
    EXPECT_FALSE(Worker.CheckTraffic(Demo::Account, Demo::Password));
}

} // namespace

int main(int argc, char** argv) {
    // The application object lives for the whole run, before any test creates a portal or a
    // worker.
    const QCoreApplication App(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

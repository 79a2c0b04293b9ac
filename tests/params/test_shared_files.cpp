// One household's settings file changed by several kavrilo-check processes at once, as a
// person, the timer and the tray do: what one stores, another never takes away.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <memory>
#include <vector>

#include "FurtherAccounts.h"
#include "ProgressText.h"
#include "SettingsStore.h"
#include "TestPortal.h"
#include "ToolHome.h"
#include "UnitParams.h"

namespace {

struct ToolRun {
    int Exit = -1;
    QString Err;
};

class SharedFilesTest : public TToolHomeTest {
protected:
    static std::unique_ptr<QProcess> Start(const QStringList& Arguments, const QByteArray& Input) {
        auto Process = std::make_unique<QProcess>();
        Process->start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Process->write(Input);
        Process->closeWriteChannel();
        return Process;
    }
    static ToolRun Finish(QProcess& Process) {
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1,
                QString::fromUtf8(Process.readAllStandardError())};
    }
    static ToolRun Tool(const QStringList& Arguments, const QByteArray& Input = "lozinka\n") {
        return Finish(*Start(Arguments, Input));
    }
    // --store-account NAME with a package and line speed of the tests' tariff file.
    int StoreWithTariff(const QString& Name, const QString& Package, const QString& Speed,
                        const QByteArray& Input = "lozinka\n") {
        return Tool({"--store-account", Name, "--package", Package, "--speed", Speed, "--tariffs",
                     Tariffs},
                    Input)
            .Exit;
    }

    static QStringList StoredNames() {
        QStringList Names{LoadParams().Username};
        for (const TAccountEntry& A : LoadFurtherAccounts())
            Names << A.Username;
        Names.removeAll(QString());
        return Names;
    }
};

// Each process reads the file, changes its account and renames its own copy over it: without
// one lock around all three, most of a batch's accounts vanish.
TEST_F(SharedFilesTest, ThirtyStoresSixAtATimeLoseNoAccount) {
    constexpr int Rounds = 3, Accounts = 30, AtATime = 6;
    for (int Round = 0; Round < Rounds; ++Round) {
        QFile::remove(SettingsFileName());
        QStringList Expected;
        for (int First = 0; First < Accounts; First += AtATime) {
            std::vector<std::unique_ptr<QProcess>> Batch;
            for (int N = First; N < First + AtATime; ++N) {
                Expected << QStringLiteral("racun%1-%2").arg(Round).arg(N);
                Batch.push_back(Start({"--store-account", Expected.back()}, "lozinka\n"));
            }
            for (const auto& Process : Batch) {
                const ToolRun Run = Finish(*Process);
                EXPECT_EQ(Run.Exit, 0) << Run.Err.toStdString();
            }
        }
        const QStringList Stored = StoredNames();
        EXPECT_EQ(QSet<QString>(Stored.begin(), Stored.end()),
                  QSet<QString>(Expected.begin(), Expected.end()))
            << "round " << Round << ": " << Stored.size() << " of " << Accounts << " stored";
    }
}

TEST_F(SharedFilesTest, StoringAPasswordKeepsTheAccountsOwnTariff) {
    ASSERT_EQ(Tool({"--store-account", "ivan", "--package", "mali 1 gb", "--speed", "adsl 2048/384",
                    "--tariffs", Tariffs})
                  .Exit,
              0);
    const ToolRun Ana =
        Tool({"--store-account", "ana", "--package", "VELIKI 5 GB", "--tariffs", Tariffs});
    ASSERT_EQ(Ana.Exit, 0) << Ana.Err.toStdString();
    // Spelled as the tariff file spells them, as the settings page stores its choice.
    EXPECT_EQ(LoadParams().Package, "Mali 1 GB");
    EXPECT_EQ(LoadParams().Bandwidth, "ADSL 2048/384");
    const std::vector<TAccountEntry> Own{{"ana", "lozinka", {}, "Veliki 5 GB"}};
    EXPECT_EQ(LoadFurtherAccounts(), Own);

    for (const char* Name : {"ana", "ivan"})
        ASSERT_EQ(Tool({"--store-account", Name}, "nova-lozinka\n").Exit, 0);
    EXPECT_EQ(LoadFurtherAccounts(),
              (std::vector<TAccountEntry>{{"ana", "nova-lozinka", {}, "Veliki 5 GB"}}));
    EXPECT_EQ(LoadParams().Package, "Mali 1 GB");
    EXPECT_EQ(LoadParams().Password, "nova-lozinka");

    // What the tariff file does not offer is refused, and nothing is stored.
    const QByteArray Before = [] {
        QFile File(SettingsFileName());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }();
    for (const QStringList& Refused :
         {QStringList{"--store-account", "iva", "--package", "Divovski 1 TB", "--tariffs", Tariffs},
          QStringList{"--store-account", "iva", "--speed", "VDSL", "--tariffs", Tariffs},
          QStringList{"--package", "Mali 1 GB"},
          QStringList{"--remove-account", "ana", "--speed", "x"},
          QStringList{"--store-account", "iva", "--tariffs", Tariffs}}) {
        const ToolRun Run = Tool(Refused);
        EXPECT_EQ(Run.Exit, 2) << Refused.join(' ').toStdString();
        EXPECT_FALSE(Run.Err.contains("lozinka"));
    }
    EXPECT_TRUE(Tool({"--store-account", "iva", "--package", "Divovski 1 TB", "--tariffs", Tariffs})
                    .Err.contains(QStringLiteral("Divovski 1 TB")));
    QFile After(SettingsFileName());
    ASSERT_TRUE(After.open(QIODevice::ReadOnly));
    EXPECT_EQ(After.readAll(), Before);
}

// Marko was priced on the first account's tariff; when the first account goes, he keeps it
// as his own, and the next account takes the first place with its own.
TEST_F(SharedFilesTest, RemovingTheFirstAccountRepricesNobody) {
    ASSERT_EQ(StoreWithTariff("ivan", "Mali 1 GB", "ADSL 2048/384"), 0);
    ASSERT_EQ(StoreWithTariff("ana", "Veliki 5 GB", "ADSL 4096/512"), 0);
    ASSERT_EQ(Tool({"--store-account", "marko"}).Exit, 0);
    const ToolRun Removed = Tool({"--remove-account", "ivan"}, {});
    ASSERT_EQ(Removed.Exit, 0) << Removed.Err.toStdString();
    const TParamData First = LoadParams();
    EXPECT_EQ(First.Username, "ana");
    EXPECT_EQ(First.Package, "Veliki 5 GB");
    EXPECT_EQ(First.Bandwidth, "ADSL 4096/512");
    EXPECT_EQ(LoadFurtherAccounts(),
              (std::vector<TAccountEntry>{{"marko", "lozinka", "ADSL 2048/384", "Mali 1 GB"}}));
}

TEST_F(SharedFilesTest, NamesThatWouldReadBackAsAnotherAreRefused) {
    ASSERT_EQ(Tool({"--store-account", "netko2"}).Exit, 0);
    ASSERT_EQ(Tool({"--store-account", "ana"}).Exit, 0);
    for (const char* Name : {" netko2", "netko2 ", "net\tko2", "ana\n"}) {
        const ToolRun Stored = Tool({"--store-account", QString::fromUtf8(Name)});
        EXPECT_EQ(Stored.Exit, 2) << Name;
        EXPECT_TRUE(Stored.Err.contains(QStringLiteral("Korisničko ime")))
            << Stored.Err.toStdString();
        const ToolRun Removed = Tool({"--remove-account", QString::fromUtf8(Name)}, {});
        EXPECT_EQ(Removed.Exit, 2) << Name;
    }
    EXPECT_EQ(StoredNames(), (QStringList{"netko2", "ana"}));
}

// Runs the event loop until Done() holds or a minute has passed.
bool Until(const std::function<bool()>& Done) {
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// The tray's check and the timer's at one moment: the second of one account waits until the
// first has ended its conversation, while another account's check goes on beside them.
TEST_F(SharedFilesTest, OneConversationPerAccountAtATime) {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.HoldListings = true;
    TTestPortal Portal(Config);
    const QStringList Check{"--portal",    QString::fromStdString(Portal.BaseAddress()),
                            "--cacert",    QString::fromStdString(Portal.CAFile()),
                            "--tariffs",   Tariffs,
                            "--no-record", "--user"};
    const auto First = Start(Check + QStringList{"ana"}, "lozinka\n");
    ASSERT_TRUE(Until([&] { return Portal.Held("ana") == 1; }));
    const auto Second = Start(Check + QStringList{"ana"}, "lozinka\n");
    const auto Other = Start(Check + QStringList{"marko"}, "lozinka\n");
    ASSERT_TRUE(Until([&] { return Portal.Held("marko") == 1; })) << "marko waited for ana";
    QString SecondSaid;
    ASSERT_TRUE(Until([&] {
        SecondSaid += QString::fromUtf8(Second->readAllStandardError());
        return SecondSaid.contains(WaitForAccountText("ana")) || Portal.Logins("ana") > 1;
    }));
    EXPECT_EQ(Portal.Logins("ana"), 1);
    Portal.ReleaseHeld();
    for (const auto* Process : {&First, &Second, &Other}) {
        const ToolRun Run = Finish(**Process);
        EXPECT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    }
    EXPECT_EQ(Portal.Logins("ana"), 2);
    EXPECT_EQ(Portal.MostConcurrent("ana"), 1);
}

// The list holds as many further accounts as it allows, the last one read back too; one more
// is refused and nothing of the list changes; the last one stored again is no new account.
TEST_F(SharedFilesTest, TheMostFurtherAccountsAreStoredOneMoreIsRefused) {
    ASSERT_EQ(Tool({"--store-account", "ivan"}).Exit, 0);
    std::vector<TAccountEntry> Most;
    for (int N = 1; N <= MostFurtherAccounts; ++N)
        Most.push_back({QStringLiteral("racun%1").arg(N), QStringLiteral("lozinka"), {}, {}});
    ASSERT_EQ(SaveFurtherAccounts(Most), QString());
    EXPECT_EQ(LoadFurtherAccounts(), Most);
    const ToolRun More = Tool({"--store-account", "jos-jedan"});
    EXPECT_NE(More.Exit, 0);
    EXPECT_TRUE(More.Err.contains(QString::number(MostFurtherAccounts))) << More.Err.toStdString();
    EXPECT_EQ(LoadFurtherAccounts(), Most);
    ASSERT_EQ(Tool({"--store-account", Most.back().Username}, "nova\n").Exit, 0);
    Most.back().Password = QStringLiteral("nova");
    EXPECT_EQ(LoadFurtherAccounts(), Most);
}

// A further account stored again with another package and line speed has them in place of its
// own, still once in the list; the first account's tariff stays.
TEST_F(SharedFilesTest, StoringAFurtherAccountWithAnotherTariffReplacesItsTariff) {
    ASSERT_EQ(StoreWithTariff("ivan", "Mali 1 GB", "ADSL 2048/384"), 0);
    ASSERT_EQ(StoreWithTariff("ana", "Veliki 5 GB", "ADSL 4096/512"), 0);
    ASSERT_EQ(StoreWithTariff("ana", "Mali 1 GB", "ADSL 2048/384", "nova\n"), 0);
    EXPECT_EQ(LoadFurtherAccounts(),
              (std::vector<TAccountEntry>{{"ana", "nova", "ADSL 2048/384", "Mali 1 GB"}}));
    ASSERT_EQ(
        Tool({"--store-account", "ana", "--package", "Veliki 5 GB", "--tariffs", Tariffs}, "nova\n")
            .Exit,
        0);
    EXPECT_EQ(LoadFurtherAccounts(),
              (std::vector<TAccountEntry>{{"ana", "nova", "ADSL 2048/384", "Veliki 5 GB"}}));
    EXPECT_EQ(LoadParams().Package, "Mali 1 GB");
    EXPECT_EQ(LoadParams().Bandwidth, "ADSL 2048/384");
}

} // namespace

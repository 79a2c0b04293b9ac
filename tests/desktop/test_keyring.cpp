// The desktop keyring for real. keyring_session.sh runs this suite three times: beside a
// real gnome-keyring-daemon on a private bus ("service"), with no bus at all ("none"), and
// with a Secret Service that never answers ("silent"); KAVRILO_KEYRING says which.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "AccountStore.h"
#include "AppInfo.h"
#include "Autostart.h"
#include "DesktopKeyring.h"
#include "FurtherAccounts.h"
#include "SettingsStore.h"
#include "TestPortal.h"

namespace {

// Returns an empty string when KAVRILO_KEYRING is unset, and SetUp then skips every test;
// otherwise it is "service", "none" or "silent".
QString Session() {
    return qEnvironmentVariable("KAVRILO_KEYRING");
}

// Each test gets its own temporary config folder and its own vault. Both are member initializers,
// so they are built when the fixture is constructed, before SetUp runs and even in tests that
// SetUp then skips.
class KeyringTest : public testing::Test {
protected:
    // SetUp points XDG_CONFIG_HOME here, so the settings and autostart files written by the tests
    // and by the tool they start land in a folder that is deleted after each test.
    QTemporaryDir Config;
    // Short in the silent session, so that the wait is seen to end.
    std::unique_ptr<TPasswordVault> Vault = MakeDesktopKeyring(
        ApplicationTitle, Session() == QLatin1String("silent") ? std::chrono::milliseconds(1500)
                                                               : DesktopKeyringTimeout);

    void SetUp() override {
        if (Session().isEmpty())
            GTEST_SKIP() << "runs inside keyring_session.sh";
        // This must be set before any settings are read or any tool is started, because a QProcess
        // child inherits this environment by default.
        qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    }

    // Only Username and Password vary between calls. The fixed Package lets a test confirm that
    // storing an account left the other fields as they were.
    static TParamData Account(const QString& Name, const QString& Password) {
        TParamData P;
        P.Username = Name;
        P.Password = Password;
        P.Bandwidth = QStringLiteral("ADSL 2048/384");
        P.Package = QStringLiteral("Mali 1 GB");
        P.CheckInterval = 60;
        P.IconLineValue = 512;
        return P;
    }

    struct TRun {
        int Exit = -1;
        QString Out, Err;
    };
    // Starts the tool at KAVRILO_CHECK_PATH, writes Input to its standard input and waits up to 60
    // s. It then returns the exit code and both outputs decoded as UTF-8.
    static TRun Check(const QStringList& Arguments, const QByteArray& Input) {
        QProcess Process;
        Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Process.write(Input);
        // Closing standard input lets a tool that reads a password line see end of input instead
        // of waiting for more.
        Process.closeWriteChannel();
        // This is EXPECT rather than ASSERT, so a timeout is recorded but whatever output was
        // collected is still returned to the caller.
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardOutput()),
                QString::fromUtf8(Process.readAllStandardError())};
    }
};

// The password has leading and trailing spaces, non-ASCII letters, both kinds of quote and a
// backslash. Any trimming, re-encoding or escaping in the keyring path would show up as a
// mismatch.
TEST_F(KeyringTest, PasswordsGoInAndComeBackExactly) {
    if (Session() != QLatin1String("service"))
        GTEST_SKIP();
    const QString Password = QStringLiteral(" lozinka čćžšđ \"'\\ ");
    EXPECT_EQ(Vault->Read(QStringLiteral("ivana")).Status, TPasswordVault::TStatus::NotFound);
    const QString Written = Vault->Write(QStringLiteral("ivana"), Password);
    EXPECT_TRUE(Written.isEmpty()) << Written.toStdString();
    const TPasswordVault::TReadResult Read = Vault->Read(QStringLiteral("ivana"));
    EXPECT_EQ(Read.Status, TPasswordVault::TStatus::Found);
    EXPECT_EQ(Read.Password, Password);
    // "ivan" is a prefix of the stored "ivana", so finding nothing here shows that lookups match
    // the whole name.
    EXPECT_EQ(Vault->Read(QStringLiteral("ivan")).Status, TPasswordVault::TStatus::NotFound);
    EXPECT_EQ(Vault->Remove(QStringLiteral("ivana")), QString());
    EXPECT_EQ(Vault->Read(QStringLiteral("ivana")).Status, TPasswordVault::TStatus::NotFound);
    // Removing an entry that does not exist returns the same empty string as a successful removal.
    EXPECT_EQ(Vault->Remove(QStringLiteral("ivana")), QString()); // gone already: fine
}

// In the silent session, the fixture's 1.5 s timeout is what bounds this wait. A failed Write is
// reported as a non-empty message, not as an empty string.
TEST_F(KeyringTest, WhereTheSessionHasNoKeyringItSaysSoAndNeverHangs) {
    if (Session() == QLatin1String("service"))
        GTEST_SKIP();
    const TPasswordVault::TReadResult Read = Vault->Read(QStringLiteral("ivana"));
    EXPECT_EQ(Read.Status, TPasswordVault::TStatus::Unavailable);
    EXPECT_FALSE(Read.Error.isEmpty());
    EXPECT_FALSE(Vault->Write(QStringLiteral("ivana"), QStringLiteral("tajna")).isEmpty());
}

// Runs in all three sessions. The password goes to the keyring only where there is one, and
// LoadAccountParams gives back "tajna" either way.
TEST_F(KeyringTest, TheSettingsUseTheKeyringWhenThereIsOne) {
    const bool Service = Session() == QLatin1String("service");
    TPasswordState State;
    QString ErrorText;
    SaveAccountParams(Account(QStringLiteral("ivana"), QStringLiteral("tajna")), {}, Vault.get(),
                      ErrorText, State);
    ASSERT_TRUE(ErrorText.isEmpty()) << ErrorText.toStdString();
    EXPECT_EQ(State.Place, Service ? TPasswordPlace::Keyring : TPasswordPlace::SettingsFile);
    // LoadParams reads only the settings file. An empty Password there means the keyring holds it
    // instead.
    EXPECT_EQ(LoadParams().Password.isEmpty(), Service);
    const TParamData Loaded = LoadAccountParams(Vault.get(), State);
    EXPECT_EQ(Loaded.Password, QStringLiteral("tajna"));
}

TEST_F(KeyringTest, StoreAccountSetsUpAHeadlessMachineAndACheckUsesIt) {
    const bool Service = Session() == QLatin1String("service");
    TTestPortal Portal;
    const QByteArray Password = "tajna-lozinka-42";
    // The program's own autostart entry, with autostart on: a tool must leave it naming the
    // program, not itself.
    TParamData Before = Account({}, {});
    Before.Autostart = true;
    QString ErrorText;
    // Only the settings are saved here. The autostart entry below is written by hand so that its
    // exact bytes can be compared afterwards.
    SaveParams(Before, ErrorText, TAutostartSync::Leave);
    ASSERT_TRUE(ErrorText.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(AutostartFileName()).absolutePath()));
    QFile Entry(AutostartFileName());
    ASSERT_TRUE(Entry.open(QIODevice::WriteOnly));
    const QByteArray EntryText = "[Desktop Entry]\nType=Application\nExec=/usr/bin/kavrilo\n";
    Entry.write(EntryText);
    Entry.close();

    // The password goes in on standard input, followed by a newline. The tool reports on standard
    // error where it kept the password: "keyring" or "scrambled".
    const TRun Stored =
        Check({QStringLiteral("--store-account"), QStringLiteral("ivan.horvat")}, Password + "\n");
    ASSERT_EQ(Stored.Exit, 0) << Stored.Err.toStdString();
    EXPECT_TRUE(
        Stored.Err.contains(Service ? QStringLiteral("keyring") : QStringLiteral("scrambled")))
        << Stored.Err.toStdString();
    const TParamData File = LoadParams();
    EXPECT_EQ(File.Username, QStringLiteral("ivan.horvat"));
    EXPECT_EQ(File.Password.isEmpty(), Service);
    EXPECT_EQ(File.Package, Before.Package); // the rest as it was
    EXPECT_TRUE(File.Autostart);
    ASSERT_TRUE(Entry.open(QIODevice::ReadOnly));
    // The entry must be unchanged byte for byte, still naming /usr/bin/kavrilo.
    EXPECT_EQ(Entry.readAll(), EntryText);
    Entry.close();

    // The stored account checks without a password on standard input.
    const TRun Run = Check({QStringLiteral("--json"), QStringLiteral("--portal"),
                            QString::fromStdString(Portal.BaseAddress()),
                            QStringLiteral("--cacert"), QString::fromStdString(Portal.CAFile())},
                           {});
    EXPECT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    // Standard input was empty, so field 1 of the second request (the login form) can only hold
    // the password that --store-account kept.
    ASSERT_GE(Portal.Requests().size(), 2U);
    EXPECT_EQ(Portal.Requests().at(1).FormFields.at(1).second, Password.toStdString());
    // Neither the store nor the check may echo the password on any output.
    for (const TRun& R : {Stored, Run})
        EXPECT_FALSE((R.Out + R.Err).contains(QString::fromLatin1(Password)));

    // A second account joins the first instead of replacing it, kept as the first one is;
    // --all checks both with what is stored, and a removal takes the password along.
    const TRun Second =
        Check({QStringLiteral("--store-account"), QStringLiteral("ana")}, "anina-lozinka\n");
    ASSERT_EQ(Second.Exit, 0) << Second.Err.toStdString();
    // The main account is still the first one. The second lands among the further accounts.
    EXPECT_EQ(LoadParams().Username, QStringLiteral("ivan.horvat"));
    ASSERT_EQ(LoadFurtherAccounts().size(), 1U);
    EXPECT_EQ(LoadFurtherAccounts()[0].Password.isEmpty(), Service);
    const TRun Both =
        Check({QStringLiteral("--all"), QStringLiteral("--json"), QStringLiteral("--portal"),
               QString::fromStdString(Portal.BaseAddress()), QStringLiteral("--cacert"),
               QString::fromStdString(Portal.CAFile())},
              {});
    EXPECT_EQ(Both.Exit, 0) << Both.Err.toStdString();
    // Collects field 1 of every POST. Earlier checks already posted once, so only the last two
    // entries belong to --all: first the main account's password, then the further account's.
    QStringList Sent;
    for (const TTestPortalRequest& Request : Portal.Requests())
        if (Request.Method == "POST")
            Sent << QString::fromStdString(Request.FormFields.at(1).second);
    EXPECT_EQ(Sent.mid(Sent.size() - 2),
              (QStringList{QString::fromLatin1(Password), QStringLiteral("anina-lozinka")}));
    // "lozinka" is part of both passwords, so this one search covers them both.
    EXPECT_FALSE((Both.Out + Both.Err).contains(QStringLiteral("lozinka")));
    // Removing "ana" clears the further accounts. With a keyring, it also deletes her keyring
    // entry.
    ASSERT_EQ(Check({QStringLiteral("--remove-account"), QStringLiteral("ana")}, {}).Exit, 0);
    EXPECT_TRUE(LoadFurtherAccounts().empty());
    if (Service) {
        EXPECT_EQ(Vault->Read(QStringLiteral("ana")).Status, TPasswordVault::TStatus::NotFound);
    }
}

// Checked before the keyring is written: what the settings file would refuse is refused with
// a keyring as well, and stored nowhere.
TEST_F(KeyringTest, StoreAccountRefusesWhatTheFileWouldAndStoresNothing) {
    const bool Service = Session() == QLatin1String("service");
    // Each pair puts a Cyrillic letter in one place: first in the password, then in the name. The
    // tool must refuse both with exit code 1 and an error that names Windows-1250.
    const std::vector<std::pair<QString, QString>> Refused{
        {QStringLiteral("ivana.nova"), QStringLiteral("tajna12ж")},
        {QStringLiteral("netkoж"), QStringLiteral("tajna12")}};
    for (const auto& [Name, Password] : Refused) {
        const TRun Stored =
            Check({QStringLiteral("--store-account"), Name}, Password.toUtf8() + "\n");
        EXPECT_EQ(Stored.Exit, 1) << Stored.Err.toStdString();
        EXPECT_TRUE(Stored.Err.contains(QStringLiteral("Windows-1250")))
            << Stored.Err.toStdString();
        // The refused password must not be echoed either.
        EXPECT_FALSE((Stored.Out + Stored.Err).contains(Password));
        if (Service) {
            EXPECT_EQ(Vault->Read(Name).Status, TPasswordVault::TStatus::NotFound)
                << Name.toStdString();
        }
        // The config folder is fresh for each test, so the absence of a settings file shows that
        // nothing was written at all.
        EXPECT_FALSE(QFileInfo::exists(SettingsFileName()));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before any test runs.
    QCoreApplication App(argc, argv); // the keyring's answers arrive through the event loop
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Where the password goes on a save and where it comes from at start-up, with a keyring in
// memory: the settings file then holds the name alone; without one, the scrambled form.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AccountStore.h"
#include "DataPair.h"
#include "FakeVault.h"
#include "SettingsStore.h"

namespace {

using TMode = TFakeVault::TMode;

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so the settings file starts absent.
class AccountStoreTest : public testing::Test {
protected:
    QTemporaryDir Config;
    void SetUp() override { qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit()); }

    // Builds a full account in which only the name and the password vary between tests.
    static TParamData Account(const QString& Name, const QString& Password) {
        TParamData P;
        P.Username = Name;
        P.Password = Password;
        P.Bandwidth = QStringLiteral("ADSL 2048/384");
        P.Package = QStringLiteral("Mali 1 GB");
        P.CheckFlag = true;
        P.CheckInterval = 60;
        P.IconLineValue = 512;
        return P;
    }

    // Previous is the name saved before, empty on a first save. Any error text fails the test; the
    // returned state tells where the password went.
    static TPasswordState Save(const TParamData& P, TPasswordVault* Vault,
                               const QString& Previous = {}) {
        QString ErrorText;
        TPasswordState State;
        SaveAccountParams(P, Previous, Vault, ErrorText, State);
        EXPECT_TRUE(ErrorText.isEmpty()) << ErrorText.toStdString();
        return State;
    }

    static QByteArray FileBytes() {
        QFile File(SettingsFileName());
        // An absent file reads as empty bytes, so before-and-after comparisons still work.
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
};

TEST_F(AccountStoreTest, WithAKeyringTheFileKeepsTheNameAndNoPassword) {
    TFakeVault Vault;
    const TParamData P = Account(QStringLiteral("ivana"), QStringLiteral(" tajna š "));
    EXPECT_EQ(Save(P, &Vault).Place, TPasswordPlace::Keyring);
    EXPECT_EQ(Vault.Entries.at(QStringLiteral("ivana")), QStringLiteral(" tajna š "));

    // LoadParams reads only the file: the name and package are there, and the password is empty
    // because it went to the keyring.
    const TParamData File = LoadParams(); // what the file alone holds, as an older build reads it
    EXPECT_EQ(File.Username, QStringLiteral("ivana"));
    EXPECT_TRUE(File.Password.isEmpty());
    EXPECT_EQ(File.Package, P.Package);

    TPasswordState State;
    const TParamData Loaded = LoadAccountParams(&Vault, State);
    EXPECT_EQ(State.Place, TPasswordPlace::Keyring);
    EXPECT_EQ(Loaded.Password, QStringLiteral(" tajna š ")); // kept exactly, blanks and all
}

TEST_F(AccountStoreTest, WithoutAWorkingKeyringThePasswordIsScrambledInTheFile) {
    struct Case {
        const char* Name;
        std::optional<TMode> Mode; // none: no keyring at all
    };
    for (const Case& C : {Case{"none", std::nullopt}, Case{"refuses", TMode::Refuses},
                          Case{"unavailable", TMode::Unavailable}}) {
        // A null vault stands for no keyring at all. Only then is KeyringError empty, since the
        // fake vault reports its own text.
        TFakeVault Vault(C.Mode.value_or(TMode::Works));
        TPasswordVault* Used = C.Mode ? &Vault : nullptr;
        const TPasswordState Saved = Save(Account(QStringLiteral("ivana"), "tajna"), Used);
        EXPECT_EQ(Saved.Place, TPasswordPlace::SettingsFile) << C.Name;
        EXPECT_EQ(Saved.KeyringError.isEmpty(), !C.Mode) << C.Name;
        EXPECT_EQ(LoadParams().Password, QStringLiteral("tajna")) << C.Name;
        TPasswordState State;
        EXPECT_EQ(LoadAccountParams(Used, State).Password, QStringLiteral("tajna")) << C.Name;
        EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile) << C.Name;
    }
}

TEST_F(AccountStoreTest, AScrambledPasswordMovesIntoTheKeyringAtTheNextSave) {
    QString ErrorText;
    SaveParams(Account(QStringLiteral("ivana"), QStringLiteral("stara")), ErrorText);
    ASSERT_TRUE(ErrorText.isEmpty());

    TFakeVault Refusing(TMode::Refuses);
    TPasswordState State;
    TParamData P = LoadAccountParams(&Refusing, State);
    // Reads stays 0 because the file already holds the password.
    EXPECT_EQ(Refusing.Reads, 0); // the file has it: the keyring is not asked at start-up
    EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
    Save(P, &Refusing); // a keyring that refuses never costs the password
    EXPECT_EQ(LoadParams().Password, QStringLiteral("stara"));

    TFakeVault Vault;
    P = LoadAccountParams(&Vault, State);
    // With the previous name passed, a working keyring takes the password and the file's copy is
    // emptied.
    EXPECT_EQ(Save(P, &Vault, P.Username).Place, TPasswordPlace::Keyring);
    EXPECT_EQ(Vault.Entries.at(QStringLiteral("ivana")), QStringLiteral("stara"));
    EXPECT_TRUE(LoadParams().Password.isEmpty());
    EXPECT_EQ(LoadAccountParams(&Vault, State).Password, QStringLiteral("stara"));
}

TEST_F(AccountStoreTest, AKeyringThatCannotBeAskedLeavesTheAccountIncompleteAndTheFileAlone) {
    TFakeVault Vault;
    Save(Account(QStringLiteral("ivana"), QStringLiteral("tajna")), &Vault);
    const QByteArray Before = FileBytes();

    // The mode is switched after a good save. An unavailable keyring gives the name with no
    // password, and the file bytes stay unchanged.
    Vault.Mode = TMode::Unavailable;
    TPasswordState State;
    const TParamData Loaded = LoadAccountParams(&Vault, State);
    EXPECT_EQ(Loaded.Username, QStringLiteral("ivana"));
    EXPECT_TRUE(Loaded.Password.isEmpty());
    EXPECT_EQ(State.Place, TPasswordPlace::KeyringUnavailable);
    EXPECT_EQ(State.KeyringError, QStringLiteral("no keyring here"));
    EXPECT_EQ(FileBytes(), Before);

    // An entry deleted by hand from the keyring: no password, nothing claimed.
    Vault.Mode = TMode::Works;
    // With no entry for the name, Read returns NotFound and the state claims no place.
    Vault.Entries.clear();
    EXPECT_TRUE(LoadAccountParams(&Vault, State).Password.isEmpty());
    EXPECT_EQ(State.Place, TPasswordPlace::None);
}

TEST_F(AccountStoreTest, ANewAccountNameTakesTheOldKeyringEntryAway) {
    TFakeVault Vault;
    Save(Account(QStringLiteral("ana"), QStringLiteral("prva")), &Vault);
    Save(Account(QStringLiteral("ana"), QStringLiteral("druga")), &Vault, QStringLiteral("ana"));
    EXPECT_EQ(Vault.Entries.at(QStringLiteral("ana")), QStringLiteral("druga"));
    // Saving a new name with "ana" as the previous one removes ana's entry, leaving only branka's.
    Save(Account(QStringLiteral("branka"), QStringLiteral("treća")), &Vault, QStringLiteral("ana"));
    EXPECT_EQ(Vault.Entries.size(), 1U);
    EXPECT_EQ(Vault.Entries.at(QStringLiteral("branka")), QStringLiteral("treća"));
}

TEST_F(AccountStoreTest, AFailedSaveReportsAndKeepsTheState) {
    // A plain file where the config folder should be makes every settings write fail. The state
    // passed in must come back as SettingsFile.
    QFile Blocker(Config.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    qputenv("XDG_CONFIG_HOME", Blocker.fileName().toLocal8Bit());
    for (const TMode Mode : {TMode::Works, TMode::Refuses}) {
        TFakeVault Vault(Mode);
        TPasswordState State{TPasswordPlace::SettingsFile, {}};
        QString ErrorText;
        SaveAccountParams(Account(QStringLiteral("ivana"), "tajna"), {}, &Vault, ErrorText, State);
        EXPECT_FALSE(ErrorText.isEmpty());
        EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
    }
}

// Checked before anything is written, with a keyring or without: a password the portal could
// only be sent as '?' is never kept, and a refused name leaves no password behind either.
TEST_F(AccountStoreTest, ARefusedAccountIsStoredNowhere) {
    // One character over MaxDataPairText.
    const QString TooLong(MaxDataPairText + 1, QLatin1Char('x'));
    // A Cyrillic letter in the password, then in the name, an over-long password, a leading blank
    // and a tab in the name.
    const std::vector<std::pair<QString, QString>> Refused{
        {QStringLiteral("ivana"), QStringLiteral("tajna12ж")},
        {QStringLiteral("netkoж"), QStringLiteral("tajna")},
        {QStringLiteral("ivana"), TooLong},
        {QStringLiteral(" ivana"), QStringLiteral("tajna")},
        {QStringLiteral("iva\tna"), QStringLiteral("tajna")}};
    for (const TMode Mode : {TMode::Works, TMode::Refuses}) {
        for (const auto& [Name, Password] : Refused) {
            SCOPED_TRACE(Name.toStdString() + " / mode " + std::to_string(static_cast<int>(Mode)));
            TFakeVault Vault(Mode);
            // Before each attempt the old account sits in both the vault and the file, so any
            // partial write would show in the checks below.
            Vault.Entries[QStringLiteral("stari")] = QStringLiteral("prije");
            Save(Account(QStringLiteral("stari"), QStringLiteral("prije")), nullptr);
            const QByteArray FileBefore = FileBytes();
            TPasswordState State{TPasswordPlace::SettingsFile, {}};
            QString ErrorText;
            SaveAccountParams(Account(Name, Password), QStringLiteral("stari"), &Vault, ErrorText,
                              State);
            EXPECT_FALSE(ErrorText.isEmpty());
            // The error text must not repeat the refused password.
            EXPECT_FALSE(ErrorText.contains(Password));
            EXPECT_EQ(Vault.Entries, (std::map<QString, QString>{{"stari", "prije"}}));
            EXPECT_EQ(FileBytes(), FileBefore);
            EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
            // The dialog's further account, and kavrilo-check's store, the same way.
            StoreFurtherAccount({Name, Password, {}, {}}, &Vault, ErrorText, State);
            EXPECT_FALSE(ErrorText.isEmpty());
            StoreAccountChange({Name, Password, {}, {}}, &Vault, ErrorText, State);
            EXPECT_FALSE(ErrorText.isEmpty());
            EXPECT_EQ(Vault.Entries, (std::map<QString, QString>{{"stari", "prije"}}));
            EXPECT_EQ(FileBytes(), FileBefore);
        }
    }
}

} // namespace

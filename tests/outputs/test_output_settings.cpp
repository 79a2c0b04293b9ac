// The outputs' settings: their place in the settings file, the MQTT password in the keyring or
// scrambled in the file (any password the dialog takes, and the older builds' form), the
// dialog's check of them, and the figures a check hands them.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "CheckOutputs.h"
#include "ConfigHome.h"
#include "DataPair.h"
#include "FakeVault.h"
#include "OutputsStore.h"
#include "SettingsStore.h"
#include "UnitParams.h"

namespace {

// Fixture whose helpers go straight to the file named by SettingsFileName(), so tests can read its
// raw bytes or plant values that the save functions would not write themselves.
class OutputSettingsTest : public ConfigHomeTest {
protected:
    // MetricsAccountLabel is false here, the opposite of the default that
    // DefaultsAreOffWithTheLabelOn expects, so a save and load that dropped that field would fail
    // the equality checks below.
    static TOutputSettings Example() {
        TOutputSettings S;
        S.MetricsFile = QStringLiteral("/var/lib/prometheus/node-exporter/kavrilo.prom");
        S.MetricsAccountLabel = false;
        S.MqttAddress = QStringLiteral("mqtts://broker.lan:8883");
        S.MqttUser = QStringLiteral("kuca");
        S.MqttPassword = QStringLiteral("MqttTajna-42");
        S.MqttCAFile = QStringLiteral("/etc/kavrilo/broker-ca.pem");
        S.PanelSignal = 8;
        S.PanelProcesses = QStringLiteral("waybar");
        return S;
    }
    static QByteArray SettingsBytes() { return ReadAll(SettingsFileName()); }
    // Creates the key first, then writes one string under the Application subkey, the way an older
    // build's file would hold it. ASSERT_EQ inside a void helper ends only this helper, so a
    // caller goes on after a failed save.
    static void WriteApplicationValue(const char* Name, const QString& Text) {
        TRegistryFile Reg(SettingsFileName());
        Reg.CreateKey(SettingsKeyPath());
        Reg.WriteString(SettingsKeyPath() + QStringLiteral("\\Application"), QLatin1String(Name),
                        Text);
        ASSERT_EQ(Reg.Save(), QString());
    }
};

} // namespace

// With nothing written, loading gives the plain default object, whose account label is on, and
// OutputsWanted finds nothing to publish.
TEST_F(OutputSettingsTest, DefaultsAreOffWithTheLabelOn) {
    const TOutputSettings S = LoadOutputSettings();
    EXPECT_EQ(S, TOutputSettings{});
    EXPECT_TRUE(S.MetricsAccountLabel);
    EXPECT_FALSE(OutputsWanted(S));
}

// A null vault pointer means no keyring. The password must still land in the file, but never as
// readable text, and loading without a vault must give it back and report SettingsFile as its
// place.
TEST_F(OutputSettingsTest, WithoutAKeyringThePasswordIsScrambledInTheFile) {
    TPasswordState State;
    QString Error;
    SaveOutputs(Example(), {}, nullptr, Error, State);
    ASSERT_EQ(Error, QString());
    EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
    const QByteArray File = SettingsBytes();
    // The password's plain text must appear nowhere in the file's bytes. The other fields are
    // quoted strings, and the bool is written as "0".
    EXPECT_FALSE(File.contains("MqttTajna")) << File.toStdString();
    EXPECT_TRUE(File.contains("\"MetricsAccountLabel\"=\"0\"")) << File.toStdString();
    EXPECT_TRUE(File.contains("\"MqttAddress\"=\"mqtts://broker.lan:8883\""));
    EXPECT_EQ(LoadOutputs(nullptr, State), Example());
    EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
}

// The portal account's password and the MQTT password share one vault. The MQTT entry therefore
// gets a key of its own, and the account's entry must survive every MQTT change below.
TEST_F(OutputSettingsTest, TheKeyringKeepsThePasswordUnderANameOfItsOwn) {
    TFakeVault Vault;
    TParamData Account;
    Account.Username = QStringLiteral("ivan.horvat");
    Account.Password = QStringLiteral("PortalTajna");
    TPasswordState State;
    QString Error;
    SaveAccountParams(Account, {}, &Vault, Error, State, TAutostartSync::Leave);
    SaveOutputs(Example(), {}, &Vault, Error, State);
    ASSERT_EQ(Error, QString());
    EXPECT_EQ(State.Place, TPasswordPlace::Keyring);
    // The key is "MQTT <user> @ <address>", built from MqttUser and MqttAddress of Example().
    EXPECT_EQ(Vault.Entries[QStringLiteral("MQTT kuca @ mqtts://broker.lan:8883")],
              QStringLiteral("MqttTajna-42"));
    EXPECT_EQ(Vault.Entries[QStringLiteral("ivan.horvat")], QStringLiteral("PortalTajna"));
    // While the keyring holds the password, the settings file keeps none, so loading the settings
    // alone gives an empty password.
    EXPECT_EQ(LoadOutputSettings().MqttPassword, QString());
    EXPECT_EQ(LoadOutputs(&Vault, State), Example());
    EXPECT_EQ(State.Place, TPasswordPlace::Keyring);

    // An empty field (a keyring that could not be asked when the dialog opened) keeps it.
    TOutputSettings Unread = Example();
    Unread.MqttPassword.clear();
    // The second argument is the previously saved settings. An empty password with an unchanged
    // user and address counts as unread rather than cleared, so the vault entry stays.
    SaveOutputs(Unread, Example(), &Vault, Error, State);
    EXPECT_EQ(LoadOutputs(&Vault, State), Example());

    // Another user on the broker: the old entry goes, the portal's stays.
    TOutputSettings Other = Example();
    Other.MqttUser = QStringLiteral("garaza");
    // A new MqttUser means a new vault key. The old MQTT key is removed, which leaves exactly 2
    // entries: the portal account's and the new MQTT one.
    SaveOutputs(Other, Example(), &Vault, Error, State);
    EXPECT_EQ(Vault.Entries.size(), 2u);
    EXPECT_EQ(Vault.Entries.count(QStringLiteral("MQTT garaza @ mqtts://broker.lan:8883")), 1u);
    EXPECT_EQ(LoadAccountParams(&Vault, State).Password, QStringLiteral("PortalTajna"));
}

// A vault that refuses the write must not fail the save. Error stays empty, the password falls
// back to the file, and the refusal text is kept in State.KeyringError.
TEST_F(OutputSettingsTest, AKeyringThatRefusesLeavesThePasswordInTheFile) {
    TFakeVault Refusing(TFakeVault::TMode::Refuses);
    TPasswordState State;
    QString Error;
    SaveOutputs(Example(), {}, &Refusing, Error, State);
    ASSERT_EQ(Error, QString());
    EXPECT_EQ(State.Place, TPasswordPlace::SettingsFile);
    EXPECT_EQ(State.KeyringError, QStringLiteral("keyring refused"));
    TFakeVault Unavailable(TFakeVault::TMode::Unavailable);
    // Reads stays at 0: a password found in the file is returned without asking the vault at all.
    EXPECT_EQ(LoadOutputs(&Unavailable, State).MqttPassword, QStringLiteral("MqttTajna-42"));
    EXPECT_EQ(Unavailable.Reads, 0); // the file's password needs no keyring
}

// The inputs are spaces at both ends, Cyrillic, an arrow, 128 ASCII characters, 5000 two-byte
// characters, and an emoji mixed with a tab, quotes and backslashes. Each must come back exactly
// after being scrambled into the file.
TEST_F(OutputSettingsTest, WithoutAKeyringEveryPasswordTheDialogTakesComesBackAsTyped) {
    const QString Passwords[] = {
        QStringLiteral("  razmaci okolo  "),
        QStringLiteral("Пароль123"),
        QStringLiteral("pass→word"),
        QString(128, QLatin1Char('x')),
        QString(5000, QChar(0x017E)), // ž, 10,000 bytes of UTF-8
        QStringLiteral("🔑 ključ\tpo \"navodnicima\" i \\ kosim"),
    };
    for (const QString& Password : Passwords) {
        TOutputSettings S = Example();
        S.MqttPassword = Password;
        TPasswordState State;
        QString Error;
        SaveOutputs(S, {}, nullptr, Error, State);
        ASSERT_EQ(Error, QString()) << Password.toStdString();
        EXPECT_EQ(LoadOutputs(nullptr, State).MqttPassword, Password) << Password.toStdString();
        // The search uses trimmed(), so the spaced password is checked on its inner text. That
        // text must not occur readably in the file.
        EXPECT_FALSE(QString::fromUtf8(SettingsBytes()).contains(Password.trimmed()))
            << Password.toStdString();
    }
}

TEST_F(OutputSettingsTest, APasswordThatCannotBeSentIsRefusedAndStoredNowhere) {
    // One password has a NUL inside it, the other ends in a lone high surrogate with no low half.
    // Either one makes SaveOutputs set Error and write nothing, to the vault or to the file, so
    // loading gives the defaults.
    for (const QString& Password :
         {QStringLiteral("prije") + QChar(QChar::Null) + QStringLiteral("poslije"),
          QStringLiteral("pola ") + QChar(0xD83D)}) {
        TFakeVault Vault;
        TOutputSettings S = Example();
        S.MqttPassword = Password;
        TPasswordState State;
        QString Error;
        SaveOutputs(S, {}, &Vault, Error, State);
        EXPECT_TRUE(Error.startsWith(QStringLiteral("Lozinka posrednika sadrži znak")))
            << Error.toStdString();
        EXPECT_TRUE(Vault.Entries.empty());
        EXPECT_EQ(LoadOutputSettings(), TOutputSettings{});
    }
}

// An older build kept the password as a pair's two halves; its files read as they did, and it
// reads a newer file's password as none rather than as something else.
TEST_F(OutputSettingsTest, TheOlderFormStillReadsAndTheNewerIsNoneToAnOlderBuild) {
    // Builds an older-form pair with the fixed arguments shown and stores its halves joined into
    // one string, which is how the older build kept it. Loading must decode that string.
    const TDataPair Halves = EncodeDataPair({QStringLiteral("Stara-Tajna"), {}}, 0x5A, 3, 11);
    WriteApplicationValue("MqttPassword", Halves.First + Halves.Second);
    EXPECT_EQ(LoadOutputSettings().MqttPassword, QStringLiteral("Stara-Tajna"));

    // The other direction: a new-form scrambled string, split into two halves and decoded as a
    // pair, must give an empty TDataPair and not some other text.
    const QString Newer = EncodeScrambledText(QStringLiteral("Nova-Tajna"));
    const qsizetype Half = Newer.size() / 2;
    EXPECT_EQ(DecodeDataPair({Newer.left(Half), Newer.mid(Half)}), TDataPair{});
}

// An integer where a string belongs, and an out-of-range signal number, each load as their
// defaults, while the well-typed MqttAddress beside them still loads.
TEST_F(OutputSettingsTest, AValueOfTheWrongTypeReadsAsItsDefault) {
    TRegistryFile Reg(SettingsFileName());
    Reg.CreateKey(SettingsKeyPath());
    Reg.WriteInteger(SettingsKeyPath() + QStringLiteral("\\Application"),
                     QStringLiteral("MetricsFile"), 7);
    Reg.WriteString(SettingsKeyPath() + QStringLiteral("\\Application"),
                    QStringLiteral("MqttAddress"), QStringLiteral("mqtt://broker.lan"));
    Reg.WriteInteger(SettingsKeyPath() + QStringLiteral("\\Application"),
                     QStringLiteral("PanelSignal"), 99); // past SIGRTMAX
    ASSERT_EQ(Reg.Save(), QString());
    const TOutputSettings S = LoadOutputSettings();
    EXPECT_EQ(S.MetricsFile, QString());
    EXPECT_EQ(S.MqttAddress, QStringLiteral("mqtt://broker.lan"));
    EXPECT_EQ(S.PanelSignal, 0);
}

TEST(OutputSettingsProblem, WhatTheDialogRefuses) {
    TOutputSettings S;
    EXPECT_EQ(OutputSettingsProblem(S), QString());
    S.MetricsFile = QStringLiteral("kavrilo.prom");
    EXPECT_TRUE(OutputSettingsProblem(S).contains(QStringLiteral("puni put")));
    S.MetricsFile = QStringLiteral("/tmp/kavrilo.prom");
    S.MqttAddress = QStringLiteral("tcp://broker.lan");
    EXPECT_TRUE(OutputSettingsProblem(S).startsWith(QStringLiteral("MQTT:")));
    S.MqttAddress = QStringLiteral("mqtt://broker.lan");
    EXPECT_EQ(OutputSettingsProblem(S), QString());
}

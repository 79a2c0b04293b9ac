/*
 * Tests for the settings store, which reads and writes a settings file laid out as a Windows
 * registry export. LoadParams turns the stored values into TParamData, falling back to defaults
 * and converting values as it goes. SaveParams writes the values back with the account scrambled
 * and reports any failure through its error string. The further-accounts and portal-settings
 * readers use the same file. Each test starts from the ConfigHomeTest fixture, builds the file by
 * hand with WriteSettings or by a first SaveParams, then compares loaded fields or raw bytes;
 * several tests check that a refused or failed save leaves the old file byte for byte.
 */
#include "ConfigHome.h"

#include "AppInfo.h"
#include "Autostart.h"
#include "DataPair.h"
#include "FileIo.h"
#include "FileVersion.h"
#include "FurtherAccounts.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "UnitParams.h"
#include "VersionText.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {

class StoreTest : public ConfigHomeTest {
protected:
    // A settings file holding the given value lines under "User" and "Application".
    void WriteSettings(const QByteArray& UserLines, const QByteArray& ApplicationLines) {
        // The key is left without its closing bracket, so each section header is finished by
        // appending a subkey and the bracket, as in Key + "\\User]".
        const QByteArray Key = "[HKEY_CURRENT_USER\\Software\\Dravik\\Kavrilo - Provjera prometa";
        // A fresh config home may lack the folder, so it is made before the write.
        QDir().mkpath(QFileInfo(SettingsFileName()).path());
        // The caller's lines go in unchanged, so a caller passing several values must put its own
        // CR LF between them.
        WriteAll(SettingsFileName(), "Windows Registry Editor Version 5.00\r\n\r\n" + Key +
                                         "\\User]\r\n" + UserLines + "\r\n" + Key +
                                         "\\Application]\r\n" + ApplicationLines + "\r\n");
    }
    static TParamData Sample() {
        TParamData P;
        P.Username = QString::fromUtf8("ivan.horvat");
        P.Password = QString::fromUtf8("Šifra 1");
        P.Bandwidth = "ADSL 4096/512";
        P.Package = QString::fromUtf8("Paket Ćevap");
        P.CheckFlag = false;
        P.CheckInterval = 45;
        P.LogFileFlag = true;
        P.Autostart = false;
        P.IconLineValue = 1024;
        return P;
    }
};

// Compares only the nine fields listed, so any other TParamData field has no effect on tests that
// use it.
bool SameParams(const TParamData& A, const TParamData& B) {
    return A.Username == B.Username && A.Password == B.Password && A.Bandwidth == B.Bandwidth &&
           A.Package == B.Package && A.CheckFlag == B.CheckFlag &&
           A.CheckInterval == B.CheckInterval && A.LogFileFlag == B.LogFileFlag &&
           A.Autostart == B.Autostart && A.IconLineValue == B.IconLineValue;
}

TEST_F(StoreTest, NoSettingsFileGivesDefaults) {
    const TParamData P = LoadParams();
    TParamData Defaults;
    // With no file, the text fields load empty except the two tariff fields, which read
    // "[unknown]".
    Defaults.Bandwidth = Defaults.Package = "[unknown]";
    Defaults.CheckFlag = true;
    Defaults.CheckInterval = 60;
    Defaults.IconLineValue = 512;
    EXPECT_TRUE(SameParams(P, Defaults));
    EXPECT_FALSE(QFileInfo::exists(SettingsFileName())); // loading writes nothing
}

// Only the program brings the autostart entry in line when it loads; a tool that reads the
// settings (kavrilo-check) must not make the next logon start it.
TEST_F(StoreTest, OnlyTheProgramsLoadTouchesTheAutostartEntry) {
    // With Leave, the entry after a load is whatever it was before, whatever is stored; with
    // BringInLine it follows the stored flag.
    const struct {
        bool Stored;
        bool EntryBefore;
        TAutostartSync Sync;
        bool EntryAfter;
    } Cases[] = {
        {true, false, TAutostartSync::Leave, false},
        {false, true, TAutostartSync::Leave, true},
        {true, false, TAutostartSync::BringInLine, true},
        {false, true, TAutostartSync::BringInLine, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Stored << C.EntryBefore << int(C.Sync));
        // The flag is stored as text "1" or "0".
        WriteSettings("", C.Stored ? "\"Autostart\"=\"1\"" : "\"Autostart\"=\"0\"");
        // Removed first so no row inherits the entry made or kept by the row before.
        QFile::remove(AutostartFileName());
        if (C.EntryBefore) {
            QDir().mkpath(QFileInfo(AutostartFileName()).path());
            // Only whether the entry exists is checked, so its content is kept minimal.
            WriteAll(AutostartFileName(), "[Desktop Entry]\n");
        }
        EXPECT_EQ(LoadParams(C.Sync).Autostart, C.Stored);
        EXPECT_EQ(QFileInfo::exists(AutostartFileName()), C.EntryAfter);
    }
}

TEST_F(StoreTest, StoredValuesConvertAsTheStoreDefines) {
    // The default member values are what a load gives for a missing value, so each row lists only
    // the fields up to the last one it changes. Intervals are clamped into 15..1440: dword 5 loads
    // as 15, 0x1388 (5000) as 1440, and 0xffffffff (-1) as 15. A value of the wrong kind stops the
    // load at that line: the values after it keep their defaults, while those before it stay
    // loaded.
    const struct {
        const char* Name;
        QByteArray User, Application;
        QString Bandwidth = "[unknown]";
        bool CheckFlag = true;
        int CheckInterval = 60;
        bool LogFileFlag = false;
        bool Autostart = false;
        int IconLineValue = 512;
    } Cases[] = {
        {"interval raised", "", "\"CheckInterval\"=dword:00000005", "[unknown]", true, 15},
        {"interval lowered", "", "\"CheckInterval\"=dword:00001388", "[unknown]", true, 1440},
        {"negative interval", "", "\"CheckInterval\"=dword:ffffffff", "[unknown]", true, 15},
        {"interval as text", "", "\"CheckInterval\"=\"30\"", "[unknown]", true, 30},
        {"interval as hex text", "", "\"CheckInterval\"=\"$1E\"", "[unknown]", true, 30},
        {"interval non-numeric", "", "\"CheckInterval\"=\"sat\"", "[unknown]", true, 60},
        {"flag non-numeric", "", "\"CheckFlag\"=\"da\"", "[unknown]", true},
        {"flag zero", "", "\"CheckFlag\"=\"0\"", "[unknown]", false},
        {"flag any number", "", "\"CheckFlag\"=dword:00000007\r\n\"LogFileFlag\"=\"-3\"",
         "[unknown]", true, 60, true},
        {"icon line unchecked", "", "\"IconLineValue\"=dword:0000012c", "[unknown]", true, 60,
         false, false, 300},
        {"expandable text", "\"Bandwidth\"=hex(2):41,00,42,00,00,00", "", "AB"},
        {"text stored as a number stops the load", "\"Bandwidth\"=dword:00000001",
         "\"CheckFlag\"=\"0\"\r\n\"CheckInterval\"=dword:0000001e"},
        {"number stored as bytes stops the load", "\"Bandwidth\"=\"B\"",
         "\"CheckFlag\"=\"0\"\r\n\"CheckInterval\"=hex:1e,00,00,00\r\n\"LogFileFlag\"=\"1\"", "B",
         false, 60, false},
        {"expandable number stops the load", "",
         "\"LogFileFlag\"=\"1\"\r\n\"Autostart\"=hex(2):31,00,00,00\r\n\"IconLineValue\"=dword:"
         "00000080",
         "[unknown]", true, 60, true, false, 512},
    };
    // Each row rewrites the whole file, so nothing carries over from the row before.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteSettings(C.User, C.Application);
        const TParamData P = LoadParams();
        EXPECT_EQ(P.Bandwidth, C.Bandwidth);
        EXPECT_EQ(P.CheckFlag, C.CheckFlag);
        EXPECT_EQ(P.CheckInterval, C.CheckInterval);
        EXPECT_EQ(P.LogFileFlag, C.LogFileFlag);
        EXPECT_EQ(P.Autostart, C.Autostart);
        EXPECT_EQ(P.IconLineValue, C.IconLineValue);
    }
}

TEST_F(StoreTest, AFailedLoadLeavesTheAccountEmpty) {
    // EncodeDataPair gives the scrambled name and password as the file stores them.
    const TDataPair Stored = EncodeDataPair({"ivan", "tajna"});
    // Package stored as a dword stops the load, and the account read before it is dropped, so the
    // name comes back empty.
    WriteSettings("\"Username\"=\"" + Stored.First.toLatin1() + "\"\r\n\"Password\"=\"" +
                      Stored.Second.toLatin1() + "\"\r\n\"Package\"=dword:00000001",
                  "");
    EXPECT_EQ(LoadParams().Username, "");
    // The same account without the bad value loads in full.
    WriteSettings("\"Username\"=\"" + Stored.First.toLatin1() + "\"\r\n\"Password\"=\"" +
                      Stored.Second.toLatin1() + "\"",
                  "");
    EXPECT_EQ(LoadParams().Password, "tajna");
    // Half an account or a damaged one is no failure of the whole load.
    WriteSettings("\"Username\"=\"" + Stored.First.toLatin1() + "\"\r\n\"Package\"=\"P\"",
                  "\"CheckInterval\"=dword:0000001e");
    const TParamData P = LoadParams();
    EXPECT_EQ(P.Package, "P");
    EXPECT_EQ(P.CheckInterval, 30);
    // Overwriting the first two characters of the scrambled name damages it; the name then reads
    // back empty.
    WriteSettings("\"Username\"=\"ZZ" + Stored.First.toLatin1().mid(2) + "\"\r\n\"Password\"=\"" +
                      Stored.Second.toLatin1() + "\"",
                  "");
    EXPECT_EQ(LoadParams().Username, "");
}

TEST_F(StoreTest, SaveWritesTheLayoutAndLoadsBack) {
    // Error starts non-empty, so the next check shows that a successful save clears it.
    QString Error = "x";
    SaveParams(Sample(), Error);
    ASSERT_EQ(Error, "");
    EXPECT_TRUE(SameParams(LoadParams(), Sample()));

    const QByteArray File = ReadAll(SettingsFileName());
    const auto Doc = ParseRegFile(File);
    ASSERT_TRUE(Doc.has_value());
    EXPECT_TRUE(File.startsWith("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_FALSE(File.contains("\n\n")); // every line ends in CR LF

    // Renders each value as name:type:data, where type 1 is text and 4 is dword. Dwords are shown
    // as little-endian signed 32-bit numbers and other values through RegDataText, with "?" when
    // the data is not text.
    auto Values = [&](const QString& Sub) {
        const QString Key = SettingsKeyPath() + (Sub.isEmpty() ? "" : "\\" + Sub);
        QStringList Lines;
        for (const TRegValue& V : Doc->at(RegKeySortKey(Key)).Values)
            Lines << V.Name + ":" + QString::number(V.Type) + ":" +
                         (V.Type == RegType::Dword
                              ? QString::number(qFromLittleEndian<qint32>(V.Data.constData()))
                              : RegDataText(V.Data).value_or("?"));
        return Lines;
    };
    const QString Short = GetShortVersionText(ExecutablePath());
    EXPECT_EQ(Values(""), (QStringList{"Version:1:" + Short, "Build:1:" KAVRILO_PROJECT_VERSION}));
    // The short version is the first two dotted parts of the project version, for example "1.2.3"
    // gives "1.2".
    EXPECT_EQ(Short, QString(KAVRILO_PROJECT_VERSION).section('.', 0, 1));
    const QStringList User = Values("User");
    // The User key holds exactly four values: the scrambled name and password first, then the two
    // tariff texts.
    ASSERT_EQ(User.size(), 4);
    EXPECT_TRUE(User[0].startsWith("Username:1:") && User[1].startsWith("Password:1:"));
    // "ifra" is the ASCII tail of the password, so the check finds a plain password however its
    // first letter would be encoded.
    EXPECT_FALSE(File.contains("ivan") || File.contains("ifra")); // no plain account
    EXPECT_EQ(User.mid(2), (QStringList{"Bandwidth:1:ADSL 4096/512",
                                        QString::fromUtf8("Package:1:Paket Ćevap")}));
    // Flags are written as text and numbers as dwords. NotifyFlag and WarningShare are written
    // too, though Sample leaves them at their defaults.
    EXPECT_EQ(
        Values("Application"),
        (QStringList{"CheckFlag:1:0", "CheckInterval:4:45", "LogFileFlag:1:1", "Autostart:1:0",
                     "IconLineValue:4:1024", "NotifyFlag:1:0", "WarningShare:4:0"}));
}

// The further accounts live in a list of their own: a file of today reads unchanged, the
// first account stays where an older version reads it, and a shorter list leaves nothing of
// the longer one behind.
TEST_F(StoreTest, FurtherAccountsBesideTheFirst) {
    QString Error = "x";
    SaveParams(Sample(), Error);
    ASSERT_EQ(Error, "");
    // Snapshot taken to prove that loading further accounts writes nothing.
    const QByteArray Today = ReadAll(SettingsFileName());
    EXPECT_TRUE(LoadFurtherAccounts().empty());
    EXPECT_EQ(ReadAll(SettingsFileName()), Today); // reading wrote nothing

    // One entry has a password and package but no speed, the other only a speed, so both kinds of
    // missing tariff are exercised.
    const std::vector<TAccountEntry> Two{
        {QStringLiteral("ana"), QString::fromUtf8("Lozinka č"), {}, QStringLiteral("Mali 1 GB")},
        {QStringLiteral("vikendica"), {}, QStringLiteral("ADSL 2048/384"), {}}};
    ASSERT_EQ(SaveFurtherAccounts(Two), "");
    EXPECT_EQ(LoadFurtherAccounts(), Two);
    // Saving further accounts leaves the first account's values loading as before.
    EXPECT_TRUE(SameParams(LoadParams(), Sample())); // as an older version reads it
    const QByteArray File = ReadAll(SettingsFileName());
    // Neither name nor password appears in plain text, so further accounts are scrambled too.
    EXPECT_FALSE(File.contains("ana") || File.contains("Lozinka") || File.contains("vikend"));

    ASSERT_EQ(SaveFurtherAccounts({Two[1]}), "");
    EXPECT_EQ(LoadFurtherAccounts(), std::vector<TAccountEntry>{Two[1]});
    // After the shorter save no "User2" text remains, so nothing of the longer list's second entry
    // is left behind.
    EXPECT_FALSE(ReadAll(SettingsFileName()).contains("User2"));

    // Refused whole: nothing of the list changes.
    for (const auto& Bad : {std::vector<TAccountEntry>{Two[0], Two[0]},
                            std::vector<TAccountEntry>{{QString::fromUtf8("анна"), {}, {}, {}}},
                            std::vector<TAccountEntry>{{QString(), {}, {}, {}}}})
        EXPECT_NE(SaveFurtherAccounts(Bad), "");
    // A repeated name, a Cyrillic name and an empty name were each refused, and the one-entry list
    // stayed as it was.
    EXPECT_EQ(LoadFurtherAccounts(), std::vector<TAccountEntry>{Two[1]});

    // Checked in order, the first first, each lacking a tariff taking the first one's.
    const std::vector<TAccountEntry> All = AllAccounts(Sample(), Two);
    // The first account comes first. Ana has no speed, so she takes the first account's "ADSL
    // 4096/512" but keeps her own package; vikendica has no package, so she takes "Paket Ćevap".
    ASSERT_EQ(All.size(), 3U);
    EXPECT_EQ(All[0].Username, "ivan.horvat");
    EXPECT_EQ(All[1].Bandwidth, "ADSL 4096/512");
    EXPECT_EQ(All[1].Package, "Mali 1 GB");
    EXPECT_EQ(All[2].Package, QString::fromUtf8("Paket Ćevap"));
    // Without a first account the result is empty, even with further accounts present.
    EXPECT_TRUE(AllAccounts(TParamData{}, Two).empty());
}

TEST_F(StoreTest, EachSaveScramblesTheAccountAnew) {
    QString Error;
    SaveParams(Sample(), Error);
    const QByteArray First = ReadAll(SettingsFileName());
    SaveParams(Sample(), Error);
    const QByteArray Second = ReadAll(SettingsFileName());
    // The same values saved twice give different bytes, yet both load back to Sample.
    EXPECT_NE(First, Second);
    EXPECT_TRUE(SameParams(LoadParams(), Sample()));
}

TEST_F(StoreTest, IntegerStoredAsTextStaysText) {
    WriteSettings("", "\"CheckInterval\"=\"30\"");
    QString Error;
    SaveParams(Sample(), Error);
    ASSERT_EQ(Error, "");
    const QByteArray File = ReadAll(SettingsFileName());
    EXPECT_TRUE(File.contains("\"CheckInterval\"=\"45\"\r\n"));
    EXPECT_TRUE(File.contains("\"IconLineValue\"=dword:00000400\r\n"));
}

TEST_F(StoreTest, HandEditedIntervalLoads) {
    QString Error;
    SaveParams(Sample(), Error);
    QByteArray File = ReadAll(SettingsFileName());
    ASSERT_TRUE(File.contains("\"CheckInterval\"=dword:0000002d"));
    // 0x2d is 45 and 0x78 is 120. Editing the interval by hand must not make the scrambled
    // password unreadable.
    WriteAll(SettingsFileName(),
             File.replace("\"CheckInterval\"=dword:0000002d", "\"CheckInterval\"=dword:00000078"));
    const TParamData P = LoadParams();
    EXPECT_EQ(P.CheckInterval, 120);
    EXPECT_EQ(P.Password, Sample().Password);
}

TEST_F(StoreTest, UnparsableFileLoadsDefaultsAndIsKeptAsideAtTheNextSave) {
    WriteSettings("\"Bandwidth\"=\"B\"", "\"CheckInterval\"=\"30\"");
    QByteArray Broken = ReadAll(SettingsFileName());
    // Cutting the header makes the file unparsable. The load then gives defaults and leaves the
    // broken file untouched.
    Broken.replace("Windows Registry Editor Version 5.00", "Windows Registry Editor");
    WriteAll(SettingsFileName(), Broken);
    const TParamData P = LoadParams();
    EXPECT_EQ(P.Bandwidth, "[unknown]");
    EXPECT_EQ(P.CheckInterval, 60);
    EXPECT_EQ(ReadAll(SettingsFileName()), Broken);

    QString Error;
    SaveParams(Sample(), Error);
    ASSERT_EQ(Error, "");
    const QDir Folder(QFileInfo(SettingsFileName()).path());
    // The next save keeps the broken file aside under a name matching *.reg.unreadable-*, exactly
    // one copy holding the broken bytes.
    const QStringList Aside = Folder.entryList({"*.reg.unreadable-*"}, QDir::Files);
    ASSERT_EQ(Aside.size(), 1);
    EXPECT_EQ(ReadAll(Folder.filePath(Aside[0])), Broken);
    EXPECT_TRUE(SameParams(LoadParams(), Sample()));
}

TEST_F(StoreTest, AFailedSaveReportsAndKeepsTheOldSettings) {
    QString Error;
    SaveParams(Sample(), Error);
    const QByteArray Old = ReadAll(SettingsFileName());

    TParamData Changed = Sample();
    Changed.Autostart = true;
    // A 128-character name makes the save fail. The error must not quote the password, and the old
    // file stays.
    Changed.Username = QString(128, 'u');
    SaveParams(Changed, Error);
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_FALSE(Error.contains(Changed.Password));
    EXPECT_EQ(ReadAll(SettingsFileName()), Old);
    EXPECT_TRUE(QFileInfo::exists(AutostartFileName())); // the autostart step still runs

    // The settings file's place is taken by a folder: nothing can be put there.
    ASSERT_TRUE(QFile::remove(SettingsFileName()));
    // A folder with a child in the settings file's place cannot be replaced. The error names the
    // path and the folder survives.
    ASSERT_TRUE(QDir().mkpath(SettingsFileName() + "/blocked"));
    SaveParams(Sample(), Error);
    EXPECT_TRUE(Error.contains(SettingsFileName())) << Error.toStdString();
    EXPECT_FALSE(Error.contains(Sample().Password));
    EXPECT_TRUE(QFileInfo::exists(SettingsFileName() + "/blocked"));
}

// One hand-edited byte or line must not cost the account or the other settings.
TEST_F(StoreTest, AHandEditedFileKeepsTheAccount) {
    const TDataPair Stored = EncodeDataPair({"ivan", "tajna"});
    const QByteArray Account = "\"Username\"=\"" + Stored.First.toLatin1() +
                               "\"\r\n\"Password\"=\"" + Stored.Second.toLatin1() + "\"\r\n";
    QList<QString> Warnings;
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture Warnings
    // and reaches it through this static pointer instead.
    static QList<QString>* Sink = nullptr;
    Sink = &Warnings;
    const auto Old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& Text) { Sink->append(Text); });
    const struct {
        const char* Name;
        QByteArray User, Application;
        QString Package;
        int Warnings;
    } Cases[] = {
        {"Windows-1250 byte",
         Account + "\"Package\"=\"Paket \xC6"
                   "evap\"",
         "", "Paket Ćevap", 0},
        {"line Windows would skip", Account + "\"Package\"=\"P\"",
         "\"CheckFlag\"=dword:0 ;note\r\n\"Note\"=\"unclosed\r\n\"CheckInterval\"=dword:0000001e",
         "P", 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Warnings.clear();
        WriteSettings(C.User, C.Application);
        const TParamData P = LoadParams();
        EXPECT_EQ(P.Username, "ivan");
        EXPECT_EQ(P.Password, "tajna");
        EXPECT_EQ(P.Package, C.Package);
        ASSERT_EQ(Warnings.size(), C.Warnings);
        if (C.Warnings) {
            EXPECT_FALSE(P.CheckFlag);
            EXPECT_EQ(P.CheckInterval, 30);
            EXPECT_TRUE(Warnings[0].contains(SettingsFileName()) && Warnings[0].contains("line 9"))
                << Warnings[0].toStdString();
        }
    }
    qInstallMessageHandler(Old);
}

TEST_F(StoreTest, AnAccountWindows1250CannotHoldIsRefused) {
    QString Error;
    SaveParams(Sample(), Error);
    ASSERT_EQ(Error, "");
    const QByteArray Old = ReadAll(SettingsFileName());
    // Characters Windows-1250 cannot hold are refused. For a name the error quotes the offending
    // character; for a password it only says "password" and never shows the password itself.
    const struct {
        const char* Name;
        QString Username, Password;
        const char* Says;
    } Cases[] = {
        {"name", QString::fromUtf8("ivan\xE4\xB8\xAD"), "tajna", "'\xE4\xB8\xAD'"},
        {"name with an emoji", QString::fromUtf8("a\xF0\x9F\x98\x80"), "tajna",
         "'\xF0\x9F\x98\x80'"},
        {"password", "ivan", QString::fromUtf8("taj\xE2\x82\xAAna"), "password"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TParamData Changed = Sample();
        Changed.Username = C.Username;
        Changed.Password = C.Password;
        SaveParams(Changed, Error);
        EXPECT_TRUE(Error.contains(QString::fromUtf8(C.Says))) << Error.toStdString();
        EXPECT_FALSE(Error.contains(C.Password));
        EXPECT_EQ(ReadAll(SettingsFileName()), Old);
    }
    // EncodeDataPair gives an empty pair for text it cannot encode.
    EXPECT_EQ(EncodeDataPair({QString::fromUtf8("\xE4\xB8\xAD"), "x"}), TDataPair{});
}

TEST_F(StoreTest, AFlushThatFailsIsReported) {
    QString Error;
    SaveParams(Sample(), Error);
    const QByteArray Old = ReadAll(SettingsFileName());
    // Makes the flush step of the next write fail with EIO.
    InjectWriteFault(TWriteStep::Flush, EIO);
    TParamData Changed = Sample();
    Changed.CheckInterval = 90;
    SaveParams(Changed, Error);
    // Cleared straight after the save, so the checks and any later save write normally.
    InjectWriteFault(std::nullopt);
    EXPECT_TRUE(Error.contains("flushing to disk failed")) << Error.toStdString();
    EXPECT_EQ(ReadAll(SettingsFileName()), Old);
}

TEST_F(StoreTest, PortalSettings) {
    // An address is kept only when it is https with a host and no user part, and a trailing slash
    // is trimmed; anything else gives DefaultPortalAddress. A dword address also drops the CA file
    // stored after it.
    const struct {
        const char* Name;
        QByteArray Lines;
        QString Address;
        QString CAFile;
    } Cases[] = {
        {"none stored", "", DefaultPortalAddress, ""},
        {"both stored",
         "\"PortalAddress\"=\"https://127.0.0.1:8443\"\r\n\"PortalCAFile\"=\"/tmp/ca.pem\"",
         "https://127.0.0.1:8443", "/tmp/ca.pem"},
        {"trailing slash", "\"PortalAddress\"=\"https://portal.example/\"",
         "https://portal.example", ""},
        {"plain http is refused", "\"PortalAddress\"=\"http://portal.example\"",
         DefaultPortalAddress, ""},
        {"no host", "\"PortalAddress\"=\"https://\"", DefaultPortalAddress, ""},
        {"user in address", "\"PortalAddress\"=\"https://a:b@portal.example\"",
         DefaultPortalAddress, ""},
        {"empty", "\"PortalAddress\"=\"\"", DefaultPortalAddress, ""},
        {"wrong type", "\"PortalAddress\"=dword:00000001\r\n\"PortalCAFile\"=\"/x\"",
         DefaultPortalAddress, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteSettings("", C.Lines);
        const TPortalSettings S = LoadPortalSettings();
        EXPECT_EQ(S.PortalAddress, C.Address);
        EXPECT_EQ(S.PortalCAFile, C.CAFile);
    }
    // A save keeps them.
    WriteSettings("", "\"PortalAddress\"=\"https://portal.example\"");
    QString Error;
    SaveParams(Sample(), Error);
    EXPECT_EQ(LoadPortalSettings().PortalAddress, "https://portal.example");
}

} // namespace

/*
 * Tests LoadParams and SaveParams against a settings file under a temporary XDG_CONFIG_HOME, so
 * the user's real configuration is never touched. WriteApplication writes hand-made values in
 * registry-export text form to the file SettingsFileName names, so the tests can check that
 * out-of-range or mistyped notice settings are clamped or set to their defaults, while the other
 * values in the same file are still read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SettingsStore.h"
#include "UnitParams.h"

namespace {

class WarningSettingsTest : public testing::Test {
protected:
    QTemporaryDir Home;
    // Read when the fixture is built, before SetUp changes the variable, so TearDown can put back
    // the caller's value.
    QByteArray Saved = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", Home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", Saved); }

    static void WriteApplication(const QByteArray& Lines) {
        // The file is a header line, a blank line, the section named by Key plus "\\Application",
        // then the given lines, all with CRLF line ends.
        const QByteArray Key = "[HKEY_CURRENT_USER\\Software\\Dravik\\Kavrilo - Provjera prometa";
        // The temporary config directory starts empty, so the settings file's folder has to be
        // made first.
        QDir().mkpath(QFileInfo(SettingsFileName()).path());
        QFile F(SettingsFileName());
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("Windows Registry Editor Version 5.00\r\n\r\n" + Key + "\\Application]\r\n" +
                Lines + "\r\n");
    }
};

} // namespace

TEST_F(WarningSettingsTest, DefaultsSaveAndReadBack) {
    TParamData Fresh = LoadParams();
    EXPECT_TRUE(Fresh.NotifyFlag);
    EXPECT_EQ(Fresh.WarningShare, 80);
    Fresh.Username = QStringLiteral("ivan");
    Fresh.Password = QStringLiteral("tajna");
    Fresh.NotifyFlag = false;
    Fresh.WarningShare = 0;
    QString Error;
    SaveParams(Fresh, Error);
    ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    const TParamData Back = LoadParams();
    EXPECT_FALSE(Back.NotifyFlag);
    EXPECT_EQ(Back.WarningShare, 0);
    EXPECT_EQ(Back.Username, QStringLiteral("ivan"));
}

TEST_F(WarningSettingsTest, StoredValuesAreKeptInRangeAndNeverCostTheAccount) {
    // From these cases: 0x5a gives 90, 0xfa (250) is clamped to 100, ffffffff ends up as 0, the
    // text "75" is parsed, while non-numeric text and a hex(3) flag fall back to the defaults 80
    // and true.
    const struct {
        const char* Lines;
        bool Notify;
        int Share;
    } Cases[] = {
        {"\"NotifyFlag\"=\"0\"\r\n\"WarningShare\"=dword:0000005a", false, 90},
        {"\"WarningShare\"=dword:000000fa", true, 100},
        {"\"WarningShare\"=dword:ffffffff", true, 0},
        {"\"WarningShare\"=\"75\"", true, 75},
        {"\"WarningShare\"=\"više\"", true, 80},
        {"\"NotifyFlag\"=hex(3):01,02", true, 80},
    };
    for (const auto& C : Cases) {
        WriteApplication(QByteArray("\"CheckInterval\"=dword:0000001e\r\n") + C.Lines);
        const TParamData P = LoadParams();
        EXPECT_EQ(P.NotifyFlag, C.Notify) << C.Lines;
        EXPECT_EQ(P.WarningShare, C.Share) << C.Lines;
        // The interval (0x1e = 30) is read correctly next to each bad value, so one bad value does
        // not spoil the rest.
        EXPECT_EQ(P.CheckInterval, 30) << C.Lines;
    }
}

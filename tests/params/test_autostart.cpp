#include "ConfigHome.h"

#include "AppInfo.h"
#include "Autostart.h"
#include "FileVersion.h"
#include "VersionText.h"

#include <QDir>
#include <QFileInfo>

namespace {

TEST(DesktopExec, QuotesAndEscapesThePath) {
    const struct {
        const char* Path;
        const char* Exec;
    } Cases[] = {
        {"/opt/kavrilo/kavrilo", R"("/opt/kavrilo/kavrilo")"},
        {"/home/a b/kavrilo", R"("/home/a b/kavrilo")"},
        {"/x/\"q\"/$HOME/`id`", R"("/x/\\"q\\"/\\$HOME/\\`id\\`")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/100%/k", R"("/x/100%%/k")"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DesktopExecValue(QString::fromUtf8(C.Path)), QString::fromUtf8(C.Exec)) << C.Path;
}

class AutostartTest : public ConfigHomeTest {};

TEST_F(AutostartTest, OnAndOffWithAndWithoutAnEntry) {
    const QString Expected = "[Desktop Entry]\nType=Application\nName=" + ApplicationTitle +
                             "\nExec=" + DesktopExecValue(ExecutablePath()) + "\nTerminal=false\n";
    QString Error = "x";
    SetAutostart(false, Error); // off, nothing there
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(AutostartFileName()).path()));

    SetAutostart(true, Error); // on, new entry
    EXPECT_EQ(Error, "");
    EXPECT_EQ(ReadAll(AutostartFileName()), Expected.toUtf8());
    EXPECT_TRUE(AutostartFileName().endsWith("/autostart/Kavrilo - Provjera prometa.desktop"));

    WriteAll(AutostartFileName(), "[Desktop Entry]\nExec=/old/place/kavrilo\n");
    SetAutostart(true, Error); // on, entry of a moved program
    EXPECT_EQ(Error, "");
    EXPECT_EQ(ReadAll(AutostartFileName()), Expected.toUtf8());

    SetAutostart(false, Error); // off, entry present
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

TEST_F(AutostartTest, FailuresKeepTheirMessages) {
    QString Error;
    WriteAll(Home.filePath("autostart"), "a file where the folder should be");
    SetAutostart(true, Error);
    EXPECT_EQ(Error, "Registry key cannot be opened.");
    ASSERT_TRUE(QFile::remove(Home.filePath("autostart")));

    ASSERT_TRUE(QDir().mkpath(AutostartFileName() + "/inside"));
    SetAutostart(false, Error);
    EXPECT_EQ(Error, "Registry value cannot be deleted.");
    SetAutostart(true, Error);
    EXPECT_FALSE(Error.isEmpty());
}

TEST_F(AutostartTest, VersionTextWithAndWithoutAStamp) {
    EXPECT_EQ(GetVersionText(ExecutablePath()), KAVRILO_PROJECT_VERSION);
    const QString Plain = Home.filePath("plain.txt");
    WriteAll(Plain, "no version here");
    EXPECT_EQ(GetVersionText(Plain), "");
    EXPECT_EQ(GetShortVersionText(Plain), "65535.65535");
    EXPECT_EQ(GetVersionText(Home.filePath("missing")), "");
}

} // namespace

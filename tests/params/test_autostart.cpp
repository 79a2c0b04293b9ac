/*
 * Checks the desktop autostart entry and the version texts. DesktopExecValue turns a path into a
 * quoted Exec value. SetAutostart writes or removes the entry under the configuration home that
 * ConfigHomeTest sets up, and reports failure through its Error argument. GetVersionText and
 * GetShortVersionText read the stamp that a file carries.
 */
#include "ConfigHome.h"

#include "AppInfo.h"
#include "Autostart.h"
#include "FileIo.h"
#include "FileVersion.h"
#include "VersionText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The expected values put the path in double quotes and give each of ", $ and ` a backslash, then
// double every backslash and every %; so a quote becomes two backslashes and the quote, and a
// backslash becomes four.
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
    // Error starts non-empty, so each check after a call shows that SetAutostart clears it on
    // success.
    QString Error = "x";
    SetAutostart(false, Error); // off, nothing there
    EXPECT_EQ(Error, "");
    // Turning off when there is no entry must not even create the autostart folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(AutostartFileName()).path()));

    SetAutostart(true, Error); // on, new entry
    EXPECT_EQ(Error, "");
    EXPECT_EQ(ReadAll(AutostartFileName()), Expected.toUtf8());
    EXPECT_TRUE(AutostartFileName().endsWith("/autostart/Kavrilo - Provjera prometa.desktop"));

    // An entry naming another location is replaced whole, not patched.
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
    // A plain file named autostart keeps the folder from being made, and SetAutostart reports that
    // with this message.
    WriteAll(Home.filePath("autostart"), "a file where the folder should be");
    SetAutostart(true, Error);
    EXPECT_EQ(Error, "Registry key cannot be opened.");
    ASSERT_TRUE(QFile::remove(Home.filePath("autostart")));

    // A folder with content at the entry's own name can be neither removed for off nor overwritten
    // for on.
    ASSERT_TRUE(QDir().mkpath(AutostartFileName() + "/inside"));
    SetAutostart(false, Error);
    EXPECT_EQ(Error, "Registry value cannot be deleted.");
    SetAutostart(true, Error);
    EXPECT_FALSE(Error.isEmpty());
}

TEST_F(AutostartTest, AWriteThatDoesNotReachTheDiskIsReported) {
    QString Error;
    InjectWriteFault(TWriteStep::Flush, EIO);
    SetAutostart(true, Error);
    // The fault is cleared before any check, so it cannot reach the writes of later tests; a flush
    // that fails must leave no entry behind.
    InjectWriteFault(std::nullopt);
    EXPECT_TRUE(Error.contains("flushing to disk failed")) << Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName()));
}

// A package upgrade replaces the running file: the path the program names (in the autostart
// entry) and the version it stores must still be those of a real file, not "... (deleted)".
TEST_F(AutostartTest, ThePathSurvivesTheExecutableBeingReplaced) {
    const QString Folder = Home.filePath(QString::fromUtf8("program čć"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Program = Folder + "/probe";
    ASSERT_TRUE(QFile::copy(KAVRILO_PATH_PROBE, Program));
    QProcess Probe;
    Probe.start(Program, {});
    ASSERT_TRUE(Probe.waitForStarted());
    // Until it gets a line on standard input the probe does nothing more, so the file is removed
    // and copied back while it runs.
    ASSERT_TRUE(Probe.waitForReadyRead(30000)); // it has started and waits
    EXPECT_EQ(Probe.readLine().trimmed(), "ready");
    ASSERT_TRUE(QFile::remove(Program));
    ASSERT_TRUE(QFile::copy(KAVRILO_PATH_PROBE, Program));
    Probe.write("\n");
    Probe.closeWriteChannel();
    ASSERT_TRUE(Probe.waitForFinished(30000));
    const QStringList Lines = QString::fromUtf8(Probe.readAll()).split('\n');
    ASSERT_GE(Lines.size(), 2);
    EXPECT_EQ(Lines[0], Program);
    // Both lines are printed only after the swap: the path must be the copied file's name,
    // non-ASCII folder included, and the version the project version's first two dot-separated
    // parts.
    EXPECT_EQ(Lines[1], QString(KAVRILO_PROJECT_VERSION).section('.', 0, 1));
}

TEST_F(AutostartTest, VersionTextWithAndWithoutAStamp) {
    EXPECT_EQ(GetVersionText(ExecutablePath()), KAVRILO_PROJECT_VERSION);
    const QString Plain = Home.filePath("plain.txt");
    WriteAll(Plain, "no version here");
    EXPECT_EQ(GetVersionText(Plain), "");
    // A file without a stamp has an empty full text, while its short text falls back to
    // 65535.65535.
    EXPECT_EQ(GetShortVersionText(Plain), "65535.65535");
    EXPECT_EQ(GetVersionText(Home.filePath("missing")), "");
}

} // namespace

// The pieces under the window: icon-line texts, the log's place and bytes, the single
// instance guard.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include "CheckLog.h"
#include "SingleInstance.h"
#include "UnitMain.h"

// Below 1024 MB the text is in whole megabytes. From 1024 MB it is in whole gigabytes rounded
// down, so 1536 gives "1 GB". IconLineValueOf reads a text back as megabytes, so "1 GB" gives 1024
// and 1536 does not survive the round trip. Empty text, or a unit with no number, gives nullopt.
TEST(IconLine, TextAndValue) {
    const struct {
        int MB;
        const char* Text;
    } Cases[] = {{128, "128 MB"}, {512, "512 MB"}, {1023, "1023 MB"},
                 {1024, "1 GB"},  {1536, "1 GB"},  {2048, "2 GB"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(IconLineText(Case.MB), QString::fromLatin1(Case.Text)) << Case.MB;
    EXPECT_EQ(IconLineValueOf(QStringLiteral("128 MB")), 128);
    EXPECT_EQ(IconLineValueOf(QStringLiteral("1 GB")), 1024);
    EXPECT_EQ(IconLineValueOf(QStringLiteral("2 GB")), 2048);
    EXPECT_EQ(IconLineValueOf(QString()), std::nullopt);
    EXPECT_EQ(IconLineValueOf(QStringLiteral("GB")), std::nullopt);
}

TEST(LogDescriptionText, GoodAndFailedChecks) {
    TThreadResult Result;
    Result.UploadBytes = 536870912;
    Result.DownloadBytes = 1073741824;
    // The figure is upload plus download: 536870912 + 1073741824 = 1610612736.
    EXPECT_EQ(LogDescription(QStringLiteral("ana"), Result), QStringLiteral("ana,OK,1610612736"));
    Result = TThreadResult{};
    EXPECT_EQ(LogDescription(QStringLiteral("ana"), Result), QStringLiteral("ana,OK,0"));
    // Once there is error text, the status becomes ERROR and the text replaces the byte count.
    Result.ErrorText = QStringLiteral("Prijava nije uspjela.");
    EXPECT_EQ(LogDescription(QStringLiteral("ana"), Result),
              QStringLiteral("ana,ERROR,Prijava nije uspjela."));
}

TEST(CheckLogPlace, ProgramFolderOrStateFolder) {
    QTemporaryDir Dir;
    // The month of this time supplies the file name's six-digit year-and-month suffix.
    const TDateTime March2006 = ToTDateTime(QDateTime(QDate(2006, 3, 15), QTime(10, 0)));
    EXPECT_EQ(LogFileName(Dir.filePath("kavrilo"), March2006, "/state"),
              Dir.filePath("kavrilo_200603.log"));
    // The program's own base name, with its extension dropped, starts the log's name, and the log
    // sits in the program's folder.
    EXPECT_EQ(LogFileName(Dir.filePath("P.exe"), March2006, "/state"),
              Dir.filePath("P_200603.log"));
    // An installed program's folder that cannot be written: the user's state folder.
    EXPECT_EQ(LogFileName("/nonexistent/bin/kavrilo", March2006, "/state/kavrilo"),
              QStringLiteral("/state/kavrilo/kavrilo_200603.log"));

    // An absolute XDG_STATE_HOME gets the program's folder added to it.
    qputenv("XDG_STATE_HOME", "/x/state");
    EXPECT_EQ(LogStateFolder(), QStringLiteral("/x/state/kavrilo"));
    // A relative value is ignored, and the folder falls back to .local/state under the home
    // folder.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(LogStateFolder(), QDir::homePath() + QStringLiteral("/.local/state/kavrilo"));
}

TEST(CheckLogFile, HeaderOnlyInANewFileAndNewAfterDeletion) {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("state/kavrilo/kavrilo_200603.log"));
    const TDateTime When = ToTDateTime(QDateTime(QDate(2006, 3, 15), QTime(7, 8, 9)));
    // The first append creates the folders and the file and writes the header. The second append
    // adds only a record. Every line ends in CR LF.
    AppendLogRecord(Path, When, QStringLiteral("root"), QStringLiteral("šišmiš,OK,0"));
    AppendLogRecord(Path, When, QStringLiteral("root"), QStringLiteral("šišmiš,OK,0"));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Header =
        "# System DateTime,System Username,Kavrilo Username,Status,Description\r\n";
    const QByteArray Record = "15.03.2006 07:08:09,root,\x9Ai\x9Ami\x9A,OK,0\r\n";
    EXPECT_EQ(File.readAll(), Header + Record + Record);
    File.close();
    // Once the file is deleted, the next append starts a new file with its header again.
    ASSERT_TRUE(QFile::remove(Path));
    AppendLogRecord(Path, When, QStringLiteral("root"), QStringLiteral("šišmiš,OK,0"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), Header + Record);
}

TEST(CheckLogFile, UnwritablePlaceLosesTheRecordQuietly) {
    QTemporaryDir Dir;
    QFile Blocker(Dir.filePath("file"));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    // A regular file sits where a folder is needed, so no folder can be made. The call must return
    // without a file and without failing the test.
    AppendLogRecord(Dir.filePath("file/sub/kavrilo_200603.log"), 0, "root", "a,OK,0");
    EXPECT_FALSE(QFile::exists(Dir.filePath("file/sub/kavrilo_200603.log")));
}

TEST(SingleInstance, SecondStartAsksTheFirstToShowAndStepsBack) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    // TakeCommands lets First answer a later start. ShowRequested is what that answer raises.
    First.TakeCommands();
    QSignalSpy Shown(&First, &TSingleInstance::ShowRequested);
    // The second start waits for the first's answer, which this thread's event loop gives.
    auto Second = std::async(std::launch::async, [&Dir] {
        return TSingleInstance(Dir.path(), QStringLiteral("kavrilo")).Claim();
    });
    EXPECT_TRUE(Shown.wait(3000));
    // The second start gives way, so its Claim returns false.
    EXPECT_FALSE(Second.get());
    EXPECT_EQ(Shown.count(), 1);
}

TEST(SingleInstance, TheLockIsFreeAgainWhenTheFirstEnds) {
    QTemporaryDir Dir;
    {
        // First is destroyed at the end of this scope, which releases the lock.
        TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
        ASSERT_TRUE(First.Claim());
    }
    TSingleInstance Next(Dir.path(), QStringLiteral("kavrilo"));
    EXPECT_TRUE(Next.Claim());
}

// Checks against the in-process portal: the views, the history, the log, the timer rule,
// a check asked for during a check, and ending the program during one.

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include "CheckLog.h"
#include "Cp1250.h"
#include "TrayIcon.h"
#include "WindowFixture.h"

namespace {

QString LogPath(const QTemporaryDir& Dir) {
    return Dir.filePath(QStringLiteral("kavrilo_") + QDate::currentDate().toString("yyyyMM") +
                        QStringLiteral(".log"));
}

QByteArray ReadAll(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

// Resting in the tray, the chart's past checks are first read when the check ends: the check
// itself must not come back from the history as a second sample.
TEST_F(WindowTest, ACheckOfATrayResidentIsOneSampleOnTheChart) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(CurrentResult.ErrorText.isEmpty()) << CurrentResult.ErrorText.toStdString();
    EXPECT_DOUBLE_EQ(TrafficHistory[74].DownloadBytes, CurrentResult.DownloadBytes);
    EXPECT_EQ(TrafficHistory[73].DownloadBytes, 0);
}

TEST_F(WindowTest, AutomaticCheckAtStartReachesEveryViewAndTheHistory) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    Form->show();
    EXPECT_TRUE(Form->CheckRunning());
    EXPECT_FALSE(Find<QPushButton>(*Form, "BtnRefresh")->isEnabled());
    EXPECT_FALSE(Form->PopupMenu1()->findChild<QAction*>("MnuRefresh")->isEnabled());
    EXPECT_FALSE(Form->TimerRefresh()->isActive());
    ASSERT_TRUE(WaitIdle(*Form));

    EXPECT_TRUE(CurrentResult.ErrorText.isEmpty()) << CurrentResult.ErrorText.toStdString();
    EXPECT_EQ(CurrentResult.UserName, QStringLiteral("ivan.horvat"));
    EXPECT_DOUBLE_EQ(CurrentResult.UploadBytes + CurrentResult.DownloadBytes,
                     TTestPortal::DefaultListingBytes);
    EXPECT_TRUE(StatusMessage.isEmpty());
    EXPECT_DOUBLE_EQ(TrafficHistory[74].DownloadBytes, CurrentResult.DownloadBytes);
    EXPECT_DOUBLE_EQ(TrafficHistory[74].UploadBytes, CurrentResult.UploadBytes);
    EXPECT_EQ(TrafficHistory[73].DownloadBytes, 0);

    EXPECT_TRUE(Find<QTextEdit>(*Form, "RichStatus")->toPlainText().contains("ivan.horvat"));
    EXPECT_FALSE(Find<QLabel>(*Form, "ImageCalc")->pixmap().isNull());
    const auto* Chart = Find<QLabel>(*Form, "ImageChart");
    EXPECT_EQ(Chart->pixmap().size(), Chart->contentsRect().size());
    EXPECT_TRUE(Form->Tray().Tip().startsWith(QStringLiteral("Iskorišteno: ")));
    EXPECT_TRUE(Find<QStatusBar>(*Form, "StatusBarMain")->currentMessage().isEmpty());
    EXPECT_TRUE(Find<QPushButton>(*Form, "BtnRefresh")->isEnabled());
    EXPECT_TRUE(Form->PopupMenu1()->findChild<QAction*>("MnuRefresh")->isEnabled());
    EXPECT_FALSE(QFile::exists(LogPath(Dir))) << "logging is off";
}

TEST_F(WindowTest, NextAutomaticCheckIsOneFullIntervalAfterTheLastEnd) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    QTimer* Timer = Form->TimerRefresh();
    ASSERT_TRUE(Timer->isActive());
    EXPECT_EQ(Timer->interval(), 15 * 60000);

    // A manual check that takes a while: the countdown stops while it runs and starts
    // afresh at its end, not at its start and not where it was. Two seconds keep the two
    // cases apart by far more than a slow (sanitized, loaded) machine needs to notice the end.
    TTestPortalConfig Slow = TTestPortal::DefaultConfig();
    Slow.Delays["/adsl_ispis_spajanja.php?textdump=true"] = std::chrono::milliseconds(2000);
    Portal->SetConfig(Slow);
    QElapsedTimer Duration;
    Duration.start();
    Find<QPushButton>(*Form, "BtnRefresh")->click();
    EXPECT_FALSE(Timer->isActive());
    ASSERT_TRUE(WaitIdle(*Form));
    const qint64 Took = Duration.elapsed();
    ASSERT_GE(Took, 2000);
    ASSERT_TRUE(Timer->isActive());
    EXPECT_GT(Timer->remainingTime(), 15 * 60000 - Took / 2);
    EXPECT_EQ(Logins(), 2);
}

TEST_F(WindowTest, HidingOrApplyingTheSameIntervalLeavesTheCountdownAlone) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    QTimer* Timer = Form->TimerRefresh();
    ASSERT_TRUE(Timer->isActive());
    const int Before = Timer->remainingTime();
    // Three seconds stand far clear of a long timer's whole-second resolution.
    QElapsedTimer Waited;
    Waited.start();
    while (Waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    Form->MnuShowClick(1);
    EXPECT_FALSE(Form->close()); // hidden to the tray: the settings go back on the form
    EXPECT_LT(Timer->remainingTime(), Before - 1500);

    auto* LogFile = Find<QCheckBox>(*Form, "CheckLogFile");
    LogFile->click();
    LogFile->click();
    Answer = false;
    Find<QPushButton>(*Form, "BtnApply")->click();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Timer->isActive());
    EXPECT_EQ(Timer->interval(), 15 * 60000);
    EXPECT_LT(Timer->remainingTime(), Before - 1500);
}

TEST_F(WindowTest, LogRecordsEachCheckInWindows1250UnderOneHeader) {
    Store(CompleteSettings(false, true));
    auto Form = MakeForm();
    EXPECT_FALSE(Form->CheckRunning()) << "automatic checking is off";
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_FALSE(Form->TimerRefresh()->isActive());

    // A failed check is logged, shown and appended to the history as zeros.
    TTestPortalConfig Failing = TTestPortal::DefaultConfig();
    Failing.ListingStatus = 500;
    Portal->SetConfig(Failing);
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_FALSE(CurrentResult.ErrorText.isEmpty());
    EXPECT_TRUE(Form->Tray().Tip().startsWith(QStringLiteral("Greška: ")));
    EXPECT_EQ(TrafficHistory[74].UploadBytes + TrafficHistory[74].DownloadBytes, 0);
    EXPECT_DOUBLE_EQ(TrafficHistory[73].UploadBytes + TrafficHistory[73].DownloadBytes,
                     TTestPortal::DefaultListingBytes);

    const QByteArray Log = ReadAll(LogPath(Dir));
    const QList<QByteArray> Lines = Log.split('\n');
    ASSERT_EQ(Lines.size(), 4) << Log.toStdString(); // three lines and the empty tail
    EXPECT_EQ(Lines[0], "# System DateTime,System Username,Kavrilo Username,Status,Description\r");
    const QByteArray User = ToCp1250(SystemUserName());
    const QRegularExpression Stamp(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d,)"));
    EXPECT_TRUE(Stamp.match(QString::fromLatin1(Lines[1])).hasMatch());
    EXPECT_TRUE(Lines[1].endsWith("," + User + ",ivan\xE8ica,OK,6901\r")) << Lines[1].toStdString();
    EXPECT_TRUE(Lines[2].contains("," + User + ",ivan\xE8ica,ERROR,")) << Lines[2].toStdString();
    EXPECT_TRUE(Lines[2].endsWith(ToCp1250(CurrentResult.ErrorText) + "\r"));
    EXPECT_TRUE(Lines[3].isEmpty());
}

TEST_F(WindowTest, ACheckAskedForDuringACheckRunsRightAfterIt) {
    TTestPortalConfig Slow = TTestPortal::DefaultConfig();
    Slow.Delays["/adsl_ispis_spajanja.php?textdump=true"] = std::chrono::milliseconds(600);
    Portal->SetConfig(Slow);
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(Form->CheckRunning());

    // Apply answered Yes while the check runs.
    Answer = true;
    Form->MnuShowClick(1);
    Find<QLineEdit>(*Form, "EditPassword")->setText(QStringLiteral("nova"));
    Find<QPushButton>(*Form, "BtnApply")->click();
    EXPECT_TRUE(Form->CheckPending());
    Form->ThreadInitiate(); // asked once more: still one check to follow
    ASSERT_TRUE(WaitIdle(*Form));

    // Strictly one after the other: the second conversation began after the first ended.
    std::vector<std::string> Paths;
    for (const TTestPortalRequest& Request : Portal->Requests())
        Paths.push_back(Request.Method + " " + Request.Path);
    const std::vector<std::string> OneCheck = {"GET /index.php", "POST /index.php",
                                               "GET /adsl_ispis_spajanja.php?textdump=true"};
    std::vector<std::string> TwoChecks = OneCheck;
    TwoChecks.insert(TwoChecks.end(), OneCheck.begin(), OneCheck.end());
    EXPECT_EQ(Paths, TwoChecks);
    const auto Requests = Portal->Requests();
    EXPECT_EQ(Requests[4].FormFields.size(), Requests[1].FormFields.size());
    EXPECT_TRUE(Form->TimerRefresh()->isActive());
}

TEST_F(WindowTest, EndingDuringACheckIsQuickAndDropsTheOutcome) {
    TTestPortalConfig Stuck = TTestPortal::DefaultConfig();
    Stuck.Delays["/adsl_ispis_spajanja.php?textdump=true"] = std::chrono::milliseconds(20000);
    Portal->SetConfig(Stuck);
    Store(CompleteSettings(true, true));
    auto Form = MakeForm();
    ASSERT_TRUE(Form->CheckRunning());
    const QDeadlineTimer UntilListing(5000);
    while (Portal->Requests().size() < 3 && !UntilListing.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(Portal->Requests().size(), 3u);

    QSignalSpy Closed(Form.get(), &TFormMain::Closed);
    QElapsedTimer Clock;
    Clock.start();
    Form->MnuExitClick();
    EXPECT_EQ(Closed.count(), 1);
    Form.reset();
    EXPECT_LT(Clock.elapsed(), 2000);
    for (int I = 0; I < 10; ++I)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(CurrentResult.UserName.isEmpty()) << "the outcome is dropped";
    EXPECT_FALSE(QFile::exists(LogPath(Dir)));
}

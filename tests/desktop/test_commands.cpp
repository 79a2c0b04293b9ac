// Commands for the running program: the single-instance socket, the window carrying them
// out, and the real program handing one over as a second start.

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>

#include "CommandLine.h"
#include "SingleInstance.h"
#include "WindowFixture.h"

namespace {

using TKind = TRemoteCommand::TKind;

TEST(CommandSocket, EachCommandReachesTheRunningOneAsOneLine) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_EQ(First.ClaimOrHand("show\n"), TSingleInstance::TClaim::First);
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    QSignalSpy Shown(&First, &TSingleInstance::ShowRequested);
    for (const QByteArray& Line : {QByteArray("check\n"), QByteArray("show settings\n")}) {
        TSingleInstance Second(Dir.path(), QStringLiteral("kavrilo"));
        EXPECT_EQ(Second.ClaimOrHand(Line), TSingleInstance::TClaim::HandedOver);
        ASSERT_TRUE(Received.wait(3000));
        EXPECT_EQ(Received.takeLast().at(0).toByteArray(), Line.chopped(1));
    }
    EXPECT_EQ(Shown.count(), 0);
}

TEST(CommandSocket, OversizedOrUnendedInputIsDroppedAndTheSocketStaysUsable) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    const QString Path = Dir.filePath(QStringLiteral("kavrilo.socket"));
    for (const QByteArray& Junk :
         {QByteArray(1 << 20, 'x'), QByteArray(1 << 20, 'x') + "\n", QByteArray("check")}) {
        QLocalSocket Raw;
        Raw.connectToServer(Path);
        ASSERT_TRUE(Raw.waitForConnected(2000));
        Raw.write(Junk);
        Raw.waitForBytesWritten(2000);
        // The program drops the connection (too long) or gives up on it (no line end).
        const QDeadlineTimer Deadline(10000);
        while (Raw.state() != QLocalSocket::UnconnectedState && !Deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Raw.waitForDisconnected(20);
        }
        EXPECT_EQ(Raw.state(), QLocalSocket::UnconnectedState) << Junk.size();
    }
    EXPECT_EQ(Received.count(), 0);
    TSingleInstance Second(Dir.path(), QStringLiteral("kavrilo"));
    EXPECT_EQ(Second.ClaimOrHand("check\n"), TSingleInstance::TClaim::HandedOver);
    ASSERT_TRUE(Received.wait(3000));
    EXPECT_EQ(Received.takeFirst().at(0).toByteArray(), QByteArray("check"));
}

TEST(CommandSocket, AHolderThatDoesNotListenIsUnreachable) {
    QTemporaryDir Dir;
    QLockFile Holder(Dir.filePath(QStringLiteral("kavrilo.lock")));
    ASSERT_TRUE(Holder.tryLock(0));
    TSingleInstance Second(Dir.path(), QStringLiteral("kavrilo"));
    EXPECT_EQ(Second.ClaimOrHand("check\n"), TSingleInstance::TClaim::Unreachable);
}

class CommandWindowTest : public WindowTest {
protected:
    static int Page(TFormMain& Form) {
        return Find<QTabWidget>(Form, "PageControlMain")->currentIndex();
    }
};

TEST_F(CommandWindowTest, ShowCommandsOpenTheirPage) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    ASSERT_FALSE(Form->isVisible());
    const std::pair<TShowPage, int> Cases[] = {{TShowPage::Settings, 1},
                                               {TShowPage::Cost, 2},
                                               {TShowPage::About, 3},
                                               {TShowPage::Window, 3},
                                               {TShowPage::Status, 0}};
    for (const auto& [Page, Index] : Cases) {
        Form->hide();
        ApplyRemoteCommand(*Form, {TKind::Show, Page});
        EXPECT_TRUE(Form->isVisible()) << Index;
        EXPECT_EQ(this->Page(*Form), Index);
    }
    EXPECT_EQ(Form->findChild<QWidget*>(QStringLiteral("FormHistory")), nullptr)
        << "built when first asked for";
    ApplyRemoteCommand(*Form, {TKind::Show, TShowPage::History});
    auto* History = Form->findChild<QWidget*>(QStringLiteral("FormHistory"));
    ASSERT_NE(History, nullptr);
    EXPECT_TRUE(History->isVisible());
    EXPECT_FALSE(Form->CheckRunning());
}

TEST_F(CommandWindowTest, CheckStartsOneCheckAndNoSecondWhileItRuns) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    ASSERT_FALSE(Form->CheckRunning());
    ApplyRemoteCommand(*Form, {TKind::Check, TShowPage::Window});
    EXPECT_TRUE(Form->CheckRunning());
    ApplyRemoteCommand(*Form, {TKind::Check, TShowPage::Window});
    EXPECT_FALSE(Form->CheckPending());
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Logins(), 1);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(CommandWindowTest, CheckWithoutACompleteAccountOpensTheSettings) {
    auto Form = MakeForm();
    ApplyRemoteCommand(*Form, {TKind::Check, TShowPage::Window});
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_EQ(Page(*Form), 1);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Logins(), 0);
}

// The real program as a second start: this test holds the instance, the program hands over.
TEST(SecondStart, TheProgramHandsItsCommandOverAndEnds) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    const std::pair<QStringList, QByteArray> Cases[] = {
        {{}, "show"},
        {{"--show", "cost"}, "show cost"},
        {{"--check"}, "check"},
    };
    for (const auto& [Arguments, Expected] : Cases) {
        QProcess Program;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Program.setProcessEnvironment(Env);
        Program.start(QStringLiteral(KAVRILO_PATH), Arguments);
        const QDeadlineTimer Deadline(30000);
        while (!Program.waitForFinished(20) && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
        if (Received.isEmpty()) {
            ASSERT_TRUE(Received.wait(3000)) << Expected.toStdString();
        }
        EXPECT_EQ(Received.takeFirst().at(0).toByteArray(), Expected);
    }
}

} // namespace

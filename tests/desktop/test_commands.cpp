// Commands for the running program: the single-instance socket, the window carrying them
// out, and the real program handing one over as a second start.

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CommandLine.h"
#include "SingleInstance.h"
#include "WindowFixture.h"

namespace {

using TKind = TRemoteCommand::TKind;

bool WaitFor(const std::function<bool()>& Done, int Ms = 10000) {
    const QDeadlineTimer Deadline(Ms);
    while (!Done() && !Deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return Done();
}

// A second start in a thread of its own, as it waits for the answer that this thread's event
// loop gives.
TSingleInstance::TClaim HandOver(const QString& Folder, const QByteArray& Line) {
    auto Claim = std::async(std::launch::async, [Folder, Line] {
        TSingleInstance Second(Folder, QStringLiteral("kavrilo"));
        return Second.ClaimOrHand(Line);
    });
    WaitFor([&] { return Claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return Claim.get();
}

sockaddr_un AddressOf(const QString& Path) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const QByteArray Native = QFile::encodeName(Path);
    std::memcpy(Address.sun_path, Native.constData(), static_cast<std::size_t>(Native.size()));
    return Address;
}

// A forked child that runs Body (only system calls: the child of a threaded process) and
// exits with what it returns.
class TChild {
public:
    explicit TChild(const std::function<int()>& Body) : Pid(::fork()) {
        if (Pid == 0)
            ::_exit(Body());
    }
    ~TChild() {
        if (Pid > 0 && !Status) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Started() const { return Pid > 0; }
    // The exit code once it ended, while this thread's event loop runs.
    std::optional<int> Wait() {
        WaitFor([&] {
            int Raw = 0;
            if (!Status && ::waitpid(Pid, &Raw, WNOHANG) == Pid)
                Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128;
            return Status.has_value();
        });
        return Status;
    }

private:
    pid_t Pid;
    std::optional<int> Status;
};

int OpenDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System).size());
}

// A client of the socket written by hand: sends its bytes as they fit and sees the program
// close the connection.
class TRawClient {
public:
    TRawClient(const QString& Path, QByteArray Data) : Pending(std::move(Data)) {
        const sockaddr_un Address = AddressOf(Path);
        Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        Connected = Fd >= 0 &&
                    ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    }
    ~TRawClient() { ::close(Fd); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool Connected = false;

    // True once the program has closed its end.
    bool Closed() {
        while (!Pending.isEmpty() && !Gone) {
            const ssize_t Sent = ::send(Fd, Pending.constData(),
                                        static_cast<std::size_t>(Pending.size()), MSG_NOSIGNAL);
            if (Sent > 0)
                Pending.remove(0, Sent);
            else if (errno == EAGAIN)
                break;
            else
                Gone = true; // EPIPE: the program closed first
        }
        char Chunk[64];
        const ssize_t Got = ::recv(Fd, Chunk, sizeof Chunk, 0);
        Gone = Gone || Got == 0 || (Got < 0 && errno != EAGAIN);
        return Gone;
    }

private:
    int Fd = -1;
    QByteArray Pending;
    bool Gone = false;
};

TEST(CommandSocket, EachCommandReachesTheRunningOneAsOneLine) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_EQ(First.ClaimOrHand("show\n"), TSingleInstance::TClaim::First);
    First.TakeCommands();
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    QSignalSpy Shown(&First, &TSingleInstance::ShowRequested);
    for (const QByteArray& Line : {QByteArray("check\n"), QByteArray("show settings\n")}) {
        EXPECT_EQ(HandOver(Dir.path(), Line), TSingleInstance::TClaim::HandedOver);
        // Answered only once taken: the command has arrived by the time the hand-over ends.
        ASSERT_EQ(Received.size(), 1);
        EXPECT_EQ(Received.takeLast().at(0).toByteArray(), Line.chopped(1));
    }
    EXPECT_EQ(Shown.count(), 0);
}

// A program still starting (before it takes commands) does not answer: the second start
// says so, and the command is still carried out once the program takes commands.
TEST(CommandSocket, ACommandNotTakenInTimeIsReportedAndCarriedOutLater) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    EXPECT_EQ(HandOver(Dir.path(), "check\n"), TSingleInstance::TClaim::Unreachable);
    EXPECT_TRUE(Received.isEmpty());
    First.TakeCommands();
    ASSERT_TRUE(Received.wait(3000));
    EXPECT_EQ(Received.takeFirst().at(0).toByteArray(), QByteArray("check"));
}

// Every peer is dropped at once or within the idle limit, none holds up the others, and no
// descriptor outlives its connection.
TEST(CommandSocket, JunkSilentAndCrowdingPeersAreDroppedAndLeaveNothingOpen) {
    QTemporaryDir Dir;
    const int Before = OpenDescriptors();
    auto First = std::make_unique<TSingleInstance>(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First->Claim());
    First->TakeCommands();
    const int Claimed = OpenDescriptors(); // the lock and the listening socket
    QSignalSpy Received(First.get(), &TSingleInstance::CommandReceived);
    const QString Path = Dir.filePath(QStringLiteral("kavrilo.socket"));
    const QByteArray Longest(TSingleInstance::MaxLine, 'c');
    struct TCase {
        QByteArray Sent;
        bool Taken;
    };
    const TCase Cases[] = {
        {QByteArray(1 << 20, 'x'), false},        // too long, no line end
        {QByteArray(1 << 20, 'x') + "\n", false}, // too long, then a line end
        {Longest + 'c' + '\n', false},            // one byte over
        {QByteArray("check"), false},             // no line end: given up after a while
        {QByteArray(), false},                    // nothing at all
        {Longest + '\n', true},                   // as long as a line may be
        {QByteArray("show\ncheck\n"), true},      // the first line alone counts
    };
    std::vector<std::unique_ptr<TRawClient>> Clients;
    constexpr int Rounds = 6;
    for (int Round = 0; Round < Rounds; ++Round)
        for (const TCase& Case : Cases)
            Clients.push_back(std::make_unique<TRawClient>(Path, Case.Sent));
    for (const auto& Client : Clients)
        ASSERT_TRUE(Client->Connected);
    // A second start among them is heard.
    EXPECT_EQ(HandOver(Dir.path(), "show cost\n"), TSingleInstance::TClaim::HandedOver);
    EXPECT_TRUE(WaitFor([&] {
        bool All = true;
        for (const auto& Client : Clients)
            All = Client->Closed() && All;
        return All;
    }));
    QList<QByteArray> Lines;
    for (const QList<QVariant>& Signal : Received)
        Lines << Signal.at(0).toByteArray();
    QList<QByteArray> Expected{"show cost"};
    for (int Round = 0; Round < Rounds; ++Round)
        Expected << Longest << "show";
    std::sort(Lines.begin(), Lines.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Lines, Expected);

    Clients.clear();
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == Claimed; }))
        << OpenDescriptors() << " open, " << Claimed << " expected";
    EXPECT_EQ(HandOver(Dir.path(), "check\n"), TSingleInstance::TClaim::HandedOver);
    ASSERT_EQ(Received.size(), Expected.size() + 1);
    EXPECT_EQ(Received.takeLast().at(0).toByteArray(), QByteArray("check"));
    First.reset();
    EXPECT_EQ(OpenDescriptors(), Before);
    EXPECT_FALSE(QFile::exists(Path)) << "the socket file goes with the program";
}

// A crowd of connections that say nothing, from another process of the same user: a second
// start behind them is answered within its own wait, and the program holds a bounded number
// of them open.
TEST(CommandSocket, ACrowdOfIdlePeersHoldsUpNoCommandNorUsesUpDescriptors) {
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    First.TakeCommands();
    const int Claimed = OpenDescriptors();
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    constexpr int Idle = 1000;
    int Ready[2];
    int Release[2];
    ASSERT_EQ(::pipe2(Ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(Release, O_CLOEXEC), 0);
    const sockaddr_un Address = AddressOf(Dir.filePath(QStringLiteral("kavrilo.socket")));
    TChild Crowd([&] {
        ::close(Release[1]);
        rlimit Limit{};
        ::getrlimit(RLIMIT_NOFILE, &Limit);
        Limit.rlim_cur = Limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &Limit);
        for (int I = 0; I < Idle; ++I) {
            const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (Fd < 0 ||
                ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
                return 1;
        }
        (void)::write(Ready[1], "r", 1);
        char Byte = 0;
        (void)::read(Release[0], &Byte, 1); // until the test is done
        return 0;
    });
    ::close(Ready[1]);
    ::close(Release[0]);
    ASSERT_TRUE(Crowd.Started());
    int Most = 0;
    const auto Watch = [&] {
        Most = std::max(Most, OpenDescriptors());
        return true;
    };
    bool Connected = false;
    ASSERT_TRUE(WaitFor([&] {
        Watch();
        pollfd Poll{Ready[0], POLLIN, 0};
        char Byte = 0;
        Connected = Connected || (::poll(&Poll, 1, 0) == 1 && ::read(Ready[0], &Byte, 1) == 1);
        return Connected;
    })) << "the crowd could not connect";
    ::close(Ready[0]);

    // The real program as the second start, behind the crowd.
    QProcess Program;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Program.setProcessEnvironment(Env);
    Program.start(QStringLiteral(KAVRILO_PATH),
                  {QStringLiteral("--show"), QStringLiteral("history")});
    EXPECT_TRUE(WaitFor([&] { return Watch() && Program.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
    ASSERT_EQ(Received.size(), 1);
    EXPECT_EQ(Received.takeFirst().at(0).toByteArray(), QByteArray("show history"));
    // The program's pipes to the child besides the peers held.
    EXPECT_LE(Most, Claimed + TSingleInstance::MaxPeers + 8);

    ::close(Release[1]);
    EXPECT_EQ(Crowd.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == Claimed; }))
        << OpenDescriptors() << " open, " << Claimed << " expected";
}

// The folder and the socket are private; should another user still reach the socket, its
// connection is closed before a byte of it is read.
TEST(CommandSocket, AConnectionFromAnotherUserIsClosedUnread) {
    const passwd* Nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || Nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody";
    const uid_t Uid = Nobody->pw_uid;
    const gid_t Gid = Nobody->pw_gid;
    QTemporaryDir Dir;
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    First.TakeCommands();
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    const QString Path = Dir.filePath(QStringLiteral("kavrilo.socket"));
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path), 0666), 0);
    const sockaddr_un Address = AddressOf(Path);
    enum { ClosedUnanswered, Answered, NoConnection, NoEnd };
    TChild Other([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0)
            return int(NoConnection);
        const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (Fd < 0 ||
            ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
            ::send(Fd, "check\n", 6, MSG_NOSIGNAL) != 6)
            return int(NoConnection);
        pollfd Poll{Fd, POLLIN, 0};
        if (::poll(&Poll, 1, 5000) != 1)
            return int(NoEnd);
        char Reply[8];
        return ::recv(Fd, Reply, sizeof Reply, 0) > 0 ? int(Answered) : int(ClosedUnanswered);
    });
    ASSERT_TRUE(Other.Started());
    EXPECT_EQ(Other.Wait(), ClosedUnanswered);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Received.isEmpty());
}

TEST(CommandSocket, TheSocketIsPrivateWhateverTheUmask) {
    QTemporaryDir Dir;
    const mode_t Old = ::umask(0);
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    const bool Claimed = First.Claim();
    ::umask(Old);
    ASSERT_TRUE(Claimed);
    struct stat Info {};
    ASSERT_EQ(::stat(QFile::encodeName(Dir.filePath(QStringLiteral("kavrilo.socket"))), &Info), 0);
    EXPECT_TRUE(S_ISSOCK(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 07777, static_cast<mode_t>(0600));
}

// A crash leaves the socket file behind with nobody listening; the next start replaces it.
TEST(CommandSocket, ASocketLeftByACrashIsReplaced) {
    QTemporaryDir Dir;
    const QByteArray Path = QFile::encodeName(Dir.filePath(QStringLiteral("kavrilo.socket")));
    {
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        std::memcpy(Address.sun_path, Path.constData(), static_cast<std::size_t>(Path.size()));
        const int Dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(Dead, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
        ::close(Dead);
    }
    TSingleInstance First(Dir.path(), QStringLiteral("kavrilo"));
    ASSERT_TRUE(First.Claim());
    EXPECT_TRUE(First.Listening());
    First.TakeCommands();
    QSignalSpy Received(&First, &TSingleInstance::CommandReceived);
    EXPECT_EQ(HandOver(Dir.path(), "check\n"), TSingleInstance::TClaim::HandedOver);
    ASSERT_EQ(Received.size(), 1);
    EXPECT_EQ(Received.takeFirst().at(0).toByteArray(), QByteArray("check"));
}

// A socket's path has a limit; cut short it would name another file.
TEST(CommandSocket, APathTooLongForASocketIsRefusedNotCut) {
    QTemporaryDir Dir;
    QString Folder = Dir.path() + QLatin1Char('/');
    Folder += QString(100 - Folder.size(), QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(Folder));
    ASSERT_GT(QFile::encodeName(Folder + QStringLiteral("/kavrilo.socket")).size(),
              static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)));
    TSingleInstance First(Folder, QStringLiteral("kavrilo"));
    EXPECT_TRUE(First.Claim()) << "the program still runs";
    EXPECT_FALSE(First.Listening());
    EXPECT_EQ(QDir(Folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kavrilo.lock")});
    TSingleInstance Second(Folder, QStringLiteral("kavrilo"));
    EXPECT_EQ(Second.ClaimOrHand("check\n"), TSingleInstance::TClaim::Unreachable);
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
    First.TakeCommands();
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

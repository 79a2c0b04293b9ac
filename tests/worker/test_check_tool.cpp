/*
 * Runs the check tool as a child process against a local HTTPS test portal, feeding the password
 * on standard input, and inspects its exit status, both output streams and the requests the portal
 * recorded. SetUp points XDG_CONFIG_HOME at an empty temporary folder, which the child inherits,
 * so no real settings are read. Tool() additionally requires that the password never appears on
 * either stream. The statuses checked are 0 for a good check, 1 for a failed one, 2 for usage
 * errors and 8 for a refused password. One test drives the tool through a pseudo-terminal to check
 * that echo is restored after an interrupt at the password prompt.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "TestPortal.h"
#include "UnitParams.h"
#include "WorkerTestSupport.h"

namespace {

// Sent on standard input and searched for in every output and captured file, so it must be text
// that appears nowhere else.
const QByteArray Password = "tajna-lozinka-42";

struct ToolRun {
    // Stays -1 only if the struct is built without a run.
    int Exit = -1;
    QString Out, Err;
};

class CheckToolTest : public testing::Test {
protected:
    QTemporaryDir Config; // an empty settings store unless a test saves one
    TTestPortal Portal;

    void SetUp() override { qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit()); }

    // Closing the write channel gives the tool end of input, so a run without a password line
    // fails instead of waiting. The process is given up to 60 seconds.
    ToolRun Tool(const QStringList& Arguments, const QByteArray& Input = Password + "\n") {
        QProcess Process;
        Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Process.write(Input);
        Process.closeWriteChannel();
        EXPECT_TRUE(Process.waitForFinished(60000));
        ToolRun Run{Process.exitCode(), QString::fromUtf8(Process.readAllStandardOutput()),
                    QString::fromUtf8(Process.readAllStandardError())};
        // Checked on every run, so each test also proves the password is not echoed.
        EXPECT_FALSE(Run.Out.contains(QString::fromLatin1(Password)));
        EXPECT_FALSE(Run.Err.contains(QString::fromLatin1(Password)));
        return Run;
    }

    // Supplies the portal's own CA file so TLS verification succeeds; omitting --cacert makes the
    // certificate untrusted.
    QStringList PortalArguments() const {
        return {QStringLiteral("--portal"), QString::fromStdString(Portal.BaseAddress()),
                QStringLiteral("--cacert"), QString::fromStdString(Portal.CAFile())};
    }

    // A read-modify-write of the portal's current settings, so earlier changes survive unless
    // Change overwrites them.
    void Configure(const std::function<void(TTestPortalConfig&)>& Change) {
        auto C = Portal.Config();
        Change(C);
        Portal.SetConfig(C);
    }
};

// The expected totals are the sums of the portal's default listing. Requests().at(1) is the POST
// after the first GET. EXPECT_TRUE is used on the password comparison so that gtest never prints
// the value.
TEST_F(CheckToolTest, JsonTotalsAreTheListingSums) {
    const auto Run = Tool(QStringList{"--user", "ivan.horvat", "--json"} + PortalArguments());
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const auto Json = QJsonDocument::fromJson(Run.Out.toUtf8()).object();
    EXPECT_EQ(Json.value("Success").toBool(), true);
    EXPECT_EQ(Json.value("ConnectionCount").toInt(), 3);
    EXPECT_DOUBLE_EQ(Json.value("DownloadBytes").toDouble(), 6000.5);
    EXPECT_DOUBLE_EQ(Json.value("UploadBytes").toDouble(), 900.25);
    EXPECT_DOUBLE_EQ(Json.value("OnlineSeconds").toDouble(), 3660);
    EXPECT_EQ(Json.value("UserName").toString(), "ivan.horvat");
    EXPECT_FALSE(Json.contains("TextDump"));
    // Both times must parse as ISO dates and end in an explicit offset such as +02:00, not in Z or
    // with no zone.
    for (const char* Key : {"StartTime", "EndTime"}) {
        const QString Text = Json.value(Key).toString();
        EXPECT_TRUE(QDateTime::fromString(Text, Qt::ISODate).isValid()) << Key;
        EXPECT_TRUE(Text.contains(
            QRegularExpression(QStringLiteral("T\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))))
            << Text.toStdString() << ": the offset is written";
    }
    EXPECT_TRUE(Run.Err.contains(QStringLiteral("Čekam ispis spajanja...")));
    EXPECT_TRUE(Run.Err.contains(QStringLiteral("Gotovo.")));
    const auto Post = Portal.Requests().at(1);
    EXPECT_TRUE(Post.FormFields.at(1).second == Password.toStdString()); // never printed
}

TEST_F(CheckToolTest, PlainSummaryShowsTheFigures) {
    const auto Run = Tool(QStringList{"--user", "ivan.horvat"} + PortalArguments());
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    // Every value in the column after the longest label, "Izgledi prekoračenja:".
    EXPECT_TRUE(Run.Out.contains(QStringLiteral("Korisničko ime:       ivan.horvat\n")))
        << Run.Out.toStdString();
    // The padding puts every value in the same column after the colon.
    EXPECT_TRUE(Run.Out.contains(QStringLiteral("Broj spajanja:        3\n")));
    EXPECT_FALSE(Run.Out.contains(QStringLiteral("Greška")));
}

// A refused password has a status of its own: no retry helps until it is stored again.
TEST_F(CheckToolTest, FailedChecksExitOneWithTheErrorOnStandardError) {
    // Exit defaults to 1, so only the refused password case states its own status of 8.
    struct Case {
        const char* Name;
        std::function<void(TTestPortalConfig&)> Change;
        bool WithCA;
        QString Expected;
        int Exit = 1;
    };
    const std::vector<Case> Cases{
        {"WrongPassword", [](auto& C) { C.LoginPage = "Lozinka je pogre\x9Ana!"; }, true,
         QStringLiteral("Pogrešna lozinka."), 8},
        {"ListingFails", [](auto& C) { C.ListingStatus = 503; }, true,
         QStringLiteral("HTTP/1.1 503 Service Unavailable")},
        {"Untrusted", [](auto&) {}, false, QStringLiteral("certificate")}};
    for (const auto& Case : Cases) {
        // Reset before each case so one case's portal change does not leak into the next.
        Portal.SetConfig(TTestPortal::DefaultConfig());
        Configure(Case.Change);
        QStringList Arguments{"--user", "ivan.horvat", "--portal",
                              QString::fromStdString(Portal.BaseAddress())};
        // Without --cacert the portal's certificate cannot be verified; the expected text is the
        // TLS library's wording.
        if (Case.WithCA)
            Arguments << "--cacert" << QString::fromStdString(Portal.CAFile());
        const auto Run = Tool(Arguments);
        EXPECT_EQ(Run.Exit, Case.Exit) << Case.Name;
        EXPECT_TRUE(Run.Err.contains(Case.Expected)) << Case.Name << ": " << Run.Err.toStdString();
    }
}

TEST_F(CheckToolTest, UsageErrorsExitTwoWithOneUsageLine) {
    // Covers no arguments, an unknown option, an option missing its value, a stray positional
    // argument, and --parse combined with --user.
    for (const QStringList& Arguments :
         {QStringList{}, QStringList{"--bogus"}, QStringList{"--user"}, QStringList{"stray"},
          QStringList{"--parse", "x", "--user", "y"}}) {
        const auto Run = Tool(Arguments);
        EXPECT_EQ(Run.Exit, 2) << Arguments.join(' ').toStdString();
        EXPECT_EQ(Run.Err.count(QStringLiteral("Usage: kavrilo-check")), 1);
        EXPECT_TRUE(Run.Out.isEmpty());
    }
    // Empty input means no password can be read, which also counts as a usage error.
    EXPECT_EQ(Tool(QStringList{"--user", "x"} + PortalArguments(), "").Exit, 2); // no password
    // None of the usage errors above contacted the portal.
    EXPECT_TRUE(Portal.Requests().empty());
}

TEST_F(CheckToolTest, OutputsFollowTheCheckAndTheirErrorsNeverFailIt) {
    QTemporaryDir State;
    const QByteArray SavedState = qgetenv("XDG_STATE_HOME");
    // Redirects any state the tool writes into a temporary folder; the previous value is put back
    // before the assertions run.
    qputenv("XDG_STATE_HOME", State.path().toLocal8Bit());
    const QString Metrics = State.filePath(QStringLiteral("kavrilo.prom"));
    const auto Run = Tool(QStringList{"--user", "ivan.horvat", "--metrics", Metrics, "--mqtt",
                                      "mqtt://127.0.0.1:1"} + // nothing listens there
                          PortalArguments());
    qputenv("XDG_STATE_HOME", SavedState);
    EXPECT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    EXPECT_TRUE(Run.Err.contains(
        QStringLiteral("kavrilo-check: Izvoz: MQTT mqtt://127.0.0.1:1: veza nije uspjela")))
        << Run.Err.toStdString();
    QFile File(Metrics);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    // The metrics file holds the listing's download sum and a count of one recorded check for the
    // account.
    EXPECT_TRUE(Text.contains("\nkavrilo_month_download_bytes{account=\"ivan.horvat\"} 6000.5\n"))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains("\nkavrilo_checks_recorded_total{account=\"ivan.horvat\"} 1\n"));
    // The outputs follow a check only.
    EXPECT_EQ(Tool({"--history", "--user", "x", "--metrics", Metrics}).Exit, 2);
}

// With no --user the tool takes the account and the password from the settings saved into the
// temporary XDG_CONFIG_HOME, so the input is empty. The POST's first field carries the stored
// name.
TEST_F(CheckToolTest, StoredAccountIsUsedWithoutUser) {
    TParamData Params;
    Params.Username = QStringLiteral("pohranjeni");
    Params.Password = QString::fromLatin1(Password);
    QString Error;
    SaveParams(Params, Error);
    ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    const auto Run = Tool(PortalArguments(), "");
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const auto Post = Portal.Requests().at(1);
    EXPECT_EQ(Post.FormFields.at(0).second, "pohranjeni");
    EXPECT_TRUE(Post.FormFields.at(1).second == Password.toStdString()); // never printed
}

// --parse reads a listing from a file and makes no request.
TEST_F(CheckToolTest, ParsesASavedListingWithoutNetwork) {
    QTemporaryDir Dir;
    const auto Write = [&](const char* Name, const QByteArray& Bytes) {
        QFile File(Dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
        return File.fileName();
    };
    const auto Good = Tool(
        {"--parse", Write("good.txt", QByteArray::fromStdString(TTestPortal::DefaultListing())),
         "--json"});
    ASSERT_EQ(Good.Exit, 0) << Good.Err.toStdString();
    const auto Json = QJsonDocument::fromJson(Good.Out.toUtf8()).object();
    EXPECT_EQ(Json.value("ConnectionCount").toInt(), 3);
    EXPECT_DOUBLE_EQ(Json.value("DownloadBytes").toDouble(), 6000.5);

    const auto Bad = Tool({"--parse", Write("bad.txt", "h\nx\ty\t1\t2\t3\t\n\nx\ty\tz\t2\t3\t\n")});
    EXPECT_EQ(Bad.Exit, 1);
    EXPECT_TRUE(Bad.Err.contains(QStringLiteral("Ispis spajanja nije ispravan (redak 4).")));

    const auto Huge = Tool({"--parse", Write("huge.txt", "h\nx\ty\t1e25\t0\t0\t\n")});
    EXPECT_EQ(Huge.Exit, 1);
    EXPECT_TRUE(Huge.Err.contains(QStringLiteral("Ispis spajanja nije ispravan (redak 2).")))
        << Huge.Err.toStdString();

    EXPECT_EQ(Tool({"--parse", Dir.filePath("missing.txt")}).Exit, 1);
}

// Ctrl-C at the hidden prompt ends the tool; the terminal it leaves must echo again.
TEST_F(CheckToolTest, InterruptAtThePasswordPromptLeavesTheTerminalEchoing) {
    // The child makes the slave its controlling terminal, so writing Ctrl-C to the master makes
    // the terminal driver send SIGINT. The portal address is never reached because the tool waits
    // at the prompt first.
    int Master = -1;
    int Slave = -1;
    ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Only async-signal-safe calls until exec: the test process has threads.
        setsid();
        ioctl(Slave, TIOCSCTTY, 0);
        dup2(Slave, STDIN_FILENO);
        dup2(Slave, STDOUT_FILENO);
        dup2(Slave, STDERR_FILENO);
        execl(KAVRILO_CHECK_PATH, "kavrilo-check", "--user", "ivan.horvat", "--portal",
              "https://127.0.0.1:1", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Reads the slave's terminal mode from the parent; the child shares the same terminal.
    const auto Echoing = [Slave] {
        termios Mode{};
        return tcgetattr(Slave, &Mode) == 0 && (Mode.c_lflag & ECHO) != 0;
    };
    std::string Seen;
    // Finished only when the prompt text has arrived and echo is off, so the interrupt lands while
    // input is hidden.
    const bool Hidden = ProcessEventsUntil([&] {
        pollfd Ready{Master, POLLIN, 0};
        char Buffer[256];
        if (poll(&Ready, 1, 10) > 0) {
            const auto Got = read(Master, Buffer, sizeof Buffer);
            if (Got > 0)
                Seen.append(Buffer, static_cast<std::size_t>(Got));
        }
        return Seen.find("Lozinka: ") != std::string::npos && !Echoing();
    });
    EXPECT_TRUE(Hidden) << Seen;
    const char CtrlC = 3;
    EXPECT_EQ(write(Master, &CtrlC, 1), 1);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    // The tool must end by SIGINT itself, not exit normally, and the terminal it leaves must echo
    // again.
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGINT) << Status;
    EXPECT_TRUE(Echoing());
    close(Master);
    close(Slave);
}

} // namespace

// Checks that --capture writes one body file and one .txt file per request, plus summary.txt. The
// folder has mode 0700 and each file 0600, and neither the password nor the user name appears in
// any file. A capture records no history. Options a capture cannot take are refused before any
// request.
TEST_F(CheckToolTest, CaptureWritesAPrivateReportAndRecordsNothing) {
    QTemporaryDir State;
    const QByteArray SavedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", State.path().toLocal8Bit());
    // lstat does not follow a symbolic link, so a link would not pass for the folder or a file;
    // only the permission bits are compared.
    const auto FileMode = [](const QString& Path) {
        struct stat Info {};
        EXPECT_EQ(lstat(QFile::encodeName(Path).constData(), &Info), 0);
        return Info.st_mode & 07777;
    };
    struct Case {
        const char* Name;
        std::vector<std::string> Refused;
        int Exit;
        QStringList Files;
    };
    // Files are prefixed with their request's position and method. A refused login stops after the
    // POST, so no listing files are written.
    const std::vector<Case> Cases{
        {"Good",
         {},
         0,
         {"01-GET-index.php-body.html", "01-GET-index.php.txt", "02-POST-index.php-body.html",
          "02-POST-index.php.txt", "03-GET-adsl_ispis_spajanja.php-body.txt",
          "03-GET-adsl_ispis_spajanja.php.txt", "summary.txt"}},
        // What the portal showed up to the refusal is written all the same.
        {"RefusedLogin",
         {"zzacctqq"},
         1,
         {"01-GET-index.php-body.html", "01-GET-index.php.txt", "02-POST-index.php-body.html",
          "02-POST-index.php.txt", "summary.txt"}}};
    for (const Case& C : Cases) {
        // Only the refusal list changes per case; the user for every run is the same one listed as
        // refused in the second case.
        Configure([&C](auto& Config) { Config.RefusedUsers = C.Refused; });
        const QString Folder = Config.filePath(QString::fromLatin1(C.Name));
        const auto Run =
            Tool(QStringList{"--capture", Folder, "--user", "zzacctqq"} + PortalArguments());
        EXPECT_EQ(Run.Exit, C.Exit) << C.Name << Run.Err.toStdString();
        EXPECT_TRUE(Run.Err.contains(QStringLiteral("the report for support is in ") + Folder))
            << Run.Err.toStdString();
        EXPECT_EQ(FileMode(Folder), 0700U);
        const QStringList Names = QDir(Folder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(Names, C.Files) << C.Name;
        for (const QString& Name : Names) {
            EXPECT_EQ(FileMode(Folder + QLatin1Char('/') + Name), 0600U) << Name.toStdString();
            QFile File(Folder + QLatin1Char('/') + Name);
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            const QByteArray Bytes = File.readAll();
            EXPECT_FALSE(Bytes.contains(Password)) << Name.toStdString();
            EXPECT_FALSE(Bytes.contains("zzacctqq")) << Name.toStdString();
        }
    }
    // Neither run created the history database under the redirected state folder.
    EXPECT_FALSE(QFileInfo::exists(State.filePath(QStringLiteral("kavrilo/history.sqlite3"))));
    qputenv("XDG_STATE_HOME", SavedState);

    // A folder that is not new and empty, and options a report does not take, are refused
    // before the portal is asked.
    const auto Requests = Portal.Requests().size();
    // An existing non-empty folder from the Good case, --json and --all are each refused with exit
    // 2.
    for (const QStringList& Arguments :
         {QStringList{"--capture", Config.filePath(QStringLiteral("Good")), "--user", "x"},
          QStringList{"--capture", Config.filePath(QStringLiteral("new")), "--json"},
          QStringList{"--capture", Config.filePath(QStringLiteral("new")), "--all"}}) {
        const auto Run = Tool(Arguments + PortalArguments());
        EXPECT_EQ(Run.Exit, 2) << Arguments.join(' ').toStdString();
        EXPECT_TRUE(Run.Err.contains(QStringLiteral("--capture"))) << Run.Err.toStdString();
    }
    EXPECT_EQ(Portal.Requests().size(), Requests);
    // Refused arguments must not leave the requested folder behind.
    EXPECT_FALSE(QFileInfo::exists(Config.filePath(QStringLiteral("new"))));
}

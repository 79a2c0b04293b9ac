/*
 * Tests the parsing of command-line arguments and the line format that carries a remote command
 * over the socket, and checks the `--version` and `--help` output of both built programs. The
 * parser cases are tables. Each failing check is tagged with its arguments joined by spaces. The
 * program checks run each binary as a child process via `RunHeadless` and compare its exit code,
 * stdout and stderr.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "CommandLine.h"

namespace {

using TKind = TRemoteCommand::TKind;

// `ParseCommandLine` takes the whole argument list including the program name, so a fixed first
// entry is prepended and the cases list only what follows it.
TCommandLine Parse(const QStringList& Arguments) {
    return ParseCommandLine(QStringList{QStringLiteral("kavrilo")} + Arguments);
}

TEST(CommandLine, CommandsAndFlags) {
    // `Demo` defaults to false, so only the cases that pass `--demo` need to set it.
    struct Case {
        QStringList Arguments;
        TCommandAction Action;
        std::optional<TRemoteCommand> Command;
        bool Demo = false;
    };
    // Per the cases, `--help` (or `-h`) wins over `--version` while keeping any parsed command.
    // `--show` alone or followed by another flag means the Window page.
    const Case Cases[] = {
        {{}, TCommandAction::Run, std::nullopt},
        {{"--demo"}, TCommandAction::Run, std::nullopt, true},
        // A command of a --demo start goes to the demonstration; --show takes no flag as page.
        {{"--demo", "--show", "cost"},
         TCommandAction::Run,
         TRemoteCommand{TKind::Show, TShowPage::Cost},
         true},
        {{"--show", "--demo"},
         TCommandAction::Run,
         TRemoteCommand{TKind::Show, TShowPage::Window},
         true},
        {{"--check"}, TCommandAction::Run, TRemoteCommand{TKind::Check, TShowPage::Window}},
        {{"--show"}, TCommandAction::Run, TRemoteCommand{TKind::Show, TShowPage::Window}},
        {{"--show", "settings"},
         TCommandAction::Run,
         TRemoteCommand{TKind::Show, TShowPage::Settings}},
        {{"--show=cost"}, TCommandAction::Run, TRemoteCommand{TKind::Show, TShowPage::Cost}},
        {{"--show", "history"},
         TCommandAction::Run,
         TRemoteCommand{TKind::Show, TShowPage::History}},
        {{"--help"}, TCommandAction::Help, std::nullopt},
        {{"--check", "-h"}, TCommandAction::Help, TRemoteCommand{TKind::Check, TShowPage::Window}},
        {{"--version"}, TCommandAction::Version, std::nullopt},
        {{"--version", "--help"}, TCommandAction::Help, std::nullopt},
    };
    // Every accepted case must also leave `Error` empty, so a right action with a stray message
    // still fails.
    for (const Case& C : Cases) {
        const TCommandLine Line = Parse(C.Arguments);
        const std::string Name = C.Arguments.join(' ').toStdString();
        EXPECT_EQ(Line.Action, C.Action) << Name;
        EXPECT_EQ(Line.Command, C.Command) << Name;
        EXPECT_EQ(Line.Demo, C.Demo) << Name;
        EXPECT_TRUE(Line.Error.isEmpty()) << Name;
    }
}

// Each error message must contain the offending word: the unknown page, the flag itself for an
// empty `--show=` value, or `--check` when it is repeated or combined with `--show`. Pages are
// case-sensitive, so "Status" is rejected.
TEST(CommandLine, UsageErrorsNameTheCulprit) {
    const std::pair<QStringList, QString> Cases[] = {
        {{"--show", "graph"}, "graph"},
        {{"--show="}, "--show"},
        {{"--show", "Status"}, "Status"},
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--check", "--show"}, "--check"},
        {{"--check", "--check"}, "--check"},
    };
    for (const auto& [Arguments, Culprit] : Cases) {
        const TCommandLine Line = Parse(Arguments);
        EXPECT_EQ(Line.Action, TCommandAction::UsageError) << Arguments.join(' ').toStdString();
        EXPECT_TRUE(Line.Error.contains(Culprit)) << Line.Error.toStdString();
    }
}

// Encoding then decoding must return the same command for every page and for check.
TEST(CommandLine, EveryCommandCrossesTheSocketIntact) {
    for (const TShowPage Page : {TShowPage::Window, TShowPage::Status, TShowPage::Settings,
                                 TShowPage::Cost, TShowPage::About, TShowPage::History}) {
        const TRemoteCommand Show{TKind::Show, Page};
        EXPECT_EQ(DecodeRemoteCommand(EncodeRemoteCommand(Show)), Show);
    }
    const TRemoteCommand Check{TKind::Check, TShowPage::Window};
    EXPECT_EQ(DecodeRemoteCommand(EncodeRemoteCommand(Check)), Check);
    // The line an older second start sends still shows the window.
    EXPECT_EQ(DecodeRemoteCommand("show\n"), TRemoteCommand{});
    // Decoding must fail on each of these: empty input, a trailing space, an unknown page, an
    // extra word, wrong letter case, and an embedded NUL. The explicit length of 12 keeps the NUL
    // and the bytes after it.
    for (const QByteArray& Junk :
         {QByteArray(), QByteArray("show \n"), QByteArray("show graph\n"),
          QByteArray("check now\n"), QByteArray("CHECK\n"), QByteArray("show\0status\n", 12)})
        EXPECT_FALSE(DecodeRemoteCommand(Junk)) << Junk.toStdString();
}

// `Exit` stays -1 when the process did not exit normally, so any check for 0 fails on a crash.
struct TRun {
    int Exit = -1;
    QString Out, Err;
};

// Without any display: the flags are answered before the window would need one.
TRun RunHeadless(const QString& Program, const QStringList& Arguments) {
    QProcess Process;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // `QT_QPA_PLATFORM` is removed as well, so the environment cannot select a platform that needs
    // no display.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Env.remove(QLatin1String(Name));
    Process.setProcessEnvironment(Env);
    Process.start(Program, Arguments);
    // With stdin closed, a program that reads input gets end-of-file instead of blocking until the
    // 30-second limit.
    Process.closeWriteChannel();
    EXPECT_TRUE(Process.waitForFinished(30000));
    return {Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1,
            QString::fromUtf8(Process.readAllStandardOutput()),
            QString::fromUtf8(Process.readAllStandardError())};
}

// Both paths and the version come from build macros. The version line must be exactly the name, a
// space, the version and a newline.
TEST(ProgramFlags, VersionAndHelpOfBothPrograms) {
    const std::pair<QString, QString> Programs[] = {
        {QStringLiteral(KAVRILO_PATH), QStringLiteral("kavrilo")},
        {QStringLiteral(KAVRILO_CHECK_PATH), QStringLiteral("kavrilo-check")}};
    for (const auto& [Path, Name] : Programs) {
        const TRun Version = RunHeadless(Path, {QStringLiteral("--version")});
        EXPECT_EQ(Version.Exit, 0) << Version.Err.toStdString();
        EXPECT_EQ(Version.Out, Name + QStringLiteral(" " KAVRILO_PROJECT_VERSION "\n"));

        const TRun Help = RunHeadless(Path, {QStringLiteral("--help")});
        EXPECT_EQ(Help.Exit, 0) << Help.Err.toStdString();
        EXPECT_TRUE(Help.Out.startsWith(QStringLiteral("Usage: ") + Name)) << Name.toStdString();
        for (const char* Flag : {"--help", "--version"})
            EXPECT_TRUE(Help.Out.contains(QLatin1String(Flag))) << Name.toStdString() << Flag;
        EXPECT_TRUE(Help.Err.isEmpty()) << Help.Err.toStdString();
    }
}

} // namespace

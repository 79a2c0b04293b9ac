/*
 * Parses the program's arguments into a TCommandLine, answers --help and --version on the console,
 * and turns --check and --show into one-line commands for the single-instance socket.
 * ParseCommandLine is the only parser: AnswerFlags and DemoRequested each run it again on the raw
 * argv. A command travels from EncodeRemoteCommand over the socket to DecodeRemoteCommand and then
 * to ApplyRemoteCommand. The parser and both directions of the codec share the words in PageWords,
 * so a word added there is accepted everywhere.
 */
#include "CommandLine.h"

#include <QAction>
#include <QMenu>

#include <array>
#include <cstdio>

#include "FileVersion.h"
#include "SingleInstance.h"
#include "UnitMain.h"
#include "VersionText.h"

namespace {

struct TPageWord {
    const char* Word;
    TShowPage Page;
};
// The words that --show accepts and that the socket carries. TShowPage::Window has no word, so
// WordOf gives it an empty string and PageOf never returns it.
constexpr std::array<TPageWord, 5> PageWords{{{"status", TShowPage::Status},
                                              {"settings", TShowPage::Settings},
                                              {"cost", TShowPage::Cost},
                                              {"about", TShowPage::About},
                                              {"history", TShowPage::History}}};

// The match is exact and case-sensitive, so "Status" is unknown.
std::optional<TShowPage> PageOf(const QString& Word) {
    for (const TPageWord& Entry : PageWords)
        if (Word == QLatin1String(Entry.Word))
            return Entry.Page;
    return std::nullopt;
}

QString WordOf(TShowPage Page) {
    for (const TPageWord& Entry : PageWords)
        if (Entry.Page == Page)
            return QLatin1String(Entry.Word);
    return {};
}

// Only Action and Error are set, so any flags parsed before the bad argument are dropped.
TCommandLine Error(const QString& Text) {
    TCommandLine Line;
    Line.Action = TCommandAction::UsageError;
    Line.Error = Text;
    return Line;
}

// The tray menu's page numbers; without a history window its word shows the status.
int TagOf(TShowPage Page) {
    // Window falls out of the switch to -1. ApplyRemoteCommand passes that value when --show names
    // no page.
    switch (Page) {
    case TShowPage::Settings:
        return 1;
    case TShowPage::Cost:
        return 2;
    case TShowPage::About:
        return 3;
    case TShowPage::Status:
    case TShowPage::History:
        return 0;
    case TShowPage::Window:
        break;
    }
    return -1;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& Arguments) {
    TCommandLine Line;
    bool Help = false;
    bool Version = false;
    int Commands = 0;
    // Starts at 1 to skip the program itself. An unknown argument ends the parse at once with its
    // error, even when --help was already seen.
    for (qsizetype I = 1; I < Arguments.size(); ++I) {
        const QString& Argument = Arguments[I];
        if (Argument == QLatin1String("--help") || Argument == QLatin1String("-h")) {
            Help = true;
        } else if (Argument == QLatin1String("--version")) {
            Version = true;
        } else if (Argument == QLatin1String("--demo")) {
            Line.Demo = true;
        } else if (Argument == QLatin1String("--check")) {
            // Each --check or --show is counted and the last one sets Command. More than one is
            // rejected at the end unless --help or --version was given.
            ++Commands;
            Line.Command = {TRemoteCommand::TKind::Check, TShowPage::Window};
        } else if (Argument == QLatin1String("--show") ||
                   Argument.startsWith(QLatin1String("--show="))) {
            ++Commands;
            Line.Command = {TRemoteCommand::TKind::Show, TShowPage::Window};
            // "--show=cost" gives "cost" through mid(7), and "--show history" consumes the next
            // argument. "--show" at the end, or before "--demo", keeps Page at Window. "--show="
            // gives an empty word, which PageOf rejects as an unknown page.
            QString Word;
            if (Argument.size() > 6)
                Word = Argument.mid(7);
            else if (I + 1 < Arguments.size() && !Arguments[I + 1].startsWith(QLatin1Char('-')))
                Word = Arguments[++I];
            else
                continue;
            const std::optional<TShowPage> Page = PageOf(Word);
            if (!Page)
                return Error(QStringLiteral("unknown page for --show: ") + Word);
            Line.Command->Page = *Page;
        } else if (Argument.startsWith(QLatin1Char('-'))) {
            return Error(QStringLiteral("unknown option: ") + Argument);
        } else {
            return Error(QStringLiteral("unexpected argument: ") + Argument);
        }
    }
    // Help wins over Version, and both win over the command count, so "--check --show --help"
    // prints the help text.
    if (Help)
        Line.Action = TCommandAction::Help;
    else if (Version)
        Line.Action = TCommandAction::Version;
    else if (Commands > 1)
        return Error(QStringLiteral("give one of --check and --show"));
    return Line;
}

namespace {

// Each argument's bytes are read in the locale's encoding.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList Arguments;
    for (int I = 0; I < argc; ++I)
        Arguments << QString::fromLocal8Bit(argv[I]);
    return Arguments;
}

} // namespace

// A usage error, --help or --version here counts as no demonstration.
bool DemoRequested(int argc, char** argv) {
    const TCommandLine Line = ParseCommandLine(ArgumentsOf(argc, argv));
    return Line.Action == TCommandAction::Run && Line.Demo;
}

std::optional<int> AnswerFlags(int argc, char** argv) {
    // Anything else may still hold the toolkit's own options; those are judged later.
    switch (ParseCommandLine(ArgumentsOf(argc, argv)).Action) {
    // Help goes to standard output and ends the process with exit code 0, like the version line.
    case TCommandAction::Help:
        std::fputs(KavriloUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandAction::Version:
        std::printf(
            "%s\n",
            VersionLine(QStringLiteral("kavrilo"), ExecutablePath()).toLocal8Bit().constData());
        return 0;
    case TCommandAction::Run:
    case TCommandAction::UsageError:
        break;
    }
    return std::nullopt;
}

// Exit code 2, as the usage text's exit status states.
int ReportUsageError(const TCommandLine& Line) {
    std::fprintf(stderr, "kavrilo: %s\n%s", Line.Error.toLocal8Bit().constData(),
                 KavriloUsage().toLocal8Bit().constData());
    return 2;
}

QString KavriloUsage() {
    return QStringLiteral(
        "Usage: kavrilo [--demo] [--check | --show [status|settings|cost|about|history]]\n"
        "       kavrilo --help | --version\n"
        "\n"
        "Tray program that checks the month's traffic of a metered ADSL account.\n"
        "One program runs per user; a second start hands its command to the running one\n"
        "and ends. Without a running program, the program starts and carries it out itself.\n"
        "\n"
        "  --demo           a demonstration: two made-up accounts of one household on a\n"
        "                   portal of the program's own on 127.0.0.1, with settings and\n"
        "                   history of their own (~/.cache/kavrilo-demo); runs beside the\n"
        "                   program\n"
        "  --check          check the traffic now\n"
        "  --show [PAGE]    show the window, on PAGE when given\n"
        "  --help           this text\n"
        "  --version        the program's version\n"
        "\n"
        "Exit status: 0 started, or the running program took the command; 1 it could not\n"
        "be reached or did not take the command within 2 s; 2 usage error.\n");
}

// An empty version text falls back to "(no version stamp)".
QString VersionLine(const QString& Program, const QString& FileName) {
    const QString Version = GetVersionText(FileName);
    return Program + QLatin1Char(' ') +
           (Version.isEmpty() ? QStringLiteral("(no version stamp)") : Version);
}

// A check ignores Page, and a show of Window sends a bare "show". For example, {Show, Cost}
// encodes to "show cost\n".
QByteArray EncodeRemoteCommand(const TRemoteCommand& Command) {
    if (Command.Kind == TRemoteCommand::TKind::Check)
        return QByteArrayLiteral("check\n");
    if (Command.Page == TShowPage::Window)
        return QByteArrayLiteral("show\n");
    return QByteArrayLiteral("show ") + WordOf(Command.Page).toLatin1() + '\n';
}

// Only one trailing newline is stripped. "show Cost" or "check now" decode to nothing, and a bare
// "show" decodes to the default, a show of Window.
std::optional<TRemoteCommand> DecodeRemoteCommand(QByteArray Line) {
    if (Line.endsWith('\n'))
        Line.chop(1);
    if (Line == "check")
        return TRemoteCommand{TRemoteCommand::TKind::Check, TShowPage::Window};
    if (Line == "show")
        return TRemoteCommand{};
    if (!Line.startsWith("show "))
        return std::nullopt;
    const std::optional<TShowPage> Page = PageOf(QString::fromLatin1(Line.mid(5)));
    if (!Page)
        return std::nullopt;
    return TRemoteCommand{TRemoteCommand::TKind::Show, *Page};
}

void ApplyRemoteCommand(TFormMain& Form, const TRemoteCommand& Command) {
    // With SettingsComplete false, a check request shows the settings page instead of starting a
    // check.
    if (Command.Kind == TRemoteCommand::TKind::Check && !SettingsComplete) {
        Form.MnuShowClick(TagOf(TShowPage::Settings));
        return;
    }
    if (Command.Kind == TRemoteCommand::TKind::Check) {
        // A check already under way is the answer to "check now".
        if (!Form.CheckRunning())
            Form.ThreadInitiate();
        return;
    }
    // The history is a window of its own, opened as the tray menu opens it.
    if (Command.Page == TShowPage::History && Form.PopupMenu1() != nullptr) {
        if (auto* Item = Form.PopupMenu1()->findChild<QAction*>(QStringLiteral("MnuHistory"))) {
            Item->trigger();
            return;
        }
    }
    Form.MnuShowClick(TagOf(Command.Page));
}

std::optional<int> HandOverOrClaim(TSingleInstance& Instance, const TCommandLine& Line) {
    // The command offered is this start's own, or a plain show when it has none. First returns
    // nothing so this process goes on as the instance, and a handover ends it with 0.
    switch (Instance.ClaimOrHand(EncodeRemoteCommand(Line.Command.value_or(TRemoteCommand{})))) {
    case TSingleInstance::TClaim::First:
        return std::nullopt;
    case TSingleInstance::TClaim::HandedOver:
        return 0;
    case TSingleInstance::TClaim::Unreachable:
        break;
    }
    // Only the unreachable case gets here, with exit code 1.
    std::fputs("kavrilo: the running program did not take the command\n", stderr);
    return 1;
}

void ConnectCommands(TSingleInstance& Instance, TFormMain& Form, const TCommandLine& Line) {
    // A received line that does not decode is dropped without any answer.
    QObject::connect(&Instance, &TSingleInstance::CommandReceived, &Form,
                     [&Form](const QByteArray& Received) {
                         if (const auto Command = DecodeRemoteCommand(Received))
                             ApplyRemoteCommand(Form, *Command);
                     });
    Instance.TakeCommands();
    // This start's own command is carried out after TakeCommands, in the same way as a received
    // one.
    if (Line.Command)
        ApplyRemoteCommand(Form, *Line.Command);
}

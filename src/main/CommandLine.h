#pragma once
// The program's command line: the usual flags, and the commands that a second start hands
// to the running program (or that a first start carries out itself).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TFormMain;

// What `--show` may name. Window: just show it, on whatever page it is.
enum class TShowPage { Window, Status, Settings, Cost, About, History };

struct TRemoteCommand {
    enum class TKind { Show, Check };
    TKind Kind = TKind::Show;
    TShowPage Page = TShowPage::Window;
    bool operator==(const TRemoteCommand&) const = default;
};

enum class TCommandAction { Run, Help, Version, UsageError };

struct TCommandLine {
    TCommandAction Action = TCommandAction::Run;
    std::optional<TRemoteCommand> Command; // --check or --show; none for a plain start
    bool Demo = false; // --demo: the demonstration, beside the user's own program
    QString Error;     // for UsageError
};

// Arguments as the application sees them, the program itself first.
TCommandLine ParseCommandLine(const QStringList& Arguments);
// --help and --version answered before any window or display is needed: the exit code, or
// nothing when the program is to go on.
std::optional<int> AnswerFlags(int argc, char** argv);
// Whether the start asks for the demonstration, before anything reads the environment.
bool DemoRequested(int argc, char** argv);
// The usage error on standard error; the exit code.
int ReportUsageError(const TCommandLine& Line);
QString KavriloUsage();
// "kavrilo 1.2.3.4" from the version stamped into the file.
QString VersionLine(const QString& Program, const QString& FileName);

// One line on the single-instance socket; unknown lines decode to nothing.
QByteArray EncodeRemoteCommand(const TRemoteCommand& Command);
std::optional<TRemoteCommand> DecodeRemoteCommand(QByteArray Line);

// Carries a command out in the window: a page shown, or a check started unless one runs
// (or, with the account not yet complete, the settings page shown instead).
void ApplyRemoteCommand(TFormMain& Form, const TRemoteCommand& Command);

class TSingleInstance;
// The program's start with its command line: hands the command to a running program, or
// claims the instance for this one. The exit code when this process is to end now.
std::optional<int> HandOverOrClaim(TSingleInstance& Instance, const TCommandLine& Line);
// Commands from later starts reach the window; a command of this start is carried out.
void ConnectCommands(TSingleInstance& Instance, TFormMain& Form, const TCommandLine& Line);

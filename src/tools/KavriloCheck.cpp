// kavrilo-check: runs one traffic check exactly as the program does, or parses a saved
// listing, and prints the outcome as text or JSON. The password comes from standard input
// only, so it never shows in a process list or the environment.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "AccountOutputs.h"
#include "AccountStore.h"
#include "AfterCheck.h"
#include "AppInfo.h"
#include "CaptureFolder.h"
#include "CheckCapture.h"
#include "CheckHistory.h"
#include "CheckOutputs.h"
#include "CheckStatus.h"
#include "CoreDumps.h"
#include "DateTime.h"
#include "DesktopKeyring.h"
#include "FigureTexts.h"
#include "FileVersion.h"
#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "Household.h"
#include "Lockout.h"
#include "MqttAddress.h"
#include "NumberFormat.h"
#include "OutputsStore.h"
#include "PanelSignal.h"
#include "Pricing.h"
#include "ProgressText.h"
#include "SecretFile.h"
#include "Session.h"
#include "StoredHousehold.h"
#include "TariffLocation.h"
#include "ToolLines.h"
#include "UnitParams.h"
#include "UnitThreadKavrilo.h"
#include "VersionText.h"

namespace {

// Exit status for a check, listing, store or removal that failed. Worse ranks it above every other
// status, so one account failing in --all makes the whole run end with 1.
constexpr int ExitFailed = 1;
// UsageError returns this for a bad command line, and also for an unreadable tariff file or no
// password on standard input. Worse ranks it second, below ExitFailed.
constexpr int ExitUsage = 2;
// The portal refused a password (or --all found none stored) and nothing else failed: no
// retry helps until the password is stored again.
constexpr int ExitRefused = 8;
// As long as a record waited for a busy history before it was written by a writer of its own.
constexpr std::chrono::seconds HistoryWait{5};

// Printed on standard error after every usage error, and on standard output before Help for
// --help. The forms of the command are separated by " | ".
const char* const Usage =
    "Usage: kavrilo-check [--user NAME] [--portal URL] [--cacert FILE] "
    "[--tariffs FILE] [--no-record] [--json] [--metrics FILE] [--mqtt URL] "
    "[--mqtt-user NAME] [--mqtt-cacert FILE] [--mqtt-password-file FILE] "
    "[--panel-signal N] | kavrilo-check --history "
    "[--backtest] [--user NAME] [--tariffs FILE] [--json] | "
    "kavrilo-check --history [--days] --csv [--user NAME] [--tariffs FILE] | "
    "kavrilo-check --status [--user NAME] [--tariffs FILE] "
    "[--json | --waybar] | "
    "kavrilo-check --parse FILE [--json] | "
    "kavrilo-check --all [a check's options but --user] | "
    "kavrilo-check --status --all [--json | "
    "--waybar] | "
    "kavrilo-check --store-account NAME [--package NAME] [--speed NAME] [--tariffs FILE] | "
    "kavrilo-check --remove-account NAME | "
    "kavrilo-check --store-mqtt-password [--mqtt URL] [--mqtt-user NAME] "
    "[--mqtt-cacert FILE] | "
    "kavrilo-check --capture DIR [--user NAME] [--portal URL] [--cacert FILE] "
    "[--tariffs FILE]";

// Help is printed only after Usage, on --help. The exit statuses it lists must match ExitFailed,
// ExitUsage and ExitRefused above.
const char* const Help =
    "\n"
    "One traffic check with the program's code, the history of the stored checks, or the\n"
    "totals of a saved listing.\n"
    "\n"
    "  --user NAME     the portal account; without it, the account stored by the program\n"
    "  --portal URL    the portal's https address (default: the stored one)\n"
    "  --cacert FILE   an extra CA bundle for the portal\n"
    "  --tariffs FILE  the tariff file (default: the one the program finds)\n"
    "  --no-record     leave the check out of the history\n"
    "  --metrics FILE  write the account's metrics for Prometheus to FILE after the check\n"
    "                  (default: the stored one; an empty FILE: none)\n"
    "  --mqtt URL      publish to this MQTT broker, mqtt:// or mqtts://host:port (default:\n"
    "                  the stored one; an empty URL: none)\n"
    "  --mqtt-user NAME, --mqtt-cacert FILE\n"
    "                  the broker's user and CA file (default: the stored ones); the\n"
    "                  password is the one stored for that user and broker\n"
    "  --mqtt-password-file FILE\n"
    "                  the broker's password from the first line of FILE (mode 600);\n"
    "                  without it, systemd's credential kavrilo.mqtt-password, when given\n"
    "  --panel-signal N\n"
    "                  after the check, send SIGRTMIN+N to the user's panels (waybar,\n"
    "                  i3blocks; default: the stored setting; 0: none)\n"
    "  --history       list the months of the history\n"
    "  --backtest      with --history: how far the projection was off on the complete months\n"
    "  --csv           with --history: the months as comma-separated values for a spreadsheet\n"
    "  --days          with --history --csv: the present month's days instead\n"
    "  --status        the account's present state from the history, for a panel:\n"
    "                  one line, or with --json the fields, or with --waybar\n"
    "                  waybar's JSON; never signs in (see the manual for its exit status)\n"
    "  --json          the result as one JSON object\n"
    "  --parse FILE    sum a saved connection listing, without any network\n"
    "  --all           check every stored account in turn (with --json an array), or with\n"
    "                  --status show every account; the exit status is the worst of them\n"
    "  --store-account NAME\n"
    "                  store NAME and the password from standard input as the program's\n"
    "                  account (a further one when another is stored): in the desktop's\n"
    "                  keyring, or scrambled in the settings file; for a stored account\n"
    "                  only its password changes\n"
    "  --package NAME, --speed NAME\n"
    "                  with --store-account: the account's own package and line speed, as\n"
    "                  the tariff file names them (letter case aside)\n"
    "  --remove-account NAME\n"
    "                  forget a stored account and its password\n"
    "  --store-mqtt-password\n"
    "                  store the password from standard input for the broker and user of\n"
    "                  --mqtt and --mqtt-user (default: the stored ones), and those with it\n"
    "  --capture DIR   one check, not recorded, whose conversation with the portal is\n"
    "                  written into the new private folder DIR as a report for support,\n"
    "                  with the password, the account's values and the session's cookies\n"
    "                  replaced by placeholders\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "\n"
    "The password is one line on standard input (asked for without echo at a terminal).\n"
    "A metrics file or broker that fails is reported on standard error; the check still counts.\n"
    "Exit status: 0 success, 1 the check failed, 2 usage error, 8 a password refused (or\n"
    "none stored, with --all) and nothing else failed.\n";

// Always returns ExitUsage, so callers can return its result directly. An empty Why prints only
// the usage text; otherwise the reason goes first with the tool's prefix.
int UsageError(const QString& Why) {
    if (!Why.isEmpty())
        PrintErr(QStringLiteral("kavrilo-check: ") + Why);
    std::cerr << Usage << '\n';
    return ExitUsage;
}

// Shortest text that reads back as the same double, whatever the locale.
QString Number(double Value) {
    // std::to_chars without a format writes the shortest text that parses back to the same double.
    // It never uses the C locale's decimal comma. For example, 0.1 gives "0.1" and 1e20 gives
    // "1e+20".
    char Buffer[64];
    // The buffer is not null-terminated. The text's length comes from the returned end pointer,
    // not from a terminator.
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
    // The text holds only digits, a sign, '.' and 'e', so Latin-1 reads it exactly.
    return QString::fromLatin1(Buffer, static_cast<qsizetype>(End - Buffer));
}

// The terminal as it was before the prompt, for the signal handler to put back.
termios SavedTerminal{};
// Volatile sig_atomic_t, so the signal handler sees what the main flow last set. It is 1 only
// between the moment echo is about to be turned off and Release.
volatile std::sig_atomic_t EchoIsOff = 0;
// Previous and Caught are sized from this array and indexed in the same order. The default action
// of each of these signals ends the process.
constexpr std::array<int, 4> EndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Has C linkage, because sigaction takes it as a plain handler. It calls only tcsetattr, write,
// signal and raise, which may be used inside a handler.
extern "C" void RestoreEchoAndEnd(int Signal) {
    if (EchoIsOff != 0) {
        // TCSAFLUSH also discards input typed but not yet read, so a half-typed password is not
        // left for the shell to read after the process ends.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        const char NewLine = '\n';
        // With echo off, the user's Enter never moved the cursor, so this newline ends the prompt
        // line. It uses write rather than std::cerr, because streams may not be used inside a
        // handler.
        [[maybe_unused]] const auto Written = write(STDERR_FILENO, &NewLine, 1);
    }
    // Ends the process as the signal would have, once the handler returns.
    signal(Signal, SIG_DFL);
    // The signal is blocked while its own handler runs, so this raise is delivered once the
    // handler returns. With SIG_DFL back in place, the process ends with the signal's own status.
    raise(Signal);
}

// Echo off while the password is typed, back on however the prompt ends: a return, an
// exception, or a signal such as Ctrl-C.
class TEchoOff {
public:
    // When standard input is not a terminal (a pipe from a script or a service), nothing changes
    // and Active stays false, so the destructor does nothing either.
    TEchoOff() {
        // tcgetattr fills SavedTerminal, which both the destructor and RestoreEchoAndEnd restore.
        if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0)
            return;
        // The handlers are installed before echo goes off, so a Ctrl-C at any later moment finds a
        // handler able to restore the terminal.
        CatchEndingSignals();
        termios Quiet = SavedTerminal;
        // Only ECHO is cleared. Canonical mode stays on, so getline still receives the whole line
        // once Enter is pressed, and line editing keys keep working.
        Quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Set before tcsetattr, so a signal that lands just after echo goes off still restores the
        // terminal. If it lands before, restoring the saved state changes nothing.
        EchoIsOff = 1;
        Active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &Quiet) == 0;
        // When echo could not be turned off, Release clears the flag and puts back every handler
        // this object installed, leaving the process as it found it.
        if (!Active)
            Release();
    }
    // Restores only what this object changed. A non-terminal input or a failed tcsetattr leaves
    // Active false.
    ~TEchoOff() {
        if (!Active)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        Release();
        // The Enter that ended the password was not echoed, so this newline moves later output
        // onto a fresh line.
        std::cerr << '\n';
    }
    // A copy would restore the terminal and put back the signal handlers a second time when it is
    // destroyed.
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    // A signal the caller chose to ignore (nohup) stays ignored.
    void CatchEndingSignals() {
        struct sigaction Action {};
        Action.sa_handler = RestoreEchoAndEnd;
        // No further signals are blocked while RestoreEchoAndEnd runs, apart from the one being
        // handled.
        sigemptyset(&Action.sa_mask);
        for (std::size_t I = 0; I < EndingSignals.size(); ++I) {
            struct sigaction Old {};
            // The current disposition is first queried with a null action. A handler is installed
            // only over SIG_DFL, so a handler installed elsewhere stays too. Caught[I] records
            // whether Previous[I] has to be put back.
            Caught[I] = sigaction(EndingSignals[I], nullptr, &Old) == 0 &&
                        Old.sa_handler == SIG_DFL &&
                        sigaction(EndingSignals[I], &Action, &Previous[I]) == 0;
        }
    }
    // Clears the flag before the old dispositions return, so a signal caught in between no longer
    // touches the terminal.
    void Release() {
        EchoIsOff = 0;
        for (std::size_t I = 0; I < EndingSignals.size(); ++I)
            if (Caught[I])
                sigaction(EndingSignals[I], &Previous[I], nullptr);
    }

    // The dispositions replaced by CatchEndingSignals, indexed as EndingSignals. They are
    // meaningful only where Caught is true.
    std::array<struct sigaction, EndingSignals.size()> Previous{};
    std::array<bool, EndingSignals.size()> Caught{};
    // True only when echo was actually turned off, which is when the destructor must turn it back
    // on.
    bool Active = false;
};

// Returns nothing when standard input ends or fails before any line. An empty line gives an empty
// string: StoreAccount and StoreMqttPassword refuse it, but a check sends it.
std::optional<QString> ReadPassword() {
    if (isatty(STDIN_FILENO) != 0)
        std::cerr << "Lozinka: " << std::flush;
    // Lives until the function returns, so echo comes back on every path, including the one where
    // getline fails.
    const TEchoOff Quiet;
    std::string Line;
    if (!std::getline(std::cin, Line))
        return std::nullopt;
    // Drops a single trailing carriage return, so a password piped from a file with Windows line
    // ends ("secret\r\n") arrives as "secret".
    if (!Line.empty() && Line.back() == '\r')
        Line.pop_back();
    return QString::fromStdString(Line);
}

// With the offset: two checks an hour apart in the night the clocks go back differ only there.
QString Iso(const QDateTime& Moment) {
    return History::EndedAtText(Moment);
}

// The JSON keys are the tool's output format, shared by a single check and --all. A changed key
// changes what scripts read.
QJsonObject ResultJson(const TThreadResult& R) {
    // A failed check counted nothing: its totals are unknown, not 0.
    const auto Total = [&R](double Bytes) {
        // Only the two byte totals become null for a failed check. ConnectionCount and
        // OnlineSeconds are given as the result holds them.
        return R.Success ? QJsonValue(Bytes) : QJsonValue(QJsonValue::Null);
    };
    return {{"UserName", R.UserName},
            {"UserType", R.UserType},
            {"EMail", R.EMail},
            {"IPAddress", R.IPAddress},
            {"ConnectionStart", R.ConnectionStart},
            {"Success", R.Success},
            {"ErrorText", R.ErrorText},
            {"StartTime", Iso(StartMoment(R))},
            {"EndTime", Iso(EndMoment(R))},
            {"UploadBytes", Total(R.UploadBytes)},
            {"DownloadBytes", Total(R.DownloadBytes)},
            {"ConnectionCount", R.ConnectionCount},
            {"OnlineSeconds", R.OnlineSeconds}};
}

QString Megabytes(double Bytes) {
    // Bytes are divided by BytesPerMB first, and Figures::MBText formats the quotient.
    return Figures::MBText(Bytes / BytesPerMB);
}

// The check's rows: label and value.
std::vector<std::pair<QString, QString>> SummaryRows(const TThreadResult& R) {
    // LabelColumn also measures these labels, using an empty result, so a new or longer label here
    // widens every line of the text output, projection included.
    return {
        {QStringLiteral("Korisničko ime:"), R.UserName},
        {QStringLiteral("Tip korisnika:"), R.UserType},
        {QStringLiteral("E-mail adresa:"), R.EMail},
        {QStringLiteral("IP adresa:"), R.IPAddress},
        {QStringLiteral("Početak veze:"), R.ConnectionStart},
        {QStringLiteral("Dolazni promet:"), Megabytes(R.DownloadBytes)},
        {QStringLiteral("Odlazni promet:"), Megabytes(R.UploadBytes)},
        {QStringLiteral("Ukupni promet:"), Megabytes(R.DownloadBytes + R.UploadBytes)},
        {QStringLiteral("Broj spajanja:"), QString::number(R.ConnectionCount)},
        {QStringLiteral("Vrijeme spajanja:"),
         FormatFloat(QStringLiteral("#,##0.00"), R.OnlineSeconds / 3600.0) + QStringLiteral(" h")},
        {QStringLiteral("Provjereno:"),
         FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), R.EndTime)}};
}

// Where every value of the text output starts, the projection's too: one blank past the
// longest label.
int LabelColumn() {
    // Computed once, on the first call. Only the labels count, so a default TThreadResult is
    // enough to measure them.
    static const int Column = [] {
        qsizetype Widest = Figures::ProjectionLabelWidth();
        for (const auto& [Label, Value] : SummaryRows(TThreadResult{}))
            Widest = std::max(Widest, Label.size());
        // For example, if "Vrijeme spajanja:" (17 characters) is the widest label and the
        // projection's labels are no wider, values start at column 18.
        return static_cast<int>(Widest) + 1;
    }();
    return Column;
}

// An error text replaces every row. RunRound then passes the same non-empty error text to
// PrintMonth as Failed.
void PrintSummary(const TThreadResult& R) {
    if (!R.ErrorText.isEmpty()) {
        PrintOut(QStringLiteral("Greška: ") + R.ErrorText);
        return;
    }
    for (const auto& [Label, Value] : SummaryRows(R))
        PrintOut(Label.leftJustified(LabelColumn()) + Value);
}

// After the check's own lines: a failed check keeps the month's last known figures with their
// age, then the projection, as the report page does.
void PrintMonth(const Figures::TMonthFigures& Month, bool Failed) {
    // An account that never had a successful check gets no month section at all, not even the
    // blank line.
    if (!Month.LastSuccess)
        return;
    PrintOut(QString());
    // With no traffic figures for this month, a single explanatory line takes the place of the
    // figures and the projection.
    if (!Month.Traffic) {
        PrintOut(Figures::NoMonthCheckText(Month));
        return;
    }
    if (Failed)
        PrintOut(Figures::LastKnownText(Month));
    for (const QString& Line : Figures::ProjectionLines(Month, LabelColumn()))
        PrintOut(Line);
}

int ParseListing(const QString& FileName, bool Json) {
    QFile File(FileName);
    // Unreadable listing: the file name and Qt's reason go to standard error, and the exit status
    // is ExitFailed.
    if (!File.open(QIODevice::ReadOnly)) {
        PrintErr(QStringLiteral("kavrilo-check: %1: %2").arg(FileName, File.errorString()));
        return ExitFailed;
    }
    // Mapped rather than read: a month's listing is parsed in place, without a copy.
    const qint64 Size = File.size();
    // A zero size is not mapped. That file, or one that cannot be mapped, falls back to readAll
    // below.
    const uchar* Mapped = Size > 0 ? File.map(0, Size) : nullptr;
    // fromRawData does not copy. Listing is declared after File, so it is destroyed first and
    // never outlives the mapping.
    const QByteArray Listing = Mapped != nullptr
                                   ? QByteArray::fromRawData(reinterpret_cast<const char*>(Mapped),
                                                             static_cast<qsizetype>(Size))
                                   : File.readAll();
    TThreadResult Totals;
    try {
        // Normalise, parse, then sum. An ETextDumpError from any stage ends the run with
        // ExitFailed; other exceptions are not caught here.
        SumTextDump(ParseTextDump(NormaliseTextDump(Listing)), Totals);
    } catch (const ETextDumpError& Error) {
        PrintErr(QStringLiteral("kavrilo-check: ") + QString::fromUtf8(Error.what()));
        return ExitFailed;
    }
    if (Json) {
        // The JSON form gives the raw numbers, without the megabyte conversion used by a check's
        // text output.
        const QJsonObject Out{{"ConnectionCount", Totals.ConnectionCount},
                              {"DownloadBytes", Totals.DownloadBytes},
                              {"UploadBytes", Totals.UploadBytes},
                              {"OnlineSeconds", Totals.OnlineSeconds}};
        std::cout << QJsonDocument(Out).toJson(QJsonDocument::Compact).toStdString() << '\n';
    } else {
        PrintOut(QStringLiteral("ConnectionCount: %1").arg(Totals.ConnectionCount));
        // Number keeps the text exact and free of locale grouping. For example, 1234567.5 bytes
        // prints as "1234567.5", which reads back unchanged.
        PrintOut(QStringLiteral("DownloadBytes: ") + Number(Totals.DownloadBytes));
        PrintOut(QStringLiteral("UploadBytes: ") + Number(Totals.UploadBytes));
        PrintOut(QStringLiteral("OnlineSeconds: ") + Number(Totals.OnlineSeconds));
    }
    return 0;
}

// CsvDays has three states: empty means no CSV, false means the months and true means the present
// month's days. CSV wins over --backtest, which wins over --json; main refuses the combinations
// anyway.
int PrintHistory(const QString& Account, const TTariffChoice& Tariff, bool Json, bool Backtest,
                 std::optional<bool> CsvDays) {
    QString Warning;
    if (CsvDays) {
        const QByteArray Csv = HistoryCsv(Account, Tariff, *CsvDays, Warning);
        // The CSV bytes are written as they stand, with no newline added.
        std::cout.write(Csv.constData(), Csv.size());
    } else if (Backtest) {
        if (Json)
            std::cout << QJsonDocument(BacktestJson(Account, Warning))
                             .toJson(QJsonDocument::Compact)
                             .toStdString()
                      << '\n';
        else
            for (const QString& Line : BacktestText(Account, Warning))
                PrintOut(Line);
    } else if (Json) {
        const QJsonArray Months = HistoryJson(Account, Tariff, Warning);
        std::cout << QJsonDocument(Months).toJson(QJsonDocument::Compact).toStdString() << '\n';
    } else {
        for (const QString& Line : HistoryText(Account, Tariff, Warning))
            PrintOut(Line);
    }
    // A warning goes to standard error after the output and never changes the exit status, which
    // is always 0.
    if (!Warning.isEmpty())
        PrintErr(QStringLiteral("kavrilo-check: ") + Warning);
    return 0;
}

std::unique_ptr<TPasswordVault> DesktopKeyring() {
    // Each call makes a new vault owned by the caller. DesktopKeyring().get() passed as an
    // argument keeps the vault alive only until that statement ends.
    return MakeDesktopKeyring(ApplicationTitle, DesktopKeyringTimeout);
}

// Where a stored password went, on standard error: the exit status of a store.
int ReportStored(const QString& ErrorText, const TPasswordState& State) {
    // A failed store gives ExitFailed. A successful one gives 0 and says on standard error where
    // the password went; KeyringError tells why the keyring was not used.
    if (!ErrorText.isEmpty()) {
        PrintErr(QStringLiteral("kavrilo-check: ") + ErrorText);
        return ExitFailed;
    }
    if (State.Place == TPasswordPlace::Keyring) {
        PrintErr(QStringLiteral("kavrilo-check: the password is in the desktop's keyring"));
    } else {
        PrintErr(QStringLiteral("kavrilo-check: the password is scrambled in the settings file "
                                "(keyring: %1)")
                     .arg(State.KeyringError));
    }
    return 0;
}

// The tariff file's own spelling of Name, matched as the settings page matches it (letter case
// aside); nothing, and why, when the file does not offer it.
std::optional<QString> OfferedName(const QString& Name, const QStringList& Offered,
                                   const QString& Option, QString& Error) {
    // The first name that matches regardless of letter case wins, and the file's own spelling is
    // returned. For example, "basic" against an offered "Basic" stores "Basic".
    for (const QString& One : Offered)
        if (One.compare(Name, Qt::CaseInsensitive) == 0)
            return One;
    // The message lists every name the file offers, so a mistyped --package or --speed can be
    // corrected from it alone.
    Error = QStringLiteral("%1: the tariff file offers no \"%2\" (it offers: %3)")
                .arg(Option, Name, Offered.join(QStringLiteral(", ")));
    return std::nullopt;
}

// --package and --speed as the tariff file names them; nothing, and why, for a name it does
// not offer or a tariff file that cannot be read.
std::optional<TAccountChange> TariffOfChange(TAccountChange Change, const QString& TariffsFile,
                                             const std::optional<QString>& Package,
                                             const std::optional<QString>& Speed, QString& Error) {
    // Without --package or --speed, no tariff file is looked for, so storing only a password works
    // on a machine without one.
    if (!Package && !Speed)
        return Change;
    const QString Found =
        TariffsFile.isEmpty() ? FindTariffFile(ProgramPathBesideTool()) : TariffsFile;
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    // Error must be empty on entry, because it is checked after either branch to tell a failed
    // load. StoreAccount passes a fresh string.
    if (Found.isEmpty())
        Error = QStringLiteral("no tariff file found: give --tariffs");
    else
        LoadIniFile(Found, Bandwidths, Packages, Error);
    if (!Error.isEmpty())
        return std::nullopt;
    // One list serves both lookups: it holds the package names first and is cleared before the
    // line speeds fill it.
    QStringList Names;
    if (Package) {
        for (const TIniPackage& P : Packages)
            Names << P.Name;
        Change.Package = OfferedName(*Package, Names, QStringLiteral("--package"), Error);
        if (!Change.Package)
            return std::nullopt;
    }
    if (Speed) {
        Names.clear();
        for (const TIniBandwidth& B : Bandwidths)
            Names << B.Name;
        Change.Bandwidth = OfferedName(*Speed, Names, QStringLiteral("--speed"), Error);
        if (!Change.Bandwidth)
            return std::nullopt;
    }
    return Change;
}

// An account stored as the settings page would, so that a machine without a window can be
// set up: the first account while there is none or it has this name, else a further one.
// Only what is given changes: the password, and the tariff with --package and --speed.
int StoreAccount(const QString& Name, const QString& TariffsFile,
                 const std::optional<QString>& Package, const std::optional<QString>& Speed) {
    // A name of blanks alone is refused before AccountNameProblem sees it.
    if (Name.trimmed().isEmpty())
        return UsageError(QStringLiteral("--store-account needs an account name"));
    if (const QString Problem = AccountNameProblem(Name); !Problem.isEmpty())
        return UsageError(Problem);
    QString ErrorText;
    // The tariff names are checked before the password is read, so a wrong --package fails without
    // asking for a password.
    const auto Change = TariffOfChange({Name, {}, {}, {}}, TariffsFile, Package, Speed, ErrorText);
    if (!Change)
        return UsageError(ErrorText);
    const auto Password = ReadPassword();
    // An empty password is refused here, unlike at a check, so an empty line is never stored.
    if (!Password || Password->isEmpty())
        return UsageError(QStringLiteral("no password on standard input"));
    TAccountChange WithPassword = *Change;
    WithPassword.Password = *Password;
    TPasswordState State;
    // ErrorText is empty at this point, because TariffOfChange sets it only on failure. So
    // whatever it holds afterwards comes from the store.
    StoreAccountChange(WithPassword, DesktopKeyring().get(), ErrorText, State);
    return ReportStored(ErrorText, State);
}

// An account and its password gone. The first one's place goes to the next account, so that
// the program and an older version still find one.
int RemoveAccount(const QString& Name) {
    // Name.isEmpty() below comes after this check, and an empty name never reaches
    // RemoveStoredAccount.
    if (const QString Problem = AccountNameProblem(Name); !Problem.isEmpty())
        return UsageError(Problem);
    QString ErrorText;
    // False from RemoveStoredAccount means no such account. True with an error text means the
    // account went, but something else failed; that also ends with ExitFailed.
    if (Name.isEmpty() || !RemoveStoredAccount(Name, DesktopKeyring().get(), ErrorText)) {
        PrintErr(QStringLiteral("kavrilo-check: no stored account is named ") + Name);
        return ExitFailed;
    }
    if (!ErrorText.isEmpty()) {
        PrintErr(QStringLiteral("kavrilo-check: ") + ErrorText);
        return ExitFailed;
    }
    PrintErr(QStringLiteral("kavrilo-check: removed ") + Name);
    return 0;
}

// A password stored again may be sent by unattended checks once more.
int StoredAgain(const QString& Name, int Exit) {
    // Only a successful store releases the lockout. Without it, --all would keep skipping an
    // account whose password had been refused, even after a new one was stored.
    if (Exit == 0)
        History::ReleaseLockout(History::DefaultHistoryFile(), Name);
    return Exit;
}

// The output flags a check takes. main registers All() with the parser and tests it to refuse
// these flags where no check runs.
struct TOutputOptions {
    QCommandLineOption Metrics{QStringLiteral("metrics"), {}, QStringLiteral("FILE")};
    QCommandLineOption Mqtt{QStringLiteral("mqtt"), {}, QStringLiteral("URL")};
    QCommandLineOption MqttUser{QStringLiteral("mqtt-user"), {}, QStringLiteral("NAME")};
    QCommandLineOption MqttCAFile{QStringLiteral("mqtt-cacert"), {}, QStringLiteral("FILE")};
    QCommandLineOption MqttPasswordFile{
        QStringLiteral("mqtt-password-file"), {}, QStringLiteral("FILE")};
    QCommandLineOption PanelSignal{QStringLiteral("panel-signal"), {}, QStringLiteral("N")};
    QList<QCommandLineOption> All() const {
        // Returns copies. Parser.isSet matches options by name, so a copy tests the same as the
        // original.
        return {Metrics, Mqtt, MqttUser, MqttCAFile, MqttPasswordFile, PanelSignal};
    }
};

// The stored broker settings with this run's --mqtt, --mqtt-user and --mqtt-cacert over them;
// a password kept for another user or broker is dropped.
TOutputSettings BrokerSettingsFor(const QCommandLineParser& Parser, const TOutputOptions& O) {
    TOutputSettings S = LoadOutputSettings();
    // The settings as stored, kept to compare the password's keyring name before and after the
    // flags.
    const TOutputSettings Stored = S;
    const auto Override = [&Parser](const QCommandLineOption& Option, QString& Value) {
        if (Parser.isSet(Option))
            Value = Parser.value(Option).trimmed();
    };
    Override(O.Metrics, S.MetricsFile);
    Override(O.Mqtt, S.MqttAddress);
    Override(O.MqttUser, S.MqttUser);
    Override(O.MqttCAFile, S.MqttCAFile);
    // For example, --mqtt-user naming someone other than the stored user changes the keyring name,
    // so the stored user's password is not sent for the new one.
    if (MqttKeyringName(S) != MqttKeyringName(Stored))
        S.MqttPassword.clear();
    return S;
}

// The broker's password when a user is named: the file's, else systemd's credential, else the
// one kept for that user and broker, so that no password is ever an argument.
bool FetchBrokerPassword(const QCommandLineParser& Parser, const TOutputOptions& O,
                         TOutputSettings& S, QString& Error) {
    const bool FromFile = Parser.isSet(O.MqttPasswordFile);
    // Without a broker and a user, no password is needed. Only a --mqtt-password-file given for
    // nothing is an error.
    if (S.MqttAddress.isEmpty() || S.MqttUser.isEmpty()) {
        if (FromFile)
            Error = QStringLiteral("--mqtt-password-file needs a broker and its user");
        return !FromFile;
    }
    // Either reader sets Error when it fails. A missing password with an empty Error means none
    // was given.
    const auto Password = FromFile ? ReadPasswordFile(Parser.value(O.MqttPasswordFile), Error)
                                   : ReadCredential(QLatin1String(MqttPasswordCredential), Error);
    if (Password)
        S.MqttPassword = *Password;
    else if (Error.isEmpty() && S.MqttPassword.isEmpty()) {
        TPasswordState State;
        FetchMqttPassword(S, DesktopKeyring().get(), State);
    }
    // Success depends only on Error, not on whether any password was found.
    return Error.isEmpty();
}

// The stored outputs with this run's flags over them; nothing, and why, for a flag or a
// password file that cannot be used.
std::optional<TOutputSettings> OutputSettingsFor(const QCommandLineParser& Parser,
                                                 const TOutputOptions& O, QString& Error) {
    TOutputSettings S = BrokerSettingsFor(Parser, O);
    if (Parser.isSet(O.PanelSignal)) {
        bool Number = false;
        S.PanelSignal = Parser.value(O.PanelSignal).toInt(&Number);
        // N is added to SIGRTMIN, so it must stay within the real-time range. Where SIGRTMIN is 34
        // and SIGRTMAX is 64, N runs from 0 to 30. Text that is not a number, for example "x",
        // fails too.
        if (!Number || S.PanelSignal < 0 || S.PanelSignal > SIGRTMAX - SIGRTMIN) {
            Error = QStringLiteral("--panel-signal takes 0 to %1").arg(SIGRTMAX - SIGRTMIN);
            return std::nullopt;
        }
    }
    // Runs after the panel signal is checked, so a bad --panel-signal is reported before any
    // password file or credential is read.
    if (!FetchBrokerPassword(Parser, O, S, Error))
        return std::nullopt;
    return S;
}

// The broker's password from standard input, kept as the window's dialog keeps it, with the
// broker and user it is for, so that the timer's kavrilo-check finds them all.
int StoreMqttPassword(const QCommandLineParser& Parser, const TOutputOptions& O) {
    const TOutputSettings Stored = LoadOutputSettings();
    // Stored is the untouched copy, and S is the copy with the flags applied. SaveOutputs receives
    // both.
    TOutputSettings S = BrokerSettingsFor(Parser, O);
    QString Error;
    if (S.MqttAddress.isEmpty() || S.MqttUser.isEmpty())
        return UsageError(QStringLiteral("--store-mqtt-password needs a broker and its user "
                                         "(--mqtt, --mqtt-user, or stored ones)"));
    // The address is validated before the password is read, so a wrong URL does not use up the
    // password piped in.
    if (!ParseMqttAddress(S.MqttAddress, Error))
        return UsageError(QStringLiteral("--mqtt: ") + Error);
    const auto Password = ReadPassword();
    if (!Password || Password->isEmpty())
        return UsageError(QStringLiteral("no password on standard input"));
    S.MqttPassword = *Password;
    TPasswordState State;
    SaveOutputs(S, Stored, DesktopKeyring().get(), Error, State);
    return ReportStored(Error, State);
}

// How a check is recorded and shown, the same for every account.
struct TCheckWay {
    Figures::TFiguresSettings Settings;
    TOutputSettings Outputs;
    bool Record = true;
    bool Json = false;
    // Passed to TAccountOutputs, so outputs from one check still cover accounts not checked in
    // this round.
    std::vector<TAccountEntry> Known; // every stored account: the metrics file holds them all
};

// The exit status of several outcomes: a failure worth a retry first, then a refused login,
// then success.
int Worse(int A, int B) {
    const auto Rank = [](int Exit) {
        // Ranks: ExitFailed 3, ExitUsage 2, ExitRefused 1, anything else 0. A tie keeps A. For
        // example, Worse(8, 1) is 1 and Worse(0, 8) is 8.
        return Exit == ExitFailed ? 3 : Exit == ExitUsage ? 2 : Exit == ExitRefused ? 1 : 0;
    };
    return Rank(B) > Rank(A) ? B : A;
}

// The portal refused the password; an unknown page after the login is a changed portal.
bool Refused(const TThreadResult& Result) {
    // A failure of kind Account that is an unknown page counts as ExitFailed, not as a refusal.
    return Result.FailureKind == TFailureKind::Account && !Result.UnknownPage;
}

// A round of checks through the household's session, one portal conversation at a time;
// each account's outcome is printed as it ends, and one account's failure stops none of the
// others. Accounts: each with its password.
int RunRound(const std::vector<TAccountEntry>& Accounts, Session::TSession::TReason Why,
             const QString& Portal, const QString& CAFile, const QString& TariffsFile,
             const TCheckWay& Way, bool Several, QJsonArray& Array) {
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    QString TariffError;
    // Tariffs are loaded before the session. A tariff file that cannot be read ends the round as a
    // usage error before any account is checked or any entry reaches Array.
    if (!LoadTariffs(TariffsFile, Bandwidths, Packages, TariffError))
        return UsageError(TariffError);
    TAfterCheck After(History::DefaultHistoryFile());
    // First, for the broker may take its time; a check left out of the history changes no
    // panel.
    if (Way.Record)
        After.AddOutput(std::make_unique<TPanelSignal>(Way.Outputs));
    auto Outputs = std::make_unique<TAccountOutputs>(Way.Outputs);
    std::vector<TAccountOutputs::TMember> Members;
    // Every stored account is a member with its own tariff, not only the accounts being checked.
    for (const TAccountEntry& A : Way.Known)
        Members.push_back({A.Username, Session::TariffOf(A, Bandwidths, Packages)});
    Outputs->SetHousehold(std::move(Members));
    After.AddOutput(std::move(Outputs));
    // An output that fails is reported, but Worst is left alone, so the check's exit status does
    // not depend on metrics or the broker.
    After.OutputFailed = [](const QString& Name, const QString& Error) {
        PrintErr(QStringLiteral("kavrilo-check: %1: %2").arg(Name, Error));
    };
    Session::TSession Household(After, std::make_unique<Session::TBlockingRunner>(),
                                TClockReading::Now);
    Household.SetTariffs(Bandwidths, Packages);
    Household.SetSettings({Portal, CAFile, Way.Settings, std::nullopt, Way.Record, false});
    Household.SetHousehold(Accounts);
    // The handlers below raise Worst by reference. It is read only after StartRound returns.
    int Worst = 0;
    QObject::connect(&Household, &Session::TSession::CheckStarting, [&](const QString& Account) {
        // The "Account:" header appears only for several accounts in text form. A single check
        // prints its summary bare.
        if (Several && !Way.Json)
            PrintOut(QStringLiteral("Account: ") + Account);
    });
    QObject::connect(&Household, &Session::TSession::Progress,
                     [&Portal](const QString&, int Step) { PrintErr(ProgressText(Step, Portal)); });
    QObject::connect(&Household, &Session::TSession::Waiting,
                     [](const QString& Account) { PrintErr(WaitForAccountText(Account)); });
    QObject::connect(&Household, &Session::TSession::LockedOut,
                     [&](const QString& Account, const QString& Text) {
                         // Unlike CheckStarting, this header is printed even for a single account.
                         // A locked-out account counts as refused and gets a JSON entry with
                         // Success false.
                         if (!Way.Json)
                             PrintOut(QStringLiteral("Account: ") + Account);
                         PrintErr(QStringLiteral("kavrilo-check: ") + Text);
                         Array.append(QJsonObject{
                             {"Account", Account}, {"Success", false}, {"ErrorText", Text}});
                         Worst = Worse(Worst, ExitRefused);
                     });
    QObject::connect(&Household, &Session::TSession::CheckEnded, [&](const QString& Account) {
        const Session::TAccountState& State = *Household.Account(Account);
        const TThreadResult& Result = State.Result;
        const Figures::TMonthFigures& Month = State.Month;
        // The record and the outputs wait side by side, each once: the outputs need nothing
        // written, for the outcome carries the month's figures.
        const auto Ended = std::chrono::steady_clock::now();
        // Waits at most HistoryWait past the end of the check. False means the record could not be
        // written in time.
        const bool Finished = After.History().Writer().Finish(Ended + HistoryWait);
        // The outputs are waited for only when some are wanted, or when a recorded check will
        // signal the panels. Their deadline is measured from the same Ended moment.
        if (OutputsWanted(Way.Outputs) || (Way.Record && Way.Outputs.PanelSignal != 0))
            After.FinishOutputs(Ended + DefaultMqttTimeout);
        // Delivers the queued OutputFailed reports now, so their messages appear before this
        // account's own result.
        QCoreApplication::sendPostedEvents(); // the outputs' errors
        if (const QString Warning = After.History().Message(); !Warning.isEmpty())
            PrintErr(QStringLiteral("kavrilo-check: ") + Warning);
        if (!Finished)
            PrintErr(QStringLiteral("kavrilo-check: Povijest provjera (%1): baza je zauzeta; "
                                    "provjera nije zapisana.")
                         .arg(After.History().FileName()));
        if (Way.Json) {
            QJsonObject Out = ResultJson(Result);
            Out.insert(QStringLiteral("Projection"), ProjectionJson(Month));
            // How old the month's figures are as they are printed; none before its first check.
            Out.insert(QStringLiteral("AgeSeconds"),
                       Month.Traffic && Month.AgeSeconds
                           ? QJsonValue(static_cast<qint64>(*Month.AgeSeconds))
                           : QJsonValue(QJsonValue::Null));
            // In the words --status --json gives it, whatever the session's language.
            const QString Suspect =
                Figures::SuspectText(Month, QLocale(QLocale::Croatian, QLocale::Croatia));
            Out.insert(QStringLiteral("AnswerSuspect"), Month.AnswerSuspect());
            Out.insert(QStringLiteral("SuspectReason"),
                       Suspect.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Suspect));
            // Only --all adds Account. A single check's object has no such key.
            if (Several)
                Out.insert(QStringLiteral("Account"), Account);
            Array.append(Out);
        } else {
            PrintSummary(Result);
            if (Month.AnswerSuspect())
                PrintOut(QStringLiteral("Pažnja: ") + Figures::SuspectText(Month));
            // Failed follows the error text, not Success.
            PrintMonth(Month, !Result.ErrorText.isEmpty());
        }
        // A failed check also goes to standard error, in JSON form as well, and raises Worst to
        // refused or failed.
        if (!Result.Success) {
            PrintErr(QStringLiteral("kavrilo-check: ") + Result.ErrorText);
            Worst = Worse(Worst, Refused(Result) ? ExitRefused : ExitFailed);
        }
    });
    Household.StartRound(Why);
    return Worst;
}

// Every stored account in turn, as nobody watches: an account whose password the portal
// refused (in any process) is left out until it is stored again. The exit status is the
// worst of them.
int CheckAll(const TParamData& First, const std::vector<TAccountEntry>& Further,
             const QString& Portal, const QString& CAFile, const QString& TariffsFile,
             const TCheckWay& Way) {
    // The first account comes from the settings and the further ones from their own store. None at
    // all is a usage error.
    const std::vector<TAccountEntry> Accounts = Session::Household(First, Further);
    if (Accounts.empty())
        return UsageError(QStringLiteral("no account: store one in the program"));
    QJsonArray Array;
    int Worst = 0;
    std::vector<TAccountEntry> Checkable;
    for (const TAccountEntry& A : Accounts) {
        // An account with no stored password is never sent to the portal. It is reported and
        // counted as refused, and the others are still checked.
        if (!A.Password.isEmpty()) {
            Checkable.push_back(A);
            continue;
        }
        const QString Error = QStringLiteral("no password stored for this account");
        if (!Way.Json)
            PrintOut(QStringLiteral("Account: ") + A.Username);
        PrintErr(QStringLiteral("kavrilo-check: %1: %2").arg(A.Username, Error));
        Array.append(
            QJsonObject{{"Account", A.Username}, {"Success", false}, {"ErrorText", Error}});
        Worst = Worse(Worst, ExitRefused);
    }
    if (!Checkable.empty())
        Worst = Worse(Worst, RunRound(Checkable, Session::TSession::TReason::Unattended, Portal,
                                      CAFile, TariffsFile, Way, true, Array));
    if (Way.Json)
        std::cout << QJsonDocument(Array).toJson(QJsonDocument::Compact).toStdString() << '\n';
    return Worst;
}

} // namespace

int main(int argc, char** argv) {
    DisableCoreDumps(); // before the password is read into memory
    // Called before the application object exists, so the process is set up this way before any
    // file is opened.
    IgnoreFileSizeLimitSignal();
    QCoreApplication App(argc, argv);
    QCommandLineParser Parser;
    const QCommandLineOption UserOption(QStringLiteral("user"), {}, QStringLiteral("NAME"));
    const QCommandLineOption PortalOption(QStringLiteral("portal"), {}, QStringLiteral("URL"));
    const QCommandLineOption CAOption(QStringLiteral("cacert"), {}, QStringLiteral("FILE"));
    const QCommandLineOption JsonOption(QStringLiteral("json"));
    const QCommandLineOption ParseOption(QStringLiteral("parse"), {}, QStringLiteral("FILE"));
    // "h" is a short alias, so -h and --help both print the help.
    const QCommandLineOption HelpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption TariffsOption(QStringLiteral("tariffs"), {}, QStringLiteral("FILE"));
    const QCommandLineOption NoRecordOption(QStringLiteral("no-record"));
    const QCommandLineOption HistoryOption(QStringLiteral("history"));
    const QCommandLineOption BacktestOption(QStringLiteral("backtest"));
    const QCommandLineOption CsvOption(QStringLiteral("csv"));
    const QCommandLineOption DaysOption(QStringLiteral("days"));
    const QCommandLineOption VersionOption(QStringLiteral("version"));
    const QCommandLineOption StoreOption(QStringLiteral("store-account"), {},
                                         QStringLiteral("NAME"));
    const QCommandLineOption RemoveOption(QStringLiteral("remove-account"), {},
                                          QStringLiteral("NAME"));
    const QCommandLineOption AllOption(QStringLiteral("all"));
    const QCommandLineOption StoreMqttOption(QStringLiteral("store-mqtt-password"));
    const QCommandLineOption StatusOption(QStringLiteral("status"));
    const QCommandLineOption WaybarOption(QStringLiteral("waybar"));
    const QCommandLineOption PackageOption(QStringLiteral("package"), {}, QStringLiteral("NAME"));
    const QCommandLineOption SpeedOption(QStringLiteral("speed"), {}, QStringLiteral("NAME"));
    const QCommandLineOption CaptureOption(QStringLiteral("capture"), {}, QStringLiteral("DIR"));
    // The output options live in one object, so their list is shared between registration and the
    // tests below.
    const TOutputOptions Outputs;
    Parser.addOptions({UserOption,    PortalOption,  CAOption,        JsonOption,    ParseOption,
                       HelpOption,    TariffsOption, NoRecordOption,  HistoryOption, BacktestOption,
                       VersionOption, StoreOption,   StoreMqttOption, StatusOption,  WaybarOption,
                       CsvOption,     DaysOption,    RemoveOption,    AllOption,     PackageOption,
                       SpeedOption,   CaptureOption});
    Parser.addOptions(Outputs.All());
    // parse rather than process, so a parse error comes back through UsageError with exit status 2
    // and the usage text.
    if (!Parser.parse(App.arguments()))
        return UsageError(Parser.errorText());
    // --help and --version are handled before any combination of flags is judged, so they work
    // alongside any other flags.
    if (Parser.isSet(HelpOption)) {
        std::cout << Usage << '\n' << Help;
        return 0;
    }
    if (Parser.isSet(VersionOption)) {
        // The version comes from this executable's own file; an empty result is reported as no
        // stamp.
        const QString Version = GetVersionText(ExecutablePath());
        PrintOut(QStringLiteral("kavrilo-check ") +
                 (Version.isEmpty() ? QStringLiteral("(no version stamp)") : Version));
        return 0;
    }
    if (!Parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument: ") +
                          Parser.positionalArguments().first());
    if (Parser.isSet(CaptureOption)) {
        // optionNames gives only the names actually used. Anything outside this list, output flags
        // and --json included, is refused.
        const QStringList Allowed{QStringLiteral("capture"), QStringLiteral("user"),
                                  QStringLiteral("portal"), QStringLiteral("cacert"),
                                  QStringLiteral("tariffs")};
        for (const QString& Name : Parser.optionNames())
            if (!Allowed.contains(Name))
                return UsageError(QStringLiteral("--capture takes only --user, --portal, "
                                                 "--cacert and --tariffs"));
        // Before the password is asked for.
        if (const QString Why = Capture::FolderRefusal(Parser.value(CaptureOption)); !Why.isEmpty())
            return UsageError(QStringLiteral("--capture: ") + Why);
    }
    const bool Json = Parser.isSet(JsonOption);
    // --csv refuses --json and --backtest, and needs --history.
    if (Parser.isSet(CsvOption) &&
        (!Parser.isSet(HistoryOption) || Parser.isSet(BacktestOption) || Json))
        return UsageError(QStringLiteral("--csv goes with --history alone"));
    if (Parser.isSet(DaysOption) && !Parser.isSet(CsvOption))
        return UsageError(QStringLiteral("--days goes with --history --csv"));
    if (Parser.isSet(WaybarOption) && !Parser.isSet(StatusOption))
        return UsageError(QStringLiteral("--waybar goes with --status"));
    // --user, --history and --parse are refused with --all. Any other flag is left to the checks
    // that follow.
    if (Parser.isSet(AllOption) &&
        (Parser.isSet(UserOption) || Parser.isSet(HistoryOption) || Parser.isSet(ParseOption)))
        return UsageError(QStringLiteral("--all goes with a check or --status, and no --user"));
    const bool TariffFlags = Parser.isSet(PackageOption) || Parser.isSet(SpeedOption);
    if (TariffFlags && !Parser.isSet(StoreOption))
        return UsageError(QStringLiteral("--package and --speed go with --store-account"));
    // --status is handled here, before the keyring or any portal setting is read. Only --user,
    // --tariffs, --all, --json and --waybar reach PrintStatus.
    if (Parser.isSet(StatusOption)) {
        for (const QCommandLineOption* Other :
             {&PortalOption, &CAOption, &ParseOption, &NoRecordOption, &HistoryOption,
              &BacktestOption, &StoreOption, &StoreMqttOption, &RemoveOption})
            if (Parser.isSet(*Other))
                return UsageError(QStringLiteral("--status takes no portal, listing or history"));
        if (Json && Parser.isSet(WaybarOption))
            return UsageError(QStringLiteral("--json or --waybar, not both"));
        return PrintStatus(Parser.value(UserOption), Parser.value(TariffsOption),
                           Json                         ? Status::TForm::Json
                           : Parser.isSet(WaybarOption) ? Status::TForm::Waybar
                                                        : Status::TForm::Line,
                           Parser.isSet(AllOption));
    }
    const auto OutputOptions = Outputs.All();
    // True when any output flag is set: metrics, broker, its user, its CA file, password file or
    // panel signal.
    const bool OutputFlags = std::any_of(OutputOptions.begin(), OutputOptions.end(),
                                         [&Parser](const auto& O) { return Parser.isSet(O); });
    // Every flag that belongs to a check, a listing, the history or the status. Used to refuse
    // them next to account and broker storage.
    const std::initializer_list<const QCommandLineOption*> CheckOptions{
        &UserOption,     &PortalOption,  &CAOption,       &JsonOption,
        &ParseOption,    &TariffsOption, &NoRecordOption, &HistoryOption,
        &BacktestOption, &StatusOption,  &AllOption};
    const auto AnySet = [&Parser](std::initializer_list<const QCommandLineOption*> Options) {
        return std::any_of(Options.begin(), Options.end(),
                           [&Parser](const QCommandLineOption* O) { return Parser.isSet(*O); });
    };
    const auto Given = [&Parser](const QCommandLineOption& Option) {
        // Tells an absent flag from one given as an empty string: an empty --package reaches
        // TariffOfChange and is matched there.
        return Parser.isSet(Option) ? std::optional(Parser.value(Option)) : std::nullopt;
    };
    if (Parser.isSet(StoreOption) || Parser.isSet(RemoveOption)) {
        const bool OtherCheckOption =
            std::any_of(CheckOptions.begin(), CheckOptions.end(),
                        [&](const auto* O) { return O != &TariffsOption && Parser.isSet(*O); });
        // --tariffs is allowed only alongside --package or --speed. --store-account and
        // --remove-account together are refused.
        if (OtherCheckOption || (Parser.isSet(TariffsOption) && !TariffFlags) || OutputFlags ||
            Parser.isSet(StoreMqttOption) ||
            (Parser.isSet(StoreOption) && Parser.isSet(RemoveOption)))
            return UsageError(QStringLiteral("--store-account takes only --package, --speed and "
                                             "--tariffs; --remove-account no other option"));
        return Parser.isSet(StoreOption)
                   ? StoredAgain(Parser.value(StoreOption),
                                 StoreAccount(Parser.value(StoreOption),
                                              Parser.value(TariffsOption), Given(PackageOption),
                                              Given(SpeedOption)))
                   : RemoveAccount(Parser.value(RemoveOption));
    }
    if (Parser.isSet(StoreMqttOption)) {
        // Beyond the broker's address, user and CA file, every option is refused,
        // --mqtt-password-file included, since the password comes from standard input.
        if (AnySet(CheckOptions) ||
            AnySet({&Outputs.Metrics, &Outputs.MqttPasswordFile, &Outputs.PanelSignal}))
            return UsageError(QStringLiteral("--store-mqtt-password takes only --mqtt, "
                                             "--mqtt-user and --mqtt-cacert"));
        return StoreMqttPassword(Parser, Outputs);
    }
    // Output flags make sense only after a check, so they are refused with a listing or the
    // history.
    if (OutputFlags && (Parser.isSet(ParseOption) || Parser.isSet(HistoryOption)))
        return UsageError(QStringLiteral("the outputs follow a check only"));
    if (Parser.isSet(BacktestOption) && !Parser.isSet(HistoryOption))
        return UsageError(QStringLiteral("--backtest goes with --history"));
    // A listing needs no account, tariff or keyring, so it is handled before any of them is
    // loaded.
    if (Parser.isSet(ParseOption)) {
        if (Parser.isSet(UserOption) || Parser.isSet(PortalOption) || Parser.isSet(CAOption) ||
            Parser.isSet(HistoryOption))
            return UsageError(QStringLiteral("--parse takes no account or portal"));
        return ParseListing(Parser.value(ParseOption), Json);
    }

    // Refused before the keyring is asked, and never echoed: it may hold a password.
    const auto PortalArgument = AcceptedPortalAddress(Parser.value(PortalOption));
    // Only a given --portal is judged here. The message describes the rules without repeating the
    // given text.
    if (Parser.isSet(PortalOption) && !PortalArgument)
        return UsageError(QStringLiteral("--portal needs an https address with a host and no "
                                         "user name, password, query or fragment"));

    // Whatever the command line leaves out comes from the program's stored settings.
    // The keyring is asked only when the stored account's password may be needed.
    TPasswordState State;
    // With --user, or with --history in any form, the stored password is never sent, so no vault
    // is made and the keyring is not asked.
    const bool OwnAccount = Parser.isSet(UserOption) || Parser.isSet(HistoryOption);
    const auto Vault = OwnAccount ? nullptr : DesktopKeyring();
    const TParamData Stored = LoadAccountParams(Vault.get(), State);
    const QString Named = Parser.isSet(UserOption) ? Parser.value(UserOption) : Stored.Username;
    // Priced as every process prices it: its own tariff, else the first account's.
    const TAccountEntry Account =
        Session::AccountIn(Session::Household(Stored, LoadFurtherAccounts()), Stored, Named);
    QString TariffError;
    const auto Tariff = LoadTariffChoice(Parser.value(TariffsOption), Account, TariffError);
    // A tariff file that cannot be read is a usage error, raised before the history or any check.
    if (!Tariff)
        return UsageError(TariffError);
    if (Parser.isSet(HistoryOption)) {
        // The history reads only the stored checks, so portal, CA file and --no-record are
        // refused.
        if (Parser.isSet(PortalOption) || Parser.isSet(CAOption) || Parser.isSet(NoRecordOption))
            return UsageError(QStringLiteral("--history takes no portal"));
        if (Named.isEmpty())
            return UsageError(
                QStringLiteral("no account: give --user or store one in the program"));
        // The history is listed under Named, the given or stored name, priced by the tariff chosen
        // for that account.
        return PrintHistory(Named, *Tariff, Json, Parser.isSet(BacktestOption),
                            Parser.isSet(CsvOption) ? std::optional(Parser.isSet(DaysOption))
                                                    : std::nullopt);
    }
    // Before the check: a password file that cannot be used is said at once.
    QString OutputsError;
    // Resolved before the password is read, so a broken password file or panel signal fails before
    // the user types anything.
    auto OutputSettings = OutputSettingsFor(Parser, Outputs, OutputsError);
    if (!OutputSettings)
        return UsageError(OutputsError);
    // Each check rewrites a metrics file that holds every account's series, and leaves the
    // other accounts' devices on the broker.
    const std::vector<TAccountEntry> Known = Session::Household(Stored, LoadFurtherAccounts());
    for (const TAccountEntry& A : Known)
        OutputSettings->Accounts << A.Username;
    const TPortalSettings Portal = LoadPortalSettings();
    const QString PortalAddress = PortalArgument.value_or(Portal.PortalAddress);
    // An empty --cacert replaces the stored CA file rather than falling back to it.
    const QString CAFile = Parser.isSet(CAOption) ? Parser.value(CAOption) : Portal.PortalCAFile;
    const bool Record = !Parser.isSet(NoRecordOption);
    const Figures::TFiguresSettings Settings = Session::FiguresSettingsOf(Stored);
    const TCheckWay Way{Settings, *OutputSettings, Record, Json, Known};
    if (Parser.isSet(AllOption))
        return CheckAll(Stored, LoadFurtherAccountParams(Vault.get()), PortalAddress, CAFile,
                        Parser.value(TariffsOption), Way);
    if (Named.isEmpty())
        return UsageError(QStringLiteral("no account: give --user or store one in the program"));
    TAccountEntry Checked = Account;
    // The stored password is used only for the stored account. A --user naming that same account
    // still asks for the password.
    if (!Parser.isSet(UserOption) && !Stored.Password.isEmpty()) {
        Checked.Password = Stored.Password;
    } else {
        // Explains why the password is asked for when a keyring holds it but could not be reached.
        // The prompt still follows.
        if (State.Place == TPasswordPlace::KeyringUnavailable)
            PrintErr(QStringLiteral("kavrilo-check: the keyring holding the password cannot be "
                                    "asked: ") +
                     State.KeyringError);
        const auto Password = ReadPassword();
        // Only a closed standard input is refused. An empty line is sent as the password.
        if (!Password)
            return UsageError(QStringLiteral("no password on standard input"));
        Checked.Password = *Password;
    }
    if (Parser.isSet(CaptureOption))
        return CaptureCheck(App, {Checked.Username, Checked.Password, PortalAddress, CAFile,
                                  Tariff->Bandwidth.Name, Tariff->Package.Name,
                                  Parser.value(CaptureOption)});
    // A person asked for this account: its password is sent even after a refusal.
    QJsonArray Array;
    // A single account with reason User, and Several false: no "Account:" header, and no Account
    // key in the JSON.
    const int Exit = RunRound({Checked}, Session::TSession::TReason::User, PortalAddress, CAFile,
                              Parser.value(TariffsOption), Way, false, Array);
    // Only the first object is printed, not an array as with --all. An empty Array, for example
    // after a tariff file failed to load inside RunRound, prints nothing.
    if (Json && !Array.isEmpty())
        std::cout
            << QJsonDocument(Array.first().toObject()).toJson(QJsonDocument::Compact).toStdString()
            << '\n';
    return Exit;
}

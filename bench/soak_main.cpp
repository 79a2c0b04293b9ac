// Runs the real worker many times in a row against the test portal, alternating
// good checks with failures (wrong password, listing answered with HTTP 500, a listing that
// does not parse, a stalled listing cut off by a short check timeout). Every result is
// compared with what it must be; resident memory and open descriptors are sampled before
// the first check, every SAMPLE checks and at the end. The portals run in a child process,
// so that the figures are the worker's alone.
// Usage: kavrilo_soak [COUNT [SAMPLE]]; exit status 1 when any result was wrong or
// descriptors were left open.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProcStats.h"
#include "TestPortal.h"
#include "UnitThreadKavrilo.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* ListingPath = "/adsl_ispis_spajanja.php?textdump=true";

// The order of these values must match KindNames and the order Serve starts the portals in,
// because For indexes the endpoints by the enum value.
enum class TKind { Good, WrongPassword, ListingStatus, BadListing, Stalled };
const char* const KindNames[] = {"good", "wrong password", "listing HTTP 500", "bad listing",
                                 "stalled listing"};

// Even indices are good checks; odd ones cycle through the four failures, so each failure kind
// comes once every eight checks: index 1 gives 1 + 0 % 4 = 1 (wrong password), 3 gives 2, 5 gives
// 3, 7 gives 4 (stalled), and 9 gives 1 again.
TKind KindOf(int Index) {
    if (Index % 2 == 0)
        return TKind::Good;
    return static_cast<TKind>(1 + (Index / 2) % 4);
}

// Each kind starts from the portal's default setup and changes one thing, so a good check and a
// failing one differ only in that.
TTestPortalConfig ConfigFor(TKind Kind) {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    switch (Kind) {
    case TKind::Good:
        break;
    case TKind::WrongPassword:
        Config.LoginPage = "<html><body>Lozinka je pogre\x9Ana!</body></html>";
        break;
    case TKind::ListingStatus:
        Config.ListingStatus = 500;
        break;
    case TKind::BadListing:
        Config.Listing += "04.05.2026 09:00\t04.05.2026 09:10\tmnogo\t1\t600\t\n";
        break;
    case TKind::Stalled:
        // The 1500 ms delay is far longer than the 300 ms check timeout RunWorker gives this kind,
        // so only the timeout can end the check early.
        Config.Delays[ListingPath] = 1500ms;
        break;
    }
    return Config;
}

struct TEndpoint {
    QString Address, CAFile;
};

// One portal per kind of check in a child process, ended with this object.
class TPortalProcess {
public:
    // The parent reads one "address cafile" pair per portal until end of file and throws unless it
    // got exactly one pair per kind.
    TPortalProcess() {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            throw std::runtime_error("pipe");
        Pid = fork();
        if (Pid < 0)
            throw std::runtime_error("fork");
        if (Pid == 0) {
            close(Pipe[0]);
            Serve(Pipe[1]);
        }
        // The parent's copy of the write end must be closed, or fscanf would never see end of file
        // after the child closes its own.
        close(Pipe[1]);
        FILE* Lines = fdopen(Pipe[0], "r");
        char Address[256], CAFile[4096];
        while (Lines != nullptr && std::fscanf(Lines, "%255s %4095s", Address, CAFile) == 2)
            Endpoints.push_back({QString::fromLocal8Bit(Address), QString::fromLocal8Bit(CAFile)});
        if (Lines != nullptr)
            std::fclose(Lines);
        if (Endpoints.size() != std::size(KindNames))
            throw std::runtime_error("the portals did not start");
    }
    // The child waits for this SIGTERM in sigwait, so it clears its portals before exiting;
    // waitpid then reaps it.
    ~TPortalProcess() {
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
    TPortalProcess(const TPortalProcess&) = delete;
    TPortalProcess& operator=(const TPortalProcess&) = delete;

    [[nodiscard]] const TEndpoint& For(TKind Kind) const {
        return Endpoints[static_cast<std::size_t>(Kind)];
    }

private:
    // SIGTERM is blocked so that sigwait receives it instead of the default action killing the
    // process before the portals are cleared. PR_SET_PDEATHSIG ends the child if the parent dies
    // first. If the write fails, the child exits at once, and the parent throws on the short
    // count. _exit keeps the child from running exit handlers it inherited.
    [[noreturn]] static void Serve(int Out) {
        sigset_t Stop;
        sigemptyset(&Stop);
        sigaddset(&Stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &Stop, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<std::unique_ptr<TTestPortal>> Portals;
        std::string Text;
        for (std::size_t K = 0; K < std::size(KindNames); ++K) {
            Portals.push_back(std::make_unique<TTestPortal>(ConfigFor(static_cast<TKind>(K))));
            Text += Portals.back()->BaseAddress() + " " + Portals.back()->CAFile() + "\n";
        }
        const bool Written =
            write(Out, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
        close(Out);
        int Signal = 0;
        if (Written)
            sigwait(&Stop, &Signal);
        Portals.clear(); // removes the CA files
        _exit(0);
    }

    pid_t Pid = -1;
    std::vector<TEndpoint> Endpoints;
};

struct TOutcome {
    TThreadResult Result;
    std::vector<int> Steps;
    qint64 Milliseconds = 0;
};

// Runs one check on a nested event loop that OnTerminate quits, so the captured references to Out
// and Loop stay valid for the whole check. The clock covers start to termination.
TOutcome RunWorker(const TEndpoint& Portal, TKind Kind) {
    TOutcome Out;
    QEventLoop Loop;
    QElapsedTimer Clock;
    Clock.start();
    auto* Worker = new TThreadKavrilo; // frees itself after OnTerminate
    Worker->Username = QStringLiteral("ivan.horvat");
    Worker->Password = QStringLiteral("tajna");
    Worker->PortalAddress = Portal.Address;
    Worker->CAFile = Portal.CAFile;
    // The short timeout only for the stalled kind is what must cut the 1500 ms listing delay
    // short.
    Worker->CheckTimeout = Kind == TKind::Stalled ? 300ms : 10'000ms;
    // Steps are kept in the order reported; a good check must report exactly 0 to 4.
    Worker->OnProgress = [&Out](int Step) { Out.Steps.push_back(Step); };
    Worker->OnTerminate = [&](TThread* Sender) {
        Out.Result = static_cast<TThreadKavrilo*>(Sender)->ThreadResult;
        Loop.quit();
    };
    Worker->Resume();
    Loop.exec();
    Out.Milliseconds = Clock.elapsed();
    return Out;
}

// Empty when the outcome is what this kind of check must give, else what is wrong.
std::string Verdict(TKind Kind, const TOutcome& Out) {
    // A good check must match the test portal's default account and totals, with the byte sums
    // compared to within 1e-9. A failing one must not report success and must give its own error
    // text.
    const TThreadResult& R = Out.Result;
    if (Kind == TKind::Good) {
        if (!R.Success || !R.ErrorText.isEmpty())
            return "failed: " + R.ErrorText.toStdString();
        if (R.UserName != QStringLiteral("ivan.horvat") ||
            R.IPAddress != QStringLiteral("10.1.2.3"))
            return "wrong account fields";
        if (R.ConnectionCount != 3 || std::abs(R.DownloadBytes - 6000.5) > 1e-9 ||
            std::abs(R.UploadBytes - 900.25) > 1e-9 || R.OnlineSeconds != 3660)
            return "wrong totals";
        if (Out.Steps != std::vector<int>{0, 1, 2, 3, 4})
            return "wrong progress steps";
        return {};
    }
    if (R.Success)
        return "reported success";
    const QString& E = R.ErrorText;
    switch (Kind) {
    case TKind::WrongPassword:
        return E == QStringLiteral("Pogrešna lozinka.") ? "" : "error: " + E.toStdString();
    case TKind::ListingStatus:
        return E.contains(QStringLiteral("500")) ? "" : "error: " + E.toStdString();
    case TKind::BadListing:
        return E == QStringLiteral("Ispis spajanja nije ispravan (redak 5).")
                   ? ""
                   : "error: " + E.toStdString();
    case TKind::Stalled:
        // 1200 ms sits well above the 300 ms timeout and below the 1500 ms delay, so only a check
        // that waited out the stall exceeds it.
        if (Out.Milliseconds > 1200)
            return "stall not cut short: " + std::to_string(Out.Milliseconds) + " ms";
        return E.isEmpty() ? "no error text" : "";
    case TKind::Good:
        break;
    }
    return {};
}

// Prints one row under the header Soak prints: label, checks done, resident KiB, open descriptors,
// wrong results so far.
void Sample(const char* Label, int Done, int Wrong) {
    std::printf("%-6s %5d %8ld %4d %5d\n", Label, Done, ResidentKiB(), OpenDescriptors(), Wrong);
    std::fflush(stdout);
}

int Soak(int argc, char** argv, const TPortalProcess& Portals) {
    // The application object is made only here, after main has forked the portal process.
    QCoreApplication App(argc, argv);
    // Count defaults to 1000; a non-numeric argument gives 0, and then no check runs. Every is at
    // least 1, so the modulo below never divides by zero.
    const int Count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int Every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    int Wrong = 0;
    int PerKind[5] = {};
    std::printf("%-6s %5s %8s %4s %5s\n", "when", "done", "rss_kib", "fds", "wrong");
    Sample("start", 0, Wrong);
    // The baseline is taken after the application object and the start sample exist, so only
    // descriptors opened by the checks count as growth.
    const int FdsAtStart = OpenDescriptors();
    for (int I = 0; I < Count; ++I) {
        const TKind Kind = KindOf(I);
        const TOutcome Out = RunWorker(Portals.For(Kind), Kind);
        ++PerKind[static_cast<int>(Kind)];
        if (const std::string Why = Verdict(Kind, Out); !Why.empty()) {
            ++Wrong;
            std::fprintf(stderr, "check %d (%s): %s\n", I + 1, KindNames[static_cast<int>(Kind)],
                         Why.c_str());
        }
        // No periodic row is printed after the last check, because the end row reports the same
        // moment.
        if ((I + 1) % Every == 0 && I + 1 < Count)
            Sample("every", I + 1, Wrong);
    }
    Sample("end", Count, Wrong);
    for (int K = 0; K < 5; ++K)
        std::printf("kind %-16s %d\n", KindNames[K], PerKind[K]);
    const int FdsAtEnd = OpenDescriptors();
    std::printf("right %d wrong %d fds_start %d fds_end %d\n", Count - Wrong, Wrong, FdsAtStart,
                FdsAtEnd);
    // The status is 0 only when every result was right and the descriptor count did not grow.
    return Wrong == 0 && FdsAtEnd <= FdsAtStart ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    try {
        // Forked before Qt starts any thread.
        const TPortalProcess Portals;
        return Soak(argc, argv, Portals);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "kavrilo_soak: %s\n", Error.what());
        return 1;
    }
}

// Runs the real main window as the program does and makes it check COUNT times in a row
// through its own check cycle (the refresh the tray menu triggers), then reports the
// resident memory after start-up and after the checks. The settings come from the store as
// usual; the portal is given on the command line.
// Usage: kavrilo_bench_window PORTAL_URL CA_FILE [COUNT]
// Prints "rss_start_kib N", "rss_at_kib CHECKS N" every 25 checks, "rss_after_kib N",
// "checks N", "failed N".

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "ProcStats.h"
#include "UnitMain.h"
#include "Views.h"

namespace {

// The window's own event loop runs while we wait, so the worker's handed calls are served.
bool RunEventsFor(int Milliseconds, const TFormMain* Form = nullptr) {
    const QDeadlineTimer Deadline(Milliseconds);
    while (!Deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (Form != nullptr && !Form->CheckRunning() && !Form->CheckPending())
            return true;
    }
    return Form == nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrilo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Views::MainIcon())));
    if (argc < 3) {
        std::fputs("usage: kavrilo_bench_window PORTAL_URL CA_FILE [COUNT]\n", stderr);
        return 2;
    }
    const int Count = argc > 3 ? std::atoi(argv[3]) : 100;
    TFormOptions Options = TFormOptions::FromEnvironment();
    Options.Portal =
        TPortalSettings{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    TFormMain Form(Options);
    Form.AskYesNo = [](const QString&) { return false; };
    Form.ShowError = [](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); };

    int Failed = 0;
    QTimer::singleShot(0, &App, [&] {
        RunEventsFor(1000); // settle as an idle program would
        std::printf("rss_start_kib %ld\n", ResidentKiB());
        for (int I = 0; I < Count; ++I) {
            Form.ThreadInitiate();
            if (!RunEventsFor(30000, &Form) || !CurrentResult.Success) {
                ++Failed;
                std::fprintf(stderr, "check %d: %s\n", I + 1, qPrintable(CurrentResult.ErrorText));
            }
            if ((I + 1) % 25 == 0)
                std::printf("rss_at_kib %d %ld\n", I + 1, ResidentKiB());
        }
        RunEventsFor(1000);
        std::printf("rss_after_kib %ld\nchecks %d\nfailed %d\n", ResidentKiB(), Count, Failed);
        std::fflush(stdout);
        QCoreApplication::exit(Failed == 0 ? 0 : 1);
    });
    return QApplication::exec();
}

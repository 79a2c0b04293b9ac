// How long the window's thread stops answering after a check while another process (the
// sqlite3 tool) holds the history in a write transaction. A timer ticks every 5 ms on the
// window's thread; the longest gap between ticks, from the check's start until 1 s after it
// ended, is the figure. Each run starts afresh (its own folders, settings, history and
// portal); the check crosses the warning share, so warnings are remembered too.
// Usage: kavrilo_bench_busy_history [RUNS]; prints each run's longest gap and the median.

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "TestPortal.h"
#include "UnitMain.h"

namespace {

// 900 MB of a 1 GB package: past the 80 % share.
std::string Listing() {
    return "Po\xE8"
           "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
           "01.05.2026 08:00\t01.05.2026 08:20\t" +
           std::to_string(900LL * 1048576) + "\t0\t1200\t\n";
}

void Events(int Milliseconds) {
    const QDeadlineTimer Deadline(Milliseconds);
    while (!Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double OneRun(const QString& Tariffs) {
    QTemporaryDir Dir;
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", Dir.filePath(QStringLiteral("state")).toUtf8());
    QFile::copy(Tariffs, Dir.filePath(QStringLiteral("kavrilo.ini")));
    TParamData Params;
    Params.Username = QStringLiteral("ivana");
    Params.Password = QStringLiteral("tajna");
    Params.Bandwidth = QStringLiteral("ADSL 2048/384");
    Params.Package = QStringLiteral("Mali 1 GB");
    Params.NotifyFlag = true;
    Params.WarningShare = 80;
    Params.IconLineValue = 512;
    QString Error;
    SaveParams(Params, Error);

    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.Listing = Listing();
    TTestPortal Portal(Config);
    const QString State = Dir.filePath(QStringLiteral("state/kavrilo"));
    History::THistoryStore(State + QStringLiteral("/history.sqlite3")); // created, as in use

    QProcess Holder;
    Holder.start(QStringLiteral("sqlite3"), {State + QStringLiteral("/history.sqlite3")});
    Holder.waitForStarted();
    Holder.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    while (!Holder.readAllStandardOutput().contains("held") && Holder.waitForReadyRead(5000)) {
    }

    TFormOptions Options;
    Options.ProgramPath = Dir.filePath(QStringLiteral("kavrilo"));
    Options.StateFolder = State;
    Options.Portal = TPortalSettings{QString::fromStdString(Portal.BaseAddress()),
                                     QString::fromStdString(Portal.CAFile())};
    double Longest = 0;
    {
        TFormMain Form(Options);
        Form.AskYesNo = [](const QString&) { return false; };
        Form.ShowError = [](const QString&) {};
        QElapsedTimer Clock;
        QTimer Tick;
        Tick.setInterval(5);
        qint64 Last = 0;
        QObject::connect(&Tick, &QTimer::timeout, [&] {
            Longest = std::max(Longest, static_cast<double>(Clock.elapsed() - Last));
            Last = Clock.elapsed();
        });
        Clock.start();
        Tick.start();
        Form.ThreadInitiate();
        const QDeadlineTimer Deadline(120000);
        while ((Form.CheckRunning() || Form.CheckPending()) && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Events(1000);
        Tick.stop();
        Holder.write("COMMIT;\n.quit\n");
        Holder.closeWriteChannel();
        Holder.waitForFinished(5000);
    }
    return Longest;
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString Tariffs =
        QCoreApplication::applicationDirPath() + QStringLiteral("/kavrilo_bench_busy_history.ini");
    std::vector<double> Gaps;
    for (int Run = 0; Run < Runs; ++Run) {
        Gaps.push_back(OneRun(Tariffs));
        std::printf("run %d: longest stall %.0f ms\n", Run + 1, Gaps.back());
        std::fflush(stdout);
    }
    std::sort(Gaps.begin(), Gaps.end());
    std::printf("median longest stall: %.0f ms over %d runs\n", Gaps[Gaps.size() / 2], Runs);
    return 0;
}

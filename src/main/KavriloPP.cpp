// The program entry: one tray program per user, hidden at start, ended by its exit item,
// by SIGTERM or by the end of the desktop session.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "AppInfo.h"
#include "CommandLine.h"
#include "CoreDumps.h"
#include "DemoLaunch.h"
#include "DemoLayout.h"
#include "SingleInstance.h"
#include "TerminationWatch.h"
#include "Thread.h"
#include "UnitMain.h"
#include "Views.h"

namespace {

// The window speaks Croatian, so the standard buttons of message boxes do as well.
void LoadCroatianButtons(QApplication& App, QTranslator& Translator) {
    if (Translator.load(QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        App.installTranslator(&Translator);
}

int RunProgram(int& argc, char* argv[], const QString& DemoProfile) {
    QApplication App(argc, argv);
    const TCommandLine Line = ParseCommandLine(QApplication::arguments());
    if (Line.Action == TCommandAction::UsageError)
        return ReportUsageError(Line);
    // Tray hosts of the session bus show the application name as the item's title (and id);
    // the X window class follows it too. The executable's name stays the window instance.
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(DemoProfile.isEmpty() ? ApplicationTitle
                                                                  : DemonstrationTitle);
    QApplication::setDesktopFileName(QStringLiteral("kavrilo"));
    QApplication::setWindowIcon(Views::CrispIcon(Views::MainIcon()));
    // The window only hides when closed; the program ends when it closes for good.
    QApplication::setQuitOnLastWindowClosed(false);

    TSingleInstance Instance(TSingleInstance::DefaultFolder(), DemoProfile.isEmpty()
                                                                   ? QStringLiteral("kavrilo")
                                                                   : Demo::InstanceName);
    if (const std::optional<int> HandedOver = HandOverOrClaim(Instance, Line))
        return *HandedOver;

    QTranslator Translator;
    LoadCroatianButtons(App, Translator);

    std::optional<TDemoPortalProcess> DemoPortal;
    TFormOptions Options;
    if (DemoProfile.isEmpty()) {
        Options = TFormOptions::FromEnvironment();
        Options.StartDemonstration = &StartDemonstration;
    } else {
        DemoPortal.emplace(DemoProfile);
        QString Error;
        const std::optional<TPortalSettings> Portal = DemoPortal->Start(Error);
        if (!Portal) {
            // Often started from the window's button, with nowhere else to say it.
            const QString Text = QStringLiteral("Demonstracija se ne može pokrenuti: ") + Error;
            std::fprintf(stderr, "kavrilo: %s\n", Text.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, DemonstrationTitle, Text);
            return 1;
        }
        Options = DemoPortal->FormOptions(*Portal);
    }

    TFormMain FormMain(Options);
    QObject::connect(&FormMain, &TFormMain::Closed, &App, &QApplication::quit,
                     Qt::QueuedConnection);
    ConnectCommands(Instance, FormMain, Line);
    // Nothing ends in commitDataRequest: the user may still cancel the logout after it.
    TTerminationWatch Termination;
    QObject::connect(&Termination, &TTerminationWatch::TerminationRequested, &FormMain,
                     &TFormMain::MnuExitClick);
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> Answered = AnswerFlags(argc, argv))
        return *Answered;
    DisableCoreDumps(); // before the password is read into memory
    IgnoreFileSizeLimitSignal();
    const QString DemoProfile = DemoRequested(argc, argv) ? EnterDemoProfile() : QString();
    const int Code = RunProgram(argc, argv, DemoProfile);
    // A check that did not stop in time may still be inside the network libraries: their
    // static state must outlive it, so the process ends without destroying any.
    if (TThread::LeftBehind() > 0) {
        std::fflush(nullptr);
        std::_Exit(Code);
    }
    return Code;
}

// The program entry: one tray program per user, hidden at start, ended by its exit item,
// by SIGTERM or by the session manager.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include "AppInfo.h"
#include "CoreDumps.h"
#include "SingleInstance.h"
#include "TerminationWatch.h"
#include "UnitMain.h"
#include "Views.h"

namespace {

// The window speaks Croatian, so the standard buttons of message boxes do as well.
void LoadCroatianButtons(QApplication& App, QTranslator& Translator) {
    if (Translator.load(QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        App.installTranslator(&Translator);
}

} // namespace

int main(int argc, char* argv[]) {
    DisableCoreDumps(); // before the password is read into memory
    QApplication App(argc, argv);
    // Tray hosts of the session bus show the application name as the item's title (and id);
    // the X window class follows it too. The executable's name stays the window instance.
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    QApplication::setDesktopFileName(QStringLiteral("kavrilo"));
    QApplication::setWindowIcon(Views::CrispIcon(Views::MainIcon()));
    // The window only hides when closed; the program ends when it closes for good.
    QApplication::setQuitOnLastWindowClosed(false);

    TSingleInstance Instance(TSingleInstance::DefaultFolder(), QStringLiteral("kavrilo"));
    if (!Instance.Claim())
        return 0;

    QTranslator Translator;
    LoadCroatianButtons(App, Translator);

    TFormMain FormMain;
    QObject::connect(&FormMain, &TFormMain::Closed, &App, &QApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&Instance, &TSingleInstance::ShowRequested, &FormMain, &TFormMain::ShowWindow);
    TTerminationWatch Termination;
    QObject::connect(&Termination, &TTerminationWatch::TerminationRequested, &FormMain,
                     &TFormMain::MnuExitClick);
    QObject::connect(&App, &QGuiApplication::commitDataRequest, &FormMain,
                     [&FormMain](QSessionManager&) { FormMain.MnuExitClick(); });
    return QApplication::exec();
}

/*
 * Runs the demonstration: a detached `kavrilo --demo` process, a private profile of XDG folders,
 * and the portal child process whose first output line gives the portal settings. EnterDemoProfile
 * sets the environment before anything reads it. TDemoPortalProcess::Start then blocks in a local
 * event loop until the portal prints its line, and FormOptions turns that answer into the window's
 * options. The portal process lives as long as the TDemoPortalProcess object.
 */
#include "DemoLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTimer>

#include "DemoLayout.h"
#include "FileIo.h"

namespace {

// Beside the program in a build tree, in its libexec folder when installed.
QString PortalProgram() {
    // The build-tree copy is used whenever it is executable. The libexec path is returned without
    // a check; StartDemonstration tests it, and Start reports a failure to launch it.
    QString Beside =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + Demo::PortalProgram;
    if (QFileInfo(Beside).isExecutable())
        return Beside;
    return QStringLiteral(KAVRILO_LIBEXEC_DIR "/") + Demo::PortalProgram;
}

} // namespace

QString StartDemonstration() {
    const QString Portal = PortalProgram();
    if (!QFileInfo(Portal).isExecutable())
        return QStringLiteral("Demonstracija se ne može pokrenuti: nema njezina portala (%1).")
            .arg(Portal);
    // Returns as soon as the new process is launched; it does not wait for the demonstration to
    // come up. An empty result means it started.
    if (!QProcess::startDetached(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--demo"), QStringLiteral("--show"), QStringLiteral("status")}))
        return QStringLiteral("Demonstracija se ne može pokrenuti: %1 se ne pokreće.")
            .arg(QCoreApplication::applicationFilePath());
    return {};
}

QString EnterDemoProfile() {
    // A relative folder is resolved against the current directory, and cleanPath drops its "." and
    // ".." parts.
    const QString Profile =
        QDir::cleanPath(QDir::current().absoluteFilePath(Demo::DefaultProfileFolder()));
    MakePrivatePath(Demo::ConfigFolder(Profile));
    MakePrivatePath(Demo::ProgramStateFolder(Profile));
    // The variables are set only after the folders are made.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Demo::ConfigFolder(Profile)));
    qputenv("XDG_STATE_HOME", QFile::encodeName(Demo::StateFolder(Profile)));
    return Profile;
}

TDemoPortalProcess::TDemoPortalProcess(QString Profile) : Profile(std::move(Profile)) {}

TDemoPortalProcess::~TDemoPortalProcess() {
    // Closing the portal's input asks it to end. It gets one second, is then killed, and is waited
    // for one more second.
    if (!Process || Process->state() == QProcess::NotRunning)
        return;
    Process->closeWriteChannel();
    if (!Process->waitForFinished(1000))
        Process->kill();
    Process->waitForFinished(1000);
}

std::optional<TPortalSettings> TDemoPortalProcess::Start(QString& Error) {
    Process = std::make_unique<QProcess>();
    // Its messages go where the program's go.
    Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop Loop;
    QTimer Limit;
    Limit.setSingleShot(true);
    QObject::connect(&Limit, &QTimer::timeout, &Loop, &QEventLoop::quit);
    // Data without a full line keeps the loop waiting. The loop also ends on finished, on
    // errorOccurred, or when the 30 s limit runs out.
    QObject::connect(Process.get(), &QProcess::readyReadStandardOutput, &Loop, [&] {
        if (Process->canReadLine())
            Loop.quit();
    });
    QObject::connect(Process.get(), &QProcess::finished, &Loop, &QEventLoop::quit);
    QObject::connect(Process.get(), &QProcess::errorOccurred, &Loop, &QEventLoop::quit);
    Process->start(PortalProgram(), {Profile});
    // Making the keys and filling in a new profile's history take a moment.
    Limit.start(30000);
    Loop.exec();
    // No full line means the portal ended, failed or timed out. Only FailedToStart gets the
    // message that names the program; every other case gets the general one.
    if (!Process->canReadLine()) {
        Error =
            Process->state() == QProcess::NotRunning && Process->error() == QProcess::FailedToStart
                ? QStringLiteral("nema njezina portala (%1).").arg(PortalProgram())
                : QStringLiteral("njezin portal se nije pokrenuo.");
        return std::nullopt;
    }
    const QStringList Words =
        QString::fromLocal8Bit(Process->readLine()).trimmed().split(QLatin1Char('\t'));
    // The line must split into exactly two fields at a tab, the address and the CA file; any other
    // number of tabs is rejected.
    if (Words.size() != 2) {
        Error = QStringLiteral("njezin portal nije javio svoju adresu.");
        return std::nullopt;
    }
    return TPortalSettings{Words[0], Words[1]};
}

TFormOptions TDemoPortalProcess::FormOptions(const TPortalSettings& Portal) const {
    TFormOptions Options;
    Options.ProgramPath = Demo::ProgramPath(Profile);
    Options.TrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    Options.StateFolder = Demo::ProgramStateFolder(Profile);
    Options.Portal = Portal;
    // No vault: the password stays scrambled in the profile's settings file, never in the
    // user's keyring.
    Options.WatchWakeUps = true;
    Options.TrayProbe = &QSystemTrayIcon::isSystemTrayAvailable;
    Options.Demonstration = true;
    // In the demonstration the traffic is checked every minute.
    Options.CheckEvery = std::chrono::minutes{1};
    return Options;
}

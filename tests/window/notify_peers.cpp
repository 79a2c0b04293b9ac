// The peers of the notification smoke test, one per mode:
//   notifications            a notification service on the session bus; prints "ready", then
//                            "NOTIFY<tab>app<tab>summary<tab>body" per call, until killed
//   portal                   a test portal that refuses the password; prints
//                            "<base address> <CA file>", serves until SIGTERM or SIGINT
//   settings BASE CAFILE     stores a complete account checking at start against that portal

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "FakeNotifications.h"
#include "SettingsStore.h"
#include "TestPortal.h"
#include "UnitParams.h"

namespace {

// Takes the bus address from DBUS_SESSION_BUS_ADDRESS and exits with 1 when it is unset or the
// service name cannot be registered.
int Notifications(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    TFakeNotifications Service;
    const QString Address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (Address.isEmpty() || !Service.Register(Address, QStringLiteral("service"))) {
        std::cerr << "kavrilo_notify_peers: cannot own the notification service\n";
        return 1;
    }
    // std::endl flushes, so a reading script sees "ready" before any call line.
    std::cout << "ready" << std::endl;
    std::size_t Printed = 0;
    QTimer Poll;
    // Polls every 50 ms; Printed is the number of calls already written, so each call is printed
    // once and in order.
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        for (; Printed < Service.Calls.size(); ++Printed) {
            const TNotifyCall& C = Service.Calls[Printed];
            std::cout << "NOTIFY\t" << C.AppName.toStdString() << '\t' << C.Summary.toStdString()
                      << '\t' << C.Body.toStdString() << std::endl;
        }
    });
    Poll.start(50);
    return QCoreApplication::exec();
}

int Portal() {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    // The portal serves this page at login; it is the page for a refused password.
    Config.LoginPage = "<html>Lozinka je pogre\x9ana!</html>";
    sigset_t Stop;
    sigemptyset(&Stop);
    sigaddset(&Stop, SIGTERM);
    sigaddset(&Stop, SIGINT);
    // Threads inherit the signal mask they are created with, so blocking before the server starts
    // keeps SIGTERM and SIGINT pending for sigwait in every thread instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &Stop, nullptr);
    const TTestPortal Server(std::move(Config));
    std::cout << Server.BaseAddress() << ' ' << Server.CAFile() << std::endl;
    int Signal = 0;
    // Returns once a stop signal arrives; the server is then destroyed as Portal returns.
    sigwait(&Stop, &Signal);
    return 0;
}

int Settings(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    TParamData P;
    P.Username = QStringLiteral("smoke.user");
    P.Password = QStringLiteral("smoke.password");
    P.Bandwidth = QStringLiteral("ADSL 2048/384 kbit/s");
    P.Package = QStringLiteral("Obiteljski 5 GB");
    P.CheckFlag = true;
    P.CheckInterval = 60;
    P.IconLineValue = 512;
    P.NotifyFlag = true;
    P.WarningShare = 80;
    QString Error;
    // The portal address and CA file are written only after the account saved without error, into
    // the same settings file; Save's result becomes the error text.
    SaveParams(P, Error);
    if (Error.isEmpty()) {
        TRegistryFile Reg(SettingsFileName());
        const QString Key = SettingsKeyPath() + QStringLiteral("\\Application");
        Reg.WriteString(Key, QStringLiteral("PortalAddress"), QString::fromLocal8Bit(argv[2]));
        Reg.WriteString(Key, QStringLiteral("PortalCAFile"), QString::fromLocal8Bit(argv[3]));
        Error = Reg.Save();
    }
    if (!Error.isEmpty())
        std::cerr << Error.toStdString() << '\n';
    return Error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The argument counts are checked together with the mode, so the settings mode can always read
    // argv[2] and argv[3].
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "notifications" && argc == 2)
        return Notifications(argc, argv);
    if (Mode == "portal" && argc == 2)
        return Portal();
    if (Mode == "settings" && argc == 4)
        return Settings(argc, argv);
    std::cerr << "usage: kavrilo_notify_peers notifications | portal | settings BASE CAFILE\n";
    return 2;
}

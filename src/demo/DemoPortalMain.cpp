// kavrilo-demo-portal PROFILE: lays out the demonstration's profile, serves its portal on
// 127.0.0.1 and prints "<address>\t<CA file>" on one line once it listens. It ends when its
// standard input closes (the program that started it ended), on SIGTERM, SIGINT or SIGHUP,
// and with its parent.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "DemoLayout.h"
#include "DemoPortal.h"
#include "DemoProfile.h"

namespace {

void WaitForEndOfInput() {
    char Buffer[256];
    for (;;) {
        const ssize_t Read = read(STDIN_FILENO, Buffer, sizeof Buffer);
        if (Read == 0 || (Read < 0 && errno != EINTR))
            break;
    }
    kill(getpid(), SIGTERM);
}

} // namespace

int main(int argc, char* argv[]) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t Ending;
    sigemptyset(&Ending);
    for (const int Signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&Ending, Signal);
    // Every thread started from here on leaves the ending signals to sigwait below.
    pthread_sigmask(SIG_BLOCK, &Ending, nullptr);

    const QCoreApplication App(argc, argv);
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() != 2 || !QDir::isAbsolutePath(Arguments[1])) {
        std::fputs("Usage: kavrilo-demo-portal PROFILE (an absolute path)\n", stderr);
        return 2;
    }
    const QString Profile = QDir::cleanPath(Arguments[1]);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Demo::ConfigFolder(Profile)));
    qputenv("XDG_STATE_HOME", QFile::encodeName(Demo::StateFolder(Profile)));
    if (const QString Error = Demo::PrepareProfile(Profile, QDateTime::currentDateTime());
        !Error.isEmpty()) {
        std::fprintf(stderr, "kavrilo-demo-portal: %s\n", Error.toLocal8Bit().constData());
        return 1;
    }
    try {
        const TDemoPortal Portal(Profile);
        std::printf("%s\t%s\n", Portal.BaseAddress().toLocal8Bit().constData(),
                    Portal.CAFile().toLocal8Bit().constData());
        std::fflush(stdout);
        std::thread(WaitForEndOfInput).detach();
        int Signal = 0;
        sigwait(&Ending, &Signal);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "kavrilo-demo-portal: %s\n", Error.what());
        return 1;
    }
    return 0;
}

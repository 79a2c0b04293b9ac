#include "TerminationWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written only by the handler and read by the notifier: the self-pipe idiom, the one thing a
// signal handler may safely do here.
int SignalSockets[2] = {-1, -1};

void OnTerminate(int) {
    const char Byte = 1;
    [[maybe_unused]] const auto Written = ::write(SignalSockets[0], &Byte, 1);
}

} // namespace

TTerminationWatch::TTerminationWatch(QObject* Parent) : QObject(Parent) {
    // Filters run before the application's own quit handling, which closes the windows.
    if (auto* App = QCoreApplication::instance())
        App->installEventFilter(this);
    if (SignalSockets[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSockets) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(SignalSockets[1], QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, [this] {
        char Byte = 0;
        [[maybe_unused]] const auto Read = ::read(SignalSockets[1], &Byte, 1);
        emit TerminationRequested();
    });
    struct sigaction Action = {};
    Action.sa_handler = OnTerminate;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &Action, nullptr);
}

TTerminationWatch::~TTerminationWatch() {
    struct sigaction Action = {};
    Action.sa_handler = SIG_DFL;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGTERM, &Action, nullptr);
}

bool TTerminationWatch::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == QCoreApplication::instance() && Event->type() == QEvent::Quit)
        emit TerminationRequested();
    return false;
}

#include "WakeWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {
const QString NetworkService = QStringLiteral("org.freedesktop.NetworkManager");
const QString NetworkPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString NetworkInterface = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int StateTimeoutMs = 10'000;
// Far enough never to expire; should the clock be set beyond it, the timer is simply re-armed.
constexpr std::time_t ArmAhead = std::time_t{10} * 366 * 24 * 60 * 60;

// Armed on the wall clock with cancel-on-set, the timer turns readable whenever the wall
// clock moves against the monotonic one: set by hand or by time sync, and after a resume.
bool Arm(int Fd) {
    timespec Now{};
    if (::clock_gettime(CLOCK_REALTIME, &Now) != 0)
        return false;
    itimerspec When{};
    When.it_value.tv_sec = Now.tv_sec + ArmAhead;
    return ::timerfd_settime(Fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &When, nullptr) == 0;
}
} // namespace

TWakeWatch::TWakeWatch(QObject* Parent) : QObject(Parent) {
    TickTimer.setTimerType(Qt::CoarseTimer);
    connect(&TickTimer, &QTimer::timeout, this, &TWakeWatch::Tick);
    SettleTimer.setSingleShot(true);
    connect(&SettleTimer, &QTimer::timeout, this, &TWakeWatch::Woken);
}

TWakeWatch::~TWakeWatch() {
    StopWatchingClock();
}

void TWakeWatch::Start() {
    Sleep.WokeUp(Clock());
    if (!WatchClock || !WatchClockChanges())
        TickTimer.start(TickInterval);
}

void TWakeWatch::Start(const QDBusConnection& NetworkBus) {
    Start();
    FollowNetwork(NetworkBus);
}

bool TWakeWatch::WatchClockChanges() {
    ClockFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (ClockFd < 0 || !Arm(ClockFd)) {
        StopWatchingClock();
        return false;
    }
    ClockNotifier = std::make_unique<QSocketNotifier>(ClockFd, QSocketNotifier::Read);
    connect(ClockNotifier.get(), &QSocketNotifier::activated, this, &TWakeWatch::ClockChanged);
    return true;
}

void TWakeWatch::StopWatchingClock() {
    ClockNotifier.reset();
    if (ClockFd >= 0)
        ::close(ClockFd);
    ClockFd = -1;
}

void TWakeWatch::ClockChanged() {
    std::uint64_t Expired = 0;
    ssize_t Got = 0;
    do
        Got = ::read(ClockFd, &Expired, sizeof Expired);
    while (Got < 0 && errno == EINTR);
    if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // ECANCELED (the clock moved) or expired: armed again before the clocks are read, so that
    // a move in between is not lost.
    if (!Arm(ClockFd)) {
        StopWatchingClock();
        TickTimer.start(TickInterval);
    }
    Tick();
}

void TWakeWatch::Tick() {
    if (Sleep.WokeUp(Clock()))
        Soon();
}

void TWakeWatch::FollowNetwork(const QDBusConnection& Bus) {
    if (!Bus.isConnected())
        return;
    // Named by its service, the signal is taken only from the name's owner.
    if (!QDBusConnection(Bus).connect(NetworkService, NetworkPath, NetworkInterface,
                                      QStringLiteral("StateChanged"), this,
                                      SLOT(NetworkStateChanged(uint))))
        return;
    QDBusMessage Get = QDBusMessage::createMethodCall(
        NetworkService, NetworkPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    Get << NetworkInterface << QStringLiteral("State");
    auto* Call = new QDBusPendingCallWatcher(Bus.asyncCall(Get, StateTimeoutMs), this);
    connect(Call, &QDBusPendingCallWatcher::finished, this, &TWakeWatch::StateRead);
}

void TWakeWatch::StateRead(QDBusPendingCallWatcher* Call) {
    Call->deleteLater();
    const QDBusPendingReply<QDBusVariant> Reply = *Call;
    if (Reply.isError())
        return; // no NetworkManager: nothing to follow
    const QVariant State = Reply.value().variant();
    if (State.metaType().id() != QMetaType::UInt)
        return;
    Following = true;
    // A change signalled meanwhile is newer than this answer.
    if (!Online)
        Online = State.toUInt() == NetworkOnlineState;
}

void TWakeWatch::NetworkStateChanged(uint State) {
    Following = true;
    const bool Now = State == NetworkOnlineState;
    // Online from a state not known yet is no return of the network.
    if (Now && Online == false)
        NetworkOnline();
    Online = Now;
}

void TWakeWatch::NetworkOnline() {
    Soon();
}

void TWakeWatch::Soon() {
    // A wake-up often brings the network back too: one pause, one signal.
    if (!SettleTimer.isActive())
        SettleTimer.start(SettleDelay);
}

TLateTray::TLateTray(std::function<bool()> Probe, std::chrono::milliseconds Poll,
                     std::chrono::milliseconds Window, QObject* Parent)
    : QObject(Parent), Probe(std::move(Probe)), Until(std::chrono::steady_clock::now() + Window) {
    PollTimer.setTimerType(Qt::CoarseTimer);
    connect(&PollTimer, &QTimer::timeout, this, [this] {
        if (this->Probe && this->Probe()) {
            PollTimer.stop();
            emit Appeared();
        } else if (std::chrono::steady_clock::now() >= Until) {
            PollTimer.stop();
        }
    });
    PollTimer.start(Poll);
}

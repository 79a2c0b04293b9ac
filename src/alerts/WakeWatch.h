#pragma once
// Tells when the machine has woken from a suspend or the network has come back, once per
// such event and after a short pause for the network to settle. Without a tick of its own:
// the kernel reports a set wall clock and a resume (both move it against the monotonic
// clock), and NetworkManager its state on the system bus. Where the clock cannot be watched
// so, a tick compares the two clocks instead.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "CheckSchedule.h"

class QDBusConnection;
class QDBusPendingCallWatcher;
class QSocketNotifier;

class TWakeWatch : public QObject {
    Q_OBJECT
public:
    explicit TWakeWatch(QObject* Parent = nullptr);
    ~TWakeWatch() override;

    std::function<TClockReading()> Clock = TClockReading::Now;
    std::chrono::milliseconds TickInterval{10'000}; // the fallback tick's
    std::chrono::milliseconds SettleDelay{3'000};
    bool WatchClock = true; // false: the tick, as where the kernel cannot report clock changes

    // NetworkManager's state that counts as online (connected to the internet).
    static constexpr uint NetworkOnlineState = 70;

    // Watches the clock; with a bus, also follows NetworkManager's state on it.
    void Start();
    void Start(const QDBusConnection& NetworkBus);
    // True once NetworkManager answered on the bus.
    bool FollowsNetwork() const { return Following; }
    bool Ticks() const { return TickTimer.isActive(); }
    // The timer the kernel cancels when the clock moves; -1 while the tick stands in.
    int ClockWatchFd() const { return ClockFd; }

private:
    void Soon();
    bool WatchClockChanges();
    void ClockChanged();
    void StopWatchingClock();
    void FollowNetwork(const QDBusConnection& Bus);
    void StateRead(QDBusPendingCallWatcher* Call);

    QTimer TickTimer;
    QTimer SettleTimer;
    TSleepDetector Sleep;
    int ClockFd = -1;
    std::unique_ptr<QSocketNotifier> ClockNotifier;
    bool Following = false;
    std::optional<bool> Online; // unknown until NetworkManager tells

signals:
    void Woken(); // a wake-up or the network back: worth a look at the schedule

public slots:
    void Tick();
    void NetworkOnline();

private slots: // by name: the bus's signal connects through SLOT()
    void NetworkStateChanged(uint State);
};

// Watches for a tray that appears after the program, for a while after start.
class TLateTray : public QObject {
    Q_OBJECT
public:
    TLateTray(std::function<bool()> Probe, std::chrono::milliseconds Poll,
              std::chrono::milliseconds Window, QObject* Parent = nullptr);

signals:
    void Appeared();

private:
    std::function<bool()> Probe;
    QTimer PollTimer;
    std::chrono::steady_clock::time_point Until;
};

#pragma once
// Tells when the machine has woken from a suspend or the network has come back, once per
// such event and after a short pause for the network to settle. Wake-ups are seen by the
// clock jump; reachability by QNetworkInformation where a backend is present.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

#include "CheckSchedule.h"

class TWakeWatch : public QObject {
    Q_OBJECT
public:
    explicit TWakeWatch(QObject* Parent = nullptr);

    std::function<TClockReading()> Clock = TClockReading::Now;
    std::chrono::milliseconds TickInterval{10'000};
    std::chrono::milliseconds SettleDelay{3'000};

    // Starts the clock tick, and follows the network when a backend can be loaded.
    void Start(bool FollowNetwork);
    bool FollowsNetwork() const { return Following; }

signals:
    void Woken(); // a wake-up or the network back: worth a look at the schedule

public slots:
    void Tick();
    void NetworkOnline(); // also called by the reachability watch

private:
    void Soon();

    QTimer TickTimer;
    QTimer SettleTimer;
    TSleepDetector Sleep;
    bool Following = false;
    bool WasOnline = true;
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

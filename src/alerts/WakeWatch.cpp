#include "WakeWatch.h"

#include <QNetworkInformation>

TWakeWatch::TWakeWatch(QObject* Parent) : QObject(Parent) {
    TickTimer.setTimerType(Qt::CoarseTimer);
    connect(&TickTimer, &QTimer::timeout, this, &TWakeWatch::Tick);
    SettleTimer.setSingleShot(true);
    connect(&SettleTimer, &QTimer::timeout, this, &TWakeWatch::Woken);
}

void TWakeWatch::Start(bool FollowNetwork) {
    Sleep.WokeUp(Clock());
    TickTimer.start(TickInterval);
    if (!FollowNetwork || !QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* Info = QNetworkInformation::instance();
    if (Info == nullptr)
        return;
    Following = true;
    WasOnline = Info->reachability() == QNetworkInformation::Reachability::Online;
    connect(Info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability Now) {
                const bool Online = Now == QNetworkInformation::Reachability::Online;
                if (Online && !WasOnline)
                    NetworkOnline();
                WasOnline = Online;
            });
}

void TWakeWatch::Tick() {
    if (Sleep.WokeUp(Clock()))
        Soon();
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

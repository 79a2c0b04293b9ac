#pragma once
// Takes one publication's messages to an MQTT broker: one short connection per check,
// everything retained. No will: the availability says whether the figures are fresh, which a
// connection cut after the state was sent does not change.

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

#include "MqttMessages.h"

inline constexpr std::chrono::milliseconds DefaultMqttTimeout{10000};

struct TMqttSettings {
    QString Address; // mqtt://host[:port] or mqtts://host[:port]
    QString User;    // empty: no user name or password is sent
    QString Password;
    QString CAFile; // mqtts: the broker's CA (PEM), trusted besides the system's
};

class TMqttPublisher {
public:
    explicit TMqttPublisher(TMqttSettings Settings,
                            std::chrono::milliseconds Timeout = DefaultMqttTimeout)
        : Settings(std::move(Settings)), Timeout(Timeout) {}

    // Connects, publishes Messages in their order, retained at QoS 1, waits until the broker
    // has taken each one and disconnects, all within the timeout. Blocks its caller: never
    // call it on the GUI thread. Empty on success, else why (never the password). Cancelled
    // or a stop asked of this thread (ThreadStop.h), looked at between steps, ends it early.
    QString Publish(const std::vector<TMqttMessage>& Messages,
                    const std::function<bool()>& Cancelled = {}) const;

private:
    TMqttSettings Settings;
    std::chrono::milliseconds Timeout;
};

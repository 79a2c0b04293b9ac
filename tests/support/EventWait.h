#pragma once
// Tests wait on what they expect, with the event loop running meanwhile: a slow machine makes
// them slower, never wrong.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace TestWait {

// Until Done holds or For has passed; whether Done holds.
inline bool WaitFor(const std::function<bool()>& Done,
                    std::chrono::milliseconds For = std::chrono::seconds(5)) {
    const QDeadlineTimer Deadline(For);
    while (!Done() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
}

// The whole of For: for what must not happen in that time.
inline void Spin(std::chrono::milliseconds For) {
    const QDeadlineTimer Deadline(For);
    while (!Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace TestWait

#pragma once
// What the portal session hands to an observer after each request: the conversation as it
// went over the wire, for a report the user can send. Nothing is recorded without one.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

struct TPortalExchange {
    // One request and its answer; a followed redirect adds one each.
    struct THop {
        QByteArray RequestHead;  // request line and headers as sent
        QByteArray ResponseHead; // status line and headers as received
    };
    QByteArray Method;                                   // "GET" or "POST"
    QByteArray Url;                                      // as asked for, before any redirect
    std::vector<std::pair<QByteArray, QByteArray>> Form; // a POST's fields, values as sent
    std::vector<THop> Hops;
    QByteArray Body; // the last answer's, as far as it came
    QString Error;   // why the request failed; empty when it did not
};

class TPortalRecorder {
public:
    virtual ~TPortalRecorder() = default;
    // On the check's own thread, once per request, whether it succeeded or not.
    virtual void Record(TPortalExchange Exchange) = 0;
};

#pragma once
// One check's HTTPS session with the portal: a single libcurl handle reused for every
// request, its own in-memory cookie engine, verification always on, bounded in time and size.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ThreadResult.h"

class TPortalRecorder;

// A failure of the conversation; what() is the message for the user (UTF-8).
class ECheckError : public std::runtime_error {
public:
    explicit ECheckError(const char* Message, TFailureKind Kind = TFailureKind::Portal)
        : std::runtime_error(Message), Kind(Kind) {}
    explicit ECheckError(const QString& Message, TFailureKind Kind = TFailureKind::Portal)
        : std::runtime_error(Message.toStdString()), Kind(Kind) {}
    TFailureKind Kind;
};

struct TPortalLimits {
    std::chrono::milliseconds ConnectTimeout{30'000};
    std::chrono::seconds StallTimeout{60};
    std::chrono::steady_clock::time_point Deadline; // of the whole check
    std::int64_t MaxBodyBytes = std::int64_t{16} * 1024 * 1024;
};

// The message of a failed transfer: a Croatian sentence the user can act on where the cause
// is a common one, followed by libcurl's own text in parentheses for support. RefusedTarget
// is where a refused redirect pointed, if known.
QString TransferErrorText(int CurlCode, const QString& CurlText, const QString& RefusedTarget = {});

// Form fields in the order they are sent; values are the bytes on the wire.
using TFormFields = std::vector<std::pair<QByteArray, QByteArray>>;

class TPortalSession {
public:
    TPortalSession(const QString& UserAgent, const QString& CAFile, const TPortalLimits& Limits,
                   std::function<bool()> ShouldAbort);
    ~TPortalSession();
    TPortalSession(const TPortalSession&) = delete;
    TPortalSession& operator=(const TPortalSession&) = delete;

    // The final (after redirects) body of a successful answer; throws ECheckError.
    QByteArray Get(const QString& Url);
    QByteArray PostMultipart(const QString& Url, const TFormFields& Fields);

    // Every request from now on is handed to Recorder as well (null: none, the default).
    void SetRecorder(TPortalRecorder* Recorder);

    struct TState; // what the transfer callbacks see

private:
    QByteArray Perform(const QString& Url);
    QByteArray PerformRecorded(const QString& Url);

    std::unique_ptr<TState> State;
};

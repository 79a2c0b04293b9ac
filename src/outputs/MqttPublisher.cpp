/*
 * Sends one publication through libmosquitto, reached via the TMosquittoApi table, with the
 * library's loop turned on the calling thread. Publish parses the address, builds a TConnection
 * that owns the client and one deadline, and registers callbacks that write into the connection's
 * TSession. It sets credentials and TLS, starts an asynchronous connect and turns the loop with
 * Step until the broker answers. It then queues every message and turns the loop until each
 * message id is acknowledged. Step alone checks cancellation, a thread stop and the deadline.
 */
#include "MqttPublisher.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "MosquittoApi.h"
#include "MqttAddress.h"
#include "ThreadStop.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr int KeepAliveSeconds = 60;
constexpr int QosAtLeastOnce = 1;
// Between looks at Cancelled and StopRequested: a program's end waits for no more.
constexpr std::chrono::milliseconds LongestWait{50};

// What the library's callbacks tell, on the publishing thread itself.
struct TSession {
    int Connack = -1; // the broker's answer to the connection; -1 none yet
    // Message ids queued but not yet acknowledged; the publish callback removes each one as its
    // acknowledgement arrives.
    std::set<int> Unacknowledged;
    QString LastError; // the library's latest error line (TLS: OpenSSL's reason)
};

// The library hands back the user pointer given to New, which is the connection's Session.
TSession& SessionOf(void* Object) {
    return *static_cast<TSession*>(Object);
}

class TConnection {
public:
    // The deadline starts at construction and covers connecting and every acknowledgement. Session
    // is declared before Client, so it exists when New receives its address and is destroyed after
    // the client. Cancelled is held by reference and must outlive the connection.
    TConnection(const TMosquittoApi& Api, const QString& Address, std::chrono::milliseconds Timeout,
                const std::function<bool()>& Cancelled)
        : Api(Api), Address(Address), Timeout(Timeout), Deadline(TClock::now() + Timeout),
          Cancelled(Cancelled), Client(Api.New(nullptr, true, &Session), Api.Destroy) {}

    mosquitto* Get() const { return Client.get(); }
    TSession Session;

    QString Failed(const QString& Why) const {
        return QStringLiteral("MQTT %1: %2").arg(Address, Why);
    }

    // The library's reason for Code, with errno for a failed system call.
    QString Reason(int Code) const {
        // errno is saved before anything else can change it.
        const int Errno = errno;
        QString Text = Code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(Errno))
                                              : QString::fromUtf8(Api.Strerror(Code));
        if (Code == MOSQ_ERR_TLS && !Session.LastError.isEmpty())
            Text += QLatin1Char(' ') + Session.LastError;
        return Text;
    }

    // One turn of the library's loop; empty while all is well.
    QString Step() {
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        // Cancellation is checked before the deadline, so a cancelled publication says so even
        // when time has also run out.
        if ((Cancelled && Cancelled()) || StopRequested())
            return Failed(QStringLiteral("objava prekinuta"));
        if (Left.count() <= 0)
            return Failed(QStringLiteral("posrednik nije odgovorio u %1 s")
                              .arg(QString::number(static_cast<double>(Timeout.count()) / 1000.0)
                                       .replace(QLatin1Char('.'), QLatin1Char(','))));
        // Waits at most 50 ms and never past the deadline; e.g. with 120 ms left it waits 50, with
        // 30 ms left it waits 30. It handles at most one packet per turn.
        const int Code = Api.Loop(Get(), static_cast<int>(std::min(Left, LongestWait).count()), 1);
        // A loop error after a refusing CONNACK is not reported here; the caller reports the
        // refusal with the broker's reason instead.
        if (Code == MOSQ_ERR_SUCCESS || Session.Connack > 0)
            return {};
        return Failed(QStringLiteral("veza nije uspjela (%1)").arg(Reason(Code)));
    }

private:
    const TMosquittoApi& Api;
    QString Address;
    std::chrono::milliseconds Timeout;
    TClock::time_point Deadline;
    const std::function<bool()>& Cancelled;
    std::unique_ptr<mosquitto, decltype(&::mosquitto_destroy)> Client;
};

void WatchSession(const TMosquittoApi& Api, mosquitto* Client) {
    // The callbacks run inside Api.Loop on this same thread, so TSession is never touched
    // concurrently.
    Api.ConnectCallbackSet(
        Client, [](mosquitto*, void* Object, int Code) { SessionOf(Object).Connack = Code; });
    Api.PublishCallbackSet(Client, [](mosquitto*, void* Object, int Mid) {
        SessionOf(Object).Unacknowledged.erase(Mid);
    });
    Api.LogCallbackSet(Client, [](mosquitto*, void* Object, int Level, const char* Text) {
        // Only error-level log lines are kept, and each replaces the previous one.
        if ((Level & MOSQ_LOG_ERR) != 0)
            SessionOf(Object).LastError = QString::fromUtf8(Text);
    });
}

} // namespace

QString TMqttPublisher::Publish(const std::vector<TMqttMessage>& Messages,
                                const std::function<bool()>& Cancelled) const {
    QString Error;
    const auto Address = ParseMqttAddress(Settings.Address, Error);
    if (!Address)
        return QStringLiteral("MQTT %1: %2").arg(Settings.Address, Error);
    const TMosquittoApi& Api = MosquittoApi();
    if (!Api.Error.isEmpty())
        return QStringLiteral("MQTT: biblioteka libmosquitto nije dostupna (%1)").arg(Api.Error);

    TConnection C(Api, Settings.Address, Timeout, Cancelled);
    if (C.Get() == nullptr)
        return C.Failed(C.Reason(MOSQ_ERR_ERRNO));
    WatchSession(Api, C.Get());
    if (!Settings.User.isEmpty() &&
        Api.UsernamePwSet(C.Get(), Settings.User.toUtf8().constData(),
                          Settings.Password.isEmpty()
                              ? nullptr
                              : Settings.Password.toUtf8().constData()) != MOSQ_ERR_SUCCESS)
        return C.Failed(QStringLiteral("neispravno korisničko ime"));
    if (Address->Tls) {
        // Readability is checked first, so an unreadable file and a file the library rejects both
        // give the message naming the file.
        if (!Settings.CAFile.isEmpty() &&
            (!QFileInfo(Settings.CAFile).isReadable() ||
             Api.TlsSet(C.Get(), QFile::encodeName(Settings.CAFile).constData(), nullptr, nullptr,
                        nullptr, nullptr) != MOSQ_ERR_SUCCESS))
            return C.Failed(
                QStringLiteral("CA datoteka %1 ne može se pročitati").arg(Settings.CAFile));
        // The system's certificates are trusted too, with or without a CA file.
        Api.IntOption(C.Get(), MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }

    const int Started = Api.ConnectAsync(C.Get(), Address->Host.toUtf8().constData(), Address->Port,
                                         KeepAliveSeconds);
    if (Started != MOSQ_ERR_SUCCESS)
        return C.Failed(QStringLiteral("veza nije uspjela (%1)").arg(C.Reason(Started)));
    // Connack stays -1 until the connect callback fires inside Step.
    while (C.Session.Connack < 0)
        if (QString Failed = C.Step(); !Failed.isEmpty())
            return Failed;
    if (C.Session.Connack != 0)
        return C.Failed(QStringLiteral("posrednik je odbio vezu (%1)")
                            .arg(QString::fromUtf8(Api.ConnackString(C.Session.Connack))));

    for (const TMqttMessage& Message : Messages) {
        int Mid = 0;
        const int Code = Api.Publish(C.Get(), &Mid, Message.Topic.constData(),
                                     static_cast<int>(Message.Payload.size()),
                                     Message.Payload.constData(), QosAtLeastOnce, true);
        if (Code != MOSQ_ERR_SUCCESS)
            return C.Failed(QStringLiteral("objava nije uspjela (%1)").arg(C.Reason(Code)));
        // The id is recorded right after queueing; its acknowledgement can only arrive in a later
        // loop turn on this thread, so none is missed.
        C.Session.Unacknowledged.insert(Mid);
    }
    while (!C.Session.Unacknowledged.empty())
        if (QString Failed = C.Step(); !Failed.isEmpty())
            return Failed;
    // Reached only on success; early returns leave TConnection to destroy the client without a
    // disconnect.
    Api.Disconnect(C.Get());
    return {};
}

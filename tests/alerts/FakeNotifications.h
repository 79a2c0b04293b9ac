#pragma once
// A notification service for tests: owns org.freedesktop.Notifications on a bus of the
// test's own, records every Notify call and can play the user's click.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

struct TNotifyCall {
    QString AppName;
    uint ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout = 0;
};

class TFakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<TNotifyCall> Calls;

    TFakeNotifications() = default;
    TFakeNotifications(const TFakeNotifications&) = delete;
    TFakeNotifications& operator=(const TFakeNotifications&) = delete;
    ~TFakeNotifications() override {
        if (!Bus)
            return;
        // The name goes with the service, so that the next test starts without one.
        const QString Name = Bus->name();
        Bus.reset();
        QDBusConnection::disconnectFromBus(Name);
    }

    // On its own connection to Address but without the service's name: a peer that only
    // pretends to be the service.
    bool Connect(const QString& Address, const QString& ConnectionName) {
        Bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(Address, ConnectionName));
        return Bus->isConnected();
    }

    // Registers on its own connection to Address; false when the name could not be taken.
    bool Register(const QString& Address, const QString& ConnectionName) {
        return Connect(Address, ConnectionName) &&
               Bus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                   QDBusConnection::ExportAllSlots) &&
               Bus->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    void Click(uint Id, const QString& Action = QStringLiteral("default")) {
        Emit(QStringLiteral("ActionInvoked"), {Id, Action});
    }
    void Close(uint Id) { Emit(QStringLiteral("NotificationClosed"), {Id, uint{2}}); }

public slots:
    uint Notify(const QString& AppName, uint ReplacesId, const QString& AppIcon,
                const QString& Summary, const QString& Body, const QStringList& Actions,
                const QVariantMap& Hints, int Timeout) {
        Calls.push_back({AppName, ReplacesId, AppIcon, Summary, Body, Actions, Hints, Timeout});
        return static_cast<uint>(Calls.size()) + 100;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    void Emit(const QString& Name, const QVariantList& Arguments) {
        QDBusMessage Signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), Name);
        Signal.setArguments(Arguments);
        Bus->send(Signal);
    }

    std::unique_ptr<QDBusConnection> Bus;
};

// A session bus of the test's own: dbus-daemon started and stopped with this object.
class TPrivateBus {
public:
    TPrivateBus() {
        const QString Daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (Daemon.isEmpty())
            return;
        Process.start(Daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!Process.waitForStarted(5000))
            return;
        while (!Process.canReadLine() && Process.waitForReadyRead(5000)) {
        }
        Address = QString::fromUtf8(Process.readLine()).trimmed();
    }
    ~TPrivateBus() {
        Process.terminate();
        Process.waitForFinished(2000);
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    QString Address; // empty when no daemon could be started

private:
    QProcess Process;
};

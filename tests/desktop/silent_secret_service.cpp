// A Secret Service that takes every call and never answers: what a hung keyring looks like
// from the program's side. Prints "ready" once it owns the service name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdio>
#include <vector>

namespace {

class TSilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection&) override {
        Held.push_back(Message); // taken, so the bus sends no error either
        return true;
    }

private:
    std::vector<QDBusMessage> Held;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    QDBusConnection Bus = QDBusConnection::sessionBus();
    TSilentService Service;
    if (!Bus.registerVirtualObject(QStringLiteral("/"), &Service, QDBusConnection::SubPath) ||
        !Bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "silent_secret_service: %s\n", qPrintable(Bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

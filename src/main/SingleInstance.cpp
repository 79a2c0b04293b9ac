#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr int AskTimeoutMs = 2000;
const QByteArray ShowCommand = QByteArrayLiteral("show\n");
} // namespace

TSingleInstance::TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent)
    : QObject(Parent), LockPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".lock")),
      SocketPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".socket")) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool TSingleInstance::Claim() {
    QDir().mkpath(QFileInfo(LockPath).absolutePath());
    Lock = std::make_unique<QLockFile>(LockPath);
    // A lock left by a process that died is taken over; a live one never goes stale.
    Lock->setStaleLockTime(0);
    if (!Lock->tryLock(0)) {
        if (Lock->error() == QLockFile::LockFailedError) {
            Lock.reset();
            AskRunningToShow();
            return false;
        }
        // The lock cannot be made at all (unwritable folder): run rather than refuse.
        Lock.reset();
        return true;
    }
    // Only the lock holder listens, so a socket left behind by a crash is safe to replace.
    QLocalServer::removeServer(SocketPath);
    Server = std::make_unique<QLocalServer>();
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* Socket = Server->nextPendingConnection()) {
            connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
            connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] {
                if (Socket->readAll().contains(ShowCommand))
                    emit ShowRequested();
            });
        }
    });
    Server->listen(SocketPath);
    return true;
}

bool TSingleInstance::AskRunningToShow() const {
    // The running one may still be starting: retry until it listens, but not for long.
    const QDeadlineTimer Deadline(AskTimeoutMs);
    while (!Deadline.hasExpired()) {
        QLocalSocket Socket;
        Socket.connectToServer(SocketPath);
        if (Socket.waitForConnected(static_cast<int>(Deadline.remainingTime()))) {
            Socket.write(ShowCommand);
            const bool Sent =
                Socket.waitForBytesWritten(static_cast<int>(Deadline.remainingTime()));
            Socket.disconnectFromServer();
            return Sent;
        }
        QThread::msleep(50);
    }
    return false;
}

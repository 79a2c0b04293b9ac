#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {
constexpr int AskTimeoutMs = 2000;
// A client that connects and says nothing is not kept waiting on.
constexpr int IdleConnectionMs = 2000;
const QByteArray ShowLine = QByteArrayLiteral("show\n");
} // namespace

TSingleInstance::TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent)
    : QObject(Parent), LockPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".lock")),
      SocketPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".socket")) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool TSingleInstance::Claim() {
    return ClaimOrHand(ShowLine) == TClaim::First;
}

TSingleInstance::TClaim TSingleInstance::ClaimOrHand(const QByteArray& Line) {
    QDir().mkpath(QFileInfo(LockPath).absolutePath());
    Lock = std::make_unique<QLockFile>(LockPath);
    // A lock left by a process that died is taken over; a live one never goes stale.
    Lock->setStaleLockTime(0);
    if (!Lock->tryLock(0)) {
        if (Lock->error() == QLockFile::LockFailedError) {
            Lock.reset();
            return HandTo(Line) ? TClaim::HandedOver : TClaim::Unreachable;
        }
        // The lock cannot be made at all (unwritable folder): run rather than refuse.
        Lock.reset();
        return TClaim::First;
    }
    // Only the lock holder listens, so a socket left behind by a crash is safe to replace.
    QLocalServer::removeServer(SocketPath);
    Server = std::make_unique<QLocalServer>();
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* Socket = Server->nextPendingConnection())
            Accept(Socket);
    });
    Server->listen(SocketPath);
    return TClaim::First;
}

// One line per connection; anything longer, or nothing at all for a while, is dropped.
void TSingleInstance::Accept(QLocalSocket* Socket) {
    connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    QTimer::singleShot(IdleConnectionMs, Socket, [Socket] { Socket->abort(); });
    connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] {
        if (!Socket->canReadLine()) {
            if (Socket->bytesAvailable() > MaxLine)
                Socket->abort();
            return;
        }
        QByteArray Line = Socket->readLine(MaxLine + 1);
        Socket->disconnectFromServer();
        if (!Line.endsWith('\n'))
            return;
        Line.chop(1);
        if (Line == "show")
            emit ShowRequested();
        emit CommandReceived(Line);
    });
}

bool TSingleInstance::HandTo(const QByteArray& Line) const {
    // The running one may still be starting: retry until it listens, but not for long.
    const QDeadlineTimer Deadline(AskTimeoutMs);
    while (!Deadline.hasExpired()) {
        QLocalSocket Socket;
        Socket.connectToServer(SocketPath);
        if (Socket.waitForConnected(static_cast<int>(Deadline.remainingTime()))) {
            Socket.write(Line);
            const bool Sent =
                Socket.waitForBytesWritten(static_cast<int>(Deadline.remainingTime()));
            Socket.disconnectFromServer();
            return Sent;
        }
        QThread::msleep(50);
    }
    return false;
}

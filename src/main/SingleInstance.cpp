#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int AskTimeoutMs = 2000;
constexpr int RetryPauseMs = 50;
// A client that connects and says nothing is not kept waiting on.
constexpr int IdleConnectionMs = 2000;
// Out of descriptors: accepting is paused rather than retried in a busy loop.
constexpr int AcceptPauseMs = 100;
// Connections accepted in one go; the rest are taken on the next turn of the event loop, so
// the peers already held get to be read in between.
constexpr int AcceptBatch = 16;
const QByteArray ShowLine = QByteArrayLiteral("show\n");
// The running program's answer once it took a command.
const QByteArray TakenLine = QByteArrayLiteral("ok\n");

class TFd {
public:
    explicit TFd(int Fd = -1) : Fd(Fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& Other) noexcept : Fd(Other.Release()) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd& operator=(TFd&&) = delete;
    int Get() const { return Fd; }
    int Release() { return std::exchange(Fd, -1); }
    void Reset() {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

private:
    int Fd;
};

// None when the path does not fit: cut short it would name another file.
std::optional<sockaddr_un> UnixAddress(const QString& Path) {
    const QByteArray Native = QFile::encodeName(Path);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Native.isEmpty() || Native.contains('\0') ||
        static_cast<std::size_t>(Native.size()) >= sizeof(Address.sun_path))
        return std::nullopt;
    std::memcpy(Address.sun_path, Native.constData(), static_cast<std::size_t>(Native.size()));
    return Address;
}

const sockaddr* Generic(const sockaddr_un& Address) {
    return reinterpret_cast<const sockaddr*>(&Address);
}

void WarnNoSocket(const QString& Path, const char* Why) {
    qWarning("kavrilo: no command socket at %s: %s", qPrintable(Path), Why);
}

int Milliseconds(const QDeadlineTimer& Deadline) {
    return static_cast<int>(std::max<qint64>(Deadline.remainingTime(), 0));
}

// False when the deadline passed first; a failed socket counts as ready, and the call that
// follows tells the failure.
bool WaitReady(int Fd, short Events, const QDeadlineTimer& Deadline) {
    for (;;) {
        pollfd Poll{Fd, Events, 0};
        const int Ready = ::poll(&Poll, 1, Milliseconds(Deadline));
        if (Ready > 0)
            return true;
        if (Ready == 0 || errno != EINTR)
            return false;
    }
}

// A connected socket, or none while nobody listens (yet).
TFd ConnectTo(const sockaddr_un& Address, const QDeadlineTimer& Deadline) {
    TFd Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (Fd.Get() < 0)
        return TFd();
    if (::connect(Fd.Get(), Generic(Address), sizeof Address) == 0)
        return Fd;
    if (errno != EINPROGRESS || !WaitReady(Fd.Get(), POLLOUT, Deadline))
        return TFd();
    int Error = 0;
    socklen_t Size = sizeof Error;
    if (::getsockopt(Fd.Get(), SOL_SOCKET, SO_ERROR, &Error, &Size) != 0 || Error != 0)
        return TFd();
    return Fd;
}

bool SendAll(int Fd, const QByteArray& Data, const QDeadlineTimer& Deadline) {
    qsizetype Done = 0;
    while (Done < Data.size()) {
        const ssize_t Sent = ::send(Fd, Data.constData() + Done,
                                    static_cast<std::size_t>(Data.size() - Done), MSG_NOSIGNAL);
        if (Sent > 0)
            Done += Sent;
        else if (Sent < 0 && errno == EINTR)
            continue;
        else if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitReady(Fd, POLLOUT, Deadline))
                return false;
        } else
            return false;
    }
    return true;
}

// The running program's answer; silence until the deadline or a close without it is a
// command not taken.
bool Taken(int Fd, const QDeadlineTimer& Deadline) {
    QByteArray Reply;
    char Chunk[16];
    for (;;) {
        const ssize_t Got = ::recv(Fd, Chunk, sizeof Chunk, 0);
        if (Got > 0) {
            Reply.append(Chunk, Got);
            if (Reply.contains('\n') || Reply.size() >= TakenLine.size())
                return Reply == TakenLine;
            continue;
        }
        const bool Later =
            Got < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                           WaitReady(Fd, POLLIN, Deadline)));
        if (!Later)
            return false;
    }
}

bool FromThisUser(int Fd) {
    ucred Peer{};
    socklen_t Size = sizeof Peer;
    return ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Peer, &Size) == 0 && Size == sizeof Peer &&
           Peer.uid == ::geteuid();
}

// One accepted connection: reads one line, carries it out, answers that it was taken and
// closes; too long, ended early or silent for too long, it closes without an answer.
class TCommandPeer : public QObject {
public:
    TCommandPeer(int Fd, QObject* Parent, std::function<void(const QByteArray&)> OnLine)
        : QObject(Parent), Fd(Fd), OnLine(std::move(OnLine)), Notifier(Fd, QSocketNotifier::Read) {
        connect(&Notifier, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(IdleConnectionMs, this, [this] { Close(); });
    }
    ~TCommandPeer() override { CloseFd(); }
    TCommandPeer(const TCommandPeer&) = delete;
    TCommandPeer& operator=(const TCommandPeer&) = delete;

    // Whatever has arrived so far; the line is often there by the time the peer is accepted.
    void Read() {
        if (Fd < 0)
            return;
        char Chunk[TSingleInstance::MaxLine + 1];
        for (;;) {
            // Never more than one line's worth: what follows the line is not read at all.
            const std::size_t Room = sizeof Chunk - static_cast<std::size_t>(Buffer.size());
            const ssize_t Got = ::read(Fd, Chunk, Room);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (Got <= 0)
                return Close();
            const qsizetype Start = Buffer.size();
            Buffer.append(Chunk, Got);
            const qsizetype End = Buffer.indexOf('\n', Start);
            if (End >= 0)
                return Take(Buffer.left(End));
            if (Buffer.size() > TSingleInstance::MaxLine)
                return Close();
        }
    }

private:
    void Take(const QByteArray& Line) {
        Notifier.setEnabled(false);
        const QPointer<TCommandPeer> Alive(this);
        OnLine(Line);
        if (!Alive)
            return;
        // The peer's buffer is empty, so the short answer fits; a peer gone already misses it.
        (void)::send(Fd, TakenLine.constData(), static_cast<std::size_t>(TakenLine.size()),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
        Close();
    }

    void Close() {
        CloseFd();
        deleteLater();
    }

    // At once, not at the deferred deletion: descriptors are what a crowd of peers uses up.
    void CloseFd() {
        if (Fd < 0)
            return;
        Notifier.setEnabled(false);
        ::close(std::exchange(Fd, -1));
    }

    int Fd;
    std::function<void(const QByteArray&)> OnLine;
    QSocketNotifier Notifier;
    QByteArray Buffer;
};
} // namespace

TSingleInstance::TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent)
    : QObject(Parent), LockPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".lock")),
      SocketPath(Folder + QLatin1Char('/') + Name + QStringLiteral(".socket")) {}

TSingleInstance::~TSingleInstance() {
    StopListening();
}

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
    Listen();
    return TClaim::First;
}

void TSingleInstance::Listen() {
    const std::optional<sockaddr_un> Address = UnixAddress(SocketPath);
    if (!Address)
        return WarnNoSocket(SocketPath, "the path is too long for a socket");
    TFd Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (Fd.Get() < 0)
        return WarnNoSocket(SocketPath, std::strerror(errno));
    // The file takes the socket's mode when bound: private from its first moment, whatever
    // the umask. Where the mode cannot be set beforehand it is set right after.
    const bool Private = ::fchmod(Fd.Get(), S_IRUSR | S_IWUSR) == 0;
    // Only the lock holder listens, so a socket left behind by a crash is safe to replace.
    ::unlink(Address->sun_path);
    if (::bind(Fd.Get(), Generic(*Address), sizeof *Address) != 0 ||
        (!Private && ::chmod(Address->sun_path, S_IRUSR | S_IWUSR) != 0) ||
        ::listen(Fd.Get(), SOMAXCONN) != 0) {
        const int Error = errno;
        ::unlink(Address->sun_path);
        return WarnNoSocket(SocketPath, std::strerror(Error));
    }
    ListenFd = Fd.Release();
    Listener = std::make_unique<QSocketNotifier>(ListenFd, QSocketNotifier::Read);
    Listener->setEnabled(false);
    connect(Listener.get(), &QSocketNotifier::activated, this, &TSingleInstance::AcceptPending);
}

void TSingleInstance::TakeCommands() {
    if (Listener)
        Listener->setEnabled(true);
}

void TSingleInstance::StopListening() {
    if (ListenFd < 0)
        return;
    Listener.reset();
    // Still the lock holder here: the file is this process's own.
    if (const std::optional<sockaddr_un> Address = UnixAddress(SocketPath))
        ::unlink(Address->sun_path);
    ::close(ListenFd);
    ListenFd = -1;
}

void TSingleInstance::AcceptPending() {
    for (int Accepted = 0; Accepted < AcceptBatch; ++Accepted) {
        const int Fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (Fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting();
            return;
        }
        // The folder is private already; a peer of another user is not taken in any case.
        if (FromThisUser(Fd))
            Hold(Fd);
        else
            ::close(Fd);
    }
}

void TSingleInstance::PauseAccepting() {
    Listener->setEnabled(false);
    QTimer::singleShot(AcceptPauseMs, this, [this] {
        if (Listener)
            Listener->setEnabled(true);
    });
}

void TSingleInstance::Hold(int Fd) {
    std::erase_if(Peers, [](const QPointer<QObject>& Peer) { return Peer.isNull(); });
    // The oldest has had the longest to speak; a second start speaks as it connects.
    while (Peers.size() >= static_cast<std::size_t>(MaxPeers)) {
        delete Peers.front().data();
        Peers.pop_front();
    }
    auto* Peer = new TCommandPeer(Fd, this, [this](const QByteArray& Line) { Received(Line); });
    Peers.emplace_back(Peer);
    Peer->Read();
}

void TSingleInstance::Received(const QByteArray& Line) {
    if (Line == "show")
        emit ShowRequested();
    emit CommandReceived(Line);
}

bool TSingleInstance::HandTo(const QByteArray& Line) const {
    const std::optional<sockaddr_un> Address = UnixAddress(SocketPath);
    if (!Address) {
        WarnNoSocket(SocketPath, "the path is too long for a socket");
        return false;
    }
    // The running one may still be starting: retry until it listens, but not for long.
    const QDeadlineTimer Deadline(AskTimeoutMs);
    for (;;) {
        const TFd Fd = ConnectTo(*Address, Deadline);
        if (Fd.Get() >= 0)
            return SendAll(Fd.Get(), Line, Deadline) &&
                   Taken(Fd.Get(), QDeadlineTimer(AskTimeoutMs));
        if (Deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(RetryPauseMs, Milliseconds(Deadline))));
    }
}

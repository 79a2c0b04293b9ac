#pragma once
// One running program per user: a second start hands its command (one line of text) to the
// first over a socket private to the user, and ends.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TClaim {
        First,       // this process is now the only one and listens for commands
        HandedOver,  // another one runs and has the command
        Unreachable, // another one runs but did not take the command
    };

    // Folder holds the lock file and the socket; it should be private to the user.
    TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // Line: one command ending in a newline, for the running program when there is one.
    TClaim ClaimOrHand(const QByteArray& Line);
    // True when this process is now the only one; false when another one runs and has
    // been asked to show itself.
    bool Claim();

    // True while this process takes commands on its socket.
    bool Listening() const { return ListenFd >= 0; }

    // The per-user folder: $XDG_RUNTIME_DIR, else a folder Qt makes private in /tmp.
    static QString DefaultFolder();

    // Longest command line taken; a connection sending more is dropped.
    static constexpr int MaxLine = 256;
    // Connections read at once; more wait in the queue of the socket.
    static constexpr int MaxPeers = 32;

signals:
    void CommandReceived(const QByteArray& Line); // without its newline
    void ShowRequested();                         // the plain "show" of an older second start

private:
    bool HandTo(const QByteArray& Line) const;
    void Listen();
    void StopListening();
    void AcceptPending();
    void Received(const QByteArray& Line);
    void PeerClosed();

    QString LockPath;
    QString SocketPath;
    std::unique_ptr<QLockFile> Lock;
    int ListenFd = -1;
    std::unique_ptr<QSocketNotifier> Listener;
    int Peers = 0;
};

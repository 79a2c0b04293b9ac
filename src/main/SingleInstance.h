#pragma once
// One running program per user: a second start hands its command (one line of text) to the
// first over a socket private to the user, waits for the first to answer that it took it,
// and ends.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QLockFile;
class QSocketNotifier;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TClaim {
        First,       // this process is now the only one and listens for commands
        HandedOver,  // another one runs and took the command
        Unreachable, // another one runs but did not take the command in time
    };

    // Folder holds the lock file and the socket; it should be private to the user.
    TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // Line: one command ending in a newline, for the running program when there is one.
    TClaim ClaimOrHand(const QByteArray& Line);
    // True when this process is now the only one; false when another one runs and has
    // been asked to show itself.
    bool Claim();

    // Commands are read once something carries them out: until then a second start's
    // connection waits in the socket's queue and is answered later or not at all.
    void TakeCommands();

    // True while this process holds the socket that takes commands.
    bool Listening() const { return ListenFd >= 0; }

    // The per-user folder: $XDG_RUNTIME_DIR, else a folder Qt makes private in /tmp.
    static QString DefaultFolder();

    // Longest command line taken; a connection sending more is dropped.
    static constexpr int MaxLine = 256;
    // Connections held open while their line is awaited; a newer one pushes out the oldest,
    // so idle connections neither hold up a command nor use up the descriptors.
    static constexpr int MaxPeers = 64;

signals:
    void CommandReceived(const QByteArray& Line); // without its newline
    void ShowRequested();                         // the plain "show" of an older second start

private:
    bool HandTo(const QByteArray& Line) const;
    void Listen();
    void StopListening();
    void AcceptPending();
    void PauseAccepting();
    void Hold(int Fd);
    void Received(const QByteArray& Line);

    QString LockPath;
    QString SocketPath;
    std::unique_ptr<QLockFile> Lock;
    int ListenFd = -1;
    std::unique_ptr<QSocketNotifier> Listener;
    std::deque<QPointer<QObject>> Peers; // oldest first
};

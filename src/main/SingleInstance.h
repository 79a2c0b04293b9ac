#pragma once
// One running program per user: a second start asks the first to show its window and ends.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Folder holds the lock file and the socket; it should be private to the user.
    TSingleInstance(const QString& Folder, const QString& Name, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is now the only one; false when another one runs and has
    // been asked to show itself.
    bool Claim();

    // The per-user folder: $XDG_RUNTIME_DIR, else a folder Qt makes private in /tmp.
    static QString DefaultFolder();

signals:
    void ShowRequested();

private:
    bool AskRunningToShow() const;

    QString LockPath;
    QString SocketPath;
    std::unique_ptr<QLockFile> Lock;
    std::unique_ptr<QLocalServer> Server;
};

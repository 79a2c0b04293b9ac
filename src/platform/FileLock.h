#pragma once
// An advisory lock (flock) on a file of its own, held while the object lives: how the
// processes of one user take turns at what they share (the settings file, an account's
// portal conversation). A wait polls, so it has a bound and can be given up: a program that
// ends never hangs on another's lock.

#include <QString>

#include <chrono>
#include <functional>

struct TLockWait {
    std::chrono::steady_clock::time_point Deadline;
    std::function<bool()> Abandon; // asked while waiting; true gives the wait up
    std::function<void()> Waiting; // once, when another holds the lock and the wait begins
};

class TFileLock {
public:
    enum class TState { Held, Busy, Abandoned, Failed };

    // FileName is created (mode 0600, missing folders 0700) when missing; an existing file
    // that is no regular file (a FIFO, a device) is refused without blocking.
    TFileLock(const QString& FileName, const TLockWait& Wait);
    ~TFileLock();
    TFileLock(TFileLock&& Other) noexcept;
    TFileLock& operator=(TFileLock&&) = delete;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    TState State() const { return State_; }
    bool Held() const { return State_ == TState::Held; }
    // Failed: the system's reason.
    const QString& Error() const { return Error_; }

private:
    int Fd = -1;
    TState State_ = TState::Failed;
    QString Error_;
};

// The folder of the user's locks and other short-lived files: $XDG_RUNTIME_DIR/kavrilo, else
// the user's cache folder ($XDG_CACHE_HOME/kavrilo, ~/.cache/kavrilo), as the panels'
// snapshots use. Not created here.
QString RuntimeFolder();

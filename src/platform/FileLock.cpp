/*
 * Takes an exclusive flock on a private file by polling: a non-blocking try, then a sleep, until
 * the lock is free, the caller gives up or the deadline passes, with the outcome left in State_
 * and Error_. The object owns the descriptor, and closing it ends the lock. A move hands the
 * descriptor over. RuntimeFolder takes the first absolute one of two environment folders, else a
 * folder under home.
 */
#include "FileLock.h"

#include "FileIo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString Reason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

QString AbsoluteVariable(const char* Name) {
    const QString Value = qEnvironmentVariable(Name);
    return QDir::isAbsolutePath(Value) ? QDir::cleanPath(Value) : QString();
}

} // namespace

TFileLock::TFileLock(const QString& FileName, const TLockWait& Wait) {
    if (!MakePrivatePath(QFileInfo(FileName).absolutePath())) {
        Error_ = QStringLiteral("cannot create the folder of '%1'").arg(FileName);
        return;
    }
    // When the open fails, State_ stays Failed, its default.
    Fd = OpenPrivateFile(FileName, O_RDWR);
    if (Fd < 0) {
        Error_ = QStringLiteral("'%1': %2").arg(FileName, Reason(errno));
        return;
    }
    // Short at first, for a lock is mostly held for milliseconds; never long, so that a
    // freed lock is taken soon and a wait is given up soon.
    auto Pause = std::chrono::milliseconds(1);
    bool Told = false;
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            State_ = TState::Held;
            return;
        }
        // EINTR only means a signal cut the try short, so it is retried as a held lock is.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Error_ = QStringLiteral("'%1': %2").arg(FileName, Reason(errno));
            return;
        }
        if (Wait.Abandon && Wait.Abandon()) {
            State_ = TState::Abandoned;
            return;
        }
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= Wait.Deadline) {
            State_ = TState::Busy;
            return;
        }
        if (!Told && Wait.Waiting)
            Wait.Waiting();
        Told = true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(Pause, Wait.Deadline - Now));
        // Pauses run 1, 2, 4, 8, 16 and 32 ms, then 50 ms each time. The sleep is also cut to what
        // is left before the deadline.
        Pause = std::min(Pause * 2, std::chrono::milliseconds(50));
    }
}

// Other keeps -1, so its destructor closes nothing.
TFileLock::TFileLock(TFileLock&& Other) noexcept
    : Fd(std::exchange(Other.Fd, -1)), State_(Other.State_), Error_(std::move(Other.Error_)) {}

TFileLock::~TFileLock() {
    // Closing the last descriptor of the open file releases the lock.
    if (Fd >= 0)
        ::close(Fd);
}

QString RuntimeFolder() {
    if (const QString Runtime = AbsoluteVariable("XDG_RUNTIME_DIR"); !Runtime.isEmpty())
        return Runtime + QStringLiteral("/kavrilo");
    if (const QString Cache = AbsoluteVariable("XDG_CACHE_HOME"); !Cache.isEmpty())
        return Cache + QStringLiteral("/kavrilo");
    return QDir::homePath() + QStringLiteral("/.cache/kavrilo");
}

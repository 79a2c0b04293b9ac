/*
 * Wraps POSIX file calls. ReadRegularFile reads a whole file up to a size bound without hanging on
 * special files. WriteFileDurably replaces a file by writing a temporary file beside it, syncing
 * it, renaming it over the target and syncing the folder. The private-path helpers create
 * owner-only folders and files. TFd closes each descriptor on every return path. Two atomics let a
 * test make one step of the durable write fail with a chosen errno.
 */
#include "FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// -1 means no step fails; otherwise the field holds the TWriteStep value cast to int.
std::atomic<int> FaultStep{-1};
std::atomic<int> FaultErrno{0};

// True (with errno set) when a test made this step fail.
bool Injected(TWriteStep Step) {
    if (FaultStep.load() != static_cast<int>(Step))
        return false;
    // errno is set so that StepFailed reports the injected error just as it would a real one.
    errno = FaultErrno.load();
    return true;
}

QString SystemReason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

QString StepFailed(const char* What, int Error) {
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(What), SystemReason(Error));
}

// Owns one descriptor. Close sets it to -1, so the destructor does not close it a second time.
class TFd {
public:
    explicit TFd(int Fd) : Fd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }
    // Closes now; the result of close(2).
    int Close() {
        const int Result = ::close(Fd);
        Fd = -1;
        return Result;
    }

private:
    int Fd;
};

// Each Qt permission flag maps to one mode bit, so ReadOwner plus WriteOwner gives 0600.
mode_t UnixMode(QFileDevice::Permissions Mode) {
    mode_t Bits = 0;
    const std::pair<QFileDevice::Permission, mode_t> Map[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto& [Flag, Bit] : Map)
        if (Mode.testFlag(Flag))
            Bits |= Bit;
    return Bits;
}

// A symbolic link is followed, as a settings file kept elsewhere by its owner expects.
QString WriteTarget(const QString& FileName) {
    QFileInfo Info(FileName);
    // At most 40 links are followed. A chain that is still a link after that, such as a loop,
    // keeps the given name, so the rename replaces the link itself.
    for (int Depth = 0; Depth < 40 && Info.isSymLink(); ++Depth)
        Info.setFile(Info.symLinkTarget());
    return Info.isSymLink() ? FileName : Info.absoluteFilePath();
}

bool WriteAll(int Fd, const QByteArray& Content) {
    const char* Data = Content.constData();
    qsizetype Left = Content.size();
    while (Left > 0) {
        const ssize_t Written = ::write(Fd, Data, static_cast<size_t>(Left));
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            // A write that stores nothing would loop forever, so it is reported as an I/O error
            // instead.
            if (Written == 0)
                errno = EIO;
            return false;
        }
        Data += Written;
        Left -= Written;
    }
    return true;
}

} // namespace

TFileRead ReadRegularFile(const QString& FileName, qint64 MaxSize) {
    TFileRead Result;
    // Non-blocking, so that opening a FIFO with no writer cannot hang; refused below anyway.
    const TFd File(::open(QFile::encodeName(FileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0) {
        Result.Missing = errno == ENOENT;
        Result.Error = SystemReason(errno);
        return Result;
    }
    struct stat Status {};
    if (::fstat(File.Get(), &Status) != 0) {
        Result.Error = SystemReason(errno);
        return Result;
    }
    if (!S_ISREG(Status.st_mode)) {
        Result.Error = QStringLiteral("it is not a regular file");
        return Result;
    }
    Result.Mode = Status.st_mode & 07777;
    QByteArray Bytes;
    Bytes.reserve(static_cast<qsizetype>(std::min<qint64>(Status.st_size, MaxSize) + 1));
    char Buffer[65536];
    // At most MaxSize + 1 bytes are read. One byte over proves the file too large without reading
    // all of it; with MaxSize 100 the loop stops after 101 bytes.
    while (Bytes.size() <= MaxSize) {
        const qint64 Want = std::min<qint64>(sizeof Buffer, MaxSize + 1 - Bytes.size());
        const ssize_t Got = ::read(File.Get(), Buffer, static_cast<size_t>(Want));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0) {
            Result.Error = SystemReason(errno);
            return Result;
        }
        if (Got == 0)
            break;
        Bytes.append(Buffer, Got);
    }
    if (Bytes.size() > MaxSize) {
        Result.TooLarge = true;
        Result.Error = QStringLiteral("it is larger than %1 bytes").arg(MaxSize);
        return Result;
    }
    Result.Bytes = std::move(Bytes);
    return Result;
}

QString WriteFileDurably(const QString& FileName, const QByteArray& Content,
                         QFileDevice::Permissions Mode) {
    const QString Target = WriteTarget(FileName);
    const QFileInfo Info(Target);
    if (Info.exists() && !Info.isFile())
        return QStringLiteral("it is not a regular file");
    const QByteArray Final = QFile::encodeName(Target);
    QByteArray Temporary = Final + ".XXXXXX";

    // mkostemp replaces XXXXXX with a unique suffix. The temporary file lies in the target's own
    // folder, so the rename only swaps names there.
    TFd File(Injected(TWriteStep::Create) ? -1 : ::mkostemp(Temporary.data(), O_CLOEXEC));
    if (File.Get() < 0)
        return StepFailed("creating the temporary file", errno);
    // Whatever fails before the rename takes the temporary file away again.
    auto Abandon = [&](const char* What) {
        const int Error = errno;
        ::unlink(Temporary.constData());
        return StepFailed(What, Error);
    };
    // Mode is applied before any content is written, so the data never sits in the file under
    // other permission bits.
    if (::fchmod(File.Get(), UnixMode(Mode)) != 0)
        return Abandon("creating the temporary file");
    if (Injected(TWriteStep::Write) || !WriteAll(File.Get(), Content))
        return Abandon("writing");
    // Flushing before the rename means the final name reaches the new file only after its data is
    // on disk.
    if (Injected(TWriteStep::Flush) || ::fdatasync(File.Get()) != 0)
        return Abandon("flushing to disk");
    const int Closed = File.Close();
    if (Injected(TWriteStep::Close) || Closed != 0)
        return Abandon("closing");
    if (Injected(TWriteStep::Rename) || ::rename(Temporary.constData(), Final.constData()) != 0)
        return Abandon("renaming");

    // Once the rename has succeeded the temporary name is gone and the new content is already in
    // place, so a failure here is reported without unlinking anything.
    const TFd Folder(::open(QFile::encodeName(Info.absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Injected(TWriteStep::SyncFolder) || Folder.Get() < 0 || ::fsync(Folder.Get()) != 0)
        return StepFailed("syncing the folder", errno);
    return {};
}

// errno is stored before the step, so a reader that sees the new step also sees its errno.
void InjectWriteFault(std::optional<TWriteStep> Step, int Errno) {
    FaultErrno.store(Errno);
    FaultStep.store(Step ? static_cast<int>(*Step) : -1);
}

// Creates any missing ancestors first, each owner-only, and stops at the root, where the parent
// equals the path itself. An existing path succeeds only if it is a folder. The final isDir check
// accepts a folder that was created in the meantime.
bool MakePrivatePath(const QString& Path) {
    const QFileInfo Info(Path);
    if (Info.exists())
        return Info.isDir();
    const QString Parent = Info.absolutePath();
    if (Parent != Info.absoluteFilePath() && !MakePrivatePath(Parent))
        return false;
    return QDir().mkdir(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(Path).isDir();
}

// Creates the file with mode 0600 if it is missing; the open does not block, so a FIFO cannot hang
// it. Anything but a regular file is closed and refused with EINVAL. O_NONBLOCK is then cleared,
// so later reads and writes block.
int OpenPrivateFile(const QString& FileName, int Access) {
    const int Fd = ::open(QFile::encodeName(FileName).constData(),
                          Access | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (Fd < 0)
        return -1;
    struct stat Status {};
    const bool Regular = ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode);
    const int Flags = Regular ? ::fcntl(Fd, F_GETFL) : -1;
    if (Flags < 0 || ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0) {
        const int Error = Regular ? errno : EINVAL;
        ::close(Fd);
        errno = Error;
        return -1;
    }
    return Fd;
}

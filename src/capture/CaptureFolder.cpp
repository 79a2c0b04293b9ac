/*
 * Prepares a private folder for a report and writes new files into it. FolderRefusal checks a path
 * by name: a missing path is fine, while a link, a non-folder or a non-empty folder is refused.
 * The constructor creates or opens the folder and then repeats the checks on the open descriptor.
 * Write creates each file relative to that descriptor, so every file lands in the folder that was
 * checked. Every error is thrown as EFolderError, prefixed with the path.
 */
#include "CaptureFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Capture {

namespace {

QString SystemReason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

[[noreturn]] void Fail(const QString& Path, const QString& Why) {
    throw EFolderError(QStringLiteral("%1: %2").arg(Path, Why).toStdString());
}

// Whether the open folder has no entry but "." and "..".
bool IsEmpty(int Fd) {
    // A duplicate is opened because closedir closes the descriptor it was given; the caller's Fd
    // stays open.
    const int Copy = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    // Any failure to read the folder reports it as not empty, so callers refuse it.
    if (Copy < 0)
        return false;
    DIR* Dir = fdopendir(Copy);
    if (Dir == nullptr) {
        close(Copy);
        return false;
    }
    bool Empty = true;
    while (const dirent* Entry = readdir(Dir)) {
        if (std::strcmp(Entry->d_name, ".") != 0 && std::strcmp(Entry->d_name, "..") != 0) {
            Empty = false;
            break;
        }
    }
    closedir(Dir);
    return Empty;
}

const QString NotEmpty = QStringLiteral("mapa nije prazna; izvještaj treba novu ili praznu mapu");
const QString IsLink = QStringLiteral("to je simbolička veza, ne mapa");
const QString NoFolder = QStringLiteral("to nije mapa");

} // namespace

QString FolderRefusal(const QString& Path) {
    if (Path.isEmpty())
        return QStringLiteral("mapa izvještaja nije zadana");
    const QByteArray Name = QFile::encodeName(Path);
    struct stat Info {};
    // A path that does not exist is accepted, since the constructor will create it.
    if (lstat(Name.constData(), &Info) != 0)
        return errno == ENOENT ? QString() : Path + QStringLiteral(": ") + SystemReason(errno);
    if (S_ISLNK(Info.st_mode))
        return Path + QStringLiteral(": ") + IsLink;
    if (!S_ISDIR(Info.st_mode))
        return Path + QStringLiteral(": ") + NoFolder;
    // O_NOFOLLOW refuses a link put in place after the lstat.
    const int Fd = open(Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return Path + QStringLiteral(": ") + SystemReason(errno);
    const bool Empty = IsEmpty(Fd);
    close(Fd);
    return Empty ? QString() : Path + QStringLiteral(": ") + NotEmpty;
}

TCaptureFolder::TCaptureFolder(const QString& Path) : Where(Path) {
    if (const QString Why = FolderRefusal(Path); !Why.isEmpty())
        throw EFolderError(Why.toStdString());
    const QByteArray Name = QFile::encodeName(Path);
    const bool Created = mkdir(Name.constData(), 0700) == 0;
    // EEXIST means a folder appeared between the check and mkdir; the checks below decide whether
    // it is usable.
    if (!Created && errno != EEXIST)
        Fail(Path, SystemReason(errno));
    // Opened without following a link: what was checked or created is what is written into.
    Fd = open(Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        Fail(Path, errno == ELOOP || errno == ENOTDIR ? IsLink : SystemReason(errno));
    struct stat Info {};
    // The folder must belong to the effective user.
    if (fstat(Fd, &Info) != 0 || Info.st_uid != geteuid()) {
        close(Fd);
        Fail(Path, QStringLiteral("mapa nije vlasništvo korisnika"));
    }
    if (!Created && !IsEmpty(Fd)) { // filled since it was checked
        close(Fd);
        Fail(Path, NotEmpty);
    }
    // The mode is forced to 0700, whatever the existing folder had or the umask left.
    if (fchmod(Fd, 0700) != 0) {
        const int Error = errno;
        close(Fd);
        Fail(Path, SystemReason(Error));
    }
}

TCaptureFolder::~TCaptureFolder() {
    if (Fd >= 0)
        close(Fd);
}

void TCaptureFolder::Write(const QString& Name, QByteArrayView Bytes) const {
    const QByteArray FileName = QFile::encodeName(Name);
    // O_EXCL fails when the name already exists, so no file is ever overwritten, and O_NOFOLLOW
    // refuses a link at that name.
    const int File = openat(Fd, FileName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (File < 0)
        Fail(Where + QLatin1Char('/') + Name, SystemReason(errno));
    int Error = fchmod(File, 0600) == 0 ? 0 : errno; // whatever the umask left
    const char* Data = Bytes.data();
    qsizetype Left = Bytes.size();
    // The loop continues after partial writes and retries on EINTR. A write of 0 is turned into
    // EIO so the loop cannot spin.
    while (Error == 0 && Left > 0) {
        const ssize_t Written = write(File, Data, static_cast<size_t>(Left));
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            Error = Written < 0 ? errno : EIO;
            break;
        }
        Data += Written;
        Left -= Written;
    }
    // A close error is reported only when nothing failed before. A failed file stays in the
    // folder.
    if (close(File) != 0 && Error == 0)
        Error = errno;
    if (Error != 0)
        Fail(Where + QLatin1Char('/') + Name, SystemReason(Error));
}

} // namespace Capture

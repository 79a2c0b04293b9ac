#pragma once
// Reading small files that come from outside, and replacing a file so that a save either
// reaches the disk whole or reports why not.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <optional>

struct TFileRead {
    QByteArray Bytes;
    QString Error;         // empty on success: the system's reason, or why the file is refused
    bool Missing = false;  // there is no such file
    bool TooLarge = false; // a regular file of more than the cap
    unsigned Mode = 0;     // a regular file's permission bits (07777), as the open file has them
};

// The whole of a regular file of at most MaxSize bytes. A FIFO, a device or a folder (also
// behind a symbolic link) is refused without being read, and never more than MaxSize + 1
// bytes are read, whatever the file claims to hold.
TFileRead ReadRegularFile(const QString& FileName, qint64 MaxSize);

// The steps of WriteFileDurably, in their order.
enum class TWriteStep { Create, Write, Flush, Close, Rename, SyncFolder };

// Replaces FileName (the file a symbolic link names) with Content: a temporary file beside
// it with the given mode is written, flushed to disk, closed and renamed over the old one,
// and the folder is then synced so that the rename itself survives a crash. Every step is
// checked. Empty on success, else the failed step and the system's reason; a failure before
// the rename leaves the old file as it was and no temporary file behind.
QString WriteFileDurably(const QString& FileName, const QByteArray& Content,
                         QFileDevice::Permissions Mode);

// For tests: every later WriteFileDurably fails at Step with Errno; nothing clears the fault.
void InjectWriteFault(std::optional<TWriteStep> Step, int Errno = EIO);

// Creates the missing folders of Path, each readable by its owner only.
bool MakePrivatePath(const QString& Path);

// Opens FileName with Access (O_RDONLY, or O_WRONLY | O_APPEND ...) and creates it where nothing
// is yet, readable and writable by its owner alone: also at the end of a dangling symbolic
// link, where a library's own create (SQLite's, say) would take the umask's mode. An existing
// file keeps its mode. A FIFO, a device or a folder is refused without blocking. The
// descriptor (close-on-exec), or -1 with errno set.
int OpenPrivateFile(const QString& FileName, int Access);

#pragma once
// The folder a report for support is written into: private (0700), its files private (0600)
// and new. Only a folder it creates itself, or an empty one the user names, is used; a
// symbolic link is never followed, and every file is made inside the folder it opened.

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace Capture {

class EFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why Path cannot take a report (a symbolic link, not a folder, a folder not empty), or
// empty. Checks without creating anything.
QString FolderRefusal(const QString& Path);

class TCaptureFolder {
public:
    // Creates Path (its parent must exist) or takes it when it is an empty folder of this
    // user's; either way it is left 0700. Throws EFolderError.
    explicit TCaptureFolder(const QString& Path);
    ~TCaptureFolder();
    TCaptureFolder(const TCaptureFolder&) = delete;
    TCaptureFolder& operator=(const TCaptureFolder&) = delete;

    // A new file of the folder, 0600. Throws EFolderError.
    void Write(const QString& Name, QByteArrayView Bytes) const;
    const QString& Path() const { return Where; }

private:
    QString Where;
    int Fd = -1;
};

} // namespace Capture

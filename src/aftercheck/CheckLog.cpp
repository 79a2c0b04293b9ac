/*
 * Builds and appends the monthly check log, one CR LF record per finished check. WriteCheckLog
 * takes the time once and uses it for both the file name and the record. LogFileName places the
 * file beside the program when that folder is writable, else in the state folder. AppendLogRecord
 * writes the header line only into a file that did not exist yet. Records are encoded as
 * Windows-1250, and any exception along the way is swallowed so logging cannot end a check.
 */
#include "CheckLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "Cp1250.h"
#include "FileIo.h"
#include "NumberFormat.h"

namespace {

const QString LogHeader =
    QStringLiteral("# System DateTime,System Username,Kavrilo Username,Status,Description");

bool FolderWritable(const QString& Folder) {
    const QFileInfo Info(Folder);
    return Info.isDir() && Info.isWritable();
}

} // namespace

QString LogStateFolder() {
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules ask, and the home
    // fallback is used instead.
    QString Base = qEnvironmentVariable("XDG_STATE_HOME");
    if (Base.isEmpty() || QDir::isRelativePath(Base))
        Base = QDir::homePath() + QStringLiteral("/.local/state");
    return Base + QStringLiteral("/kavrilo");
}

QString LogFileName(const QString& ProgramPath, TDateTime When, const QString& StateFolder) {
    const QFileInfo Program(ProgramPath);
    // completeBaseName drops only the last suffix, so a program "kv.tool.exe" gives a log named
    // "kv.tool_" followed by the month and ".log".
    const QString Name = Program.completeBaseName() + QLatin1Char('_') +
                         FormatDateTime(QStringLiteral("yyyymm"), When) + QStringLiteral(".log");
    const QString Folder = Program.absolutePath();
    // Writability is tested on each call, so the folder chosen can change between checks if
    // permissions change.
    if (FolderWritable(Folder))
        return Folder + QLatin1Char('/') + Name;
    return StateFolder + QLatin1Char('/') + Name;
}

QByteArray LogRecord(TDateTime When, const QString& SystemUser, const QString& Description,
                     bool Header) {
    QString Text;
    if (Header)
        Text = LogHeader + QStringLiteral("\r\n");
    Text += FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), When) + QLatin1Char(',') +
            SystemUser + QLatin1Char(',') + Description + QStringLiteral("\r\n");
    return ToCp1250(Text);
}

void AppendLogRecord(const QString& FileName, TDateTime When, const QString& SystemUser,
                     const QString& Description) {
    // The log holds the account name and the month's checks: private, like the settings file.
    MakePrivatePath(QFileInfo(FileName).absolutePath());
    // The existence test comes before the file is opened, so the header decision describes the
    // file as it was before this record.
    const bool Header = !QFileInfo::exists(FileName);
    const int Fd = OpenPrivateFile(FileName, O_WRONLY | O_APPEND);
    QFile File;
    // Once QFile::open succeeds with AutoCloseHandle, QFile owns the descriptor. Only the
    // failed-open path closes it by hand.
    if (Fd < 0 ||
        !File.open(Fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle)) {
        if (Fd >= 0)
            ::close(Fd);
        return;
    }
    File.write(LogRecord(When, SystemUser, Description, Header));
}

QString SystemUserName() {
    // This uses the effective user id's passwd entry. A missing entry or name gives an empty text
    // rather than an error.
    const passwd* Entry = getpwuid(geteuid());
    if (Entry == nullptr || Entry->pw_name == nullptr)
        return {};
    return QString::fromLocal8Bit(Entry->pw_name);
}

QString LogDescription(const QString& Username, const TThreadResult& Result) {
    // An error text decides the status over any byte counts. User "ana" with error "timeout" gives
    // "ana,ERROR,timeout", which fills the header's username, status and description columns.
    if (!Result.ErrorText.isEmpty())
        return Username + QStringLiteral(",ERROR,") + Result.ErrorText;
    // On success the description is the sum of upload and download bytes, so 100 and 250 give
    // "ana,OK,350".
    return Username + QStringLiteral(",OK,") +
           FormatFloat(QStringLiteral("0"), Result.UploadBytes + Result.DownloadBytes);
}

void WriteCheckLog(const TCheckLogPlace& Place, const QString& Description) {
    try {
        // A single timestamp keeps the record in the file of the month it is dated in, even when a
        // check ends at the month boundary.
        const TDateTime When = Now();
        AppendLogRecord(LogFileName(Place.ProgramPath, When, Place.StateFolder), When,
                        SystemUserName(), Description);
    } catch (...) {
        // A lost record never disturbs a check.
    }
}

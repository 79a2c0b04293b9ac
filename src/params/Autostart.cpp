/*
 * Maintains the XDG autostart desktop entry under the configuration home. It builds the entry's
 * text with the escapes a desktop entry needs, then writes or removes the file.
 */
#include "Autostart.h"

#include "AppInfo.h"
#include "FileIo.h"
#include "FileVersion.h"
#include "Registry.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString KeyOpenFailed = QStringLiteral("Registry key cannot be opened.");
const QString ValueDeleteFailed = QStringLiteral("Registry value cannot be deleted.");

QString AutostartFolder() {
    return ConfigHomePath() + QStringLiteral("/autostart");
}

// Escapes of a desktop entry's string values.
QString EscapeString(const QString& Text) {
    // Only backslash, newline, tab and carriage return are escaped; e.g. a value containing "a\b"
    // becomes "a\\b".
    QString Result;
    for (QChar C : Text) {
        switch (C.unicode()) {
        case u'\\':
            Result += QStringLiteral("\\\\");
            break;
        case u'\n':
            Result += QStringLiteral("\\n");
            break;
        case u'\t':
            Result += QStringLiteral("\\t");
            break;
        case u'\r':
            Result += QStringLiteral("\\r");
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

} // namespace

QString AutostartFileName() {
    return AutostartFolder() + QLatin1Char('/') + ApplicationTitle + QStringLiteral(".desktop");
}

QString DesktopExecValue(const QString& ProgramPath) {
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; '%' would start a
    // field code. The string-value escapes then apply to the whole value.
    QString Quoted = QStringLiteral("\"");
    // E.g. /opt/My $App/run becomes "/opt/My \$App/run" in quotes here, and EscapeString then
    // doubles that backslash.
    for (QChar C : ProgramPath) {
        if (C == QLatin1Char('"') || C == QLatin1Char('`') || C == QLatin1Char('$') ||
            C == QLatin1Char('\\'))
            Quoted += QLatin1Char('\\');
        Quoted += C == QLatin1Char('%') ? QStringLiteral("%%") : QString(C);
    }
    Quoted += QLatin1Char('"');
    return EscapeString(Quoted);
}

QString DesktopEntryText(const QString& Title, const QString& ProgramPath) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + EscapeString(Title) +
           QStringLiteral("\nExec=") + DesktopExecValue(ProgramPath) +
           QStringLiteral("\nTerminal=false\n");
}

void SetAutostart(bool Enable, QString& ErrorText) {
    ErrorText.clear();
    const QString FileName = AutostartFileName();
    if (!Enable) {
        const QFileInfo Entry(FileName);
        // A dangling symlink fails exists() but is still removed via isSymLink; an entry that is
        // already absent counts as success.
        if ((Entry.exists() || Entry.isSymLink()) && !QFile::remove(FileName))
            ErrorText = ValueDeleteFailed;
        return;
    }
    // The folder is created when missing; a failure is reported with KeyOpenFailed.
    if (!MakePrivatePath(AutostartFolder())) {
        ErrorText = KeyOpenFailed;
        return;
    }
    // Written with mode 0644, and WriteFileDurably's result becomes the error text.
    ErrorText = WriteFileDurably(
        FileName, DesktopEntryText(ApplicationTitle, ExecutablePath()).toUtf8(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

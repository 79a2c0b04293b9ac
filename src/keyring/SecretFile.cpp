/*
 * Reads one password, the MQTT broker's, from a small file. ReadSecret reads a regular file of at
 * most MaxSecretFile bytes through ReadRegularFile. When asked, it refuses a file that grants any
 * access to group or others. FirstLine then decodes the first line as UTF-8 and checks it with
 * MqttPasswordProblem. Every error is prefixed with the file's name.
 */
#include "SecretFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "FileIo.h"
#include "OutputSettings.h"

namespace {

constexpr qint64 MaxSecretFile = 4096;
constexpr unsigned GroupAndOthers = 077;

std::optional<QString> FirstLine(const QByteArray& Bytes, QString& Error) {
    // "secret\r\nrest" gives "secret"; a file without a newline is taken whole.
    const qsizetype End = Bytes.indexOf('\n');
    QByteArray Line = End < 0 ? Bytes : Bytes.left(End);
    if (Line.endsWith('\r'))
        Line.chop(1);
    // Stateless makes hasError reflect this one conversion, so invalid bytes refuse the file
    // rather than pass as replacement characters.
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Password = Utf8(Line);
    if (Utf8.hasError())
        Error = QStringLiteral("its first line is not UTF-8");
    else if (Password.isEmpty())
        Error = QStringLiteral("its first line is empty");
    else
        Error = MqttPasswordProblem(Password);
    if (!Error.isEmpty())
        return std::nullopt;
    return Password;
}

std::optional<QString> ReadSecret(const QString& FileName, bool OwnerOnly, QString& Error) {
    const TFileRead Read = ReadRegularFile(FileName, MaxSecretFile);
    if (!Read.Error.isEmpty())
        Error = Read.Error;
    else if (OwnerOnly && (Read.Mode & GroupAndOthers) != 0)
        Error = QStringLiteral("its permissions %1 are too open: only its owner may have "
                               "access to it (chmod 600)")
                    .arg(Read.Mode, 4, 8, QLatin1Char('0'));
    std::optional<QString> Password;
    if (Error.isEmpty())
        Password = FirstLine(Read.Bytes, Error);
    if (!Error.isEmpty())
        Error = FileName + QStringLiteral(": ") + Error;
    return Password;
}

} // namespace

std::optional<QString> ReadPasswordFile(const QString& FileName, QString& Error) {
    Error.clear();
    return ReadSecret(FileName, true, Error);
}

std::optional<QString> ReadCredential(const QString& Name, QString& Error) {
    Error.clear();
    const QString Folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    const QString FileName = QDir(Folder).filePath(Name);
    // Without the isEmpty check, an empty folder would make QDir resolve Name in the current
    // directory. A missing credential returns nothing with an empty Error, since having none is no
    // error.
    if (Folder.isEmpty() || !QFileInfo::exists(FileName))
        return std::nullopt;
    return ReadSecret(FileName, false, Error);
}

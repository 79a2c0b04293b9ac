#include "MetricsFile.h"

#include <QDir>
#include <QFileInfo>

#include "FileIo.h"
#include "MetricsText.h"

namespace {

// What the file holds now, when it is one this program may have written: a regular file of
// a sensible size. Anything else is replaced as if there were none.
QByteArray EarlierText(const QString& FileName) {
    constexpr qint64 Largest = qint64{1} << 20;
    const QFileInfo Info(FileName);
    QFile File(FileName);
    if (!Info.isFile() || Info.isSymLink() || Info.size() > Largest ||
        !File.open(QIODevice::ReadOnly))
        return {};
    return File.read(Largest);
}

} // namespace

QString TMetricsFile::Write(const Figures::TMonthFigures& Figures) const {
    const auto Failed = [this](const QString& Why) {
        return QStringLiteral("Datoteka metrika %1: %2").arg(FileName, Why);
    };
    // A relative name would land wherever the program happened to start.
    if (!QDir::isAbsolutePath(FileName))
        return Failed(QStringLiteral("potreban je puni put"));
    if (!QFileInfo(QFileInfo(FileName).absolutePath()).isDir())
        return Failed(QStringLiteral("mapa ne postoji"));
    const QByteArray Text = Accounts.size() > 1
                                ? MergedMetricsText(EarlierText(FileName), Figures, Accounts)
                                : MetricsText(Figures, AccountLabel);
    const QString Error = WriteFileDurably(
        FileName, Text, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return Error.isEmpty() ? QString() : Failed(Error);
}

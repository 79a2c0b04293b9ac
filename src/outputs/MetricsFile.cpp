#include "MetricsFile.h"

#include <QDir>
#include <QFileInfo>

#include "FileIo.h"
#include "MetricsText.h"

QString TMetricsFile::Write(const Figures::TMonthFigures& Figures) const {
    const auto Failed = [this](const QString& Why) {
        return QStringLiteral("Datoteka metrika %1: %2").arg(FileName, Why);
    };
    // A relative name would land wherever the program happened to start.
    if (!QDir::isAbsolutePath(FileName))
        return Failed(QStringLiteral("potreban je puni put"));
    if (!QFileInfo(QFileInfo(FileName).absolutePath()).isDir())
        return Failed(QStringLiteral("mapa ne postoji"));
    const QString Error = WriteFileDurably(FileName, MetricsText(Figures, AccountLabel),
                                           QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
    return Error.isEmpty() ? QString() : Failed(Error);
}

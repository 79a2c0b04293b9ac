/*
 * Checks the metrics file's name and folder, then writes the whole household's text from
 * MetricsText in one durable replacement; empty on success, else a message naming the file.
 */
#include "MetricsFile.h"

#include <QDir>
#include <QFileInfo>

#include "FileIo.h"
#include "MetricsText.h"

QString TMetricsFile::Write(const std::vector<Figures::TMonthFigures>& Household) const {
    const auto Failed = [this](const QString& Why) {
        return QStringLiteral("Datoteka metrika %1: %2").arg(FileName, Why);
    };
    // A relative name would land wherever the program happened to start.
    if (!QDir::isAbsolutePath(FileName))
        return Failed(QStringLiteral("potreban je puni put"));
    if (!QFileInfo(QFileInfo(FileName).absolutePath()).isDir())
        return Failed(QStringLiteral("mapa ne postoji"));
    // Reached only after the path checks, so a bad setting is still reported; with no figures
    // nothing is written.
    if (Household.empty())
        return {};
    const QByteArray Text = MetricsText(Household, AccountLabel);
    const QString Error = WriteFileDurably(
        FileName, Text, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return Error.isEmpty() ? QString() : Failed(Error);
}

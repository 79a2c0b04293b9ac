#include "TariffLocation.h"

#include <QDir>
#include <QFileInfo>

QStringList TariffFileCandidates(const QString& ProgramPath, const QString& SystemFile) {
    const QFileInfo Program(ProgramPath);
    QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (Config.isEmpty() || QDir::isRelativePath(Config))
        Config = QDir::homePath() + QStringLiteral("/.config");
    return {Program.absolutePath() + QLatin1Char('/') + Program.completeBaseName() +
                QStringLiteral(".ini"),
            Config + QStringLiteral("/kavrilo/kavrilo.ini"), SystemFile};
}

QString FindTariffFile(const QString& ProgramPath, const QString& SystemFile) {
    // A folder or a FIFO under the name is passed over: it cannot be a tariff file.
    for (const QString& Candidate : TariffFileCandidates(ProgramPath, SystemFile))
        if (QFileInfo(Candidate).isFile())
            return Candidate;
    return {};
}

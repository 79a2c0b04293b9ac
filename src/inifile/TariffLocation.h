#pragma once
// Where the tariff file is looked for: beside the program, then the user's own, then the
// system-wide one.

#include <QString>
#include <QStringList>

// The candidates in order: ProgramPath with its extension replaced by ".ini",
// $XDG_CONFIG_HOME/kavrilo/kavrilo.ini (~/.config when unset or relative), SystemFile.
QStringList
TariffFileCandidates(const QString& ProgramPath,
                     const QString& SystemFile = QStringLiteral("/etc/kavrilo/kavrilo.ini"));
// The first candidate that is a regular file (or a link to one); empty when there is none.
QString FindTariffFile(const QString& ProgramPath,
                       const QString& SystemFile = QStringLiteral("/etc/kavrilo/kavrilo.ini"));

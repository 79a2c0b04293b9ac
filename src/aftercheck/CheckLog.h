#pragma once
// The check log: one comma-separated record per finished check, one file per month.

#include <QByteArray>
#include <QString>

#include "DateTime.h"
#include "ThreadResult.h"

// "<folder>/<program name without extension>_<yyyymm>.log" in the program's folder, or in
// StateFolder when the program's folder cannot be written (an installed program).
QString LogFileName(const QString& ProgramPath, TDateTime When, const QString& StateFolder);

// $XDG_STATE_HOME/kavrilo, or ~/.local/state/kavrilo when the variable is unset or relative.
QString LogStateFolder();

// One record with its CR LF; with Header the header line comes first. Windows-1250 bytes.
QByteArray LogRecord(TDateTime When, const QString& SystemUser, const QString& Description,
                     bool Header);

// Appends the record, writing the header when the file is new (mode 0600, missing folders
// 0700). A failure loses the record silently: logging never disturbs a check.
void AppendLogRecord(const QString& FileName, TDateTime When, const QString& SystemUser,
                     const QString& Description);

// The name of the user the program runs as, or an empty text.
QString SystemUserName();

// The log's description of a finished check (also the tray menu's).
QString LogDescription(const QString& Username, const TThreadResult& Result);

// Where a program keeps its check log.
struct TCheckLogPlace {
    QString ProgramPath; // the log is named after the program, beside it when it can be
    QString StateFolder; // ... or here
};

// One record stamped now; a lost record never disturbs a check.
void WriteCheckLog(const TCheckLogPlace& Place, const QString& Description);

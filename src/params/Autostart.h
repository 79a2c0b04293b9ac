#pragma once
// Starting the program at logon: an XDG autostart entry named after the application title.

#include <QString>

// "$XDG_CONFIG_HOME/autostart/<title>.desktop", read anew at every call.
QString AutostartFileName();
// The Exec value naming one program without arguments, quoted and escaped for a desktop entry.
QString DesktopExecValue(const QString& ProgramPath);
QString DesktopEntryText(const QString& Title, const QString& ProgramPath);

// Writes (Enable) or removes the entry for the running executable. ErrorText is empty on
// success, else the reason.
void SetAutostart(bool Enable, QString& ErrorText);

#pragma once
// Where a demonstration keeps its things: one folder of its own, so that it never meets the
// user's settings, history, log or keyring. The tray program and the demonstration's portal
// both lay it out from here.

#include <QDir>
#include <QString>

namespace Demo {

// $XDG_CACHE_HOME/kavrilo-demo (~/.cache when unset or relative): it can be thrown away and
// is made anew at the next start.
inline QString DefaultProfileFolder() {
    QString Base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (Base.isEmpty() || QDir::isRelativePath(Base))
        Base = QDir::homePath() + QStringLiteral("/.cache");
    return Base + QStringLiteral("/kavrilo-demo");
}

// Stand in for the user's $XDG_CONFIG_HOME and $XDG_STATE_HOME.
inline QString ConfigFolder(const QString& Profile) {
    return Profile + QStringLiteral("/config");
}
inline QString StateFolder(const QString& Profile) {
    return Profile + QStringLiteral("/state");
}
// The program's own state folder inside the profile: history and, as a fallback, the log.
inline QString ProgramStateFolder(const QString& Profile) {
    return StateFolder(Profile) + QStringLiteral("/kavrilo");
}
// The program is told it lives here: its tariff file and its check log are named after it.
inline QString ProgramPath(const QString& Profile) {
    return Profile + QStringLiteral("/kavrilo");
}
inline QString TariffFile(const QString& Profile) {
    return ProgramPath(Profile) + QStringLiteral(".ini");
}
inline QString HistoryFile(const QString& Profile) {
    return ProgramStateFolder(Profile) + QStringLiteral("/history.sqlite3");
}

// The single-instance socket's name: the demonstration runs beside the real program.
inline const QString InstanceName = QStringLiteral("kavrilo-demo");
inline const QString PortalProgram = QStringLiteral("kavrilo-demo-portal");

} // namespace Demo

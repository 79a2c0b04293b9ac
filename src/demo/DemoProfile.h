#pragma once
// Lays out the demonstration's profile before the program reads it: the tariff file, the
// account in the settings (its password scrambled in the file, never in a keyring) and a
// history of the last two months and of this month so far. A profile that is reused keeps
// what it has; only missing months are filled in.

#include <QDateTime>
#include <QString>

namespace Demo {

// The settings file is written under $XDG_CONFIG_HOME: the caller points it at the profile.
// Empty on success, otherwise what went wrong.
QString PrepareProfile(const QString& Profile, const QDateTime& Now);

} // namespace Demo

#pragma once
// The settings file's subkeys that several readers and writers share, named once.

#include <QString>

namespace SettingsSections {
inline const QString User = QStringLiteral("User");
inline const QString Application = QStringLiteral("Application");
} // namespace SettingsSections

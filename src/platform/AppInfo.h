#pragma once
// Facts about the program that several units derive names from.

#include <QString>

// The settings key, the autostart entry, the tray tooltip and the user agent derive from it.
inline const QString ApplicationTitle = QStringLiteral("Kavrilo - Provjera prometa");

// The portal's base address unless the settings name another: scheme and host, no slash.
inline const QString DefaultPortalAddress = QStringLiteral("https://korisnici.kavrilo.hr");

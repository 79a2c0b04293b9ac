/*
 * Keeps one window's size as two integers in the Application section of the settings file. Loading
 * falls back to the caller's default for a missing, out-of-range or wrongly typed value. Saving
 * goes through ChangeSettings and returns its error text.
 */
#include "WindowSize.h"

#include "SettingsSections.h"
#include "SettingsStore.h"

namespace {
using SettingsSections::Application;
constexpr int Largest = 16384;
} // namespace

QSize LoadWindowSize(const QString& Name, QSize Default) {
    try {
        TRegistryFile Reg(SettingsFileName());
        Reg.CreateKey(SettingsKeyPath());
        const QSize Size(ReadIniInteger(Reg, Application, Name + QStringLiteral("Width"), 0),
                         ReadIniInteger(Reg, Application, Name + QStringLiteral("Height"), 0));
        // A missing value reads as 0, so it fails the lower bound and the default is used.
        if (Size.width() >= 1 && Size.width() <= Largest && Size.height() >= 1 &&
            Size.height() <= Largest)
            return Size;
    } catch (const TRegistryError&) {
        // A value of the wrong type reads as nothing stored.
    }
    return Default;
}

QString SaveWindowSize(const QString& Name, QSize Size) {
    return ChangeSettings([&](TRegistryFile& Reg) {
        WriteIniInteger(Reg, Application, Name + QStringLiteral("Width"), Size.width());
        WriteIniInteger(Reg, Application, Name + QStringLiteral("Height"), Size.height());
    });
}

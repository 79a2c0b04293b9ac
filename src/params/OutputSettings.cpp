/*
 * Reads and writes where a check's outputs go, all in the settings file's Application subkey.
 * Loading reads each value on its own: one of the wrong type keeps the value already in the
 * struct, which is its default. Saving checks the broker password first, then writes every value
 * in one ChangeSettings, with the password stored as scrambled text.
 */
#include "OutputSettings.h"

#include <csignal>

#include "DataPair.h"
#include "SettingsSections.h"
#include "SettingsStore.h"

namespace {

using SettingsSections::Application;
const QString MqttPublished = QStringLiteral("MqttPublished");

// Older builds kept the password as a pair's halves side by side, which holds Windows-1250
// only, 127 bytes at most and no spaces around: such a value still reads as it did.
QString Unscrambled(const QString& Stored) {
    // The marker form is tried first. Any other value is split at half its length (11 characters
    // give 5 and 6), and only the decoded first half is used.
    if (const auto Text = DecodeScrambledText(Stored))
        return *Text;
    const qsizetype Half = Stored.size() / 2;
    return DecodeDataPair({Stored.left(Half), Stored.mid(Half)}).First;
}

bool PanelSignalInRange(int N) {
    // N is the offset above SIGRTMIN, so it may range from 0 up to the last real-time signal.
    return N >= 0 && N <= SIGRTMAX - SIGRTMIN;
}

void Read(const TRegistryFile& Reg, TOutputSettings& S) {
    const auto Text = [&Reg](const char* Name, const QString& Default) {
        try {
            // Every text is trimmed, the password included, before it is unscrambled.
            return ReadIniString(Reg, Application, QLatin1String(Name), Default).trimmed();
        } catch (const TRegistryError&) {
            return Default;
        }
    };
    S.MetricsFile = Text("MetricsFile", S.MetricsFile);
    try {
        S.MetricsAccountLabel = ReadIniBool(Reg, Application, QStringLiteral("MetricsAccountLabel"),
                                            S.MetricsAccountLabel);
    } catch (const TRegistryError&) {
        // Stays on.
    }
    S.MqttAddress = Text("MqttAddress", S.MqttAddress);
    S.MqttUser = Text("MqttUser", S.MqttUser);
    // The default here is empty, not the struct's value, so a missing password stays empty.
    S.MqttPassword = Unscrambled(Text("MqttPassword", {}));
    S.MqttCAFile = Text("MqttCAFile", S.MqttCAFile);
    try {
        const int N = ReadIniInteger(Reg, Application, QStringLiteral("PanelSignal"), 0);
        // An out-of-range number gives 0 (no signal), not the value the struct held before.
        S.PanelSignal = PanelSignalInRange(N) ? N : 0;
    } catch (const TRegistryError&) {
        // Stays off.
    }
    S.PanelProcesses = Text("PanelProcesses", S.PanelProcesses);
}

} // namespace

TOutputSettings LoadOutputSettings() {
    TOutputSettings S;
    // If the file cannot be opened, every field keeps its default.
    try {
        const TRegistryFile Reg(SettingsFileName());
        Read(Reg, S);
    } catch (const TRegistryError&) {
        // An unreadable file leaves the defaults: no outputs.
    }
    return S;
}

QString SaveOutputSettings(const TOutputSettings& S) {
    // Checked before the lock is taken, so a refused password reaches no file.
    if (QString Problem = MqttPasswordProblem(S.MqttPassword); !Problem.isEmpty())
        return Problem;
    return ChangeSettings([&S](TRegistryFile& Reg) {
        WriteIniString(Reg, Application, QStringLiteral("MetricsFile"), S.MetricsFile);
        WriteIniBool(Reg, Application, QStringLiteral("MetricsAccountLabel"),
                     S.MetricsAccountLabel);
        WriteIniString(Reg, Application, QStringLiteral("MqttAddress"), S.MqttAddress);
        WriteIniString(Reg, Application, QStringLiteral("MqttUser"), S.MqttUser);
        WriteIniString(Reg, Application, QStringLiteral("MqttPassword"),
                       EncodeScrambledText(S.MqttPassword));
        WriteIniString(Reg, Application, QStringLiteral("MqttCAFile"), S.MqttCAFile);
        // A signal out of range is stored as 0, the same way reading treats it.
        WriteIniInteger(Reg, Application, QStringLiteral("PanelSignal"),
                        PanelSignalInRange(S.PanelSignal) ? S.PanelSignal : 0);
        WriteIniString(Reg, Application, QStringLiteral("PanelProcesses"), S.PanelProcesses);
    });
}

QString MqttPasswordProblem(const QString& Password) {
    // A NUL would end it on the way to the broker; half a surrogate pair has no UTF-8 form.
    if (Password.contains(QChar::Null) || !QStringView(Password).isValidUtf16())
        return QStringLiteral("Lozinka posrednika sadrži znak koji se ne može spremiti ni "
                              "poslati posredniku (znak NUL ili nepotpun znak).");
    return {};
}

std::optional<QStringList> LoadMqttPublished() {
    try {
        const TRegistryFile Reg(SettingsFileName());
        // Existence is checked first so that a missing value (nothing) differs from an empty one,
        // which gives an empty list.
        if (!Reg.ValueExists(SettingsKeyPath() + QLatin1Char('\\') + Application, MqttPublished))
            return std::nullopt;
        // Several spaces in a row, or spaces at either end, yield no empty ids: "a  b " gives a
        // and b.
        return ReadIniString(Reg, Application, MqttPublished, {})
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } catch (const TRegistryError&) {
        return std::nullopt;
    }
}

#include "OutputSettings.h"

#include "DataPair.h"
#include "SettingsStore.h"

namespace {

const QString Application = QStringLiteral("Application");

// The password scrambled as the account's is, its two halves side by side in one value.
QString Scrambled(const QString& Password) {
    if (Password.isEmpty())
        return {};
    const TDataPair Stored = EncodeDataPair({Password, {}});
    return Stored.First + Stored.Second;
}

QString Unscrambled(const QString& Stored) {
    const qsizetype Half = Stored.size() / 2;
    return DecodeDataPair({Stored.left(Half), Stored.mid(Half)}).First;
}

void Read(const TRegistryFile& Reg, TOutputSettings& S) {
    const auto Text = [&Reg](const char* Name, const QString& Default) {
        try {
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
    S.MqttPassword = Unscrambled(Text("MqttPassword", {}));
    S.MqttCAFile = Text("MqttCAFile", S.MqttCAFile);
}

} // namespace

TOutputSettings LoadOutputSettings() {
    TOutputSettings S;
    try {
        const TRegistryFile Reg(SettingsFileName());
        Read(Reg, S);
    } catch (const TRegistryError&) {
        // An unreadable file leaves the defaults: no outputs.
    }
    return S;
}

QString SaveOutputSettings(const TOutputSettings& S) {
    try {
        TRegistryFile Reg(SettingsFileName());
        Reg.CreateKey(SettingsKeyPath());
        WriteIniString(Reg, Application, QStringLiteral("MetricsFile"), S.MetricsFile);
        WriteIniBool(Reg, Application, QStringLiteral("MetricsAccountLabel"),
                     S.MetricsAccountLabel);
        WriteIniString(Reg, Application, QStringLiteral("MqttAddress"), S.MqttAddress);
        WriteIniString(Reg, Application, QStringLiteral("MqttUser"), S.MqttUser);
        WriteIniString(Reg, Application, QStringLiteral("MqttPassword"), Scrambled(S.MqttPassword));
        WriteIniString(Reg, Application, QStringLiteral("MqttCAFile"), S.MqttCAFile);
        return Reg.Save();
    } catch (const TRegistryError& Error) {
        return Error.Text;
    }
}

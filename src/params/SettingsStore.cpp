#include "SettingsStore.h"

#include "AppInfo.h"

#include <limits>

namespace {

const QString Vendor = QStringLiteral("Dravik");

QString SubKey(const QString& Section) {
    return Section.isEmpty() ? SettingsKeyPath() : SettingsKeyPath() + QLatin1Char('\\') + Section;
}

} // namespace

QString SettingsKeyPath() {
    return QStringLiteral("Software\\") + Vendor + QLatin1Char('\\') + ApplicationTitle;
}

QString SettingsFileName() {
    return RegistryFileName(Vendor, ApplicationTitle);
}

std::int32_t TextToIntDef(const QString& Text, std::int32_t Default) {
    auto S = QStringView(Text);
    while (!S.isEmpty() && S.front() == QLatin1Char(' '))
        S = S.sliced(1);
    bool Negative = false;
    if (!S.isEmpty() && (S.front() == QLatin1Char('-') || S.front() == QLatin1Char('+'))) {
        Negative = S.front() == QLatin1Char('-');
        S = S.sliced(1);
    }
    int Base = 10;
    if (S.startsWith(QLatin1Char('$'))) {
        Base = 16;
        S = S.sliced(1);
    } else if (S.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        Base = 16;
        S = S.sliced(2);
    }
    if (S.isEmpty() || (Base == 16 && S.size() > 8))
        return Default;
    quint64 Magnitude = 0;
    for (QChar C : S) {
        const int Digit =
            C.isDigit() && C.unicode() < 128 ? C.unicode() - u'0'
            : Base == 16 && C.toLower() >= QLatin1Char('a') && C.toLower() <= QLatin1Char('f')
                ? C.toLower().unicode() - u'a' + 10
                : -1;
        if (Digit < 0)
            return Default;
        Magnitude = Magnitude * Base + Digit;
        if (Base == 10 && Magnitude > quint64{std::numeric_limits<std::int32_t>::max()} + 1)
            return Default;
    }
    if (Base == 16) // eight hex digits are the 32 bits as written
        Magnitude = static_cast<std::uint32_t>(Magnitude);
    else if (!Negative && Magnitude > quint64{std::numeric_limits<std::int32_t>::max()})
        return Default;
    const auto Bits = static_cast<std::uint32_t>(Negative ? 0 - Magnitude : Magnitude);
    return static_cast<std::int32_t>(Bits);
}

QString ReadIniString(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                      const QString& Default) {
    if (!Reg.ValueExists(SubKey(Section), Ident))
        return Default;
    return Reg.ReadString(SubKey(Section), Ident);
}

std::int32_t ReadIniInteger(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                            std::int32_t Default) {
    const auto Value = Reg.Value(SubKey(Section), Ident);
    if (!Value)
        return Default;
    if (Value->Type == RegType::Sz)
        return TextToIntDef(RegDataText(Value->Data).value_or(QString()), Default);
    return Reg.ReadInteger(SubKey(Section), Ident);
}

bool ReadIniBool(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                 bool Default) {
    return ReadIniInteger(Reg, Section, Ident, Default ? 1 : 0) != 0;
}

void WriteIniString(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                    const QString& Text) {
    Reg.WriteString(SubKey(Section), Ident, Text);
}

void WriteIniInteger(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                     std::int32_t Number) {
    const auto Old = Reg.Value(SubKey(Section), Ident);
    if (Old && Old->Type == RegType::Sz)
        Reg.WriteString(SubKey(Section), Ident, QString::number(Number));
    else
        Reg.WriteInteger(SubKey(Section), Ident, Number);
}

void WriteIniBool(TRegistryFile& Reg, const QString& Section, const QString& Ident, bool Flag) {
    WriteIniString(Reg, Section, Ident, Flag ? QStringLiteral("1") : QStringLiteral("0"));
}

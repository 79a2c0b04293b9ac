/*
 * Holds the program's main parameters: their defaults, how they are read from the User and
 * Application subkeys, and how they are saved in one ChangeSettings with the account scrambled. It
 * also checks account names, passwords and portal addresses. Loading never writes the file, and
 * both loading and saving can bring the autostart entry in line with the stored flag afterwards.
 * Reading stops at the first value that throws, so its order decides which fields can still be
 * lost to a damaged value.
 */
#include "UnitParams.h"

#include "AppInfo.h"
#include "Autostart.h"
#include "Cp1250.h"
#include "DataPair.h"
#include "FileVersion.h"
#include "SettingsSections.h"
#include "SettingsStore.h"
#include "VersionText.h"

#include <QUrl>

#include <algorithm>

namespace {

using SettingsSections::Application;
using SettingsSections::User;

TParamData DefaultParams() {
    TParamData P;
    P.Bandwidth = QStringLiteral("[unknown]");
    P.Package = QStringLiteral("[unknown]");
    P.CheckFlag = true;
    P.CheckInterval = 60;
    P.LogFileFlag = false;
    P.Autostart = false;
    P.IconLineValue = 512;
    P.NotifyFlag = true;
    P.WarningShare = 80;
    return P;
}

// Reads field by field, so that a failure leaves the fields after it at their defaults.
void ReadParams(const TRegistryFile& Reg, TParamData& P) {
    P.Bandwidth = ReadIniString(Reg, User, QStringLiteral("Bandwidth"), P.Bandwidth);
    P.Package = ReadIniString(Reg, User, QStringLiteral("Package"), P.Package);
    P.CheckFlag = ReadIniBool(Reg, Application, QStringLiteral("CheckFlag"), P.CheckFlag);
    // The interval is clamped to the range 15 to 1440: a stored 5 reads as 15 and 2000 as 1440.
    P.CheckInterval = std::min(
        std::max(ReadIniInteger(Reg, Application, QStringLiteral("CheckInterval"), P.CheckInterval),
                 15),
        1440);
    P.LogFileFlag = ReadIniBool(Reg, Application, QStringLiteral("LogFileFlag"), P.LogFileFlag);
    P.Autostart = ReadIniBool(Reg, Application, QStringLiteral("Autostart"), P.Autostart);
    // Unlike the interval and the share, IconLineValue is taken as stored, without bounds.
    P.IconLineValue =
        ReadIniInteger(Reg, Application, QStringLiteral("IconLineValue"), P.IconLineValue);
    // A damaged value above this line, such as a CheckFlag of the wrong type, stops the read
    // before the account and leaves it empty.
    const TDataPair Stored{ReadIniString(Reg, User, QStringLiteral("Username"), {}),
                           ReadIniString(Reg, User, QStringLiteral("Password"), {})};
    const TDataPair Plain = DecodeDataPair(Stored);
    P.Username = Plain.First;
    P.Password = Plain.Second;
    // Read after the account, so that a broken value here never costs the account.
    P.NotifyFlag = ReadIniBool(Reg, Application, QStringLiteral("NotifyFlag"), P.NotifyFlag);
    // The share is clamped to the range 0 to 100.
    P.WarningShare = std::clamp(
        ReadIniInteger(Reg, Application, QStringLiteral("WarningShare"), P.WarningShare), 0, 100);
}

// Stored arrives already encoded, so the change itself draws no random values. Version and Build
// go to the settings key itself at every save.
void WriteParams(TRegistryFile& Reg, const TParamData& P, const TDataPair& Stored) {
    const QString Program = ExecutablePath();
    WriteIniString(Reg, {}, QStringLiteral("Version"), GetShortVersionText(Program));
    WriteIniString(Reg, {}, QStringLiteral("Build"), GetVersionText(Program));
    WriteIniString(Reg, User, QStringLiteral("Username"), Stored.First);
    WriteIniString(Reg, User, QStringLiteral("Password"), Stored.Second);
    WriteIniString(Reg, User, QStringLiteral("Bandwidth"), P.Bandwidth);
    WriteIniString(Reg, User, QStringLiteral("Package"), P.Package);
    WriteIniBool(Reg, Application, QStringLiteral("CheckFlag"), P.CheckFlag);
    WriteIniInteger(Reg, Application, QStringLiteral("CheckInterval"), P.CheckInterval);
    WriteIniBool(Reg, Application, QStringLiteral("LogFileFlag"), P.LogFileFlag);
    WriteIniBool(Reg, Application, QStringLiteral("Autostart"), P.Autostart);
    WriteIniInteger(Reg, Application, QStringLiteral("IconLineValue"), P.IconLineValue);
    WriteIniBool(Reg, Application, QStringLiteral("NotifyFlag"), P.NotifyFlag);
    WriteIniInteger(Reg, Application, QStringLiteral("WarningShare"), P.WarningShare);
}

} // namespace

QString AccountNameProblem(const QString& Name) {
    // Outer spaces are reported before control characters, so a name with both gets the spaces
    // message. An empty name gives no problem here.
    const bool Outer = !Name.isEmpty() && (Name.front().isSpace() || Name.back().isSpace());
    // Other_Control covers tab and newline; the line and paragraph separators are added because
    // they are not in that category.
    const bool Control = std::any_of(Name.cbegin(), Name.cend(), [](QChar C) {
        return C.category() == QChar::Other_Control || C == QChar::LineSeparator ||
               C == QChar::ParagraphSeparator;
    });
    if (Outer)
        return QStringLiteral("Korisničko ime \"%1\" počinje ili završava razmakom; upišite ga "
                              "bez razmaka sprijeda i straga.")
            .arg(Name);
    if (Control)
        return QStringLiteral("Korisničko ime sadrži kontrolni znak (npr. prijelom retka ili "
                              "tabulator); upišite ga bez njega.");
    return {};
}

// The password's characters are never named.
QString AccountProblem(const TParamData& P) {
    // The checks run in order: the name's characters, then both lengths in Windows-1250 bytes,
    // then the name character by character so the message can show the one that fails, and the
    // password last without showing it.
    if (QString Problem = AccountNameProblem(P.Username); !Problem.isEmpty())
        return Problem;
    if (ToCp1250(P.Username).size() > MaxDataPairText ||
        ToCp1250(P.Password).size() > MaxDataPairText)
        return QStringLiteral("The account name and the password may have at most %1 "
                              "characters each.")
            .arg(MaxDataPairText);
    // Going through UCS-4 shows a character outside the BMP whole rather than as half of a
    // surrogate pair.
    for (const char32_t Code : P.Username.toUcs4())
        if (const QString C = QString::fromUcs4(&Code, 1); !IsCp1250Text(C))
            return QStringLiteral("The account name cannot be stored: the character '%1' is "
                                  "not one of the Windows-1250 (Central European) set.")
                .arg(C);
    if (!IsCp1250Text(P.Password))
        return QStringLiteral("The password cannot be stored: it holds a character that is not "
                              "one of the Windows-1250 (Central European) set.");
    return {};
}

std::optional<QString> AcceptedPortalAddress(QString Address) {
    Address = Address.trimmed();
    while (Address.endsWith(QLatin1Char('/')))
        Address.chop(1);
    const QUrl Url(Address, QUrl::StrictMode);
    // Only https with a host is accepted, with no user info, query or fragment; a path is allowed.
    // The trimmed text is returned, not the URL's own rendering, so the scheme keeps its case.
    if (!Url.isValid() || Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        Url.host().isEmpty() || !Url.userInfo().isEmpty() || Url.hasQuery() || Url.hasFragment())
        return std::nullopt;
    return Address;
}

TParamData LoadParams(TAutostartSync Autostart) {
    TParamData P = DefaultParams();
    QString Skipped;
    try {
        // The key is only created in memory: loading never writes the settings file.
        TRegistryFile Reg(SettingsFileName());
        // The skipped lines are taken before anything else can throw, and warned about after the
        // try, so the warning appears even when a later read fails.
        Skipped = Reg.SkippedLinesText();
        Reg.CreateKey(SettingsKeyPath());
        ReadParams(Reg, P);
    } catch (const TRegistryError&) {
        // Fields read before the failure keep their stored values, the rest their defaults.
    }
    if (!Skipped.isEmpty())
        qWarning("%s", qPrintable(Skipped));
    if (Autostart == TAutostartSync::BringInLine) {
        QString Ignored;
        // The result of syncing autostart is ignored; loading still returns the parameters.
        SetAutostart(P.Autostart, Ignored);
    }
    return P;
}

void SaveParams(const TParamData& Params, QString& ErrorText, TAutostartSync Autostart) {
    // A refused account skips the write entirely, but autostart is still synced below.
    ErrorText = AccountProblem(Params);
    if (ErrorText.isEmpty()) {
        // Encoded once, outside the lock. The new random key makes the stored account differ at
        // every save, so ChangeSettings always saves.
        const TDataPair Stored = EncodeDataPair({Params.Username, Params.Password});
        ErrorText = ChangeSettings([&](TRegistryFile& Reg) { WriteParams(Reg, Params, Stored); });
    }
    if (Autostart == TAutostartSync::BringInLine) {
        QString Ignored;
        SetAutostart(Params.Autostart, Ignored);
    }
}

TPortalSettings LoadPortalSettings() {
    TPortalSettings S{DefaultPortalAddress, {}};
    try {
        const TRegistryFile Reg(SettingsFileName());
        // An address that AcceptedPortalAddress refuses reads as the default address. If this read
        // throws, the CA file also stays empty.
        S.PortalAddress =
            AcceptedPortalAddress(ReadIniString(Reg, Application, QStringLiteral("PortalAddress"),
                                                DefaultPortalAddress))
                .value_or(DefaultPortalAddress);
        S.PortalCAFile =
            ReadIniString(Reg, Application, QStringLiteral("PortalCAFile"), {}).trimmed();
    } catch (const TRegistryError&) {
        // A value of the wrong type leaves the default.
    }
    return S;
}

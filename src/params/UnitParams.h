#pragma once
// The user's settings and their store.

#include <QString>

#include <cstdint>
#include <optional>

struct TParamData {
    QString Username;
    QString Password;
    QString Bandwidth;
    QString Package;
    bool CheckFlag = false;
    std::int32_t CheckInterval = 0; // minutes
    bool LogFileFlag = false;
    bool Autostart = false;
    std::int32_t IconLineValue = 0; // MB per tray-icon row
    bool NotifyFlag = false;        // desktop notifications
    std::int32_t WarningShare = 0;  // percent of the included traffic; 0: no share warning
};

// Read at start-up only, never written by a save.
struct TPortalSettings {
    QString PortalAddress; // scheme and host, no trailing slash
    QString PortalCAFile;  // extra CA bundle, empty for none
};

// Whether a load also brings the autostart entry in line with the stored flag. Only the
// program itself may: a tool that merely reads the settings must not make the user's next
// logon start it.
enum class TAutostartSync { Leave, BringInLine };

// Says once (on standard error) which line of the settings file it had to skip.
TParamData LoadParams(TAutostartSync Autostart = TAutostartSync::Leave);
// Why an account cannot be stored, or empty: a name or password that Windows-1250 cannot hold
// or that is too long. The same rule wherever the password goes: the portal is sent the
// Windows-1250 bytes, so a password kept in the keyring must fit them as well.
QString AccountProblem(const TParamData& Params);
// Why a name cannot be an account's, or empty: blanks before or after it (the stored form
// drops them, so it would read back as another name) or a control character. Empty for no
// name. Part of AccountProblem; a removal by name asks it too, so that it never finds
// another entry than the one named.
QString AccountNameProblem(const QString& Name);
// Refuses what AccountProblem names, storing nothing. BringInLine also writes or removes the
// autostart entry, naming the running executable (after a refusal too).
void SaveParams(const TParamData& Params, QString& ErrorText,
                TAutostartSync Autostart = TAutostartSync::BringInLine);
TPortalSettings LoadPortalSettings();

// The address as the account may be sent to it: https with a host and nothing else a login
// must not carry (a user name or a password, which would be shown and stored with the address,
// a query, a fragment); blanks and trailing slashes taken off. None when refused.
std::optional<QString> AcceptedPortalAddress(QString Address);

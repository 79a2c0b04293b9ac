#pragma once
// The user's settings and their store.

#include <QString>

#include <cstdint>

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

TParamData LoadParams();
void SaveParams(const TParamData& Params, QString& ErrorText);
TPortalSettings LoadPortalSettings();

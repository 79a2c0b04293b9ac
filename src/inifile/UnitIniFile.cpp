#include "UnitIniFile.h"

void LoadIniFile(const QString&, TIniBandwidths&, TIniPackages&, QString& ErrorText) {
    ErrorText = QStringLiteral("not built yet");
}

void FindIniPackage(const QString&, const TIniPackages&, TIniPackage& Result) {
    Result.Valid = false;
}

void FindIniBandwidth(const QString&, const TIniBandwidths&, TIniBandwidth& Result) {
    Result.Valid = false;
}

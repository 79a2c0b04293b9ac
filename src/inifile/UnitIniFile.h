#pragma once
// The tariff records: line speeds and traffic packages read from the tariff file.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

struct TIniBandwidth {
    QString Name;
    std::int32_t Price = 0; // kn a month
    bool Valid = false;
};

struct TIniPackage {
    QString Name;
    std::int32_t LimitBlock = 0; // included MB; not above 0: no limit
    std::int32_t LimitPrice = 0; // kn a month
    std::int32_t ExtraBlock = 0; // MB of one additional block
    std::int32_t ExtraPrice = 0; // kn of one additional block
    bool ExtraFairPlay = false;
    std::int32_t IconLineMB = 0;
    bool Valid = false;
};

using TIniBandwidths = std::vector<TIniBandwidth>;
using TIniPackages = std::vector<TIniPackage>;

// Appends one entry per qualifying section; ErrorText is empty on success.
// The file holds Windows-1250 text, or UTF-8 (with or without a byte-order mark).
void LoadIniFile(const QString& FileName, TIniBandwidths& Bandwidths, TIniPackages& Packages,
                 QString& ErrorText);
// LoadIniFile after the file has been read: appends the entries of the tariff text in Bytes.
void LoadIniBytes(QByteArrayView Bytes, TIniBandwidths& Bandwidths, TIniPackages& Packages);

// The last entry named exactly Name wins; on a miss Result.Valid is false and the rest of
// Result stays as the caller left it.
void FindIniPackage(const QString& Name, const TIniPackages& Packages, TIniPackage& Result);
void FindIniBandwidth(const QString& Name, const TIniBandwidths& Bandwidths, TIniBandwidth& Result);

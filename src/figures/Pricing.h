#pragma once
// The month priced by the tariff: the cost page's calculation and bill, the traffic left to
// the next charged block, and how amounts of traffic and money are written.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "Locale.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

namespace Figures {

// MB of a month's two byte totals.
double TotalMB(double UploadBytes, double DownloadBytes);
// Truncation toward zero that stays defined for values no int64 can hold.
std::int64_t TruncToInt64(double Value);

// "1.320,00 MB": how every view writes an amount of traffic.
QString MBText(double MB, const QLocale& Locale = KavriloLocale());
// "267 kn"
QString KunaText(std::int64_t Amount);

// MB left before the next additional block is charged; nothing when the row is not shown
// (no valid package, no limit, or no block size to step by once the limit is passed).
std::optional<double> MBToNextPackage(const TThreadResult& Result, const TIniPackage& Package);

struct TCostCalculation {
    double TotalMB = 0;
    double ExcessMB = 0;
    std::int64_t Blocks = 0;
    QString BlockText;
    // Limit passed but the package names no usable block size: nothing can be priced.
    bool MissingBlockSize = false;
};
TCostCalculation CalculateCost(const TThreadResult& Result, const TIniPackage& Package);
QString BlockText(std::int64_t Blocks);

struct TBillRow {
    QString Label;
    std::int64_t Amount = 0;
};
struct TBill {
    QString Explanation;
    std::vector<TBillRow> Rows; // line speed, package, then additional blocks if any
    std::int64_t Sum = 0;
};
TBill ComposeBill(const TCostCalculation& Cost, const TIniPackage& Package,
                  const TIniBandwidth& Bandwidth, const QLocale& Locale = KavriloLocale());

// The cost page's bill for a month of Bytes; nothing without a valid line speed and package,
// or when the package names no block size to price the excess with.
std::optional<std::int64_t> BillOfTraffic(double Bytes, const TIniPackage& Package,
                                          const TIniBandwidth& Bandwidth);

} // namespace Figures

/*
 * Prices a month of traffic against its package. Byte totals become MB, the MB past the package
 * limit become whole extra blocks, and the blocks, line speed and package become a bill of
 * labelled rows with a sum. CalculateCost feeds ComposeBill, and BillOfTraffic chains the two for
 * a bare byte count. MBToNextPackage measures how much traffic remains before the next block is
 * charged. With fair play a block is charged only once more than half of it is used, and both the
 * threshold and the rounding follow that rule.
 */
#include "Pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NumberFormat.h"

namespace Figures {

double TotalMB(double UploadBytes, double DownloadBytes) {
    return (UploadBytes + DownloadBytes) / BytesPerMB;
}

std::int64_t TruncToInt64(double Value) {
    // Just under the int64 maximum of about 9.22e18, so the clamped value always converts without
    // overflow; NaN, which clamp cannot order, is mapped to 0 first.
    constexpr double Limit = 9.0e18;
    if (std::isnan(Value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(Value, -Limit, Limit));
}

std::optional<double> MBToNextPackage(const TThreadResult& Result, const TIniPackage& Package) {
    if (!Package.Valid || Package.LimitBlock < 0)
        return std::nullopt;
    const double Total = TotalMB(Result.UploadBytes, Result.DownloadBytes);
    if (!std::isfinite(Total))
        return std::nullopt;
    double Threshold = Package.LimitBlock;
    // Fair play moves the first charge half a block past the limit: limit 1000 and block 500 give
    // a threshold of 1250, so a total of 1200 leaves 50.
    if (Package.ExtraFairPlay)
        Threshold += Package.ExtraBlock / 2.0;
    if (Total <= Threshold)
        return Threshold - Total;
    if (Package.ExtraBlock <= 0)
        return std::nullopt; // stepping by nothing would never reach the total
    // The thresholds above the first lie whole blocks apart, so the distance to the next one
    // follows from the two remainders modulo a block. fmod is exact, which keeps the answer
    // right where adding a block to a huge threshold would no longer change it.
    const double Block = Package.ExtraBlock;
    // Continuing the example, a total of 1400 gives 400 - 250 = 150 past the last threshold, so
    // 350 remain until 1750; a total exactly on a threshold gives 0.
    double Past = std::fmod(Total, Block) - std::fmod(Threshold, Block);
    if (Past < 0)
        Past += Block;
    return Past == 0 ? 0.0 : Block - Past;
}

QString BlockText(std::int64_t Blocks) {
    const char* Suffix = " dodatnih paketa";
    if (Blocks == 1)
        Suffix = " dodatni paket";
    else if (Blocks >= 2 && Blocks <= 4)
        Suffix = " dodatna paketa";
    return QString::number(Blocks) + QString::fromUtf8(Suffix);
}

TCostCalculation CalculateCost(const TThreadResult& Result, const TIniPackage& Package) {
    TCostCalculation Cost;
    Cost.TotalMB = TotalMB(Result.UploadBytes, Result.DownloadBytes);
    // Written as a negated comparison so that a NaN total also prices nothing; a limit below 1 is
    // not priced either, which leaves zero blocks and an empty text.
    if (Package.LimitBlock < 1 || !(Package.LimitBlock < Cost.TotalMB))
        return Cost;
    if (Package.ExtraBlock <= 0) {
        Cost.MissingBlockSize = true;
        return Cost;
    }
    Cost.ExcessMB = Cost.TotalMB - Package.LimitBlock;
    Cost.Blocks = TruncToInt64(Cost.ExcessMB / Package.ExtraBlock);
    const double Rest = Cost.ExcessMB - static_cast<double>(Cost.Blocks) * Package.ExtraBlock;
    // A partial block is charged in full, or with fair play only past its half: limit 1000, block
    // 500 and 1200 MB leave 200 over, which is one block without fair play and none with it.
    if (Rest > 0 && (!Package.ExtraFairPlay || Rest > Package.ExtraBlock / 2.0))
        ++Cost.Blocks;
    // Capped at the 32-bit range of the tariff's own numbers, so the bill cannot overflow.
    Cost.Blocks = std::min<std::int64_t>(Cost.Blocks, std::numeric_limits<std::int32_t>::max());
    Cost.BlockText = BlockText(Cost.Blocks);
    return Cost;
}

QString MBText(double MB, const QLocale& Locale) {
    return FormatFloat(QStringLiteral("#,###,##0.00"), MB, Locale) + QStringLiteral(" MB");
}

QString KunaText(std::int64_t Amount) {
    return QString::number(Amount) + QStringLiteral(" kn");
}

TBill ComposeBill(const TCostCalculation& Cost, const TIniPackage& Package,
                  const TIniBandwidth& Bandwidth, const QLocale& Locale) {
    TBill Bill;
    Bill.Explanation = QStringLiteral("Ovaj mjesec potrošio sam ") +
                       FormatFloat(QStringLiteral("#,##0.00"), Cost.TotalMB, Locale) +
                       QStringLiteral(" MB, a izabrao sam \"") + Package.Name +
                       QStringLiteral("\" paket. ");
    if (Cost.Blocks >= 1)
        Bill.Explanation += QStringLiteral("To znači da moram platiti još ") +
                            FormatFloat(QStringLiteral("#,###,##0.00"), Cost.ExcessMB, Locale) +
                            QStringLiteral(" MB odnosno ") + Cost.BlockText + QStringLiteral(".");
    else
        Bill.Explanation += QStringLiteral("To znači da ovaj mjesec ne plaćam dodatni promet.");

    Bill.Rows.push_back({QStringLiteral("Brzina od ") + Bandwidth.Name, Bandwidth.Price});
    Bill.Rows.push_back({Package.Name, Package.LimitPrice});
    if (Cost.Blocks >= 1)
        Bill.Rows.push_back({Cost.BlockText, Cost.Blocks * Package.ExtraPrice});
    for (const TBillRow& Row : Bill.Rows)
        Bill.Sum += Row.Amount;
    return Bill;
}

std::optional<std::int64_t> BillOfTraffic(double Bytes, const TIniPackage& Package,
                                          const TIniBandwidth& Bandwidth) {
    if (!Package.Valid || !Bandwidth.Valid)
        return std::nullopt;
    TThreadResult Month;
    // Only the sum of the two byte counts is priced, so all of it can go in one.
    Month.DownloadBytes = Bytes;
    const TCostCalculation Cost = CalculateCost(Month, Package);
    if (Cost.MissingBlockSize)
        return std::nullopt;
    return ComposeBill(Cost, Package, Bandwidth).Sum;
}

} // namespace Figures

#include "ViewsCompose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "DateTime.h"
#include "NumberFormat.h"

namespace Views {

namespace {
double TotalMB(double UploadBytes, double DownloadBytes) {
    return (UploadBytes + DownloadBytes) / BytesPerMB;
}

// Truncation toward zero that stays defined for values no int64 can hold.
std::int64_t TruncToInt64(double Value) {
    constexpr double Limit = 9.0e18;
    if (std::isnan(Value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(Value, -Limit, Limit));
}

// A defined conversion for any value; the canvas clips what lies off the picture, so a
// point far outside keeps the true slope of the line towards it.
int ClampToInt(double Value) {
    constexpr double Low = std::numeric_limits<int>::min();
    constexpr double High = std::numeric_limits<int>::max();
    if (std::isnan(Value))
        return 0;
    return static_cast<int>(std::clamp(Value, Low, High));
}

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double Value) {
    return Value - std::remainder(Value, 1.0);
}
} // namespace

std::optional<double> MBToNextPackage(const TThreadResult& Result, const TIniPackage& Package) {
    if (!Package.Valid || Package.LimitBlock < 0)
        return std::nullopt;
    const double Total = TotalMB(Result.UploadBytes, Result.DownloadBytes);
    if (!std::isfinite(Total))
        return std::nullopt;
    double Threshold = Package.LimitBlock;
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
    if (Package.LimitBlock < 1 || !(Package.LimitBlock < Cost.TotalMB))
        return Cost;
    if (Package.ExtraBlock <= 0) {
        Cost.MissingBlockSize = true;
        return Cost;
    }
    Cost.ExcessMB = Cost.TotalMB - Package.LimitBlock;
    Cost.Blocks = TruncToInt64(Cost.ExcessMB / Package.ExtraBlock);
    const double Rest = Cost.ExcessMB - static_cast<double>(Cost.Blocks) * Package.ExtraBlock;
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

std::vector<QString> WrapText(const QString& Text, int MaxWidth,
                              const std::function<int(const QString&)>& TextWidth) {
    std::vector<QString> Lines;
    QString Pending;
    const QStringList Words = (Text + QLatin1Char(' ')).split(QLatin1Char(' '));
    // The split leaves one empty piece after the appended blank; it is no word.
    for (qsizetype I = 0; I + 1 < Words.size(); ++I) {
        const QString& Word = Words[I];
        if (TextWidth(Pending + Word) > MaxWidth) {
            QString Done = Pending;
            while (Done.endsWith(QLatin1Char(' ')))
                Done.chop(1);
            Lines.push_back(Done);
            Pending = Word + QLatin1Char(' ');
        } else {
            Pending += Word + QLatin1Char(' ');
        }
    }
    Lines.push_back(Pending);
    return Lines;
}

namespace {
constexpr std::array<int, 8> ChartScaleSteps{1024, 2048, 5120, 10240, 15360, 20480, 30720, 51200};
}

int ChartScaleMB(const TThreadResult& Result, const TTrafficHistory& History) {
    double Basis = RoundHalfEven(TotalMB(Result.UploadBytes, Result.DownloadBytes));
    // The newest slot is the result being shown.
    for (int K = 0; K + 1 < TrafficHistoryLength; ++K)
        Basis = std::max(Basis,
                         RoundHalfEven(TotalMB(History[K].UploadBytes, History[K].DownloadBytes)));
    for (int Step : ChartScaleSteps)
        if (Step >= Basis)
            return Step;
    return ChartScaleSteps.back();
}

QColor ChartGridColor(int G, int ScaleMB, std::int32_t LimitBlock) {
    if (G % 2 != 0)
        return ScaleMB < 5120 ? Palette::Grey : Palette::Black;
    const std::int64_t LineMB = static_cast<std::int64_t>(G) * 512;
    return (LimitBlock > LineMB || LimitBlock < 0) ? Palette::Green : Palette::Maroon;
}

std::optional<int> ChartLimitY(std::int32_t LimitBlock, int ScaleMB, int Height) {
    if (LimitBlock >= ScaleMB || LimitBlock <= 0)
        return std::nullopt;
    return ClampToInt(Height - static_cast<double>(static_cast<std::int64_t>(Height) * LimitBlock) /
                                   ScaleMB);
}

int ChartGridY(int G, int ScaleMB, int Height) {
    return ClampToInt(Height -
                      static_cast<double>(static_cast<std::int64_t>(Height) * G * 512) / ScaleMB);
}

int ChartValueY(double Bytes, int ScaleMB, int Height) {
    return ClampToInt(RoundHalfEven(Height - Height * (Bytes / BytesPerMB) / ScaleMB));
}

TGaugeRows GaugeRows(const TThreadResult& Result, std::int32_t LimitBlock,
                     std::int32_t IconLineValue) {
    TGaugeRows Rows;
    const std::int32_t Line = IconLineValue > 0 ? IconLineValue : 512;
    const std::int64_t UsedMB = TruncToInt64(TotalMB(Result.UploadBytes, Result.DownloadBytes));
    Rows.LimitRows = std::min<std::int32_t>(13, LimitBlock / Line);
    if (Rows.LimitRows <= 0)
        Rows.LimitRows = 13;
    Rows.UsedTop = static_cast<int>(std::min<std::int64_t>(13, UsedMB / Line));
    return Rows;
}

QString TrayTooltip(const TThreadResult& Result, const QString& Message, const QLocale& Locale) {
    constexpr qsizetype TipLength = 63;
    constexpr qsizetype FirstLineLength = 32;
    if (!Message.isEmpty())
        return Message.left(TipLength);
    QString First =
        Result.ErrorText.isEmpty()
            ? QStringLiteral("Iskorišteno: ") +
                  FormatFloat(QStringLiteral("#,###,##0.00"),
                              TotalMB(Result.UploadBytes, Result.DownloadBytes), Locale) +
                  QStringLiteral(" MB")
            : QStringLiteral("Greška: ") + Result.ErrorText;
    const QString Tip =
        First.left(FirstLineLength) + QStringLiteral("\r\nProvjera: ") +
        FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), Result.EndTime, Locale);
    return Tip.left(TipLength);
}

} // namespace Views

/*
 * Computes, without drawing, the numbers and texts the views show: word wrapping by a
 * caller-supplied width measure, the chart's vertical scale and the y of its grid, limit and value
 * lines, the tray gauge's rows and the tray tooltip. The chart functions share one ScaleMB, which
 * comes from ChartScaleMB and is passed on to the others. Every chart y counts down from Height,
 * so 0 MB sits at the bottom edge and ScaleMB at y 0.
 */
#include "ViewsCompose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "DateTime.h"
#include "FigureAge.h"
#include "NumberFormat.h"

namespace Views {

using Figures::TotalMB;
using Figures::TruncToInt64;

namespace {
// A defined conversion for any value; the canvas clips what lies off the picture, so a
// point far outside keeps the true slope of the line towards it.
int ClampToInt(double Value) {
    constexpr double Low = std::numeric_limits<int>::min();
    constexpr double High = std::numeric_limits<int>::max();
    // NaN compares false with both bounds, so std::clamp would pass it through and the cast would
    // be undefined; it becomes 0 instead.
    if (std::isnan(Value))
        return 0;
    return static_cast<int>(std::clamp(Value, Low, High));
}

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double Value) {
    // std::remainder subtracts the nearest integer, ties going to the even one: 2.5 gives
    // remainder 0.5 and so 2, 3.5 gives -0.5 and so 4, 2.7 gives -0.3 and so 3.
    return Value - std::remainder(Value, 1.0);
}
} // namespace

std::vector<QString> WrapText(const QString& Text, int MaxWidth,
                              const std::function<int(const QString&)>& TextWidth) {
    std::vector<QString> Lines;
    QString Pending;
    // Pending always holds its words each followed by one blank; an empty Text yields a single
    // line holding one blank.
    const QStringList Words = (Text + QLatin1Char(' ')).split(QLatin1Char(' '));
    // The split leaves one empty piece after the appended blank; it is no word.
    for (qsizetype I = 0; I + 1 < Words.size(); ++I) {
        const QString& Word = Words[I];
        // Measured with the blank after the previous word but without the new word's own blank.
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
    // The last line is pushed untrimmed, so it keeps its trailing blank.
    Lines.push_back(Pending);
    return Lines;
}

namespace {
// Candidate scales in MB, from 1 to 50 times 1024 MB, ascending so the first step that fits is the
// smallest.
constexpr std::array<int, 8> ChartScaleSteps{1024, 2048, 5120, 10240, 15360, 20480, 30720, 51200};
}

// Takes the largest rounded MB total among the shown result and the older history slots, then the
// first step at or above it, e.g. 3000 MB gives 5120. Anything past 51200 still gets 51200 and
// runs off the top.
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
    // Odd G are the lines between whole 1024 MB marks.
    if (G % 2 != 0)
        return ScaleMB < 5120 ? Palette::Grey : Palette::Black;
    const std::int64_t LineMB = static_cast<std::int64_t>(G) * 512;
    // A negative limit keeps every even line green; otherwise lines at or above the limit turn
    // maroon, e.g. limit 2048 gives green for G 2 and maroon for G 4.
    return (LimitBlock > LineMB || LimitBlock < 0) ? Palette::Green : Palette::Maroon;
}

std::optional<int> ChartLimitY(std::int32_t LimitBlock, int ScaleMB, int Height) {
    // A limit at or above the scale lies off the top, and a non-positive one draws nothing.
    if (LimitBlock >= ScaleMB || LimitBlock <= 0)
        return std::nullopt;
    // The 64-bit product keeps Height times the limit from overflowing int; e.g. Height 100, limit
    // 2048, scale 5120 gives 100 - 40 = 60, and the cast truncates any fraction.
    return ClampToInt(Height - static_cast<double>(static_cast<std::int64_t>(Height) * LimitBlock) /
                                   ScaleMB);
}

int ChartGridY(int G, int ScaleMB, int Height) {
    // E.g. Height 200, G 3, scale 2048 gives 200 - 150 = 50.
    return ClampToInt(Height -
                      static_cast<double>(static_cast<std::int64_t>(Height) * G * 512) / ScaleMB);
}

int ChartValueY(double Bytes, int ScaleMB, int Height) {
    // Unlike the grid lines, a value is rounded half-even rather than truncated; a value above the
    // scale gives a negative y.
    return ClampToInt(RoundHalfEven(Height - Height * (Bytes / BytesPerMB) / ScaleMB));
}

TGaugeRows GaugeRows(const TThreadResult& Result, std::int32_t LimitBlock,
                     std::int32_t IconLineValue) {
    TGaugeRows Rows;
    // Line is the MB per gauge row, 512 when none is set.
    const std::int32_t Line = IconLineValue > 0 ? IconLineValue : 512;
    const std::int64_t UsedMB = TruncToInt64(TotalMB(Result.UploadBytes, Result.DownloadBytes));
    // Integer division truncates, e.g. limit 3072 with 512 per row gives 6 rows; at most 13.
    Rows.LimitRows = std::min<std::int32_t>(13, LimitBlock / Line);
    if (Rows.LimitRows <= 0)
        Rows.LimitRows = 13;
    // Used MB is truncated before dividing, e.g. 1700 MB over 512 gives row 3.
    Rows.UsedTop = static_cast<int>(std::min<std::int64_t>(13, UsedMB / Line));
    return Rows;
}

QString TrayTooltip(const TThreadResult& Result, const QString& Message, const QLocale& Locale) {
    constexpr qsizetype TipLength = 63;
    constexpr qsizetype FirstLineLength = 32;
    // A message replaces the figures entirely, cut to the same length.
    if (!Message.isEmpty())
        return Message.left(TipLength);
    QString First =
        Result.ErrorText.isEmpty()
            ? QStringLiteral("Iskorišteno: ") +
                  FormatFloat(QStringLiteral("#,###,##0.00"),
                              TotalMB(Result.UploadBytes, Result.DownloadBytes), Locale) +
                  QStringLiteral(" MB")
            : QStringLiteral("Greška: ") + Result.ErrorText;
    // The first line is shortened at a word to 32 characters before the check's end time is
    // appended, and the whole is then cut to 63.
    const QString Tip =
        ShortenedAtWord(First, FirstLineLength) + QStringLiteral("\r\nProvjera: ") +
        FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), Result.EndTime, Locale);
    return Tip.left(TipLength);
}

} // namespace Views

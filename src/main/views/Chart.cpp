/*
 * Draws the traffic chart as an image on black. It adds a grid line for each full 512 MB of the
 * scale and a column for each sample, green below the package's limit and maroon above it. It then
 * draws the upload, download and total lines over them, the total last and thickest.
 */
#include "Views.h"

#include "Canvas.h"

namespace Views {

namespace {
// Reads History[0] to History[TrafficHistoryLength − 1]. Where a sample and the one before it are
// both zero, the pen jumps to the bottom edge instead of drawing, so an empty stretch leaves no
// line.
void DrawDataLine(TCanvas& Canvas, const TTrafficHistory& History,
                  double (*Value)(const TTrafficSample&), int ScaleMB, int W, int H) {
    Canvas.MoveTo(0, ChartValueY(Value(History[0]), ScaleMB, H));
    for (int K = 1; K < TrafficHistoryLength; ++K) {
        // Sample 0 sits on the left edge and sample 74 on the right one.
        const int X =
            static_cast<int>(static_cast<std::int64_t>(W) * (K + 1) / TrafficHistoryLength);
        if (Value(History[K]) == 0 && Value(History[K - 1]) == 0)
            Canvas.MoveTo(X, H);
        else
            Canvas.LineTo(X, ChartValueY(Value(History[K]), ScaleMB, H));
    }
}
} // namespace

QImage DrawChart(const TThreadResult& Result, const TIniPackage& Package,
                 const TTrafficHistory& History, QSize Size) {
    // A zero or negative size gives an empty image.
    if (Size.width() <= 0 || Size.height() <= 0)
        return {};
    const int W = Size.width();
    const int H = Size.height();
    const int ScaleMB = ChartScaleMB(Result, History);
    TCanvas Canvas(Size, Palette::Black);

    // With a scale of 2048 MB there are four grid lines, G = 1 to 4; their colour depends on G,
    // the scale and the package's limit block.
    for (int G = 1; G <= ScaleMB / 512; ++G) {
        const int Y = ChartGridY(G, ScaleMB, H);
        Canvas.SetPen(ChartGridColor(G, ScaleMB, Package.LimitBlock));
        Canvas.MoveTo(0, Y);
        Canvas.LineTo(W, Y);
    }

    const std::optional<int> LimitY = ChartLimitY(Package.LimitBlock, ScaleMB, H);
    for (int K = 0; K < TrafficHistoryLength; ++K) {
        const int X = static_cast<int>(static_cast<std::int64_t>(W) * K / TrafficHistoryLength);
        Canvas.SetPen(Palette::Green);
        Canvas.MoveTo(X, H);
        // Without a limit, the green column reaches the top (y 0); with one, it stops at the limit
        // and maroon carries on to the top.
        Canvas.LineTo(X, LimitY.value_or(0));
        if (LimitY) {
            Canvas.SetPen(Palette::Maroon);
            Canvas.LineTo(X, 0);
        }
    }

    Canvas.SetPen(Palette::Red, 1);
    DrawDataLine(
        Canvas, History, [](const TTrafficSample& S) { return S.UploadBytes; }, ScaleMB, W, H);
    Canvas.SetPen(Palette::Blue, 1);
    DrawDataLine(
        Canvas, History, [](const TTrafficSample& S) { return S.DownloadBytes; }, ScaleMB, W, H);
    // The total is drawn last at width 2, so it lies over the red upload and blue download lines.
    Canvas.SetPen(Palette::Yellow, 2);
    DrawDataLine(
        Canvas, History, [](const TTrafficSample& S) { return S.UploadBytes + S.DownloadBytes; },
        ScaleMB, W, H);
    return Canvas.Bitmap();
}

} // namespace Views

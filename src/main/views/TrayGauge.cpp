#include "Views.h"

#include <array>
#include <string_view>

#include "Canvas.h"

namespace Views {

namespace {

// The question mark exactly as the canvas draws "?" in bold Arial (Liberation Sans) of cell
// height 14 without smoothing, centred in the gauge: from column 5 of row 3 on. Kept as
// pixels, the gauge needs no font: a program resting in the tray loads no text machinery.
constexpr int MarkLeft = 5;
constexpr int MarkTop = 3;
constexpr std::array<std::string_view, 9> QuestionMark{
    ".###.", //
    "##.##", //
    "#...#", //
    "...##", //
    "..##.", //
    "..#..", //
    ".....", //
    ".##..", //
    ".##..", //
};

void DrawQuestionMark(TCanvas& Canvas, QColor Color) {
    for (std::size_t Row = 0; Row < QuestionMark.size(); ++Row)
        for (std::size_t Column = 0; Column < QuestionMark[Row].size(); ++Column)
            if (QuestionMark[Row][Column] == '#')
                Canvas.SetPixel(MarkLeft + static_cast<int>(Column),
                                MarkTop + static_cast<int>(Row), Color);
}

} // namespace

QImage DrawTrayGauge(const TThreadResult& Result, const TIniPackage& Package,
                     const QString& Message, std::int32_t& IconLineValue) {
    if (IconLineValue <= 0)
        IconLineValue = 512;
    const TGaugeRows Rows = GaugeRows(Result, Package.LimitBlock, IconLineValue);

    TCanvas Canvas({16, 16}, Palette::Fuchsia);
    Canvas.SetPen(Palette::White);
    Canvas.SetBrush(Palette::Black);
    Canvas.Rectangle(1, 0, 14, 16);
    Canvas.SetPen(Palette::Black);
    Canvas.MoveTo(1, 0);
    Canvas.LineTo(13, 0);
    Canvas.MoveTo(1, 0);
    Canvas.LineTo(1, 16);

    for (int I = 0; I <= 13; ++I) {
        const QColor Color = I < Rows.LimitRows ? Palette::Green : Palette::Maroon;
        // Odd rows solid, even rows dotted.
        for (int X = 2; X <= 12; X += (I % 2 != 0) ? 1 : 2)
            Canvas.SetPixel(X, 14 - I, Color);
    }

    if (!Message.isEmpty() || !Result.ErrorText.isEmpty()) {
        DrawQuestionMark(Canvas, Palette::Yellow);
    } else if (Rows.UsedTop > 0) {
        for (int I = 0; I <= Rows.UsedTop; ++I) {
            Canvas.SetPen(I < Rows.LimitRows ? Palette::Lime : Palette::Red);
            Canvas.MoveTo(2, 14 - I);
            Canvas.LineTo(13, 14 - I);
        }
    }
    return Canvas.Bitmap();
}

TTrayView DrawTrayIcon(const TThreadResult& Result, const TIniPackage& Package,
                       const QString& Message, std::int32_t& IconLineValue, const QLocale& Locale) {
    TTrayView View;
    View.Icon =
        KeyedTransparent(DrawTrayGauge(Result, Package, Message, IconLineValue), Palette::Fuchsia);
    View.Tooltip = TrayTooltip(Result, Message, Locale);
    return View;
}

} // namespace Views

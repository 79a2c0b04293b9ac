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

enum class TLook { Fresh, Old, Unknown };

QImage DrawGauge(const TGaugeRows& Rows, TLook Look) {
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

    if (Look == TLook::Old) {
        // Grey for the level a fresh check draws lime (red past the limit stays red: that
        // still holds), and a yellow frame that marks even an empty gauge as old. Both stay
        // apart from a fresh gauge and from the "?" when the 16 pixels are shown as blocks.
        for (int I = 0; Rows.UsedTop > 0 && I <= Rows.UsedTop; ++I) {
            Canvas.SetPen(I < Rows.LimitRows ? Palette::Silver : Palette::Red);
            Canvas.MoveTo(2, 14 - I);
            Canvas.LineTo(13, 14 - I);
        }
        Canvas.SetPen(Palette::Yellow);
        Canvas.MoveTo(1, 0);
        Canvas.LineTo(13, 0);
        Canvas.LineTo(13, 15);
        Canvas.LineTo(1, 15);
        Canvas.LineTo(1, 0);
    } else if (Look == TLook::Unknown) {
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

TGaugeRows OldRows(double MB, const TIniPackage& Package, std::int32_t IconLineValue) {
    TThreadResult Shown;
    Shown.DownloadBytes = MB * BytesPerMB;
    return GaugeRows(Shown, Package.LimitBlock, IconLineValue);
}

} // namespace

QImage DrawTrayGauge(const TThreadResult& Result, const TIniPackage& Package,
                     const QString& Message, std::int32_t& IconLineValue,
                     const std::optional<TLastKnown>& Last) {
    if (IconLineValue <= 0)
        IconLineValue = 512;
    const bool Failed = !Message.isEmpty() || !Result.ErrorText.isEmpty();
    if (Failed && Message.isEmpty() && Last)
        return DrawGauge(OldRows(Last->MB, Package, IconLineValue), TLook::Old);
    return DrawGauge(GaugeRows(Result, Package.LimitBlock, IconLineValue),
                     Failed ? TLook::Unknown : TLook::Fresh);
}

namespace {

// The tray from the record: its month's level, old (grey in a yellow frame) once the record's
// class says the figures are stale or its newest check failed, so that the gauge, the panel
// and MQTT call the same figures old; at the month's turn empty and old until its first check.
TTrayView RecordTray(const Figures::TMonthFigures& F, const TIniPackage& Package,
                     std::int32_t IconLineValue, const QLocale& Locale) {
    const bool Failed = !F.LastCheckSuccess;
    const std::optional<TLastKnown> Last = LastKnownOf(F);
    TTrayView View;
    if (!Last && Failed) {
        TThreadResult Error;
        Error.ErrorText = F.LastError;
        SetEnd(Error, *F.LastCheck);
        View.Icon = DrawGauge(GaugeRows(Error, Package.LimitBlock, IconLineValue), TLook::Unknown);
        View.Tooltip = TrayTooltip(Error, QString(), Locale);
    } else if (!Last) {
        View.Icon = DrawGauge(OldRows(0, Package, IconLineValue), TLook::Old);
        View.Tooltip = NewMonthTooltip(F, Locale);
    } else {
        const bool Old = Failed || F.Class == Figures::TClass::Stale;
        View.Icon =
            DrawGauge(OldRows(Last->MB, Package, IconLineValue), Old ? TLook::Old : TLook::Fresh);
        View.Tooltip = Failed ? StaleTooltip(F.LastError, *Last, Locale)
                              : TrayTooltip(AsChecked(F), QString(), Locale);
    }
    return View;
}

} // namespace

TTrayView DrawTrayIcon(const TThreadResult& Result, const TIniPackage& Package,
                       const QString& Message, std::int32_t& IconLineValue, const QLocale& Locale,
                       const Figures::TMonthFigures* Month) {
    if (IconLineValue <= 0)
        IconLineValue = 512;
    TTrayView View;
    if (Message.isEmpty() && Month != nullptr && RecordCovers(*Month, Result)) {
        View = RecordTray(*Month, Package, IconLineValue, Locale);
    } else {
        View.Icon = DrawTrayGauge(Result, Package, Message, IconLineValue);
        View.Tooltip = TrayTooltip(Result, Message, Locale);
    }
    if (Message.isEmpty() && Month != nullptr && Month->AnswerSuspect())
        View.Tooltip = SuspectTooltip(*Month, Locale);
    View.Icon = KeyedTransparent(View.Icon, Palette::Fuchsia);
    return View;
}

} // namespace Views

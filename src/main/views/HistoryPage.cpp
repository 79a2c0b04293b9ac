#include "HistoryPage.h"

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "ViewsCompose.h"

namespace Views {

namespace {

const QColor Teal{0, 128, 128};
const QColor BandGreen{0, 96, 0};
const QString FontName = QStringLiteral("Arial");
constexpr int FontPoints = 8;
constexpr double BarShare = 0.4;

QString ScaleText(double MB) {
    if (MB < 1024)
        return QString::number(MB, 'f', 0) + QStringLiteral(" MB");
    return QString::number(MB / 1024, 'g', 3) + QStringLiteral(" GB");
}

class TChartGeometry {
public:
    TChartGeometry(const THistoryPageModel& M, int Width)
        : Model(M), Left(4), Top(22), Right(std::max(Width - 4, 10)), Bottom(Top + 140) {}
    int X(double Day) const {
        return Left + static_cast<int>(std::lround((Right - Left) * Day / std::max(Model.Days, 1)));
    }
    int Y(double MB) const {
        const double Share = std::clamp(MB / Model.ScaleMB, -0.1, 1.1);
        return Bottom - static_cast<int>(std::lround((Bottom - Top) * Share));
    }

    const THistoryPageModel& Model;
    const int Left, Top, Right, Bottom;
};

// The range: a column of dark green at every pixel from the projection's start to the
// month's end, between the straight lines to the range's two ends.
void DrawBand(TCanvas& C, const TChartGeometry& G, QPointF From, double LowMB, double HighMB) {
    const int X0 = G.X(From.x());
    const int X1 = G.X(G.Model.Days);
    C.SetPen(BandGreen);
    for (int X = X0; X <= X1; ++X) {
        const double Along = X1 > X0 ? static_cast<double>(X - X0) / (X1 - X0) : 1.0;
        const int High = G.Y(From.y() + Along * (HighMB - From.y()));
        const int Low = G.Y(From.y() + Along * (LowMB - From.y()));
        C.MoveTo(X, High);
        C.LineTo(X, Low + 1);
    }
}

void DrawChartArea(TCanvas& C, const TChartGeometry& G) {
    const THistoryPageModel& M = G.Model;
    C.SetPen(Palette::Black);
    C.SetBrush(Palette::Black);
    C.Rectangle(G.Left, G.Top, G.Right, G.Bottom);

    C.SetPen(Palette::Grey);
    for (int Quarter = 1; Quarter <= 4; ++Quarter) {
        C.MoveTo(G.Left, G.Y(M.ScaleMB * Quarter / 4));
        C.LineTo(G.Right, G.Y(M.ScaleMB * Quarter / 4));
    }

    C.SetPen(Teal);
    C.SetBrush(Teal);
    const double BarHeight = (G.Bottom - G.Top) * BarShare;
    for (std::size_t Day = 0; Day < M.DailyMB.size() && M.DayScaleMB > 0; ++Day) {
        const int Height = static_cast<int>(std::lround(BarHeight * M.DailyMB[Day] / M.DayScaleMB));
        if (Height <= 0)
            continue;
        const int X0 = G.X(static_cast<double>(Day)) + 1;
        const int X1 = std::max(G.X(static_cast<double>(Day) + 1) - 1, X0 + 1);
        C.Rectangle(X0, G.Bottom - Height, X1, G.Bottom);
    }
    // The scale's labels over the bars, so a tall day never hides one.
    C.SetFont(FontName, FontPoints, false, false, Palette::Silver);
    C.SetBrush(Palette::Black, TBrushStyle::Clear);
    for (int Quarter = 1; Quarter <= 4; ++Quarter)
        C.TextOut(G.Left + 2, G.Y(M.ScaleMB * Quarter / 4) + 1, ScaleText(M.ScaleMB * Quarter / 4));

    // The band under the limit, so that the limit shows across it.
    if (M.ProjectionFrom && M.ProjectionLowMB && M.ProjectionHighMB)
        DrawBand(C, G, *M.ProjectionFrom, *M.ProjectionLowMB, *M.ProjectionHighMB);
    if (M.LimitMB > 0 && M.LimitMB <= M.ScaleMB) {
        C.SetPen(Palette::Red);
        C.MoveTo(G.Left, G.Y(M.LimitMB));
        C.LineTo(G.Right, G.Y(M.LimitMB));
    }
    if (M.ProjectionFrom && M.ProjectionTo) {
        C.SetPen(Palette::Lime);
        C.MoveTo(G.X(M.ProjectionFrom->x()), G.Y(M.ProjectionFrom->y()));
        C.LineTo(G.X(M.ProjectionTo->x()), G.Y(M.ProjectionTo->y()));
    }
    C.SetPen(Palette::Yellow, 2);
    for (std::size_t I = 0; I < M.Total.size(); ++I) {
        const int X = G.X(M.Total[I].x());
        const int Y = G.Y(M.Total[I].y());
        if (I == 0)
            C.MoveTo(X, Y);
        C.LineTo(X, Y);
    }
    // A lone check still shows as a dot.
    if (M.Total.size() == 1)
        C.LineTo(G.X(M.Total[0].x()) + 1, G.Y(M.Total[0].y()));
}

int DrawDayLabels(TCanvas& C, const TChartGeometry& G) {
    C.SetFont(FontName, FontPoints, false, false, Palette::Black);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    for (int Day = 1; Day <= G.Model.Days; Day += 7) {
        const QString Text = QString::number(Day);
        const int Centre = (G.X(Day - 1) + G.X(Day)) / 2;
        C.TextOut(Centre - C.TextWidth(Text) / 2, G.Bottom + 2, Text);
    }
    return G.Bottom + 2 + C.TextHeight(QStringLiteral("0"));
}

int DrawLegend(TCanvas& C, const THistoryPageModel& M, int Y, int Width) {
    struct TItem {
        QColor Color;
        QString Text;
    };
    // The bars have a scale of their own; the legend names its top so they are not read
    // against the axis of the month's total.
    const QString Daily = M.DayScaleMB > 0
                              ? QStringLiteral("po danu (najviše %1)").arg(ScaleText(M.DayScaleMB))
                              : QStringLiteral("po danu");
    const TItem Items[] = {{Palette::Yellow, QStringLiteral("ukupno")},
                           {Palette::Lime, QStringLiteral("procjena")},
                           {BandGreen, QStringLiteral("raspon")},
                           {Palette::Red, QStringLiteral("limit")},
                           {Teal, Daily}};
    const int Line = C.TextHeight(QStringLiteral("Ag"));
    int X = 4;
    for (const TItem& Item : Items) {
        const int ItemWidth = 12 + C.TextWidth(Item.Text) + 10;
        if (X + ItemWidth > Width && X > 4) {
            X = 4;
            Y += Line + 2;
        }
        C.SetPen(Palette::Black);
        C.SetBrush(Item.Color);
        C.Rectangle(X, Y + (Line - 9) / 2, X + 9, Y + (Line - 9) / 2 + 9);
        C.SetBrush(Palette::White, TBrushStyle::Clear);
        C.TextOut(X + 12, Y, Item.Text);
        X += ItemWidth;
    }
    return Y + Line + 4;
}

int DrawNote(TCanvas& C, const QString& Note, int Y, int Width) {
    if (Note.isEmpty())
        return Y;
    C.SetFont(FontName, FontPoints, true, false, Palette::Navy);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    const int Line = C.TextHeight(QStringLiteral("Ag"));
    for (const QString& Text :
         WrapText(Note, Width - 8, [&C](const QString& T) { return C.TextWidth(T); })) {
        C.TextOut(4, Y, Text);
        Y += Line;
    }
    return Y + 4;
}

int DrawMonths(TCanvas& C, const std::vector<THistoryMonthRow>& Rows, int Y, int Width) {
    const int Line = C.TextHeight(QStringLiteral("Ag")) + 1;
    const int TrafficRight = Width * 58 / 100;
    const int BillRight = Width * 80 / 100;
    const int ChecksRight = Width - 4;
    const auto Row = [&](const THistoryMonthRow& R) {
        C.TextOut(4, Y, R.Month);
        C.TextOut(TrafficRight - C.TextWidth(R.Traffic), Y, R.Traffic);
        C.TextOut(BillRight - C.TextWidth(R.Bill), Y, R.Bill);
        C.TextOut(ChecksRight - C.TextWidth(R.Checks), Y, R.Checks);
        Y += Line;
    };
    C.SetFont(FontName, FontPoints, true, false, Palette::Black);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    Row({QStringLiteral("Mjesec"), QStringLiteral("Promet"), QStringLiteral("Račun"),
         QStringLiteral("Provjera")});
    C.SetPen(Palette::Silver);
    C.MoveTo(4, Y);
    C.LineTo(Width - 4, Y);
    Y += 2;
    C.SetFont(FontName, FontPoints, false, false, Palette::Black);
    if (Rows.empty())
        Row({QStringLiteral("Još nema spremljenih provjera."), {}, {}, {}});
    for (const THistoryMonthRow& R : Rows)
        Row(R);
    return Y + 4;
}

// Everything below the chart, drawn once to measure and once for real.
int DrawBelowChart(TCanvas& C, const THistoryPageModel& M, const TChartGeometry& G, int Width) {
    int Y = DrawDayLabels(C, G) + 4;
    Y = DrawLegend(C, M, Y, Width);
    Y = DrawNote(C, M.Note, Y, Width);
    Y = DrawNote(C, M.Accuracy, Y, Width);
    return DrawMonths(C, M.Months, Y, Width);
}

} // namespace

QImage DrawHistoryPage(const THistoryPageModel& Model, int Width) {
    Width = std::clamp(Width, 160, 4000);
    TCanvas Measure(QSize(Width, 1), Palette::White);
    const TChartGeometry Geometry(Model, Width);
    const int Height = DrawBelowChart(Measure, Model, Geometry, Width);

    TCanvas C(QSize(Width, Height), Palette::White);
    C.SetFont(FontName, FontPoints + 1, true, false, Palette::Navy);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    C.TextOut(4, 4, Model.Title);
    DrawChartArea(C, Geometry);
    DrawBelowChart(C, Model, Geometry, Width);
    return C.Bitmap();
}

} // namespace Views

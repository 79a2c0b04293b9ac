/*
 * Draws the history page into an image through TCanvas: a heading, the month's chart, the day
 * numbers, a legend and up to three wrapped notes. TChartGeometry maps a day position and an MB
 * figure to pixels and is built the same way for drawing, measuring and the hit test, so all three
 * agree on where a day lies. DrawBelowChart runs once on a one-pixel canvas to measure the text
 * and once on the real image, whose height is that measure plus the chart's. Drawing order decides
 * what covers what: ground and grid, today's line, bars, left labels, band, limit, projection,
 * total, right labels.
 */
#include "HistoryPage.h"

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "NumberFormat.h"
#include "ViewsCompose.h"

namespace Views {

namespace {

const QColor Teal{0, 128, 128};
const QColor BandGreen{0, 96, 0};
const QColor DayAxisColour{64, 224, 208}; // teal light enough to read on black
const QString FontName = QStringLiteral("Arial");
constexpr int FontPoints = 8;
// The bars' axis tops out at half the chart, under the month's total that climbs above them.
constexpr double BarShare = 0.5;

// The chart's frame: left 4, top 22 to leave room for the heading, right Width - 4 but at least
// 10, bottom Top plus a height of at least 40.
class TChartGeometry {
public:
    TChartGeometry(const THistoryPageModel& M, int Width, int Height)
        : Model(M), Left(4), Top(22), Right(std::max(Width - 4, 10)),
          Bottom(Top + std::max(Height, 40)) {}
    int X(double Day) const {
        // Example: Width 404 gives Left 4 and Right 400; with 31 days, day 15.5 maps to 4 +
        // round(396 * 15.5 / 31) = 202. Days below 1 count as 1, so there is no division by zero.
        return Left + static_cast<int>(std::lround((Right - Left) * Day / std::max(Model.Days, 1)));
    }
    int Y(double MB) const {
        // The share is clamped to -0.1..1.1, so a figure off the scale lands just past the frame.
        // Example: Top 22, Bottom 162 and ScaleMB 1024 put 512 MB at 162 - 70 = 92.
        const double Share = std::clamp(MB / Model.ScaleMB, -0.1, 1.1);
        return Bottom - static_cast<int>(std::lround((Bottom - Top) * Share));
    }

    // Held by reference: the geometry must not outlive the model it was built from.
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
        // Along runs from 0 at the projection's start to 1 at the month's end; a band one column
        // wide takes the range's ends directly.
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
        // Quarter 4 falls on Top, so the top grid line is the frame's edge.
        C.MoveTo(G.Left, G.Y(M.ScaleMB * Quarter / 4));
        C.LineTo(G.Right, G.Y(M.ScaleMB * Quarter / 4));
    }

    if (M.Today) {
        // Now: a dotted silver line behind the bars, so that the days to come read as the
        // projection's.
        const int X = G.X(*M.Today);
        // Every second pixel is set, which makes the line dotted.
        for (int Y = G.Top; Y < G.Bottom; Y += 2)
            C.SetPixel(X, Y, Palette::Silver);
    }
    // A day without a check of its own is drawn hollow: its share of a gap between checks.
    const double BarHeight = (G.Bottom - G.Top) * BarShare;
    // With DayScaleMB 0 (no traffic) no bar is drawn, which also keeps the division below from
    // dividing by zero.
    for (std::size_t Day = 0; Day < M.DayRows.size() && M.DayScaleMB > 0; ++Day) {
        const THistoryDayRow& Row = M.DayRows[Day];
        const int Height =
            static_cast<int>(std::lround(BarHeight * Row.DayMB.value_or(0) / M.DayScaleMB));
        if (Height <= 0)
            continue;
        const int X0 = G.X(static_cast<double>(Day)) + 1;
        // A pixel is left free on each side so neighbouring bars stay apart; X1 is at least X0 + 1
        // even on a narrow chart.
        const int X1 = std::max(G.X(static_cast<double>(Day) + 1) - 1, X0 + 1);
        C.SetPen(Teal);
        // Days with a check of their own are filled; the rest are outlined only.
        C.SetBrush(Teal, Row.Measured() ? TBrushStyle::Solid : TBrushStyle::Clear);
        C.Rectangle(X0, G.Bottom - Height, X1, G.Bottom);
    }
    // The total's axis over the bars, so a tall day never hides a label.
    C.SetFont(FontName, FontPoints, false, false, Palette::Silver);
    C.SetBrush(Palette::Black, TBrushStyle::Clear);
    for (int Quarter = 1; Quarter <= 4; ++Quarter)
        C.TextOut(G.Left + 2, G.Y(M.ScaleMB * Quarter / 4) + 1,
                  HistoryScaleText(M.ScaleMB * Quarter / 4));
    // The band under the limit, so that the limit shows across it.
    if (M.ProjectionFrom && M.ProjectionLowMB && M.ProjectionHighMB)
        DrawBand(C, G, *M.ProjectionFrom, *M.ProjectionLowMB, *M.ProjectionHighMB);
    if (M.LimitMB > 0 && M.LimitMB <= M.ScaleMB) {
        // On the top edge one row of red reads as the chart's border against the white above
        // it: the limit gets a second row inside the chart.
        const int Y = G.Y(M.LimitMB);
        C.SetPen(Palette::Red);
        // Y equals Top when the limit equals the scale, as with a 10240 MB limit on a 10 GB scale;
        // rows Top and Top + 1 are then drawn.
        for (int Row = Y; Row <= (Y == G.Top ? Y + 1 : Y); ++Row) {
            C.MoveTo(G.Left, Row);
            C.LineTo(G.Right, Row);
        }
    }
    if (M.ProjectionFrom && M.ProjectionTo) {
        C.SetPen(Palette::Lime);
        C.MoveTo(G.X(M.ProjectionFrom->x()), G.Y(M.ProjectionFrom->y()));
        C.LineTo(G.X(M.ProjectionTo->x()), G.Y(M.ProjectionTo->y()));
    }
    C.SetPen(Palette::Yellow, 2);
    // The first point only moves the pen there, and the LineTo to the same point is harmless; each
    // later point joins the line.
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
    // The days' axis over the band, which reaches the right edge.
    C.SetFont(FontName, FontPoints, false, false, DayAxisColour);
    C.SetBrush(Palette::Black, TBrushStyle::Clear);
    // The right axis's half and whole DayScaleMB sit on the first and second grid lines, matching
    // bars that reach half the chart: DayScaleMB 200 puts "100 MB" at a quarter of the height and
    // "200 MB" at half.
    for (int Quarter = 1; Quarter <= 2 && M.DayScaleMB > 0; ++Quarter) {
        const QString Text = HistoryScaleText(M.DayScaleMB * Quarter / 2);
        // Right-aligned 2 pixels inside the chart's right edge by the measured width of the text.
        C.TextOut(G.Right - 2 - C.TextWidth(Text), G.Y(M.ScaleMB * Quarter / 4) + 1, Text);
    }
}

int DrawDayLabels(TCanvas& C, const TChartGeometry& G) {
    C.SetFont(FontName, FontPoints, false, false, Palette::Black);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    // Labels for days 1, 8, 15, 22 and 29, each centred under its day's column between X(Day - 1)
    // and X(Day).
    for (int Day = 1; Day <= G.Model.Days; Day += 7) {
        const QString Text = QString::number(Day);
        const int Centre = (G.X(Day - 1) + G.X(Day)) / 2;
        C.TextOut(Centre - C.TextWidth(Text) / 2, G.Bottom + 2, Text);
    }
    // The y just below the labels, where the legend starts.
    return G.Bottom + 2 + C.TextHeight(QStringLiteral("0"));
}

int DrawLegend(TCanvas& C, const THistoryPageModel& M, int Y, int Width) {
    struct TItem {
        QColor Color;
        QString Text;
        bool Hollow = false;
    };
    // Each line says which axis it is read on; what the chart does not show is left out.
    const bool Gaps = std::any_of(M.DayRows.begin(), M.DayRows.end(), [](const auto& Row) {
        return Row.DayMB.value_or(0) > 0 && !Row.Measured();
    });
    std::vector<TItem> Items{{Palette::Yellow, QStringLiteral("ukupno (lijevo)")}};
    if (M.ProjectionTo)
        Items.push_back({Palette::Lime, QStringLiteral("procjena")});
    // The band is named only when its ends differ, since equal ends draw no width.
    if (M.ProjectionLowMB && M.ProjectionHighMB && *M.ProjectionLowMB < *M.ProjectionHighMB)
        Items.push_back({BandGreen, QStringLiteral("raspon")});
    if (M.LimitMB > 0)
        Items.push_back({Palette::Red, QStringLiteral("limit")});
    Items.push_back({Teal, QStringLiteral("po danu (desno)")});
    if (Gaps)
        Items.push_back({Teal, QStringLiteral("dan bez provjere"), true});
    const int Line = C.TextHeight(QStringLiteral("Ag"));
    int X = 4;
    for (const TItem& Item : Items) {
        const int ItemWidth = 12 + C.TextWidth(Item.Text) + 10;
        // Wraps when an item would pass Width, but never before a line's first item, so an item
        // wider than the page stays where it is.
        if (X + ItemWidth > Width && X > 4) {
            X = 4;
            Y += Line + 2;
        }
        C.SetPen(Item.Hollow ? Item.Color : Palette::Black);
        C.SetBrush(Item.Color, Item.Hollow ? TBrushStyle::Clear : TBrushStyle::Solid);
        // A 9-pixel square centred on the text line; hollow items get their colour as outline on a
        // clear fill.
        C.Rectangle(X, Y + (Line - 9) / 2, X + 9, Y + (Line - 9) / 2 + 9);
        C.SetBrush(Palette::White, TBrushStyle::Clear);
        C.TextOut(X + 12, Y, Item.Text);
        X += ItemWidth;
    }
    return Y + Line + 4;
}

int DrawNote(TCanvas& C, const QString& Note, int Y, int Width) {
    // An empty note takes no room, so the next note starts at the same Y.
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

// Everything below the chart, drawn once to measure and once for real.
int DrawBelowChart(TCanvas& C, const THistoryPageModel& M, const TChartGeometry& G, int Width) {
    // Each part returns the y below itself, which the next one starts from: day labels, legend,
    // age, note, accuracy.
    int Y = DrawDayLabels(C, G) + 4;
    Y = DrawLegend(C, M, Y, Width);
    Y = DrawNote(C, M.Age, Y, Width);
    Y = DrawNote(C, M.Note, Y, Width);
    return DrawNote(C, M.Accuracy, Y, Width);
}

} // namespace

QString HistoryScaleText(double MB) {
    const QString Pattern = QStringLiteral("#,##0.##");
    // Below 1024 the figure stays in MB; from 1024 on it is divided by 1024 and written in GB, so
    // 2048 becomes 2 GB.
    if (MB < 1024)
        return FormatFloat(Pattern, MB) + QStringLiteral(" MB");
    return FormatFloat(Pattern, MB / 1024) + QStringLiteral(" GB");
}

std::optional<std::size_t> HistoryDayAt(const THistoryPageModel& Model, int Width, int ChartHeight,
                                        QPoint Point) {
    // Width is clamped exactly as DrawHistoryPage clamps it, so the hit test matches the drawn
    // columns.
    const TChartGeometry G(Model, std::clamp(Width, 160, 4000), ChartHeight);
    // Nothing outside the chart's frame, including the heading and the labels below.
    if (Point.x() < G.Left || Point.x() >= G.Right || Point.y() < G.Top || Point.y() >= G.Bottom)
        return std::nullopt;
    // The first row whose column ends past the point; points over days without a row (days to
    // come) fall through to nothing.
    for (std::size_t Day = 0; Day < Model.DayRows.size(); ++Day)
        if (Point.x() < G.X(static_cast<double>(Day) + 1))
            return Day;
    return std::nullopt;
}

QString HistoryDayText(const THistoryDayRow& Row, const QLocale& Locale) {
    const QString Date = Locale.toString(Row.Date, QStringLiteral("dd.MM.yyyy."));
    // Without both figures the day says only that it had no check.
    if (!Row.DayMB || !Row.TotalMB)
        return Date + QStringLiteral(": bez provjere");
    // A day whose figures are its share of a gap between checks: both are given as approximate.
    if (!Row.Measured())
        return QStringLiteral("%1: bez provjere; između provjera oko %2, ukupno oko %3")
            .arg(Date, MBText(*Row.DayMB, Locale), MBText(*Row.TotalMB, Locale));
    return QStringLiteral("%1: %2, ukupno %3, provjera: %4")
        .arg(Date, MBText(*Row.DayMB, Locale), MBText(*Row.TotalMB, Locale))
        .arg(Row.Checks);
}

int HistoryPageTextHeight(const THistoryPageModel& Model, int Width) {
    Width = std::clamp(Width, 160, 4000);
    TCanvas Measure(QSize(Width, 1), Palette::White);
    // With height 0 the geometry still gets a 40-pixel chart, whose bottom DrawBelowChart starts
    // from; subtracting that 40 leaves the heading's 22 pixels plus everything below.
    const TChartGeometry Geometry(Model, Width, 0);
    return DrawBelowChart(Measure, Model, Geometry, Width) - (Geometry.Bottom - Geometry.Top);
}

QString HistoryHeading(const THistoryPageModel& Model, int Room,
                       const std::function<int(const QString&)>& TextWidth) {
    if (Model.Account.isEmpty())
        return Model.Title;
    const QString Before = Model.Title + QStringLiteral(" · ");
    QString Name = Model.Account;
    // Shortens one character at a time, ending in an ellipsis; once one is there, two characters
    // go (it and one more) before it returns: "ivan" becomes "iva…", then "iv…". It stops at one
    // character even if still too wide.
    while (Name.size() > 1 && TextWidth(Before + Name) > Room)
        Name = Name.left(Name.size() - (Name.endsWith(QChar(0x2026)) ? 2 : 1)) + QChar(0x2026);
    return Before + Name;
}

QImage DrawHistoryPage(const THistoryPageModel& Model, int Width, int ChartHeight) {
    Width = std::clamp(Width, 160, 4000);
    const TChartGeometry Geometry(Model, Width, ChartHeight);
    // The same measure HistoryPageTextHeight gives plus the chart's height, so the heading, the
    // chart and the text below fill the image exactly.
    const int Height = HistoryPageTextHeight(Model, Width) + (Geometry.Bottom - Geometry.Top);

    TCanvas C(QSize(Width, Height), Palette::White);
    // The heading is one point larger and bold, at 4,4 within the 22 pixels above the chart.
    C.SetFont(FontName, FontPoints + 1, true, false, Palette::Navy);
    C.SetBrush(Palette::White, TBrushStyle::Clear);
    C.TextOut(4, 4, HistoryHeading(Model, Width - 8, [&C](const QString& Text) {
                  return C.TextWidth(Text);
              }));
    DrawChartArea(C, Geometry);
    DrawBelowChart(C, Model, Geometry, Width);
    return C.Bitmap();
}

} // namespace Views

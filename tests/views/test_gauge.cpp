/*
 * Tests the tray gauge: the row counts that GaugeRows works out from usage, limit and row size,
 * the 16×16 picture that DrawTrayGauge and DrawTrayIcon paint from them, the question mark that
 * replaces the rows when there is a message or error, the tooltip text, and the program and
 * progress icons. Pictures are compared as strings of one letter per pixel, from PixelRow. The
 * Line argument is passed by reference, so each test keeps its own variable.
 */
#include <QFontInfo>
#include <QSet>

#include "Canvas.h"
#include "Views.h"
#include "ViewsTestUtil.h"

using namespace Views;

namespace {
// One string per pixel row, top first, so a whole picture can be compared with EXPECT_EQ against a
// list of rows.
std::vector<std::string> Rows(const QImage& Image) {
    std::vector<std::string> R;
    R.reserve(static_cast<std::size_t>(Image.height()));
    for (int Y = 0; Y < Image.height(); ++Y)
        R.push_back(PixelRow(Image, Y));
    return R;
}

// Splits the total 3:1 between the two amounts ResultOfMB takes and stamps a fixed check time,
// which the tooltip test expects to see written out.
TThreadResult Checked(double TotalMB) {
    TThreadResult R = ResultOfMB(TotalMB * 0.75, TotalMB * 0.25);
    R.EndTime = ToTDateTime(QDateTime(QDate(2024, 3, 14), QTime(21, 7, 5)));
    return R;
}
} // namespace

// LimitRows and UsedTop are capped at 13. With no limit (-1), a limit of 0, or a limit below one
// row, LimitRows is 13. For 1500 MB in rows of 512, UsedTop is 2, since 1500 / 512 is about 2.93.
// For 7000 MB (about 13.7 rows), UsedTop is 13.
TEST(Gauge, RowsForLimitAndUse) {
    struct Case {
        const char* Name;
        double UsedMB;
        std::int32_t Limit, Line;
        int LimitRows, UsedTop;
    };
    const Case Cases[] = {
        {"1500 of 2048", 1500, 2048, 512, 4, 2},
        {"2048 of 2048", 2048, 2048, 512, 4, 4},
        {"400 MB", 400, 2048, 512, 4, 0},
        {"7000 MB", 7000, -1, 512, 13, 13},
        {"not in the tariff", 1500, 0, 512, 13, 2},
        {"limit below a row", 1500, 300, 512, 13, 2},
        {"limit above the gauge", 100, 100000, 128, 13, 0},
        {"rows of 2 GB", 5000, 8192, 2048, 4, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Only the used amount reaches GaugeRows through the result; the limit and row size go in
        // as plain numbers.
        const TGaugeRows R = GaugeRows(ResultOfMB(C.UsedMB), C.Limit, C.Line);
        EXPECT_EQ(R.LimitRows, C.LimitRows);
        EXPECT_EQ(R.UsedTop, C.UsedTop);
    }
}

TEST(Gauge, PixelsOf1500MBInA2GBPackage) {
    std::int32_t Line = 512;
    // Pixel row 0 is the black top frame, rows 1 to 14 hold gauge rows 13 down to 0, and row 15 is
    // the white bottom edge. Column 1 is black frame, column 13 white, and columns 0, 14 and 15
    // are outside the frame.
    const QImage I = DrawTrayGauge(Checked(1500), Package(2048, 512), QString(), Line);
    // With four rows under the limit, gauge rows 13 to 4 are in 'm' and rows 3 to 0 in 'g',
    // alternating solid and dotted with the top row solid. Lit rows 0 to 2 replace the pattern
    // with lime.
    const std::vector<std::string> Expected{
        ".kkkkkkkkkkkkw..", //
        ".kmmmmmmmmmmmw..", // gauge row 13, solid
        ".kmkmkmkmkmkmw..", ".kmmmmmmmmmmmw..", ".kmkmkmkmkmkmw..", ".kmmmmmmmmmmmw..",
        ".kmkmkmkmkmkmw..", ".kmmmmmmmmmmmw..", ".kmkmkmkmkmkmw..", ".kmmmmmmmmmmmw..",
        ".kmkmkmkmkmkmw..",                                         // gauge row 4
        ".kgggggggggggw..",                                         // gauge row 3
        ".klllllllllllw..", ".klllllllllllw..", ".klllllllllllw..", // rows 2, 1, 0 lit
        ".kwwwwwwwwwwww.."};
    EXPECT_EQ(Rows(I), Expected);
    SaveOnFailure(I, QStringLiteral("gauge-1500"));
}

// A lit row at or above LimitRows turns red. At 2048 of 2048 that is gauge row 4 (pixel row 10).
// With no limit, LimitRows is 13, so only the top row is red.
TEST(Gauge, LitRowsTurnRedAboveTheLimit) {
    struct Case {
        const char* Name;
        double UsedMB;
        std::int32_t Limit;
        std::vector<std::string> FromRow1; // pixel rows 1 to 14
    };
    const std::string Lime = ".klllllllllllw..", Red = ".krrrrrrrrrrrw..";
    const std::string MSolid = ".kmmmmmmmmmmmw..", MDots = ".kmkmkmkmkmkmw..";
    const std::string GSolid = ".kgggggggggggw..", GDots = ".kgkgkgkgkgkgw..";
    const Case Cases[] = {
        {"2048 of 2048",
         2048,
         2048,
         {MSolid, MDots, MSolid, MDots, MSolid, MDots, MSolid, MDots, MSolid, Red, Lime, Lime, Lime,
          Lime}},
        {"7000 without limit",
         7000,
         -1,
         {Red, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime, Lime}},
        {"400 MB: the bare grid",
         400,
         0,
         {MSolid, GDots, GSolid, GDots, GSolid, GDots, GSolid, GDots, GSolid, GDots, GSolid, GDots,
          GSolid, GDots}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::int32_t Line = 512;
        const QImage I = DrawTrayGauge(Checked(C.UsedMB), Package(C.Limit, 512), QString(), Line);
        const auto All = Rows(I);
        // Drops the top and bottom frame rows, so each case lists only gauge rows 13 down to 0.
        EXPECT_EQ(std::vector<std::string>(All.begin() + 1, All.end() - 1), C.FromRow1);
        SaveOnFailure(I, QStringLiteral("gauge"));
    }
}

// Covers both ways to the mark: a result with an error text and no message, and a good result with
// a message.
TEST(Gauge, QuestionMarkInsteadOfRowsForMessageOrError) {
    TThreadResult Failed = Checked(7000);
    Failed.ErrorText = QStringLiteral("Prijava nije uspjela.");
    for (const auto& [Result, Message] :
         {std::pair{Failed, QString()},
          std::pair{Checked(7000), QStringLiteral("Nema podataka.")}}) {
        std::int32_t Line = 512;
        const QImage I = DrawTrayGauge(Result, Package(2048, 512), Message, Line);
        QSet<char> Letters;
        int Yellow = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (char L : PixelRow(I, Y)) {
                Letters.insert(L);
                Yellow += L == 'y';
            }
        // More than ten yellow pixels shows a mark was drawn. The absence of lime and red shows no
        // usage rows were drawn.
        EXPECT_GT(Yellow, 10);
        EXPECT_FALSE(Letters.contains('l'));
        EXPECT_FALSE(Letters.contains('r'));
        EXPECT_FALSE(Letters.contains('?')); // no blended colour from antialiasing
        SaveOnFailure(I, QStringLiteral("gauge-mark"));
    }
}

// The gauge keeps its question mark as pixels; they must stay what the canvas draws for "?"
// in bold Arial of cell height 14, centred, as the rest of the program's text is drawn.
TEST(Gauge, TheQuestionMarkIsTheCanvasOwnBoldArial) {
    // Draws the reference glyph on a black canvas of the gauge's size, with a clear brush so only
    // the glyph's own pixels are painted.
    TCanvas Canvas({16, 16}, Palette::Black);
    Canvas.SetFontCellHeight(QStringLiteral("Arial"), 14, true, false, Palette::Yellow);
    const QString Family = QFontInfo(Canvas.Font()).family();
    if (Family != QStringLiteral("Arial") && Family != QStringLiteral("Liberation Sans"))
        GTEST_SKIP() << "no Arial or Liberation Sans here, but " << Family.toStdString();
    Canvas.SetBrush(Palette::Black, TBrushStyle::Clear);
    const QString Mark = QStringLiteral("?");
    // The horizontal centre is taken from 15 rather than 16 pixels.
    Canvas.TextOut((15 - Canvas.TextWidth(Mark)) / 2, (16 - Canvas.TextHeight(Mark)) / 2, Mark);

    std::int32_t Line = 512;
    // A default result with a message, so the gauge shows the mark and nothing else.
    const QImage Gauge =
        DrawTrayGauge(TThreadResult(), Package(2048, 512), QStringLiteral("Nema podataka."), Line);
    for (int Y = 0; Y < 16; ++Y) {
        std::string Drawn = PixelRow(Canvas.Bitmap(), Y);
        std::string Kept = PixelRow(Gauge, Y);
        for (std::string* Row : {&Drawn, &Kept})
            for (char& L : *Row)
                L = L == 'y' ? 'y' : '.';
        EXPECT_EQ(Kept, Drawn) << "row " << Y;
    }
}

TEST(Gauge, IconIsTransparentOutsideTheFrameAndFixesARowSizeOfZero) {
    // DrawTrayIcon replaces a row size of 0, and later -7, with 512 through the reference.
    std::int32_t Line = 0;
    const TTrayView View = DrawTrayIcon(Checked(1500), Package(2048, 512), QString(), Line);
    EXPECT_EQ(Line, 512);
    ASSERT_EQ(View.Icon.size(), QSize(16, 16));
    for (int Y = 0; Y < 16; ++Y)
        for (int X : {0, 14, 15})
            EXPECT_EQ(qAlpha(View.Icon.pixel(X, Y)), 0) << X << "," << Y;
    // Pixel (2, 14) is the first field column of gauge row 0, which 1500 MB lights.
    EXPECT_EQ(View.Icon.pixel(2, 14), qRgb(0, 255, 0));
    Line = -7;
    DrawTrayIcon(Checked(1500), Package(2048, 512), QString(), Line);
    EXPECT_EQ(Line, 512);
}

TEST(Tooltip, TextsAndCuts) {
    const QLocale Hr(QStringLiteral("hr_HR"));
    const QString Time = QStringLiteral("\r\nProvjera: 14.03.2024 21:07:05");
    // The check-time line is 29 characters after its CRLF.
    EXPECT_EQ(Time.size() - 2, 29);

    EXPECT_EQ(TrayTooltip(Checked(400), QString(), Hr),
              QStringLiteral("Iskorišteno: 400,00 MB") + Time);
    EXPECT_EQ(TrayTooltip(Checked(1234567.5), QString(), QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Iskorišteno: 1,234,567.50 MB") + Time);

    TThreadResult Failed = Checked(0);
    Failed.ErrorText = QStringLiteral("Portal je vratio neočekivanu stranicu nakon prijave.");
    // An error text too long for the tip is cut at a word boundary and ends with an ellipsis.
    EXPECT_EQ(TrayTooltip(Failed, QString(), Hr),
              QStringLiteral("Greška: Portal je vratio…") + Time); // at a word, marked

    const QString Long = QString(70, QLatin1Char('x'));
    // A 70-character message is cut to 63 characters with no ellipsis and no time line.
    EXPECT_EQ(TrayTooltip(Failed, Long, Hr), QString(63, QLatin1Char('x')));
    EXPECT_EQ(TrayTooltip(Failed, QStringLiteral("Nema podataka."), Hr),
              QStringLiteral("Nema podataka."));
    // Under any locale the whole tip fits the 63 characters of the tray record.
    EXPECT_LE(TrayTooltip(Checked(1e15), QString(), Hr).size(), 63);
}

TEST(Icons, ProgramAndProgressIcons) {
    const QImage Main = MainIcon();
    ASSERT_EQ(Main.size(), QSize(32, 32));
    int PreviousYellow = -1;
    // Steps 0 to 4 are valid; -1 and 5 give null images. Each step must hold more yellow than the
    // last and use at most 16 colours.
    for (int Step = 0; Step <= 4; ++Step) {
        SCOPED_TRACE(Step);
        const QImage I = ProgressIcon(Step);
        ASSERT_EQ(I.size(), QSize(16, 16));
        QSet<QRgb> Colours;
        int Yellow = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                Colours.insert(I.pixel(X, Y));
                Yellow += I.pixel(X, Y) == qRgb(255, 255, 0);
            }
        EXPECT_LE(Colours.size(), 16);
        EXPECT_GT(Yellow, PreviousYellow); // the disc fills a quarter more at each step
        PreviousYellow = Yellow;
    }
    EXPECT_TRUE(ProgressIcon(-1).isNull());
    EXPECT_TRUE(ProgressIcon(5).isNull());
}

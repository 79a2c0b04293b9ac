/*
 * Tests TCanvas by drawing on small bitmaps and comparing exact pixels, read as one letter per
 * pixel through PixelRow, PixelColumn and PixelLetter. The fixed cases pin down the pixel rules:
 * which end of a line is painted, which edges a rectangle covers, which colours text may leave,
 * and how the transparent colour reaches Image(). For clipping, every line between the points of a
 * grid is compared with WalkedLine, a plain one-pixel walk that paints only the points inside the
 * bitmap. The last test draws lines that reach INT_MIN and INT_MAX.
 */
#include "Canvas.h"

#include <QSet>

#include <climits>
#include <cstdlib>
#include <vector>

#include "ViewsTestUtil.h"

// The horizontal line from x 1 to 5 paints x 1 to 4, giving "wkkkkwwwww". The diagonal from (2,3)
// to (6,7) steps one pixel on each axis, so (5,6) is its last painted point and (6,7) stays white.
TEST(Canvas, LinesLeaveTheirEndPointUnpainted) {
    TCanvas Canvas({10, 10}, Qt::white);
    Canvas.SetPen(Qt::black);
    Canvas.MoveTo(1, 1);
    Canvas.LineTo(5, 1);
    Canvas.MoveTo(8, 2);
    Canvas.LineTo(8, 6);
    Canvas.MoveTo(2, 3);
    Canvas.LineTo(6, 7); // diagonal
    const QImage& I = Canvas.Bitmap();
    EXPECT_EQ(PixelRow(I, 1), "wkkkkwwwww");
    EXPECT_EQ(PixelColumn(I, 8), "wwkkkkwwww");
    EXPECT_EQ(PixelLetter(I.pixel(5, 6)), 'k');
    EXPECT_EQ(PixelLetter(I.pixel(6, 7)), 'w');
}

// Rectangle(1,0,5,4) puts the pen on columns 1 to 4 and rows 0 to 3, so the right and bottom
// values are exclusive. The brush fills only what lies inside the pen, which is columns 2 and 3 of
// rows 1 and 2, and row 4 stays white.
TEST(Canvas, RectanglePutsThePenOnLeftToRightMinusOneAndTheBrushInside) {
    TCanvas Canvas({6, 5}, Qt::white);
    Canvas.SetPen(QColor(255, 0, 0));
    Canvas.SetBrush(QColor(0, 0, 255));
    Canvas.Rectangle(1, 0, 5, 4);
    const QImage& I = Canvas.Bitmap();
    EXPECT_EQ(PixelRow(I, 0), "wrrrrw");
    EXPECT_EQ(PixelRow(I, 1), "wrbbrw");
    EXPECT_EQ(PixelRow(I, 3), "wrrrrw");
    EXPECT_EQ(PixelRow(I, 4), "wwwwww");
}

// The set must hold exactly two colours, the magenta background and the navy font colour. A mixed
// edge pixel or a painted text background would add a third colour and fail the comparison.
TEST(Canvas, TextKeepsPaletteColoursAndAClearBrushPaintsNoBackground) {
    TCanvas Canvas({120, 30}, QColor(255, 0, 255));
    Canvas.SetBrush(Qt::white, TBrushStyle::Clear);
    Canvas.SetFont(QStringLiteral("Comic Sans MS"), 10, true, true, QColor(0, 0, 128));
    Canvas.TextOut(2, 2, QStringLiteral("Dakle: 308 kn"));
    QSet<QRgb> Colours;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 120; ++X)
            Colours.insert(Canvas.Bitmap().pixel(X, Y));
    EXPECT_EQ(Colours, (QSet<QRgb>{qRgb(255, 0, 255), qRgb(0, 0, 128)}));
    EXPECT_GT(Canvas.TextWidth(QStringLiteral("Dakle:")), 20);
    // 10 points at 96 DPI: a 13 pixel em, so a cell of some 15 to 20 pixels.
    EXPECT_GE(Canvas.TextHeight(QStringLiteral("Dakle:")), 13);
    EXPECT_LE(Canvas.TextHeight(QStringLiteral("Dakle:")), 20);
}

TEST(Canvas, CellHeightFontFitsTheCell) {
    TCanvas Canvas({16, 16});
    Canvas.SetFontCellHeight(QStringLiteral("Arial"), 14, true, false, Qt::yellow);
    EXPECT_LE(Canvas.TextHeight(QStringLiteral("?")), 14);
    EXPECT_GE(Canvas.TextHeight(QStringLiteral("?")), 12);
}

// Bitmap() is read by reference in the other tests, while Image() is the copy in which pixels of
// the transparent colour get alpha 0. The black pixel keeps its plain RGB value there.
TEST(Canvas, TransparentColourBecomesFullyTransparent) {
    TCanvas Canvas({2, 1}, QColor(255, 0, 255));
    Canvas.SetPixel(1, 0, Qt::black);
    Canvas.SetPixel(5, 5, Qt::black); // outside: ignored
    Canvas.SetTransparentColor(QColor(255, 0, 255));
    const QImage I = Canvas.Image();
    EXPECT_EQ(qAlpha(I.pixel(0, 0)), 0);
    EXPECT_EQ(I.pixel(1, 0), qRgb(0, 0, 0));
}

namespace {
// The plain one-pixel walk over every point of the line, end point left out: what the canvas
// must paint wherever a line crosses the bitmap.
QImage WalkedLine(QSize Size, QPoint From, QPoint To) {
    QImage Image(Size, QImage::Format_RGB32);
    Image.fill(Qt::white);
    const int Dx = std::abs(To.x() - From.x());
    // Dy is kept negative, so Err weighs the progress on x against the progress on y. For example,
    // from (0,0) to (3,1): Dx 3, Dy -1, Err 2; the walk paints (0,0), (1,0) and (2,1), then stops
    // at (3,1) without painting it.
    const int Dy = -std::abs(To.y() - From.y());
    const int Sx = From.x() < To.x() ? 1 : -1;
    const int Sy = From.y() < To.y() ? 1 : -1;
    int Err = Dx + Dy;
    // Points outside the bitmap are still walked but not painted. The line therefore keeps the
    // path it would have on an unbounded plane, which is what a clipped line on the canvas is
    // compared against.
    for (QPoint P = From; P != To;) {
        if (Image.valid(P))
            Image.setPixel(P, qRgb(0, 0, 0));
        const int E2 = 2 * Err;
        // The two tests on E2 are separate, not if/else: when both hold, the step is diagonal.
        if (E2 >= Dy) {
            Err += Dy;
            P.rx() += Sx;
        }
        if (E2 <= Dx) {
            Err += Dx;
            P.ry() += Sy;
        }
    }
    return Image;
}
} // namespace

TEST(Canvas, ClippedLinesPaintThePixelsOfTheWholeWalk) {
    // Every pair of end points on a grid around and inside a small bitmap: every direction,
    // slope and way of entering and leaving it.
    const QSize Size(7, 5);
    // X runs from -5 to 11 and Y from -4 to 8 in steps of 2, giving 63 points around and inside
    // the 7 by 5 bitmap. Adding (3,2) inside and (-40,17) far outside makes 65 points, so 4225
    // lines are checked.
    std::vector<QPoint> Points;
    for (int Y = -4; Y <= 8; Y += 2)
        for (int X = -5; X <= 11; X += 2)
            Points.emplace_back(X, Y);
    Points.emplace_back(3, 2);
    Points.emplace_back(-40, 17);
    int Differing = 0;
    for (const QPoint From : Points)
        for (const QPoint To : Points) {
            TCanvas Canvas(Size, Qt::white);
            Canvas.SetPen(Qt::black);
            Canvas.MoveTo(From.x(), From.y());
            Canvas.LineTo(To.x(), To.y());
            // Only the first three differing lines are reported one by one; the count checked
            // afterwards still fails the test for any difference.
            if (Canvas.Bitmap() != WalkedLine(Size, From, To) && ++Differing <= 3)
                ADD_FAILURE() << "line (" << From.x() << "," << From.y() << ") to (" << To.x()
                              << "," << To.y() << ")";
        }
    EXPECT_EQ(Differing, 0);
}

// The spans here, such as INT_MIN to INT_MAX, do not fit in an int. The vertical line starts at
// (50,10), so its start point is painted and rows 0 to 10 of column 50 turn black while row 11
// stays white.
TEST(Canvas, LinesReachingTheEndsOfTheIntegerRangeDrawTheirVisiblePart) {
    TCanvas Canvas({100, 100}, Qt::white);
    Canvas.SetPen(Qt::black);
    Canvas.MoveTo(50, 10);
    Canvas.LineTo(50, INT_MIN);
    Canvas.MoveTo(INT_MIN, INT_MIN);
    Canvas.LineTo(INT_MAX, INT_MAX);
    Canvas.MoveTo(INT_MAX, 80);
    Canvas.LineTo(INT_MIN, 80);
    Canvas.MoveTo(INT_MIN, 200);
    Canvas.LineTo(INT_MAX, 200); // wholly below the bitmap
    const QImage& I = Canvas.Bitmap();
    EXPECT_EQ(PixelColumn(I, 50).substr(0, 12), "kkkkkkkkkkkw");
    for (int K = 0; K < 100; ++K)
        EXPECT_EQ(PixelLetter(I.pixel(K, K)), 'k') << K;
    EXPECT_EQ(PixelRow(I, 80), std::string(100, 'k'));
    EXPECT_EQ(PixelRow(I, 99)[0], 'w');
}

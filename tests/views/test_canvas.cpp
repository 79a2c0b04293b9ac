#include "Canvas.h"

#include <QSet>

#include "ViewsTestUtil.h"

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

TEST(Canvas, TransparentColourBecomesFullyTransparent) {
    TCanvas Canvas({2, 1}, QColor(255, 0, 255));
    Canvas.SetPixel(1, 0, Qt::black);
    Canvas.SetPixel(5, 5, Qt::black); // outside: ignored
    Canvas.SetTransparentColor(QColor(255, 0, 255));
    const QImage I = Canvas.Image();
    EXPECT_EQ(qAlpha(I.pixel(0, 0)), 0);
    EXPECT_EQ(I.pixel(1, 0), qRgb(0, 0, 0));
}

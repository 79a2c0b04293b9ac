/*
 * Tests CrispIcon and Enlarged, which make larger copies of the gauge, progress and program icons
 * by pure pixel replication. BlocksOf checks that every pixel of an enlarged copy equals the
 * original pixel it covers. The cases cover each size the icon offers and the gauge's frame
 * columns at 2× and 3×.
 */
#include <QIcon>
#include <QPixmap>

#include "Views.h"
#include "ViewsTestUtil.h"

using namespace Views;

namespace {

// Transparent pixels may come back premultiplied (colour lost); only their alpha counts.
bool SamePixel(QRgb A, QRgb B) {
    // Two fully transparent pixels count as equal whatever colour bits they carry.
    return (qAlpha(A) == 0 && qAlpha(B) == 0) || A == B;
}

// Each pixel of Big is the pixel of Small under it, at Big's size / Small's size.
::testing::AssertionResult BlocksOf(const QImage& Small, const QImage& Big) {
    // A null Small or a size that is not a whole multiple of Small's fails here before any
    // division by Small's size.
    if (Small.isNull() || Big.width() % Small.width() != 0 || Big.height() % Small.height() != 0)
        return ::testing::AssertionFailure() << "size " << Big.width() << "x" << Big.height();
    const int Factor = Big.width() / Small.width();
    // The factor comes from the width alone, so the height must match it too; a 32×48 copy of a
    // 16×16 image fails.
    if (Big.height() != Small.height() * Factor)
        return ::testing::AssertionFailure() << "not square to the original";
    for (int Y = 0; Y < Big.height(); ++Y)
        for (int X = 0; X < Big.width(); ++X)
            if (!SamePixel(Big.pixel(X, Y), Small.pixel(X / Factor, Y / Factor)))
                return ::testing::AssertionFailure()
                       << "pixel " << X << "," << Y << " of the " << Factor << "x image is "
                       << QString::number(Big.pixel(X, Y), 16).toStdString() << ", the original's "
                       << QString::number(Small.pixel(X / Factor, Y / Factor), 16).toStdString();
    return ::testing::AssertionSuccess();
}

QImage LitGauge() {
    std::int32_t Line = 512;
    TThreadResult Result = ResultOfMB(1500);
    // 1500 MB of a 2048 MB package lights gauge rows 0 to 2, so the image has lime, frame and grid
    // colours.
    return DrawTrayIcon(Result, Package(2048, 512), QString(), Line).Icon;
}

QImage QuestionGauge() {
    std::int32_t Line = 512;
    // A default result with a message gives the question-mark gauge.
    return DrawTrayIcon(TThreadResult(), Package(2048, 512), QStringLiteral("Nema podataka."), Line)
        .Icon;
}

} // namespace

// What a panel gets when it asks the icon for a size: the images the tray hands on.
TEST(CrispIcons, EverySizeIsTheOriginalEnlargedPixelByPixel) {
    struct Case {
        const char* Name;
        QImage Image;
    };
    const Case Cases[] = {
        {"gauge with lit rows", LitGauge()}, {"gauge with ?", QuestionGauge()},
        {"progress 0", ProgressIcon(0)},     {"progress 2", ProgressIcon(2)},
        {"progress 4", ProgressIcon(4)},     {"program icon", MainIcon()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_FALSE(C.Image.isNull());
        const int Side = C.Image.width();
        const QIcon Icon = CrispIcon(C.Image);
        const QList<QSize> Expected{QSize(Side, Side), QSize(2 * Side, 2 * Side),
                                    QSize(3 * Side, 3 * Side), QSize(4 * Side, 4 * Side)};
        // Exactly the 1× to 4× sizes are offered, in that order.
        EXPECT_EQ(Icon.availableSizes(), Expected);
        for (const QSize& Size : Expected) {
            SCOPED_TRACE(Size.width());
            const QImage Got = Icon.pixmap(Size).toImage();
            EXPECT_EQ(Got.size(), Size);
            EXPECT_TRUE(BlocksOf(C.Image, Got));
            SaveOnFailure(Got, QStringLiteral("crisp-%1").arg(Size.width()));
        }
    }
}

TEST(CrispIcons, TheGaugeAtTwiceAndThreeTimesItsSize) {
    const QImage Gauge = LitGauge();
    for (int Factor : {2, 3}) {
        SCOPED_TRACE(Factor);
        // Gauge column C covers columns C × Factor to C × Factor + Factor − 1. Column 1 (black
        // frame) and column 13 (white frame) are therefore checked at both ends of their blocks.
        const QImage Big = Enlarged(Gauge, Factor);
        ASSERT_EQ(Big.size(), QSize(16 * Factor, 16 * Factor));
        // The lowest lit row (pixel row 14) is lime over the field, framed black and white.
        const int Row = 14 * Factor;
        for (int Y = Row; Y < Row + Factor; ++Y) {
            EXPECT_EQ(qAlpha(Big.pixel(0, Y)), 0);
            EXPECT_EQ(Big.pixel(1 * Factor, Y), qRgb(0, 0, 0));
            EXPECT_EQ(Big.pixel(1 * Factor + Factor - 1, Y), qRgb(0, 0, 0));
            EXPECT_EQ(Big.pixel(2 * Factor, Y), qRgb(0, 255, 0));
            EXPECT_EQ(Big.pixel(13 * Factor - 1, Y), qRgb(0, 255, 0));
            EXPECT_EQ(Big.pixel(13 * Factor, Y), qRgb(255, 255, 255));
            EXPECT_EQ(qAlpha(Big.pixel(14 * Factor, Y)), 0);
        }
        // No colour appears that the original lacks: nothing is blended.
        for (int Y = 0; Y < Big.height(); ++Y)
            for (int X = 0; X < Big.width(); ++X)
                if (qAlpha(Big.pixel(X, Y)) != 0) {
                    // PixelLetter gives '?' for a colour outside the palette, so any blended pixel
                    // would show up here.
                    EXPECT_NE(PixelLetter(Big.pixel(X, Y)), '?') << X << "," << Y;
                }
        SaveOnFailure(Big, QStringLiteral("gauge-x%1").arg(Factor));
    }
    EXPECT_TRUE(Enlarged(QImage(), 2).isNull());
    // A factor of 0 and a null source both give a null image rather than an empty-sized copy.
    EXPECT_TRUE(Enlarged(Gauge, 0).isNull());
}

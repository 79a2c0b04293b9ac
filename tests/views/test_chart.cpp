/*
 * Tests the traffic chart's helpers and the image DrawChart returns. HistoryOfMB fills a
 * TTrafficHistory from totals given in MB for chosen slots, and Count tallies the pixels of one
 * colour letter within a column range. ChartScaleMB is checked against a table of results and
 * histories, ChartGridColor and ChartLimitY against the package limit. The pixel tests then check
 * a 298 by 50 chart: its grid and slot lines, how the limit colours them, and where data lines are
 * drawn and broken.
 */
#include "Views.h"
#include "ViewsTestUtil.h"

using namespace Views;

namespace {
// Each total is split a quarter into the first field and three quarters into the second, both
// multiplied by MB. Slots not listed keep the value that H{} gives them.
TTrafficHistory HistoryOfMB(std::initializer_list<std::pair<int, double>> TotalsByIndex) {
    TTrafficHistory H{};
    for (const auto& [Index, Total] : TotalsByIndex)
        H[Index] = {Total * MB / 4, Total * MB * 3 / 4};
    return H;
}

// FromX is inclusive and ToX exclusive; a negative ToX means up to the image width.
int Count(const QImage& Image, char Letter, int FromX = 0, int ToX = -1) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = FromX; X < (ToX < 0 ? Image.width() : ToX); ++X)
            N += PixelLetter(Image.pixel(X, Y)) == Letter;
    return N;
}
} // namespace

TEST(Chart, ScaleIsTheFirstStepAtOrAboveTheLargestTotal) {
    struct Case {
        const char* Name;
        double ResultMB;
        TTrafficHistory History;
        int Scale;
    };
    // The result's MB is rounded half to even before the step is chosen: 1024.5 becomes 1024 and
    // stays on 1024, while 1025.5 becomes 1026 and moves to 2048. Slot 74 of the history is not
    // counted, since the newest slot is the result's. 60000 MB lands on 51200, and so does the
    // absurd history in the last test.
    const Case Cases[] = {
        {"start-up", 0, {}, 1024},
        {"700 MB", 700, HistoryOfMB({{10, 300}}), 1024},
        {"exactly 1024 MB", 1024, {}, 1024},
        {"1024.4 MB rounds down", 1024.4, {}, 1024},
        {"1024.5 MB rounds to even", 1024.5, {}, 1024},
        {"1025.5 MB rounds up", 1025.5, {}, 2048},
        {"1100 MB", 1100, {}, 2048},
        {"older sample rules", 100, HistoryOfMB({{0, 5000}}), 5120},
        {"newest slot is the result's", 100, HistoryOfMB({{74, 5000}}), 1024},
        {"60000 MB", 60000, {}, 51200},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ChartScaleMB(ResultOfMB(C.ResultMB), C.History), C.Scale);
    }
}

TEST(Chart, GridLineColours) {
    struct Case {
        int G, Scale;
        std::int32_t Limit;
        QColor Colour;
    };
    const Case Cases[] = {
        {1, 1024, 2048, Palette::Grey},   {1, 2048, 2048, Palette::Grey},
        {3, 5120, 2048, Palette::Black},  {2, 5120, 2048, Palette::Green},
        {4, 5120, 2048, Palette::Maroon}, {6, 5120, 2048, Palette::Maroon},
        {10, 5120, -1, Palette::Green},   {2, 1024, 0, Palette::Maroon},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ChartGridColor(C.G, C.Scale, C.Limit), C.Colour)
            << "g " << C.G << " scale " << C.Scale << " limit " << C.Limit;
    // 2048 of 5120 MB at height 50 lies 20 pixels up, so y = 50 - 20 = 30. A limit equal to the
    // scale, zero or negative gives no line.
    EXPECT_EQ(ChartLimitY(2048, 5120, 50), 30);
    EXPECT_EQ(ChartLimitY(5120, 5120, 50), std::nullopt);
    EXPECT_EQ(ChartLimitY(0, 5120, 50), std::nullopt);
    EXPECT_EQ(ChartLimitY(-1, 5120, 50), std::nullopt);
}

TEST(Chart, StartUpShowsGridAndSlotsButNoData) {
    // Slot K stands at x = 298 * K / 75, so slot 1 is at x 3 and slot 74 at x 294.
    const QImage I = DrawChart(TThreadResult{}, Package(2048, 512), TTrafficHistory{}, {298, 50});
    ASSERT_EQ(I.size(), QSize(298, 50));
    // x 1 lies between slots 0 and 1 (x 0 and 3): 512 MB grey at y 25, 1024 MB green at y 0.
    std::string Between(50, 'k');
    Between[0] = 'g';
    Between[25] = 'a';
    EXPECT_EQ(PixelColumn(I, 1), Between);
    // A slot line runs from the bottom up to y 1; its end point leaves the grid line at y 0.
    EXPECT_EQ(PixelColumn(I, 3), "g" + std::string(49, 'g'));
    EXPECT_EQ(PixelColumn(I, (298 * 74) / 75), std::string(50, 'g'));
    // With an empty result and history, no yellow, red or blue data pixel may appear.
    EXPECT_EQ(Count(I, 'y') + Count(I, 'r') + Count(I, 'b'), 0);
    SaveOnFailure(I, QStringLiteral("chart-empty"));
}

TEST(Chart, PackageLimitSplitsSlotsAndWholeGigabyteLines) {
    struct Case {
        const char* Name;
        std::int32_t Limit;
        std::string Slot;    // column of slot 1 (x 3)
        std::string Between; // column at x 1
    };
    // Scale 5120 MB at height 50: a grid line every 5 pixels, whole GB at y 0, 10, 20, 30, 40.
    const auto Grid = [](char Below2048, char Above) {
        std::string C(50, 'k');
        for (int Y : {0, 10, 20, 30})
            C[Y] = Above;
        C[40] = Below2048;
        return C;
    };
    // For 2048 MB the limit line is at y 30, as computed for ChartLimitY. Slot 1's column is
    // maroon from y 0 to 30 and green below, and whole-GB grid lines from 2048 up are maroon.
    // Without a limit everything is green; with limit 0 all of them are maroon.
    const Case Cases[] = {
        {"2048 MB", 2048, std::string(31, 'm') + std::string(19, 'g'), Grid('g', 'm')},
        {"no limit", -1, std::string(50, 'g'), Grid('g', 'g')},
        {"not in the tariff", 0, std::string(50, 'g'), Grid('m', 'm')},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIniPackage P = Package(C.Limit, 512);
        const QImage I = DrawChart(ResultOfMB(5000), P, TTrafficHistory{}, {298, 50});
        std::string Slot = C.Slot;
        // The slot line's end point at y 0 is not painted, so that pixel shows the grid line at
        // the top, the same as the column at x 1.
        Slot[0] = C.Between[0]; // the slot's end point leaves the top grid line
        EXPECT_EQ(PixelColumn(I, 3), Slot);
        EXPECT_EQ(PixelColumn(I, 1), C.Between);
        SaveOnFailure(I, QStringLiteral("chart-limit"));
    }
}

TEST(Chart, DataLinesBreakOnlyOverEmptySamples) {
    // A rising month from slot 50 on, one failed check at slot 60.
    TTrafficHistory H{};
    // Sample K holds (K - 49) * 40 MB in all, so the month climbs from 40 MB at slot 50 to 1000 MB
    // at slot 74. Slot 60 keeps the value H{} gave it, standing for the failed check.
    for (int K = 50; K < 75; ++K)
        if (K != 60)
            H[K] = {(K - 49) * 10 * MB, (K - 49) * 30 * MB};
    const QImage I = DrawChart(ResultOfMB(1000), Package(2048, 512), H, {298, 50});
    // The test places sample K at x = 298 * (K + 1) / 75: 198 for sample 49 and 242 for sample 60.
    // Two pixels are left as margin on either side.
    const int X49 = 298 * 50 / 75; // sample 49 stands at slot 50's left neighbour
    EXPECT_EQ(Count(I, 'y', 0, X49 - 2) + Count(I, 'b', 0, X49 - 2) + Count(I, 'r', 0, X49 - 2), 0);
    EXPECT_GT(Count(I, 'y'), 0);
    EXPECT_GT(Count(I, 'b'), 0);
    EXPECT_GT(Count(I, 'r'), 0);
    // At the failed check the total drops to the bottom edge and climbs back.
    const int X60 = 298 * 61 / 75;
    int YellowAtBottom = 0;
    for (int X = X60 - 2; X <= X60 + 2; ++X)
        YellowAtBottom += PixelLetter(I.pixel(X, 49)) == 'y';
    EXPECT_GT(YellowAtBottom, 0);
    SaveOnFailure(I, QStringLiteral("chart-month"));
}

// A zero width yields a null image, while 1 by 1 still yields an image of that size. A total of
// 1e300 and a negative sample must not break the drawing, and the scale stays at its largest step,
// 51200.
TEST(Chart, AnySizeAndAbsurdValuesAreSafe) {
    TTrafficHistory H{};
    H[3] = {1e300, 1e300};
    H[4] = {-5 * MB, 0};
    EXPECT_TRUE(DrawChart(ResultOfMB(0), TIniPackage{}, H, {0, 50}).isNull());
    EXPECT_EQ(DrawChart(ResultOfMB(0), TIniPackage{}, H, {1, 1}).size(), QSize(1, 1));
    const QImage Tall = DrawChart(ResultOfMB(0), Package(2048, 512), H, {298, 150});
    EXPECT_EQ(Tall.size(), QSize(298, 150));
    EXPECT_EQ(ChartScaleMB(ResultOfMB(0), H), 51200);
}

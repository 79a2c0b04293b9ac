/*
 * Tests the bill of a month's traffic and the sheet that shows it. CalculateCost turns a result
 * and a package into the excess MB and extra blocks. ComposeBill prices those against the package
 * and speed into rows, a sum and an explanation, and BlockText words the block count. WrapText
 * breaks text at blanks within a pixel width. DrawCalculationSheet lays the explanation and the
 * bill out on a ruled 280 by 320 sheet and reports each text with its line and x. DrawCalculation
 * gives the same sheet with its holes made see-through. The last tests pin which message replaces
 * the bill, and which month's traffic the sheet prices when given the month's record.
 */
#include "Canvas.h"
#include "Views.h"
#include "ViewsTestUtil.h"
#include "Zagreb.h"

using namespace Views;

namespace {
using TestZagreb::Hr;

TIniBandwidth Speed() {
    TIniBandwidth B;
    B.Name = QStringLiteral("1024/192 kbit/s");
    B.Price = 99;
    B.Valid = true;
    return B;
}
} // namespace

TEST(CostCalculation, BlocksAndSumOfTheBill) {
    struct Case {
        const char* Name;
        TIniPackage Pkg;
        double TotalMB;
        double ExcessMB;
        std::int64_t Blocks;
        std::int64_t Sum;
    };
    // The sums show the bill adds 99 for the speed and 149 for the package, plus 20 a block. In
    // the worked example, 742.5 MB against 500 is 242.5 over; with 100 MB blocks that gives 3
    // blocks and 308 in all. Fair play rounds 2.425 to 2 blocks, and it lets exactly half a block
    // (50 MB) go free while 50.01 already costs one. Without fair play, 16 bytes over cost a whole
    // block. A limit of -1 or 0 never counts excess.
    const Case Cases[] = {
        {"worked example", Package(500, 100), 742.5, 242.5, 3, 308},
        {"worked example, fair play", Package(500, 100, true), 742.5, 242.5, 2, 288},
        {"exactly on the limit", Package(500, 100), 500, 0, 0, 248},
        {"half a block over, fair play", Package(500, 100, true), 550, 50, 0, 248},
        {"just over half a block, fair play", Package(500, 100, true), 550.01, 50.01, 1, 268},
        {"a few bytes over", Package(500, 100), 500 + 16 / MB, 16 / MB, 1, 268},
        {"whole blocks only", Package(500, 100), 700, 200, 2, 288},
        {"no limit", Package(-1, 100), 1e6, 0, 0, 248},
        {"limit 0", Package(0, 100), 1e6, 0, 0, 248},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TCostCalculation Cost = CalculateCost(ResultOfMB(C.TotalMB), C.Pkg);
        EXPECT_NEAR(Cost.TotalMB, C.TotalMB, 1e-9);
        EXPECT_NEAR(Cost.ExcessMB, C.ExcessMB, 1e-9);
        EXPECT_EQ(Cost.Blocks, C.Blocks);
        EXPECT_FALSE(Cost.MissingBlockSize);
        const TBill Bill = ComposeBill(Cost, C.Pkg, Speed(), Hr);
        EXPECT_EQ(Bill.Sum, C.Sum);
        // The block row is added only when there are blocks; otherwise the bill has just the speed
        // and package rows.
        EXPECT_EQ(Bill.Rows.size(), C.Blocks > 0 ? 3u : 2u);
    }
}

TEST(CostCalculation, PackageWithoutBlockSizeIsFlaggedOnlyAboveTheLimit) {
    // A block size of 0 or -1 is flagged only when the traffic exceeds the limit.
    for (std::int32_t Extra : {0, -1}) {
        EXPECT_TRUE(CalculateCost(ResultOfMB(742.5), Package(500, Extra)).MissingBlockSize);
        EXPECT_FALSE(CalculateCost(ResultOfMB(400), Package(500, Extra)).MissingBlockSize);
    }
}

TEST(CostCalculation, AbsurdTrafficDoesNotOverflowTheBill) {
    // The block count stops at 2147483647 instead of growing without bound. The sum is then 248
    // plus 2147483647 squared, about 4.6e18, which still fits an int64.
    const TCostCalculation Cost = CalculateCost(ResultOfMB(1e300), Package(500, 1));
    EXPECT_EQ(Cost.Blocks, 2147483647);
    const TBill Bill = ComposeBill(Cost, Package(500, 1, false, 149, 2147483647), Speed(), Hr);
    EXPECT_EQ(Bill.Sum, 99 + 149 + std::int64_t{2147483647} * 2147483647);
}

TEST(CostCalculation, BlockTextSuffixes) {
    // 1 takes "dodatni paket" and 2 to 4 take "dodatna paketa". The table shows 21 and 22 taking
    // the same "dodatnih" form as 5 and 11.
    const std::pair<std::int64_t, const char*> Cases[] = {
        {1, "1 dodatni paket"},     {2, "2 dodatna paketa"},   {3, "3 dodatna paketa"},
        {4, "4 dodatna paketa"},    {5, "5 dodatnih paketa"},  {11, "11 dodatnih paketa"},
        {21, "21 dodatnih paketa"}, {22, "22 dodatnih paketa"}};
    for (const auto& [Blocks, Text] : Cases)
        EXPECT_EQ(BlockText(Blocks), QString::fromUtf8(Text)) << Blocks;
}

TEST(CostCalculation, ExplanationAndRowsOfTheBill) {
    const TIniPackage Pkg = Package(500, 100);
    // The Hr locale writes decimals with a comma, as in "742,50 MB".
    TBill Bill = ComposeBill(CalculateCost(ResultOfMB(742.5), Pkg), Pkg, Speed(), Hr);
    EXPECT_EQ(Bill.Explanation,
              QStringLiteral("Ovaj mjesec potrošio sam 742,50 MB, a izabrao sam \"Paket 500 MB\" "
                             "paket. To znači da moram platiti još 242,50 MB odnosno 3 dodatna "
                             "paketa."));
    ASSERT_EQ(Bill.Rows.size(), 3u);
    EXPECT_EQ(Bill.Rows[0].Label, QStringLiteral("Brzina od 1024/192 kbit/s"));
    EXPECT_EQ(Bill.Rows[0].Amount, 99);
    EXPECT_EQ(Bill.Rows[1].Label, QStringLiteral("Paket 500 MB"));
    EXPECT_EQ(Bill.Rows[2].Label, QStringLiteral("3 dodatna paketa"));
    EXPECT_EQ(Bill.Rows[2].Amount, 60);

    // The cost is computed with a 20000 MB limit, so there is no excess. The explanation then
    // takes the "no extra traffic" ending even though the package handed to ComposeBill is the 500
    // MB one, while en_US groups and separates the figure as 12,345.68.
    Bill = ComposeBill(CalculateCost(ResultOfMB(12345.678), Package(20000, 100)), Pkg, Speed(),
                       QLocale(QStringLiteral("en_US")));
    EXPECT_TRUE(
        Bill.Explanation.startsWith(QStringLiteral("Ovaj mjesec potrošio sam 12,345.68 MB")));
    EXPECT_TRUE(Bill.Explanation.endsWith(
        QStringLiteral("paket. To znači da ovaj mjesec ne plaćam dodatni promet.")));
}

TEST(WrapText, BreaksAtBlanksWithinTheWidth) {
    // Ten pixels a character keeps the arithmetic visible.
    const auto W = [](const QString& S) { return static_cast<int>(S.size()) * 10; };
    struct Case {
        const char* Name;
        const char* Text;
        int Max;
        std::vector<QString> Lines;
    };
    // A wrapped line drops the blank it broke at, and only the last line keeps a trailing blank. A
    // width exactly equal to the limit still fits: 7 characters make 70 pixels. A first word wider
    // than the limit leaves an empty line ahead of it, and empty text yields a single blank.
    const Case Cases[] = {
        {"fits on one line", "ab cd", 100, {"ab cd "}},
        {"wrapped lines lose their blanks", "aaa bbb ccc", 70, {"aaa bbb", "ccc "}},
        {"exactly the width is allowed", "aaa bbb", 70, {"aaa bbb "}},
        {"a first word too wide", "abcdefghijkl x", 100, {"", "abcdefghijkl", "x "}},
        {"two blanks make an empty word", "ab  cd", 40, {"ab", "cd "}},
        {"empty text", "", 100, {" "}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(WrapText(QString::fromUtf8(C.Text), C.Max, W), C.Lines);
    }
}

TEST(CostSheet, WorkedExampleTextsAndTheirPlaces) {
    std::vector<TSheetText> Texts;
    const QImage Sheet = DrawCalculationSheet(ResultOfMB(600, 142.5), Package(500, 100), Speed(),
                                              QString(), &Texts, Hr);
    ASSERT_EQ(Sheet.size(), QSize(280, 320));
    ASSERT_GE(Texts.size(), 9u);
    // Wrapped explanation from line 0, all lines within the margins, none ending in a blank
    // except the last.
    int Line = 0;
    // Every explanation line stands at x 20 on its own index, up to the "Dakle: " text that starts
    // the bill.
    while (Texts[Line].Text != QStringLiteral("Dakle: ")) {
        EXPECT_EQ(Texts[Line].Line, Line);
        EXPECT_EQ(Texts[Line].X, 20);
        ++Line;
        ASSERT_LT(Line, static_cast<int>(Texts.size()));
    }
    ASSERT_GE(Line, 2);
    EXPECT_FALSE(Texts[0].Text.endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(Texts[Line - 1].Text.endsWith(QStringLiteral("paketa. ")));
    const int Dakle = Texts[Line].Line;
    EXPECT_EQ(Dakle, Line + 1); // one empty line before the bill

    struct Row {
        int Offset;
        bool Right;
        const char* Text;
    };
    const Row Rows[] = {{1, false, "Brzina od 1024/192 kbit/s "},
                        {1, true, "99 kn "},
                        {2, false, "Paket 500 MB "},
                        {2, true, "149 kn "},
                        {3, false, "3 dodatna paketa "},
                        {3, true, "60 kn "},
                        {5, true, "308 kn "}};
    // The texts are the explanation lines, "Dakle: ", and the seven bill texts below, so nothing
    // else may appear.
    ASSERT_EQ(Texts.size(), static_cast<size_t>(Line + 1) + std::size(Rows));
    TCanvas Measure({1, 1});
    Measure.SetFont(QStringLiteral("Comic Sans MS"), 10, true, true, Palette::Navy);
    for (size_t I = 0; I < std::size(Rows); ++I) {
        const TSheetText& T = Texts[Line + 1 + I];
        SCOPED_TRACE(T.Text.toStdString());
        EXPECT_EQ(T.Line, Dakle + Rows[I].Offset);
        EXPECT_EQ(T.RightAligned, Rows[I].Right);
        EXPECT_EQ(T.Text, QString::fromUtf8(Rows[I].Text));
        // Right-aligned texts end at x 275, their x being 275 minus their width in the sheet's
        // bold italic navy font.
        EXPECT_EQ(T.X, Rows[I].Right ? 275 - Measure.TextWidth(T.Text) : 20);
    }
    // The 2-pixel rule in the middle of the line above the sum reaches x = 274.
    const int RuleY = 48 + (Dakle + 4) * 16 + 8;
    const int RuleStart = 275 - Measure.TextWidth(QStringLiteral("= 308 kn"));
    EXPECT_EQ(PixelLetter(Sheet.pixel(274, RuleY)), 'n');
    EXPECT_EQ(PixelLetter(Sheet.pixel(RuleStart, RuleY)), 'n');
    EXPECT_EQ(PixelLetter(Sheet.pixel(RuleStart - 1, RuleY)), 'w');
    EXPECT_EQ(PixelLetter(Sheet.pixel(275, RuleY)), 'w');
    SaveOnFailure(Sheet, QStringLiteral("sheet-worked"));
}

TEST(CostSheet, RuledLinesHolesAndFrame) {
    const QImage Sheet = DrawCalculationSheet(TThreadResult{}, TIniPackage{}, TIniBandwidth{},
                                              QStringLiteral("Nema podataka."));
    EXPECT_EQ(PixelLetter(Sheet.pixel(0, 0)), 'k');
    EXPECT_EQ(PixelLetter(Sheet.pixel(279, 319)), 'k');
    EXPECT_EQ(PixelLetter(Sheet.pixel(140, 1)), 'w');
    // 17 ruled lines from x 20 to 274, at y 48 + 16 n; x 262 lies between two holes.
    const std::string Column = PixelColumn(Sheet, 262);
    std::string Expected;
    for (int Y = 0; Y < 320; ++Y)
        Expected += (Y == 0 || Y == 319) ? 'k' : (Y >= 48 && (Y - 48) % 16 == 0) ? 's' : 'w';
    EXPECT_EQ(Column, Expected);
    EXPECT_EQ(PixelLetter(Sheet.pixel(20, 304)), 's');
    EXPECT_EQ(PixelLetter(Sheet.pixel(19, 304)), 'w');
    EXPECT_EQ(PixelLetter(Sheet.pixel(275, 304)), 'w');
    // 18 holes, centred at (15 k, 10): magenta inside, a black outline, see-through for the window.
    const QImage Shown = DrawCalculation(TThreadResult{}, TIniPackage{}, TIniBandwidth{},
                                         QStringLiteral("Nema podataka."));
    for (int K = 1; K <= 18; ++K) {
        SCOPED_TRACE(K);
        EXPECT_EQ(PixelLetter(Sheet.pixel(15 * K, 10)), '.');
        EXPECT_EQ(PixelLetter(Sheet.pixel(15 * K, 5)), 'k');
        // In the sheet a hole's centre is magenta ('.') inside a black outline. DrawCalculation
        // makes that magenta fully transparent while the outline stays opaque.
        EXPECT_EQ(qAlpha(Shown.pixel(15 * K, 10)), 0);
        EXPECT_EQ(qAlpha(Shown.pixel(15 * K, 5)), 255);
    }
    SaveOnFailure(Sheet, QStringLiteral("sheet-blank"));
}

TEST(CostSheet, WhichTextStandsInPlaceOfTheBill) {
    TThreadResult Failed = ResultOfMB(742.5);
    Failed.ErrorText = QStringLiteral("Veza je prekinuta.");
    TIniBandwidth UnknownSpeed = Speed();
    UnknownSpeed.Valid = false;
    struct Case {
        const char* Name;
        TThreadResult Result;
        TIniPackage Pkg;
        TIniBandwidth Speed;
        QString Message;
        const char* Starts;
    };
    // The cases fix the order of precedence: a message beats a failed check, which beats a speed
    // or package outside the tariff, which beats a missing block size. In each case no text is
    // right-aligned or priced in kn, and the check's error text never appears.
    const Case Cases[] = {
        {"message first", Failed, Package(500, 100), Speed(), "Osvježavam podatke...",
         "Osvježavam podatke... "},
        {"failed check", Failed, Package(500, 100), Speed(), QString(), "Nažalost, nije moguće"},
        {"speed not in the tariff", ResultOfMB(742.5), Package(500, 100), UnknownSpeed, QString(),
         "Odabrana brzina ili paket ne"},
        {"package not in the tariff", ResultOfMB(742.5), TIniPackage{}, Speed(), QString(),
         "Odabrana brzina ili paket ne"},
        {"no block size above the limit", ResultOfMB(742.5), Package(500, 0), Speed(), QString(),
         "Za odabrani paket nije zadana"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TSheetText> Texts;
        DrawCalculationSheet(C.Result, C.Pkg, C.Speed, C.Message, &Texts);
        ASSERT_FALSE(Texts.empty());
        EXPECT_EQ(Texts[0].Line, 0);
        EXPECT_TRUE(Texts[0].Text.startsWith(QString::fromUtf8(C.Starts)))
            << Texts[0].Text.toStdString();
        for (const TSheetText& T : Texts) {
            EXPECT_FALSE(T.RightAligned);
            EXPECT_FALSE(T.Text.contains(QStringLiteral("Veza je prekinuta")));
            EXPECT_FALSE(T.Text.contains(QStringLiteral(" kn")));
        }
    }
}

// The month so far is the record's: at the month's turn the result on screen is the month
// before's, and the sheet says the month has no check yet instead of pricing it; a record
// with the month's check prices the record's traffic; a result newer than the record (the
// history could not keep it) is priced itself.
TEST(CostCalculation, TheSheetPricesTheRecordsMonth) {
    // Checked falls ten minutes before December. Turned is a record whose last success is that
    // check, with 6010 MB kept as the previous month. Month moves the last check a day later into
    // December with 742.5 MB, and Newer is a result two days after Checked, with 800 MB.
    const QDateTime Checked(QDate(2026, 11, 30), QTime(23, 50));
    TThreadResult LastMonths = ResultOfMB(6010);
    SetEnd(LastMonths, Checked);
    Figures::TMonthFigures Turned;
    Turned.LastCheck = Turned.LastSuccess = Checked;
    Turned.LastCheckSuccess = true;
    Turned.PreviousTraffic = Figures::TTraffic{6010, 0};
    Figures::TMonthFigures Month = Turned;
    Month.LastCheck = Month.LastSuccess = Checked.addDays(1);
    Month.Traffic = Figures::TTraffic{742.5, 0};
    TThreadResult Newer = ResultOfMB(800);
    SetEnd(Newer, Checked.addDays(2));
    struct Case {
        const char* Name;
        const TThreadResult& Result;
        const Figures::TMonthFigures& F;
        const char* Starts;
    };
    for (const Case& C :
         {Case{"the month's turn", LastMonths, Turned,
               "U ovom mjesecu još nema provjere. Prošli mjesec: 6.010,00 MB."},
          Case{"the record's month", LastMonths, Month, "Ovaj mjesec potrošio sam 742,50 MB"},
          Case{"a result the record lacks", Newer, Month, "Ovaj mjesec potrošio sam 800,00 MB"}}) {
        SCOPED_TRACE(C.Name);
        std::vector<TSheetText> Texts;
        DrawCalculationSheet(C.Result, Package(500, 100), Speed(), QString(), &Texts, Hr, &C.F);
        QString Sheet;
        for (const TSheetText& T : Texts)
            Sheet += T.Text + (T.RightAligned ? QStringLiteral("|") : QStringLiteral(" "));
        EXPECT_TRUE(Sheet.startsWith(QString::fromUtf8(C.Starts))) << Sheet.toStdString();
    }
}

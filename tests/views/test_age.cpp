// How old the figures are: the texts, and the tray after a failed check with a known figure.
#include <QDateTime>
#include <QPainter>

#include "FigureAge.h"
#include "FigureTexts.h"
#include "Views.h"
#include "ViewsTestUtil.h"
#include "Zagreb.h"

using namespace Views;

namespace {
using TestZagreb::Hr;
const QDateTime At(QDate(2026, 12, 17), QTime(14, 5, 30));

TThreadResult FailedCheck() {
    TThreadResult R;
    R.ErrorText = QStringLiteral("Poslužitelj portala nije dostupan (Could not resolve host).");
    R.EndTime = ToTDateTime(At.addSecs(3 * 3600));
    return R;
}

// The month's record as the window composes it after a failed check: UsedMB known from At,
// Now an age later.
Figures::TMonthFigures Known(double UsedMB, std::int64_t AgeSeconds) {
    Figures::TMonthFigures F;
    F.Now = At.addSecs(AgeSeconds);
    F.LastSuccess = At;
    F.AgeSeconds = AgeSeconds;
    F.Traffic = Figures::TTraffic{UsedMB, 0};
    F.LastCheck = EndMoment(FailedCheck());
    F.LastError = FailedCheck().ErrorText;
    F.Class = Figures::TClass::Error;
    return F;
}

std::vector<std::string> Picture(const QImage& Image) {
    std::vector<std::string> Rows;
    for (int Y = 0; Y < Image.height(); ++Y)
        Rows.push_back(PixelRow(Image, Y));
    return Rows;
}
} // namespace

TEST(FigureAge, AgeInItsLargestWholeUnit) {
    const std::pair<std::int64_t, const char*> Cases[] = {
        {0, "upravo"},          {59, "upravo"},       {60, "prije 1 min"},
        {3599, "prije 59 min"}, {3600, "prije 1 h"},  {3 * 3600 + 59, "prije 3 h"},
        {86399, "prije 23 h"},  {86400, "prije 1 d"}, {2 * 86400, "prije 2 d"},
    };
    for (const auto& [Seconds, Text] : Cases)
        EXPECT_EQ(Figures::AgeText(Seconds), QString::fromUtf8(Text)) << Seconds;
    // a clock set back gives no negative age
    EXPECT_EQ(Figures::AgeSeconds(At, At.addSecs(-600)), 0);
    EXPECT_EQ(Figures::AgeSeconds(At, At.addSecs(3 * 3600 + 10)), 3 * 3600 + 10);
}

TEST(FigureAge, ReportKeepsTheErrorAndAddsTheLastKnownFigure) {
    auto Runs = StatusReportRuns(FailedCheck(), Package(2048, 512), QString());
    const auto Added = LastKnownRuns(Known(280.11, 3 * 3600 + 100), Hr);
    Runs.insert(Runs.end(), Added.begin(), Added.end());
    QString Text;
    for (const TReportRun& Run : Runs)
        Text += Run.Text;
    EXPECT_EQ(Text.toStdString(),
              (QStringLiteral("Pri zadnjoj provjeri došlo je do greške:\r\n\r\n") +
               FailedCheck().ErrorText +
               QStringLiteral("\r\n\r\nZadnje poznato stanje: 280,11 MB, 17.12.2026. "
                              "14:05 (prije 3 h)\r\n"))
                  .toStdString());
    EXPECT_TRUE(Runs.back().Bold);
}

TEST(FigureAge, TooltipAfterAFailureKeepsTheErrorAndNamesTheFiguresMoment) {
    std::int32_t Line = 512;
    const Figures::TMonthFigures Month = Known(280.11, 3 * 3600);
    const auto Old = DrawTrayIcon(FailedCheck(), Package(2048, 512), QString(), Line, Hr, &Month);
    // The error shortened at a word, marked as shortened; the figure and its moment whole.
    EXPECT_EQ(Old.Tooltip.toStdString(),
              "Greška: Poslužitelj portala…\r\nStanje od 17.12. 14:05: 280,11 MB");
    // The largest figure the gauge can meet still fits the tray's 63 characters whole.
    const QString Huge = StaleTooltip(FailedCheck().ErrorText, TLastKnown{9999999.99, At}, Hr);
    EXPECT_LE(Huge.size(), 63);
    EXPECT_TRUE(Huge.endsWith(QStringLiteral("9.999.999,99 MB"))) << Huge.toStdString();
    EXPECT_TRUE(Huge.startsWith(QStringLiteral("Greška:"))) << Huge.toStdString();
    // Without a known figure, the failure's own tooltip as before: the time of the check.
    const auto None = DrawTrayIcon(FailedCheck(), Package(2048, 512), QString(), Line);
    EXPECT_TRUE(None.Tooltip.contains(QStringLiteral("\r\nProvjera: ")))
        << None.Tooltip.toStdString();
}

TEST(FigureAge, OldGaugeIsGreyInAYellowFrame) {
    std::int32_t Line = 512;
    const QImage I =
        DrawTrayGauge(FailedCheck(), Package(2048, 512), QString(), Line, TLastKnown{1500, At});
    const std::string Frame = ".yyyyyyyyyyyyy..";
    const std::string MSolid = ".ymmmmmmmmmmmy..", MDots = ".ymkmkmkmkmkmy..";
    const std::string GSolid = ".ygggggggggggy..", Grey = ".ysssssssssssy..";
    const std::vector<std::string> Expected{Frame, MSolid, MDots, MSolid, MDots, MSolid,
                                            MDots, MSolid, MDots, MSolid, MDots, GSolid,
                                            Grey,  Grey,   Grey,  Frame};
    EXPECT_EQ(Picture(I), Expected);
    SaveOnFailure(I, QStringLiteral("gauge-old"));
}

// Old, fresh and no figure at all stay apart at both sizes the tray shows, also when the
// level is too low to light a row, and past the limit the old level keeps its red.
TEST(FigureAge, OldFreshAndUnknownGaugesDiffer) {
    for (const double UsedMB : {0.0, 1500.0, 7000.0}) {
        SCOPED_TRACE(UsedMB);
        std::int32_t Line = 512;
        TThreadResult Fresh = ResultOfMB(UsedMB);
        const QImage FreshGauge = DrawTrayGauge(Fresh, Package(2048, 512), QString(), Line);
        const QImage Unknown = DrawTrayGauge(FailedCheck(), Package(2048, 512), QString(), Line);
        const QImage Old = DrawTrayGauge(FailedCheck(), Package(2048, 512), QString(), Line,
                                         TLastKnown{UsedMB, At});
        for (const int Factor : {1, 2}) {
            EXPECT_NE(Enlarged(Old, Factor), Enlarged(FreshGauge, Factor));
            EXPECT_NE(Enlarged(Old, Factor), Enlarged(Unknown, Factor));
        }
        // With KAVRILO_SCREENSHOT_DIR set, the three side by side at 16 and 32 pixels.
        if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
            for (const int Factor : {1, 2, 8}) {
                QImage Row(16 * Factor * 3 + 8 * Factor, 16 * Factor, QImage::Format_RGB32);
                Row.fill(Qt::darkGray);
                QPainter P(&Row);
                int X = 0;
                for (const QImage* I : {&FreshGauge, &Old, &Unknown}) {
                    P.drawImage(X, 0, Enlarged(*I, Factor));
                    X += 20 * Factor;
                }
                P.end();
                Row.save(QStringLiteral("%1/gauges-%2mb-%3px.png")
                             .arg(Shots)
                             .arg(UsedMB)
                             .arg(16 * Factor));
            }
        // The frame alone marks the old gauge; its inside never shows the "?".
        EXPECT_EQ(PixelRow(Old, 0), ".yyyyyyyyyyyyy..");
        EXPECT_EQ(PixelRow(Old, 5), UsedMB >= 7000 ? ".yrrrrrrrrrrry.." : ".ymmmmmmmmmmmy..");
        EXPECT_EQ(PixelRow(Old, 13), UsedMB > 0 ? ".ysssssssssssy.." : ".ygggggggggggy..");
    }
}

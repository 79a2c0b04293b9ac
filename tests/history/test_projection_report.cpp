/*
 * Checks how a month's projection becomes report text: the bill of traffic at a package's prices,
 * labelled rows in Croatian, styled runs that follow the report after a blank line, and padded
 * plain lines. Small helpers build a package, a bandwidth and a projection outcome. Month wraps an
 * outcome into month figures priced the way the report's pages price it, and Lines flattens
 * ProjectionRows into "Label|Value" strings so each case can compare a whole report at once. Every
 * projection here runs at 100 MB a day, which is why each expected report ends with that daily
 * use.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "FigureTexts.h"
#include "Pricing.h"
#include "ProjectionReport.h"
#include "Views.h"

using namespace History;

namespace {

// A decimal comma and day.month.year dates: 742.5 MB prints as "742,50 MB" and the crossing as
// "21.12.2026 11:31".
const QLocale Croatian(QStringLiteral("hr_HR"));

// 149 buys Limit MB, and each started ExtraBlock of MB beyond it costs 20 more. With the
// bandwidth's 99, 742.5 MB over a 500 MB limit is 242.5 MB over, which is three blocks, so 149 +
// 60 + 99 = 308.
TIniPackage Package(std::int32_t Limit, std::int32_t ExtraBlock = 100) {
    TIniPackage P;
    P.Name = QStringLiteral("Paket");
    P.LimitBlock = Limit;
    P.LimitPrice = 149;
    P.ExtraBlock = ExtraBlock;
    P.ExtraPrice = 20;
    P.Valid = true;
    return P;
}

// An invalid speed leaves the bill unpriced, so cases built with Speed(false) show no bill row.
TIniBandwidth Speed(bool Valid = true) {
    return {QStringLiteral("ADSL"), 99, Valid};
}

// The rate is fixed at 100 MB a day. The outcome pairs a projection with TNoProjection::None,
// unlike the no-projection cases, which give nullopt and a reason.
TProjectionOutcome Projected(double UsedMB, double MonthEndMB, std::optional<QDateTime> Crossing,
                             std::optional<double> Budget, bool Passed = false) {
    TProjection P;
    P.UsedMB = UsedMB;
    P.MonthEndMB = MonthEndMB;
    P.RateMBPerDay = 100;
    P.LimitCrossing = Crossing;
    P.DailyBudgetMB = Budget;
    P.LimitPassed = Passed;
    return {P, TNoProjection::None};
}

// Adds a spread to an existing projection: Low and High are the megabyte ends, Chance is the
// probability of crossing, and From and To bound the window where the crossing may fall.
TProjectionOutcome WithRange(TProjectionOutcome Outcome, double Low, double High,
                             std::optional<double> Chance,
                             std::optional<QDateTime> From = std::nullopt,
                             std::optional<QDateTime> To = std::nullopt) {
    Outcome.Projection->Range = TProjectionRange{Low, High, Chance, From, To};
    return Outcome;
}

// The month's record around Outcome, priced as its composition prices it.
Figures::TMonthFigures Month(const TProjectionOutcome& Outcome, const TIniPackage& P,
                             const TIniBandwidth& B) {
    Figures::TMonthFigures F;
    F.Projection = Outcome;
    // IncludedMB is set only for a valid package with a positive limit, so Package(-1) reports as
    // having no limit.
    if (P.Valid && P.LimitBlock > 0)
        F.IncludedMB = P.LimitBlock;
    // BillOfTraffic takes bytes, hence the 1048576 factor. Each end of the range is billed on its
    // own so the report can show a low and a high bill.
    const auto Bill = [&](double MB) { return Figures::BillOfTraffic(MB * 1048576, P, B); };
    if (const auto& Projection = Outcome.Projection) {
        F.MonthEndBill = Bill(Projection->MonthEndMB);
        if (Projection->Range) {
            F.MonthEndBillLow = Bill(Projection->Range->LowMB);
            F.MonthEndBillHigh = Bill(Projection->Range->HighMB);
        }
    }
    return F;
}

QStringList Lines(const TProjectionOutcome& Outcome, const TIniPackage& P, const TIniBandwidth& B) {
    QStringList Out;
    // Rows with no label, which are the heading and the no-projection notices, keep their bare
    // value. The others join label and value with '|'.
    for (const auto& Row : Figures::ProjectionRows(Month(Outcome, P, B), Croatian))
        Out << (Row.Label.isEmpty() ? Row.Value : Row.Label + QLatin1Char('|') + Row.Value);
    return Out;
}

// 400 MB stays inside the 500 MB limit, so only 149 + 99 = 248 is due. An invalid speed or an
// ExtraBlock of zero leaves no bill at all.
TEST(ProjectionReport, BillIsTheCostPagesOwn) {
    EXPECT_EQ(Figures::BillOfTraffic(742.5 * 1048576, Package(500), Speed()), 308);
    EXPECT_EQ(Figures::BillOfTraffic(400 * 1048576.0, Package(500), Speed()), 248);
    EXPECT_FALSE(Figures::BillOfTraffic(742.5 * 1048576, Package(500), Speed(false)));
    EXPECT_FALSE(Figures::BillOfTraffic(742.5 * 1048576, Package(500, 0), Speed()));
}

TEST(ProjectionReport, RowsTellTheMonthEndTheBillTheCrossingAndTheBudget) {
    const QDateTime Crossing(QDate(2026, 12, 21), QTime(11, 31, 12));
    struct Case {
        const char* Name;
        TProjectionOutcome Outcome;
        TIniPackage Package;
        TIniBandwidth Speed;
        QStringList Expected;
    };
    // In the range cases, 600 MB is one block over (268 kn) and 900 MB is four blocks over (328
    // kn). Where both ends bill alike, as 880 and 890 MB do, the bracket is dropped.
    const std::vector<Case> Cases{
        {"Crossing",
         Projected(400, 742.5, Crossing, 4.76),
         Package(500),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|742,50 MB", "Račun:|308 kn",
          "Prekoračenje:|21.12.2026 11:31", "Dnevno smijete:|4,76 MB",
          "Dnevna potrošnja:|100,00 MB"}},
        // The range: its two ends, the bill of each, the days of the crossing, the chance.
        {"CrossingWithRange",
         WithRange(Projected(400, 742.5, Crossing, 4.76), 600, 900, 0.654,
                   QDateTime(QDate(2026, 12, 19), QTime(8, 0)),
                   QDateTime(QDate(2026, 12, 24), QTime(20, 0))),
         Package(500),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|742,50 MB", "Raspon (80 %):|600,00 MB – 900,00 MB",
          "Račun:|308 kn (268 kn – 328 kn)", "Prekoračenje:|21.12.2026 11:31",
          "Vjerojatno između:|19.12. i 24.12.", "Izgledi prekoračenja:|65 %",
          "Dnevno smijete:|4,76 MB", "Dnevna potrošnja:|100,00 MB"}},
        // Both ends of the crossing on one day: that day, once.
        {"CrossingOnOneDay",
         WithRange(Projected(400, 742.5, Crossing, 4.76), 600, 900, 0.9,
                   QDateTime(QDate(2026, 12, 21), QTime(8, 0)),
                   QDateTime(QDate(2026, 12, 21), QTime(20, 0))),
         Package(500),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|742,50 MB", "Raspon (80 %):|600,00 MB – 900,00 MB",
          "Račun:|308 kn (268 kn – 328 kn)", "Prekoračenje:|21.12.2026 11:31",
          "Vjerojatno između:|21.12.", "Izgledi prekoračenja:|90 %", "Dnevno smijete:|4,76 MB",
          "Dnevna potrošnja:|100,00 MB"}},
        // Both ends in the same block: one bill; a passed limit needs no chance.
        {"PassedWithRange",
         WithRange(Projected(600, 900, std::nullopt, std::nullopt, true), 880, 890, 1.0),
         Package(500),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|900,00 MB", "Raspon (80 %):|880,00 MB – 890,00 MB",
          "Račun:|328 kn", "Prekoračenje:|paket je već potrošen", "Dnevna potrošnja:|100,00 MB"}},
        // A chance of 0.3 % is not read as none.
        {"LastsWithRange",
         WithRange(Projected(100, 300, std::nullopt, 10), 250, 420, 0.003),
         Package(500),
         Speed(false),
         {"Procjena do kraja mjeseca:", "Promet:|300,00 MB", "Raspon (80 %):|250,00 MB – 420,00 MB",
          "Prekoračenje:|paket dostaje do kraja mjeseca", "Izgledi prekoračenja:|1 %",
          "Dnevno smijete:|10,00 MB", "Dnevna potrošnja:|100,00 MB"}},
        // Days all alike: a range with no width is not shown.
        {"RangeWithoutWidth",
         WithRange(Projected(600, 900, std::nullopt, std::nullopt), 900, 900, std::nullopt),
         Package(-1),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|900,00 MB", "Račun:|248 kn",
          "Dnevna potrošnja:|100,00 MB"}},
        {"Lasts",
         Projected(100, 300, std::nullopt, 10),
         Package(500),
         Speed(false),
         {"Procjena do kraja mjeseca:", "Promet:|300,00 MB",
          "Prekoračenje:|paket dostaje do kraja mjeseca", "Dnevno smijete:|10,00 MB",
          "Dnevna potrošnja:|100,00 MB"}},
        {"Passed",
         Projected(600, 900, std::nullopt, std::nullopt, true),
         Package(500),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|900,00 MB", "Račun:|328 kn",
          "Prekoračenje:|paket je već potrošen", "Dnevna potrošnja:|100,00 MB"}},
        {"NoLimit",
         Projected(600, 900, std::nullopt, std::nullopt),
         Package(-1),
         Speed(),
         {"Procjena do kraja mjeseca:", "Promet:|900,00 MB", "Račun:|248 kn",
          "Dnevna potrošnja:|100,00 MB"}},
        {"FirstDay",
         {std::nullopt, TNoProjection::FirstDay},
         Package(500),
         Speed(),
         {"Procjena: moguća nakon prvog dana u mjesecu."}},
        {"Reset",
         {std::nullopt, TNoProjection::CounterReset},
         Package(500),
         Speed(),
         {"Procjena: nije moguća, promet mjeseca se smanjio."}},
        {"NoCheck",
         {std::nullopt, TNoProjection::NoCheckThisMonth},
         Package(500),
         Speed(),
         {"Procjena: u ovom mjesecu još nema provjere."}},
    };
    // The case name goes into the failure message so a mismatch points at its case.
    for (const auto& C : Cases)
        EXPECT_EQ(Lines(C.Outcome, C.Package, C.Speed), C.Expected) << C.Name;
}

TEST(ProjectionReport, RunsFollowTheReportAfterAnEmptyLine) {
    // There is no crossing here, so only the first four runs are checked by position.
    const auto Runs = Views::ProjectionRuns(
        Month(Projected(400, 742.5, std::nullopt, 4.76), Package(500), Speed()), Croatian);
    ASSERT_GE(Runs.size(), 4u);
    EXPECT_EQ(Runs[0].Text, "\r\n");
    EXPECT_EQ(Runs[1].Text, " Procjena do kraja mjeseca:\r\n");
    EXPECT_TRUE(Runs[1].Bold);
    EXPECT_EQ(Runs[2].Text, " Promet:\t"); // a label: its value lines up with the report's
    EXPECT_FALSE(Runs[2].Bold);
    EXPECT_EQ(Runs[3].Text, "742,50 MB\r\n");
    // Every run closes either a label with a tab or a line with CRLF, so no run breaks off in the
    // middle of a value.
    for (const auto& Run : Runs)
        EXPECT_TRUE(Run.Text.endsWith('\t') || Run.Text.endsWith("\r\n")) << Run.Text.toStdString();
}

// Every label stands apart from its value, however long the label.
TEST(ProjectionReport, LinesKeepABlankAfterEveryLabel) {
    // A chance of 0.99 prints as 99 %. The window spans two days, so both dates are shown.
    const auto Outcome = WithRange(
        Projected(400, 742.5, QDateTime(QDate(2026, 12, 21), QTime(11, 31)), 4.76), 600, 900, 0.99,
        QDateTime(QDate(2026, 12, 23), QTime(8, 0)), QDateTime(QDate(2026, 12, 26), QTime(8, 0)));
    // At a width of 18, "Promet:" (7 characters) gets 11 spaces so its value starts at column 18.
    // "Vjerojatno između:" is exactly 18 characters and still gets one blank, as does the longer
    // chance label.
    const auto Lines =
        Figures::ProjectionLines(Month(Outcome, Package(500), Speed()), 18, Croatian);
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Vjerojatno između: 23.12. i 26.12."),
              Lines.end());
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Izgledi prekoračenja: 99 %"), Lines.end());
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Promet:           742,50 MB"), Lines.end());
}

} // namespace

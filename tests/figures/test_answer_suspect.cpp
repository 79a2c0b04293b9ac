// An answer of the portal that cannot be right: the month's total falling from one check to
// the next, or an unknown page after the login. The record keeps the portal's numbers and
// carries the mark and why, for exactly as long as the answer stands.

#include <gtest/gtest.h>

#include "FigureTexts.h"
#include "FiguresFixture.h"
#include "Projection.h"
#include "Views.h"

using namespace FiguresFixture;

namespace {

using C = Figures::TClass;

struct TFallCase {
    const char* Name;
    TRows Rows;
    QDateTime Now;
    const char* Reason; // empty: no mark
    C Class;
};

} // namespace

TEST(AnswerSuspect, AFallIsMarkedWhileTheFallenCheckIsTheNewest) {
    const auto Before = [] {
        TRows R;
        R.Check(Zagreb(2026, 12, 16, 21, 48), 500).Check(Zagreb(2026, 12, 17, 21, 48), 61224.41);
        return R;
    };
    const TFallCase Cases[] = {
        {"the same day", Before().Check(Zagreb(2026, 12, 17, 22, 5), 0),
         Zagreb(2026, 12, 17, 22, 6),
         "Portal sada javlja manje prometa (0,00 MB) nego u 21:48 (61.224,41 MB).", C::Warning},
        {"the day after: the earlier check's date",
         Before().Check(Zagreb(2026, 12, 18, 6, 0), 12.5), Zagreb(2026, 12, 18, 6, 1),
         "Portal sada javlja manje prometa (12,50 MB) nego 17.12. u 21:48 (61.224,41 MB).",
         C::Warning},
        {"less than the figures can show is rounding",
         Before().Check(Zagreb(2026, 12, 17, 22, 5), 61224.405), Zagreb(2026, 12, 17, 22, 6), "",
         C::Critical},
        {"the next check as low clears it",
         Before().Check(Zagreb(2026, 12, 17, 22, 5), 0).Check(Zagreb(2026, 12, 17, 23, 5), 0),
         Zagreb(2026, 12, 17, 23, 6), "", C::Ok},
        {"the next check higher clears it",
         Before().Check(Zagreb(2026, 12, 17, 22, 5), 0).Check(Zagreb(2026, 12, 17, 23, 5), 61300),
         Zagreb(2026, 12, 17, 23, 6), "", C::Critical},
        {"a failed check leaves the fallen one the newest",
         Before().Check(Zagreb(2026, 12, 17, 22, 5), 0).Failed(Zagreb(2026, 12, 17, 23, 5)),
         Zagreb(2026, 12, 17, 23, 6),
         "Portal sada javlja manje prometa (0,00 MB) nego u 21:48 (61.224,41 MB).", C::Error},
        {"a fall still over the package stays critical",
         Before().Check(Zagreb(2026, 12, 17, 22, 5), 2000), Zagreb(2026, 12, 17, 22, 6),
         "Portal sada javlja manje prometa (2.000,00 MB) nego u 21:48 (61.224,41 MB).",
         C::Critical},
        {"the month before is no earlier check of this one",
         TRows().Check(Zagreb(2026, 11, 30, 21, 48), 5000).Check(Zagreb(2026, 12, 1, 0, 5), 1),
         Zagreb(2026, 12, 1, 0, 6), "", C::Ok},
    };
    for (const TFallCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const Figures::TMonthFigures F = Compose(Case.Rows, Case.Now);
        EXPECT_EQ(Figures::SuspectText(F), QString::fromUtf8(Case.Reason));
        EXPECT_EQ(F.AnswerSuspect(), *Case.Reason != '\0');
        EXPECT_EQ(F.Class, Case.Class);
    }
}

// The portal's numbers stay what the figures and the bill follow; only the mark is added.
TEST(AnswerSuspect, TheFiguresKeepThePortalsNumbers) {
    TRows Rows;
    Rows.Daily(2026, 12, 1, 16, 60).Check(Zagreb(2026, 12, 16, 21), 10);
    const Figures::TMonthFigures F = Compose(Rows, Zagreb(2026, 12, 16, 22));
    ASSERT_TRUE(F.Traffic && F.Fall);
    EXPECT_DOUBLE_EQ(F.Traffic->TotalMB(), 10);
    EXPECT_DOUBLE_EQ(F.Fall->FromMB, 960);
    EXPECT_DOUBLE_EQ(*F.SharePercent, 10.0 / 1024 * 100);
    EXPECT_EQ(F.Suspect, Figures::TSuspect::TrafficFell);
}

// The projection starts again from the fall: the checks before it change nothing.
TEST(AnswerSuspect, TheProjectionStartsAgainFromTheFall) {
    const auto After = [](TRows R) {
        return R.Check(Zagreb(2026, 12, 11), 200).Daily(2026, 12, 12, 16, 100, 200);
    };
    TRows WithBefore;
    WithBefore.Daily(2026, 12, 1, 10, 300);
    const QDateTime Now = Zagreb(2026, 12, 16, 10);
    const Figures::TMonthFigures Mixed = Compose(After(WithBefore), Now);
    const Figures::TMonthFigures Alone = Compose(After(TRows()), Now);
    ASSERT_NE(Mixed.Projected(), nullptr) << "a fall five days back no longer stops it";
    ASSERT_NE(Alone.Projected(), nullptr);
    EXPECT_DOUBLE_EQ(Mixed.Projected()->MonthEndMB, Alone.Projected()->MonthEndMB);
    EXPECT_DOUBLE_EQ(Mixed.Projected()->RateMBPerDay, Alone.Projected()->RateMBPerDay);
    EXPECT_EQ(Mixed.MonthEndBill, Alone.MonthEndBill);
    EXPECT_FALSE(Mixed.AnswerSuspect()) << "the checks after the fall rose again";
}

// A page after the login that is neither the user page nor a known refusal reads apart from a
// refusal and from a lost network; the check's own message stays as it was.
TEST(AnswerSuspect, AnUnknownPageAfterTheLoginIsMarkedApart) {
    TRows Rows;
    Rows.Daily(2026, 12, 1, 16, 30);
    const QDateTime Now = Zagreb(2026, 12, 16, 11);
    const Figures::TMonthFigures Unknown =
        Compose(TRows(Rows).UnknownPage(Zagreb(2026, 12, 16, 10)), Now);
    EXPECT_EQ(Unknown.Suspect, Figures::TSuspect::UnknownPage);
    EXPECT_EQ(Unknown.LastError, QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika."));
    EXPECT_EQ(Figures::SuspectText(Unknown),
              QStringLiteral("Portal je nakon prijave poslao stranicu koju program ne poznaje: "
                             "možda se promijenio."));
    EXPECT_EQ(Unknown.Class, C::Error);
    EXPECT_FALSE(Compose(TRows(Rows).Failed(Zagreb(2026, 12, 16, 10)), Now).AnswerSuspect());
    EXPECT_FALSE(Compose(TRows(Rows)
                             .UnknownPage(Zagreb(2026, 12, 16, 10))
                             .Check(Zagreb(2026, 12, 16, 10, 30), 500),
                         Now)
                     .AnswerSuspect())
        << "the next check answers for the portal";
}

// The report page and the tray say it too, the tooltip within its 63 characters.
TEST(AnswerSuspect, TheReportAndTheTooltipSayIt) {
    TRows Rows;
    Rows.Check(Zagreb(2026, 12, 17, 21, 48), 61224.41).Check(Zagreb(2026, 12, 17, 22, 5), 0);
    const Figures::TMonthFigures F = Compose(Rows, Zagreb(2026, 12, 17, 22, 6));
    TThreadResult Result;
    Result.Success = true;
    QString Report;
    for (const Views::TReportRun& Run : Views::FigureRuns(Result, QString(), F))
        Report += Run.Text;
    EXPECT_TRUE(Report.contains(Figures::SuspectText(F))) << Report.toStdString();

    std::int32_t Line = 512;
    const QString Tip =
        Views::DrawTrayIcon(Result, Package1GB(), QString(), Line, KavriloLocale(), &F).Tooltip;
    EXPECT_EQ(Tip, QStringLiteral("Portal javlja manje: 0,00 MB\r\nPrije, u 21:48: 61.224,41 MB"));
    TRows Unknown;
    Unknown.UnknownPage(Zagreb(2026, 12, 17, 22, 5));
    const Figures::TMonthFigures U = Compose(Unknown, Zagreb(2026, 12, 17, 22, 6));
    Result.Success = false;
    Result.ErrorText = U.LastError;
    const QString UnknownTip =
        Views::DrawTrayIcon(Result, Package1GB(), QString(), Line, KavriloLocale(), &U).Tooltip;
    EXPECT_LE(UnknownTip.size(), 63);
    EXPECT_TRUE(UnknownTip.contains(QStringLiteral("portal se možda promijenio")));
}

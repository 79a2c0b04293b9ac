// Every output is a formatter of one record: a table of histories, each composed once at one
// moment and written by every output, whose figures must agree to the unit each shows.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

#include "Announcements.h"
#include "CheckHistory.h"
#include "FigureTexts.h"
#include "FiguresFixture.h"
#include "HistoryPage.h"
#include "MetricsText.h"
#include "MqttMessages.h"
#include "Pricing.h"
#include "StatusCompose.h"
#include "Views.h"

using namespace FiguresFixture;

namespace {

QJsonObject Parsed(const QByteArray& Json) {
    return QJsonDocument::fromJson(Json).object();
}

struct THistoryCase {
    const char* Name;
    TRows Rows;
    QDateTime Now;
};

std::vector<THistoryCase> Histories() {
    const auto Steady = [] {
        TRows R;
        R.Daily(2026, 9, 1, 30, 90).Daily(2026, 10, 1, 31, 90).Daily(2026, 11, 1, 30, 90);
        return R;
    };
    return {
        {"three earlier months and the present one", Steady().Daily(2026, 12, 1, 16, 60),
         Zagreb(2026, 12, 16, 10)},
        {"a failed last check",
         Steady().Daily(2026, 12, 1, 16, 60).Failed(Zagreb(2026, 12, 16, 10)),
         Zagreb(2026, 12, 16, 11)},
        {"a burst day", Steady().Daily(2026, 12, 1, 10, 10).Check(Zagreb(2026, 12, 10, 20), 4640),
         Zagreb(2026, 12, 10, 21)},
        {"an empty month", TRows(), Zagreb(2026, 12, 16, 10)},
        {"the first hours of a month",
         Steady().Check(Zagreb(2026, 12, 1, 0, 30), 20).Check(Zagreb(2026, 12, 1, 5), 80),
         Zagreb(2026, 12, 1, 6)},
        {"across the clock change", TRows().Daily(2026, 10, 1, 30, 70), Zagreb(2026, 10, 30, 10)},
        {"the month's total fell",
         Steady().Daily(2026, 12, 1, 16, 60).Check(Zagreb(2026, 12, 16, 21), 0),
         Zagreb(2026, 12, 16, 22)},
        {"an unknown page after the login",
         Steady().Daily(2026, 12, 1, 16, 60).UnknownPage(Zagreb(2026, 12, 16, 10)),
         Zagreb(2026, 12, 16, 11)},
    };
}

} // namespace

TEST(FiguresAgree, EveryOutputSaysTheSame) {
    for (const THistoryCase& C : Histories()) {
        SCOPED_TRACE(C.Name);
        const Figures::TMonthFigures F = Compose(C.Rows, C.Now);
        const Status::TStatus S = Status::FromFigures(F);
        const QJsonObject Json = Parsed(QByteArray::fromStdString(Status::StatusJson(S)));
        const QByteArray Metrics = MetricsText(F, false);
        const QJsonObject Mqtt = MqttStateJson(F);
        const QJsonValue Check = ProjectionJson(F);
        const QJsonObject Waybar = Parsed(QByteArray::fromStdString(Status::WaybarJson(S)));

        // The month so far: MB in the status, bytes in the metrics, hundredths in MQTT.
        ASSERT_EQ(Json["TotalMB"].isNull(), !F.Traffic.has_value());
        if (F.Traffic) {
            const double Total = F.Traffic->TotalMB();
            EXPECT_DOUBLE_EQ(Json["TotalMB"].toDouble(), Total);
            EXPECT_DOUBLE_EQ(*Sample(Metrics, "kavrilo_month_download_bytes") +
                                 *Sample(Metrics, "kavrilo_month_upload_bytes"),
                             Total * MB);
            EXPECT_NEAR(Mqtt["total_mb"].toDouble(), Total, 0.005);
            EXPECT_NEAR(Mqtt["share_percent"].toDouble(), Json["SharePercent"].toDouble(), 0.05);
            EXPECT_EQ(Waybar["percentage"].toInt(),
                      std::min(100, static_cast<int>(Json["SharePercent"].toDouble())));
        } else {
            EXPECT_FALSE(Sample(Metrics, "kavrilo_month_download_bytes"));
            EXPECT_TRUE(Mqtt["total_mb"].isNull());
        }
        // The month's end, its bill and the daily budget.
        const History::TProjection* P = F.Projected();
        ASSERT_EQ(Json["Projection"].isNull(), P == nullptr);
        ASSERT_EQ(Check.isNull(), P == nullptr);
        EXPECT_EQ(Mqtt["month_end_mb"].isNull(), P == nullptr);
        if (P != nullptr) {
            const QJsonObject Status = Json["Projection"].toObject();
            EXPECT_DOUBLE_EQ(Status["MonthEndMB"].toDouble(), P->MonthEndMB);
            EXPECT_DOUBLE_EQ(Check.toObject()["MonthEndMB"].toDouble(), P->MonthEndMB);
            EXPECT_DOUBLE_EQ(*Sample(Metrics, "kavrilo_projected_month_end_bytes"),
                             P->MonthEndMB * MB);
            EXPECT_NEAR(Mqtt["month_end_mb"].toDouble(), P->MonthEndMB, 0.005);
            ASSERT_TRUE(F.MonthEndBill.has_value());
            EXPECT_EQ(Status["MonthEndBill"].toInt(), *F.MonthEndBill);
            EXPECT_EQ(Check.toObject()["MonthEndBill"].toInt(), *F.MonthEndBill);
            EXPECT_EQ(*Sample(Metrics, "kavrilo_projected_bill_kuna"), *F.MonthEndBill);
            EXPECT_EQ(Mqtt["month_end_bill"].toInt(), *F.MonthEndBill);
            const auto Rows = Figures::ProjectionLines(F, 18);
            const QString BillLine = QStringLiteral("Račun:") + QString(12, QLatin1Char(' ')) +
                                     Figures::KunaText(*F.MonthEndBill);
            EXPECT_TRUE(std::any_of(Rows.begin(), Rows.end(), [&](const QString& Line) {
                return Line.startsWith(BillLine);
            }));
            if (P->DailyBudgetMB) {
                EXPECT_DOUBLE_EQ(*Sample(Metrics, "kavrilo_daily_budget_bytes"),
                                 *P->DailyBudgetMB * MB);
            }
            // The warning and the report never disagree on the run-out.
            const auto RunOut = RunOutOf(F);
            if (RunOut && P->Range && P->Range->LimitChance) {
                EXPECT_GE(*P->Range->LimitChance, 0.5);
            }
        }
        // With KAVRILO_FIGURES_TABLE set, each output's own figures side by side.
        if (qEnvironmentVariableIsSet("KAVRILO_FIGURES_TABLE"))
            std::printf(
                "| %s | %s | %s / %s / %s | %s / %s / %s | %s / %s | %s / %s |\n", C.Name,
                Status::StatusLine(S).c_str(), qPrintable(Json["TotalMB"].toVariant().toString()),
                qPrintable(
                    QString::number((Sample(Metrics, "kavrilo_month_download_bytes").value_or(0) +
                                     Sample(Metrics, "kavrilo_month_upload_bytes").value_or(0)) /
                                    MB)),
                qPrintable(Mqtt["total_mb"].toVariant().toString()),
                qPrintable(Json["Projection"].toObject()["MonthEndMB"].toVariant().toString()),
                qPrintable(QString::number(
                    Sample(Metrics, "kavrilo_projected_month_end_bytes").value_or(0) / MB)),
                qPrintable(Mqtt["month_end_mb"].toVariant().toString()),
                qPrintable(Json["Projection"].toObject()["MonthEndBill"].toVariant().toString()),
                qPrintable(Mqtt["month_end_bill"].toVariant().toString()),
                qPrintable(Json["Class"].toString()), qPrintable(Waybar["class"].toString()));
        // An answer that cannot be right, and why, in every output.
        const std::string Why = Figures::SuspectText(F).toStdString();
        EXPECT_EQ(Json["AnswerSuspect"].toBool(), F.AnswerSuspect());
        EXPECT_EQ(Json["SuspectReason"].toString().toStdString(), Why);
        EXPECT_EQ(Sample(Metrics, "kavrilo_answer_suspect"),
                  F.LastCheck ? std::optional(F.AnswerSuspect() ? 1.0 : 0.0) : std::nullopt);
        EXPECT_EQ(Mqtt["answer_suspect"].toBool(), F.AnswerSuspect());
        EXPECT_EQ(Mqtt["suspect_reason"].toString().toStdString(), Why);
        if (F.AnswerSuspect()) {
            EXPECT_NE(Status::StatusLine(S).find(Why), std::string::npos);
            EXPECT_TRUE(Waybar["tooltip"].toString().contains(QString::fromStdString(Why)));
            EXPECT_NE(F.Class, Figures::TClass::Ok);
        }
        // Today's traffic: the status's and the history window's day table's at one moment.
        const Views::THistoryPageModel Page = Views::ComposeHistoryPage(
            F, C.Rows.For(F.Month).Month, {}, C.Now, Package1GB(), Tariff().Bandwidth);
        ASSERT_FALSE(Page.DayRows.empty());
        ASSERT_EQ(Page.DayRows.back().Date, C.Now.date());
        EXPECT_DOUBLE_EQ(Json["TodayMB"].toDouble(), Page.DayRows.back().DayMB.value_or(0));
        // The moments and the class.
        EXPECT_EQ(Json["Class"].toString().toStdString(), Status::ClassName(F.Class));
        EXPECT_EQ(Waybar["class"].toString().toStdString(), Status::ClassName(F.Class));
        EXPECT_EQ(Sample(Metrics, "kavrilo_checks_recorded_total"),
                  F.ChecksRecorded ? std::optional(static_cast<double>(*F.ChecksRecorded))
                                   : std::nullopt);
        EXPECT_EQ(*Sample(Metrics, "kavrilo_month_start_timestamp_seconds"),
                  F.MonthStart.toSecsSinceEpoch());
        EXPECT_EQ(Mqtt["month_start"].toString(), History::EndedAtText(F.MonthStart));
    }
}

// Today's traffic is what the month grew by since midnight, the total at midnight read off the
// line between the checks around it: of 160 MB between 18:00 and 10:00, the 100 MB of the ten
// hours after midnight, not all 160 MB, of which 60 MB fell on the evening before.
TEST(MonthFigures, TodayIsTheDaysShareOfTheTrafficSinceTheLastCheck) {
    TRows Rows;
    Rows.Check(Zagreb(2026, 12, 16, 18), 1000).Check(Zagreb(2026, 12, 17, 10), 1160);
    const QDateTime Now = Zagreb(2026, 12, 17, 10, 30);
    const Figures::TMonthFigures F = Compose(Rows, Now);
    ASSERT_TRUE(F.TodayMB);
    EXPECT_NEAR(*F.TodayMB, 100, 1e-9);
    const Status::TStatus S = Status::FromFigures(F);
    EXPECT_NEAR(S.TodayMB, 100, 1e-9);
    const auto Page = Views::ComposeHistoryPage(F, Rows.For(F.Month).Month, {}, Now, Package1GB(),
                                                Tariff().Bandwidth);
    EXPECT_NEAR(Page.DayRows.back().DayMB.value_or(-1), 100, 1e-9);
    // A day without a check yet has had none of it.
    EXPECT_EQ(Compose(Rows, Zagreb(2026, 12, 18, 8)).TodayMB, 0);
}

// With automatic checks off, figures two days old are stale: the panel, MQTT and the tray's
// gauge call them old alike, though the check that made them succeeded.
TEST(MonthFigures, TheTrayGaugeLooksOldWhenTheRecordIsStale) {
    TRows Rows;
    Rows.Daily(2026, 12, 1, 15, 60);
    TThreadResult Shown; // the check of the 15th, still on screen
    Shown.Success = true;
    Shown.DownloadBytes = 900 * MB;
    SetEnd(Shown, Zagreb(2026, 12, 15));
    const auto Gauge = [&](const QDateTime& Now) {
        const Figures::TMonthFigures F = Figures::ComposeFigures(
            QStringLiteral("ivan"), Rows.For(History::MonthKey(Now)), Tariff(), {80, 0}, Now);
        std::int32_t Line = 512;
        return std::pair{
            F.Class,
            Views::DrawTrayIcon(Shown, Package1GB(), QString(), Line, KavriloLocale(), &F).Icon};
    };
    const auto [FreshClass, Fresh] = Gauge(Zagreb(2026, 12, 15, 10));
    const auto [OldClass, Old] = Gauge(Zagreb(2026, 12, 17, 10));
    EXPECT_EQ(FreshClass, Figures::TClass::Warning);
    EXPECT_EQ(OldClass, Figures::TClass::Stale);
    EXPECT_NE(Fresh.pixelColor(1, 0), Views::Palette::Yellow);
    EXPECT_EQ(Old.pixelColor(1, 0), Views::Palette::Yellow);  // the old gauge's frame
    EXPECT_EQ(Old.pixelColor(4, 13), Views::Palette::Silver); // its level, grey
    EXPECT_EQ(Fresh.pixelColor(4, 13), Views::Palette::Lime);
}

// The record itself, worked out by hand for the cases whose figures are plain.
TEST(MonthFigures, ComposedFromThePresentMonthAlone) {
    TRows Rows;
    Rows.Daily(2026, 11, 1, 30, 200).Daily(2026, 12, 1, 16, 60);
    const Figures::TMonthFigures F = Compose(Rows, Zagreb(2026, 12, 16, 10));
    ASSERT_TRUE(F.Traffic.has_value());
    EXPECT_DOUBLE_EQ(F.Traffic->TotalMB(), 960);
    EXPECT_DOUBLE_EQ(*F.SharePercent, 960.0 / 1024 * 100);
    EXPECT_DOUBLE_EQ(*F.ToNextBlockMB, 1024 - 960);
    EXPECT_DOUBLE_EQ(*F.TodayMB, 22.5); // the 9 hours since midnight of 60 MB in 24
    EXPECT_EQ(F.AgeSeconds, 3600);
    EXPECT_EQ(F.PreviousMonth, "2026-11");
    EXPECT_DOUBLE_EQ(F.PreviousTraffic->TotalMB(), 6000);
    EXPECT_EQ(F.Class, Figures::TClass::Warning); // 93 % of the package, past the 80 % share
}

// Rows of the present month handed in among the earlier ones change nothing: the month is
// never one of its own earlier months.
TEST(MonthFigures, ThePresentMonthIsNeverItsOwnEarlierMonth) {
    TRows Rows;
    Rows.Daily(2026, 11, 1, 30, 50).Daily(2026, 12, 1, 10, 100);
    const QDateTime Now = Zagreb(2026, 12, 10, 12);
    History::TAccountRows Read = Rows.For(QStringLiteral("2026-12"));
    const Figures::TMonthFigures Plain =
        Figures::ComposeFigures(QStringLiteral("ivan"), Read, Tariff(), {}, Now);
    Read.Earlier.insert(Read.Earlier.end(), Read.Month.begin(), Read.Month.end());
    const Figures::TMonthFigures Doubled =
        Figures::ComposeFigures(QStringLiteral("ivan"), Read, Tariff(), {}, Now);
    ASSERT_TRUE(Plain.Projected() && Doubled.Projected());
    EXPECT_DOUBLE_EQ(Doubled.Projected()->MonthEndMB, Plain.Projected()->MonthEndMB);
    EXPECT_EQ(Doubled.MonthEndBillHigh, Plain.MonthEndBillHigh);
}

TEST(MonthFigures, TheClassAtTheEdges) {
    // Late in the month, so that no projected crossing makes a warning of its own.
    const QDateTime Now = Zagreb(2026, 12, 30, 10);
    const auto ClassAt = [&](double TotalMB, std::int32_t Share) {
        TRows Rows;
        Rows.Check(Zagreb(2026, 12, 30, 9), TotalMB);
        return Compose(Rows, Now, Share).Class;
    };
    using C = Figures::TClass;
    EXPECT_EQ(ClassAt(1024, 0), C::Warning) << "exactly the included traffic";
    EXPECT_EQ(ClassAt(1024.01, 0), C::Critical);
    EXPECT_EQ(ClassAt(819.2, 80), C::Warning) << "exactly the warning share";
    EXPECT_EQ(ClassAt(819.1, 80), C::Ok);
}

// A failed check keeps the month's last successful figures, projection, bill and budget too.
TEST(MonthFigures, AFailedCheckKeepsTheMonthsLastKnownFigures) {
    TRows Rows;
    Rows.Daily(2026, 12, 1, 15, 30).Failed(Zagreb(2026, 12, 15, 10));
    const Figures::TMonthFigures F = Compose(Rows, Zagreb(2026, 12, 15, 11));
    EXPECT_FALSE(F.LastCheckSuccess);
    ASSERT_TRUE(F.Traffic.has_value());
    EXPECT_DOUBLE_EQ(F.Traffic->TotalMB(), 450);
    ASSERT_NE(F.Projected(), nullptr);
    EXPECT_TRUE(F.MonthEndBill.has_value());
    EXPECT_TRUE(F.DailyBudgetMB().has_value());
    EXPECT_EQ(F.AgeSeconds, 2 * 3600);
    EXPECT_EQ(F.Class, Figures::TClass::Error);
    const QByteArray Metrics = MetricsText(F, false);
    for (const char* Kept : {"kavrilo_projected_month_end_bytes", "kavrilo_projected_bill_kuna",
                             "kavrilo_daily_budget_bytes", "kavrilo_month_download_bytes"})
        EXPECT_TRUE(Sample(Metrics, Kept).has_value()) << Kept;
    const QJsonObject Mqtt = MqttStateJson(F);
    for (const char* Kept : {"month_end_mb", "month_end_bill", "daily_budget_mb", "total_mb"})
        EXPECT_FALSE(Mqtt[QLatin1String(Kept)].isNull()) << Kept;
    EXPECT_EQ(Figures::LastKnownText(F),
              QStringLiteral("Zadnje poznato stanje: 450,00 MB, 15.12.2026. 09:00 (prije 2 h)"));
}

// 1,550 MB of a 1,024 MB package in blocks of 512: the excess of 526 MB starts a second block.
TEST(MonthFigures, TheBillJustPastABlockIncludesTheNextOne) {
    EXPECT_EQ(Figures::BillOfTraffic(1550 * MB, Package1GB(), Tariff().Bandwidth),
              99 + 39 + 2 * 19);
    EXPECT_EQ(Figures::BillOfTraffic(1536 * MB, Package1GB(), Tariff().Bandwidth), 99 + 39 + 19);
}

// The month turns at local midnight on the 1st, everywhere: from then on no figure of the
// month before passes for the present month's, until the new month's first check.

#include <gtest/gtest.h>

#include <QJsonObject>

#include "FigureTexts.h"
#include "FiguresFixture.h"
#include "HistoryAccess.h"
#include "MetricsText.h"
#include "MqttMessages.h"
#include "StatusCompose.h"
#include "Views.h"

using namespace FiguresFixture;

namespace {

// A month that ends heavy: 6,010 MB by its last evening, past the 1 GB package.
TRows HeavyMonth(int Year, int Month) {
    TRows Rows;
    const int Days = QDate(Year, Month, 1).daysInMonth();
    Rows.Daily(Year, Month, 1, Days - 1, 200);
    Rows.Check(Zagreb(Year, Month, Days, 23, 50), 6010);
    return Rows;
}

struct TTurn {
    const char* Name;
    int Year, Month; // the month that ends
};
const TTurn Turns[] = {{"November into December", 2026, 11},
                       {"March, whose last days are summer time", 2026, 3},
                       {"October, whose last days are winter time", 2026, 10}};

QDateTime LastMinute(const TTurn& T) {
    const int Days = QDate(T.Year, T.Month, 1).daysInMonth();
    return Zagreb(T.Year, T.Month, Days, 23, 59);
}

QDateTime FirstMinute(const TTurn& T) {
    return LastMinute(T).addSecs(120);
}

} // namespace

TEST(MonthTurn, TheLastMinuteStillShowsTheMonth) {
    for (const TTurn& T : Turns) {
        SCOPED_TRACE(T.Name);
        const Figures::TMonthFigures F = Compose(HeavyMonth(T.Year, T.Month), LastMinute(T));
        ASSERT_TRUE(F.Traffic.has_value());
        EXPECT_DOUBLE_EQ(F.Traffic->TotalMB(), 6010);
        EXPECT_EQ(F.Class, Figures::TClass::Critical);
        EXPECT_EQ(F.MonthStart, Zagreb(T.Year, T.Month, 1, 0));
        const Status::TStatus S = Status::FromFigures(F);
        EXPECT_EQ(Status::ExitStatus(S.Class), 4);
    }
}

TEST(MonthTurn, TheFirstMinuteHasNoFigureOfTheMonthBefore) {
    for (const TTurn& T : Turns) {
        SCOPED_TRACE(T.Name);
        const QDateTime Now = FirstMinute(T);
        const Figures::TMonthFigures F = Compose(HeavyMonth(T.Year, T.Month), Now);
        EXPECT_EQ(F.Month, History::MonthKey(Now));
        EXPECT_EQ(F.MonthStart, Zagreb(Now.date().year(), Now.date().month(), 1, 0));
        EXPECT_FALSE(F.Traffic || F.SharePercent || F.Projected() || F.MonthEndBill);
        EXPECT_DOUBLE_EQ(F.PreviousTraffic->TotalMB(), 6010);

        // --status: no check yet this month, the month before under its own name.
        const Status::TStatus S = Status::FromFigures(F);
        EXPECT_EQ(S.Class, Status::TClass::None);
        EXPECT_EQ(Status::StatusLine(S), "ovaj mjesec još bez provjere");
        const std::string Json = Status::StatusJson(S);
        EXPECT_NE(Json.find("\"TotalMB\":null"), std::string::npos) << Json;
        EXPECT_NE(Json.find("\"PreviousMonthMB\":6010"), std::string::npos) << Json;
        EXPECT_NE(Status::WaybarJson(S).find("\"percentage\":0"), std::string::npos);

        // The outputs: the month's start moves on, the month's totals are left out.
        const QByteArray Metrics = MetricsText(F, false);
        EXPECT_FALSE(Sample(Metrics, "kavrilo_month_download_bytes"));
        EXPECT_FALSE(Sample(Metrics, "kavrilo_projected_month_end_bytes"));
        EXPECT_EQ(*Sample(Metrics, "kavrilo_month_start_timestamp_seconds"),
                  F.MonthStart.toSecsSinceEpoch());
        const QJsonObject Mqtt = MqttStateJson(F);
        EXPECT_TRUE(Mqtt["total_mb"].isNull());
        EXPECT_TRUE(Mqtt["share_percent"].isNull());
        EXPECT_EQ(Mqtt["previous_month_mb"].toDouble(), 6010);

        // The tray: an empty old gauge, and a tooltip that says why.
        TThreadResult LastMonths; // the result on screen, from the month before
        LastMonths.Success = true;
        LastMonths.DownloadBytes = 6010 * MB;
        SetEnd(LastMonths, LastMinute(T).addSecs(-9 * 60));

        // The report: no traffic of the month before as this month's (the record's own text,
        // that the month has no check yet, follows it).
        QString Report;
        for (const Views::TReportRun& Run :
             Views::StatusReportRuns(LastMonths, Package1GB(), QString(), KavriloLocale(), &F))
            Report += Run.Text;
        EXPECT_FALSE(Report.contains(QStringLiteral("promet"))) << Report.toStdString();
        EXPECT_FALSE(Report.contains(QStringLiteral("6.010,00"))) << Report.toStdString();
        std::int32_t Line = 512;
        const Views::TTrayView Tray =
            Views::DrawTrayIcon(LastMonths, Package1GB(), QString(), Line, KavriloLocale(), &F);
        EXPECT_EQ(Tray.Tooltip, QStringLiteral("U ovom mjesecu još nema provjere.\r\nProšli "
                                               "mjesec: 6.010,00 MB"));
        const QImage Fresh = Views::DrawTrayGauge(LastMonths, Package1GB(), QString(), Line);
        EXPECT_NE(
            Tray.Icon,
            Views::DrawTrayIcon(LastMonths, Package1GB(), QString(), Line, KavriloLocale()).Icon);
        // No red row: nothing of the month is past its limit.
        for (int Y = 0; Y < Tray.Icon.height(); ++Y)
            for (int X = 0; X < Tray.Icon.width(); ++X)
                EXPECT_NE(Tray.Icon.pixelColor(X, Y), Views::Palette::Red) << X << "," << Y;
        EXPECT_FALSE(Fresh.isNull());
    }
}

// Rows read in the month's last minute, composed in the next month's first: the rows are of
// the month before, and none of them is this month's traffic, share, projection or bill; the
// month before still ends as they say.
TEST(MonthTurn, RowsReadJustBeforeMidnightAreTheMonthBefore) {
    for (const TTurn& T : Turns) {
        SCOPED_TRACE(T.Name);
        const QDateTime Read = LastMinute(T);
        const QDateTime Now = FirstMinute(T);
        const Figures::TMonthFigures F = Figures::ComposeFigures(
            QStringLiteral("ivan"), HeavyMonth(T.Year, T.Month).For(History::MonthKey(Read)),
            Tariff(), {80, 60}, Now);
        EXPECT_EQ(F.Month, History::MonthKey(Now));
        EXPECT_FALSE(F.Traffic || F.SharePercent || F.ToNextBlockMB || F.TodayMB);
        EXPECT_FALSE(F.Projected() || F.MonthEndBill || F.MonthEndBillLow || F.MonthEndBillHigh);
        EXPECT_EQ(F.Projection.Why, History::TNoProjection::NoCheckThisMonth);
        EXPECT_EQ(F.Class, Figures::TClass::None);
        ASSERT_TRUE(F.PreviousTraffic);
        EXPECT_DOUBLE_EQ(F.PreviousTraffic->TotalMB(), 6010);
    }
}

// The month's start is local midnight on the 1st in every message of the month, whatever the
// offset of the check it is published after.
TEST(MonthTurn, TheMonthsStartIsTheSameAllMonth) {
    TRows Rows;
    Rows.Daily(2026, 3, 1, 28, 100);
    const QJsonObject Before = MqttStateJson(Compose(Rows, Zagreb(2026, 3, 28, 10)));
    Rows.Failed(Zagreb(2026, 3, 30, 10)); // in summer time
    const QJsonObject After = MqttStateJson(Compose(Rows, Zagreb(2026, 3, 30, 11)));
    EXPECT_EQ(Before["month_start"].toString(), "2026-03-01T00:00:00+01:00");
    EXPECT_EQ(After["month_start"].toString(), "2026-03-01T00:00:00+01:00");
}

// A check still queued for a held history, in the first local hour of a month (the last hour
// of the month before in UTC), counts in the month it ended in locally.
TEST(MonthTurn, AQueuedCheckOfTheFirstHourCountsInItsLocalMonth) {
    History::TCheckRecord Queued;
    Queued.Account = QStringLiteral("ivan");
    Queued.EndedAt = Zagreb(2026, 12, 1, 0, 30).toUTC();
    Queued.Success = true;
    Queued.DownloadBytes = 25 * MB;
    const History::TAccountRows Rows =
        History::WithPending(TRows().Daily(2026, 11, 1, 30, 100).For(QStringLiteral("2026-12")),
                             {Queued}, QStringLiteral("ivan"), QStringLiteral("2026-12"), 3);
    const Figures::TMonthFigures F = Figures::ComposeFigures(QStringLiteral("ivan"), Rows, Tariff(),
                                                             {}, Zagreb(2026, 12, 1, 0, 40));
    ASSERT_TRUE(F.Traffic.has_value());
    EXPECT_DOUBLE_EQ(F.Traffic->TotalMB(), 25);
    EXPECT_EQ(F.ChecksRecorded, 31);
    EXPECT_DOUBLE_EQ(F.PreviousTraffic->TotalMB(), 3000);
}

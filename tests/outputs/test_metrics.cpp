// The metrics text and its file: exact bytes for a known month, what is left out when a figure
// is unknown, and a file that is replaced whole or not at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "FileIo.h"
#include "MetricsFile.h"
#include "MetricsText.h"
#include "OutputExample.h"

namespace {

QByteArray ReadAll(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(MetricsText, AKnownMonth) {
    EXPECT_EQ(MetricsText(ExampleFigures(), true).toStdString(),
              "# HELP kavrilo_month_download_bytes Download traffic of the month so far, at the "
              "latest successful check.\n"
              "# TYPE kavrilo_month_download_bytes gauge\n"
              "kavrilo_month_download_bytes{account=\"ivan.horvat\"} 262144000\n"
              "# HELP kavrilo_month_upload_bytes Upload traffic of the month so far, at the "
              "latest successful check.\n"
              "# TYPE kavrilo_month_upload_bytes gauge\n"
              "kavrilo_month_upload_bytes{account=\"ivan.horvat\"} 52428800\n"
              "# HELP kavrilo_month_start_timestamp_seconds Start of the present month (local "
              "midnight on the 1st), in seconds since the epoch.\n"
              "# TYPE kavrilo_month_start_timestamp_seconds gauge\n"
              "kavrilo_month_start_timestamp_seconds{account=\"ivan.horvat\"} 1796079600\n"
              "# HELP kavrilo_included_bytes Traffic included in the package each month.\n"
              "# TYPE kavrilo_included_bytes gauge\n"
              "kavrilo_included_bytes{account=\"ivan.horvat\"} 1073741824\n"
              "# HELP kavrilo_package_info The package the month is priced by, as the tariff "
              "file names it.\n"
              "# TYPE kavrilo_package_info gauge\n"
              "kavrilo_package_info{account=\"ivan.horvat\",package=\"Mali 1 GB\"} 1\n"
              "# HELP kavrilo_projected_month_end_bytes Traffic projected for the end of the "
              "month.\n"
              "# TYPE kavrilo_projected_month_end_bytes gauge\n"
              "kavrilo_projected_month_end_bytes{account=\"ivan.horvat\"} 638582784\n"
              "# HELP kavrilo_projected_bill_kuna Bill projected for the month, in kuna, priced "
              "by the tariff file.\n"
              "# TYPE kavrilo_projected_bill_kuna gauge\n"
              "kavrilo_projected_bill_kuna{account=\"ivan.horvat\"} 199\n"
              "# HELP kavrilo_daily_budget_bytes Traffic a day that keeps the month within the "
              "included traffic.\n"
              "# TYPE kavrilo_daily_budget_bytes gauge\n"
              "kavrilo_daily_budget_bytes{account=\"ivan.horvat\"} 52428800\n"
              "# HELP kavrilo_last_check_timestamp_seconds End of the latest check, successful "
              "or not, in seconds since the epoch.\n"
              "# TYPE kavrilo_last_check_timestamp_seconds gauge\n"
              "kavrilo_last_check_timestamp_seconds{account=\"ivan.horvat\"} 1797318000\n"
              "# HELP kavrilo_last_success_timestamp_seconds End of the latest successful "
              "check, in seconds since the epoch.\n"
              "# TYPE kavrilo_last_success_timestamp_seconds gauge\n"
              "kavrilo_last_success_timestamp_seconds{account=\"ivan.horvat\"} 1797314400.5\n"
              "# HELP kavrilo_last_check_success 1 when the latest check succeeded, 0 when it "
              "failed.\n"
              "# TYPE kavrilo_last_check_success gauge\n"
              "kavrilo_last_check_success{account=\"ivan.horvat\"} 0\n"
              "# HELP kavrilo_answer_suspect 1 while the portal's latest answer cannot be right "
              "(the month's traffic fell, or an unknown page after the login), else 0.\n"
              "# TYPE kavrilo_answer_suspect gauge\n"
              "kavrilo_answer_suspect{account=\"ivan.horvat\"} 0\n"
              "# HELP kavrilo_checks_recorded_total Checks of the account recorded in the "
              "history, failed ones included.\n"
              "# TYPE kavrilo_checks_recorded_total counter\n"
              "kavrilo_checks_recorded_total{account=\"ivan.horvat\"} 42\n");
}

TEST(MetricsText, UnknownFiguresAreLeftOutAndTheLabelCanBeOff) {
    Figures::TMonthFigures None;
    None.Account = QStringLiteral("ivan.horvat");
    // A count that cannot be read is left out: a missing sample, never a counter reset.
    EXPECT_EQ(MetricsText(None, false).toStdString(), "");
    None.ChecksRecorded = 0;
    EXPECT_EQ(MetricsText(None, false).toStdString(),
              "# HELP kavrilo_checks_recorded_total Checks of the account recorded in the "
              "history, failed ones included.\n"
              "# TYPE kavrilo_checks_recorded_total counter\n"
              "kavrilo_checks_recorded_total 0\n");
    // Without a package limit, a projection or a success: no included bytes, no budget and
    // no month's figures, rather than zeros that read as real.
    Figures::TMonthFigures Failed = ExampleFigures();
    Failed.LastSuccess.reset();
    Failed.Traffic.reset();
    Failed.IncludedMB.reset();
    Failed.Projection.Projection->DailyBudgetMB.reset();
    const QByteArray Text = MetricsText(Failed, false);
    for (const char* Gone :
         {"kavrilo_month_download_bytes", "kavrilo_month_upload_bytes", "kavrilo_included_bytes",
          "kavrilo_daily_budget_bytes", "kavrilo_last_success_timestamp_seconds", "account="})
        EXPECT_FALSE(Text.contains(Gone)) << Gone;
    EXPECT_TRUE(Text.contains("\nkavrilo_last_check_success 0\n"));
}

TEST(MetricsText, TheLabelsAreEscaped) {
    Figures::TMonthFigures Odd;
    Odd.Account = QStringLiteral("a\"b\\c\nd š");
    Odd.Package = QStringLiteral("Noćni \"10\" GB\\");
    Odd.ChecksRecorded = 0;
    const QByteArray Text = MetricsText(Odd, true);
    EXPECT_TRUE(
        Text.contains("kavrilo_checks_recorded_total{account=\"a\\\"b\\\\c\\nd \xc5\xa1\"} 0\n"));
    EXPECT_TRUE(Text.contains("kavrilo_package_info{account=\"a\\\"b\\\\c\\nd \xc5\xa1\","
                              "package=\"No\xc4\x87ni \\\"10\\\" GB\\\\\"} 1\n"));
    EXPECT_TRUE(MetricsText(Odd, false).contains("\nkavrilo_package_info{package=\"No"));
}

class MetricsFileTest : public ::testing::Test {
protected:
    void TearDown() override { InjectWriteFault(std::nullopt); }
    QTemporaryDir Dir;
    QString Name() const { return Dir.filePath(QStringLiteral("kavrilo.prom")); }
};

TEST_F(MetricsFileTest, ReplacedWholeAndReadableByTheCollector) {
    const mode_t Old = umask(077); // a private umask must not hide the figures from the collector
    const TMetricsFile File(Name(), true);
    Figures::TMonthFigures First = ExampleFigures();
    First.ChecksRecorded = 1;
    EXPECT_EQ(File.Write(First), QString());
    EXPECT_EQ(File.Write(ExampleFigures()), QString());
    umask(Old);
    EXPECT_EQ(ReadAll(Name()), MetricsText(ExampleFigures(), true));
    struct stat Info {};
    ASSERT_EQ(stat(QFile::encodeName(Name()).constData(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 07777, 0644u);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kavrilo.prom")});
}

TEST_F(MetricsFileTest, AFailedWriteLeavesTheOldFile) {
    const TMetricsFile File(Name(), false);
    ASSERT_EQ(File.Write(ExampleFigures()), QString());
    const QByteArray Before = ReadAll(Name());
    Figures::TMonthFigures Later = ExampleFigures();
    Later.ChecksRecorded = 43;
    InjectWriteFault(TWriteStep::Write, ENOSPC);
    const QString Error = File.Write(Later);
    EXPECT_TRUE(Error.contains(Name())) << Error.toStdString();
    EXPECT_EQ(ReadAll(Name()), Before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kavrilo.prom")});
}

TEST_F(MetricsFileTest, PlacesItCannotBeWritten) {
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.prom")));
    for (const QString& Bad : {QStringLiteral("kavrilo.prom"), // relative
                               Dir.filePath(QStringLiteral("missing/kavrilo.prom")),
                               Dir.filePath(QStringLiteral("folder.prom"))}) {
        const QString Error = TMetricsFile(Bad, true).Write(ExampleFigures());
        EXPECT_TRUE(Error.startsWith(QStringLiteral("Datoteka metrika ") + Bad))
            << Error.toStdString();
    }
}

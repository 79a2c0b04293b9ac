// The examples against the real programs: kavrilo-check writes the metrics file of two
// accounts (one whose month ends over its package, one whose portal answered with an unknown
// page and whose figures are a day old), node_exporter's textfile collector hands it on and
// Prometheus scrapes it and evaluates the example rules. Every query of the dashboard and
// every expression of the rules then answers through Prometheus' HTTP API, with data.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "HistoryStore.h"
#include "Peers.h"
#include "TestPortal.h"
#include "UnitParams.h"

namespace {

constexpr double MB = 1048576.0;

struct TToolRun {
    int Exit = -1;
    QString Err;
};

TToolRun Tool(const QStringList& Arguments, const QByteArray& Input = {}) {
    QProcess Process;
    Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
    Process.write(Input);
    Process.closeWriteChannel();
    EXPECT_TRUE(Process.waitForFinished(60000));
    return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardError())};
}

// Daily checks at noon from From to the day before Until, each day a half, one or one and a
// half times PerDayMB more (the month's total starting again at each month), as a history of
// a few months holds them.
void Record(History::THistoryStore& Store, const QString& Account, QDate From, QDate Until,
            double PerDayMB) {
    double TotalMB = 0;
    for (QDate Day = From; Day < Until; Day = Day.addDays(1)) {
        if (Day.day() == 1)
            TotalMB = 0;
        TotalMB += PerDayMB * (0.5 + 0.5 * (Day.day() % 3));
        History::TCheckRecord C;
        C.Account = Account;
        C.EndedAt = QDateTime(Day, QTime(12, 0));
        C.Success = true;
        C.DownloadBytes = TotalMB * MB;
        ASSERT_TRUE(Store.Record(C)) << Store.Message().toStdString();
    }
}

class DashboardTest : public testing::Test {
protected:
    QTemporaryDir Home;
    const QString Tariffs = QStringLiteral(KAVRILO_TEST_DATA "/window/kavrilo.ini");

    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_STATE_HOME", Path("state").toUtf8());
        qputenv("XDG_RUNTIME_DIR", Path("run").toUtf8());
        // No Secret Service to ask: the passwords stay scrambled in the settings file.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavrilo-test-bus");
        ASSERT_TRUE(QDir().mkpath(Path("collector")) && QDir().mkpath(Path("tsdb")));
    }

    QString Path(const char* Name) const { return Home.filePath(QLatin1String(Name)); }

    // The body of an API call (Call: path and query, encoded), parsed; empty when it failed.
    QJsonObject Api(const QString& Call) const {
        const auto Body = HttpGet(
            QStringLiteral("http://127.0.0.1:%1%2").arg(PrometheusPort).arg(Call).toStdString());
        return Body ? QJsonDocument::fromJson(QByteArray::fromStdString(*Body)).object()
                    : QJsonObject();
    }

    static QString Encoded(const QString& Text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(Text));
    }

    // The samples of an instant query; Polling: not answering yet is no failure.
    QJsonArray Instant(const QString& Expression, bool Polling = false) const {
        const QJsonObject Answer =
            Api(QStringLiteral("/api/v1/query?query=") + Encoded(Expression));
        if (!Polling) {
            EXPECT_EQ(Answer.value("status").toString(), "success")
                << Expression.toStdString() << ": "
                << Answer.value("error").toString().toStdString();
        }
        return Answer.value("data").toObject().value("result").toArray();
    }

    // Polls until Ready or the bound; never a fixed sleep in place of an event.
    template <typename TReady> bool Within(std::chrono::seconds Bound, TReady Ready) const {
        const auto End = std::chrono::steady_clock::now() + Bound;
        while (std::chrono::steady_clock::now() < End) {
            if (Ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Ready();
    }

    int PrometheusPort = FreePort();
};

QStringList AccountsOf(const QJsonArray& Result) {
    QStringList Accounts;
    for (const QJsonValue& Sample : Result)
        Accounts << Sample.toObject().value("metric").toObject().value("account").toString();
    Accounts.sort();
    return Accounts;
}

} // namespace

TEST_F(DashboardTest, EveryQueryAndRuleAnswersFromTheScrapedMetricsFile) {
    const QDate Today = QDate::currentDate();
    if (Today.day() == 1)
        GTEST_SKIP() << "no projection in a month's first day: nothing to show its range";

    // Ivan on the package of the tests' tariff file, Ana beside him.
    TParamData Params;
    Params.Username = QStringLiteral("ivan");
    Params.Password = QStringLiteral("tajna-lozinka-42");
    Params.Bandwidth = QStringLiteral("ADSL 2048/384");
    Params.Package = QStringLiteral("Mali 1 GB");
    QString Error;
    SaveParams(Params, Error);
    ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    ASSERT_EQ(Tool({"--store-account", "ana"}, "anina-lozinka\n").Exit, 0);
    {
        History::THistoryStore Store(History::DefaultHistoryFile());
        const QDate Start = QDate(Today.year(), Today.month(), 1).addMonths(-2);
        Record(Store, QStringLiteral("ivan"), Start, Today, 1000.0 / Today.day());
        Record(Store, QStringLiteral("ana"), Start, Today, 25);
    }

    // Ivan's month today: past his 1,024 MB. Ana's portal answers the login with a page the
    // program does not know.
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.Listing = "Po\xE8"
                     "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
                     "01.12.2026 08:00\t01.12.2026 20:00\t1153433600\t0\t43200\t\n";
    TTestPortal Portal(Config);
    const QString Metrics = Path("collector") + QStringLiteral("/kavrilo.prom");
    const QStringList Check{"--portal",  QString::fromStdString(Portal.BaseAddress()),
                            "--cacert",  QString::fromStdString(Portal.CAFile()),
                            "--tariffs", Tariffs,
                            "--metrics", Metrics};
    const TToolRun Ivan = Tool(Check, "tajna-lozinka-42\n"); // the stored account
    ASSERT_EQ(Ivan.Exit, 0) << Ivan.Err.toStdString();
    Config.LoginPage = "<html><body><h1>Portal se obnavlja</h1></body></html>";
    Portal.SetConfig(Config);
    const TToolRun Ana = Tool(Check + QStringList{"--user", "ana"}, "anina-lozinka\n");
    ASSERT_EQ(Ana.Exit, 1) << Ana.Err.toStdString();

    const int ExporterPort = FreePort();
    TPeer Exporter(QStringLiteral(KAVRILO_NODE_EXPORTER),
                   {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(ExporterPort),
                    QStringLiteral("--collector.disable-defaults"),
                    QStringLiteral("--collector.textfile"),
                    QStringLiteral("--collector.textfile.directory=") + Path("collector")});
    ASSERT_TRUE(WaitForPort(ExporterPort)) << Exporter.Output().toStdString();
    QFile Settings(Path("prometheus.yml"));
    ASSERT_TRUE(Settings.open(QIODevice::WriteOnly));
    Settings.write(QStringLiteral("global:\n"
                                  "  scrape_interval: 1s\n"
                                  "  evaluation_interval: 1s\n"
                                  "rule_files:\n"
                                  "  - %1/kavrilo-alerts.yml\n"
                                  "scrape_configs:\n"
                                  "  - job_name: node\n"
                                  "    static_configs:\n"
                                  "      - targets: ['127.0.0.1:%2']\n")
                       .arg(QStringLiteral(KAVRILO_EXAMPLES))
                       .arg(ExporterPort)
                       .toUtf8());
    Settings.close();
    TPeer Prometheus(QStringLiteral(KAVRILO_PROMETHEUS),
                     {QStringLiteral("--config.file=") + Path("prometheus.yml"),
                      QStringLiteral("--storage.tsdb.path=") + Path("tsdb"),
                      QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(PrometheusPort)});
    ASSERT_TRUE(WaitForPort(PrometheusPort, 60)) << Prometheus.Output().toStdString();

    // Scraped, and every rule evaluated at least once since.
    ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
        return AccountsOf(Instant(QStringLiteral("kavrilo_last_check_timestamp_seconds"), true)) ==
               QStringList{"ana", "ivan"};
    })) << Prometheus.Output().toStdString();
    const auto Rules = [&] {
        QJsonArray All;
        const QJsonObject Answer = Api(QStringLiteral("/api/v1/rules"));
        for (const QJsonValue& Group : Answer.value("data").toObject().value("groups").toArray())
            for (const QJsonValue& Rule : Group.toObject().value("rules").toArray())
                All.append(Rule);
        return All;
    };
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] {
        const QJsonArray All = Rules();
        return All.size() == 4 && std::all_of(All.begin(), All.end(), [](const QJsonValue& R) {
                   return R.toObject().value("lastEvaluation").toString() > QStringLiteral("2000");
               });
    })) << Prometheus.Output().toStdString();

    // The dashboard: its account variable, then every query over every account.
    QFile DashboardFile(QStringLiteral(KAVRILO_EXAMPLES "/kavrilo-grafana-dashboard.json"));
    ASSERT_TRUE(DashboardFile.open(QIODevice::ReadOnly));
    const QJsonObject Dashboard = QJsonDocument::fromJson(DashboardFile.readAll()).object();
    int Variables = 0;
    for (const QJsonValue& Variable :
         Dashboard.value("templating").toObject().value("list").toArray()) {
        if (Variable.toObject().value("name").toString() != QStringLiteral("account"))
            continue;
        // label_values(METRIC, LABEL): the label's values among the metric's series.
        const QString Definition = Variable.toObject().value("definition").toString();
        const QString Inner = Definition.section(QLatin1Char('('), 1).chopped(1);
        const QJsonArray Values = Api(QStringLiteral("/api/v1/label/%1/values?match[]=%2")
                                          .arg(Inner.section(QLatin1Char(','), 1).trimmed(),
                                               Encoded(Inner.section(QLatin1Char(','), 0, 0))))
                                      .value("data")
                                      .toArray();
        EXPECT_EQ(Values.toVariantList(), (QVariantList{"ana", "ivan"}))
            << Definition.toStdString();
        ++Variables;
    }
    EXPECT_EQ(Variables, 1);
    int Queries = 0;
    for (const QJsonValue& Panel : Dashboard.value("panels").toArray())
        for (const QJsonValue& Target : Panel.toObject().value("targets").toArray()) {
            QString Expression = Target.toObject().value("expr").toString();
            Expression.replace(QStringLiteral("$account"), QStringLiteral(".*"));
            EXPECT_FALSE(Instant(Expression).isEmpty())
                << Panel.toObject().value("title").toString().toStdString() << ": "
                << Expression.toStdString();
            ++Queries;
        }
    EXPECT_EQ(Queries, 10);

    // The rules: each healthy, and each true for the account the fixture made it true for.
    const std::map<QString, QStringList> TrueFor{
        {"KavriloMonthEndOverPackage", {"ivan"}},
        {"KavriloFiguresStale", {"ana"}},
        {"KavriloCheckFailing", {"ana"}},
        {"KavriloAnswerSuspect", {"ana"}},
    };
    for (const QJsonValue& Rule : Rules()) {
        const QJsonObject R = Rule.toObject();
        const QString Name = R.value("name").toString();
        SCOPED_TRACE(Name.toStdString());
        EXPECT_EQ(R.value("health").toString(), "ok")
            << R.value("lastError").toString().toStdString();
        ASSERT_EQ(TrueFor.count(Name), 1u);
        EXPECT_EQ(AccountsOf(Instant(R.value("query").toString())), TrueFor.at(Name));
    }
}

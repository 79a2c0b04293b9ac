// kavrilo-check and the history: every check recorded (unless --no-record), the projection
// in its output, and the months of an account.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <ctime>
#include <optional>
#include <set>
#include <sys/resource.h>

#include "HistoryStore.h"
#include "Projection.h"
#include "TestPortal.h"
#include "UnitParams.h"
#include "Zagreb.h"

namespace {

const QByteArray Password = "tajna-lozinka-42";

struct ToolRun {
    int Exit = -1;
    QString Out, Err;
};

class CheckHistoryTest : public testing::Test {
protected:
    QTemporaryDir Home;
    TTestPortal Portal;
    const QString Tariffs = QStringLiteral(KAVRILO_TEST_DATA "/window/kavrilo.ini");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", Home.filePath(QStringLiteral("state")).toUtf8());
        TParamData Params;
        Params.Username = QStringLiteral("ivan");
        Params.Bandwidth = QStringLiteral("ADSL 2048/384");
        Params.Package = QStringLiteral("Mali 1 GB");
        QString Error;
        SaveParams(Params, Error);
        ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    }

    QString HistoryFile() const {
        return Home.filePath(QStringLiteral("state/kavrilo/history.sqlite3"));
    }

    ToolRun Tool(const QStringList& Arguments) {
        QProcess Process;
        Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Process.write(Password + "\n");
        Process.closeWriteChannel();
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardOutput()),
                QString::fromUtf8(Process.readAllStandardError())};
    }

    QStringList Check(const QStringList& More = {}) const {
        return QStringList{"--user",    "ivan",
                           "--portal",  QString::fromStdString(Portal.BaseAddress()),
                           "--cacert",  QString::fromStdString(Portal.CAFile()),
                           "--tariffs", Tariffs} +
               More;
    }
};

TEST_F(CheckHistoryTest, EveryCheckIsRecordedUnlessToldNot) {
    const auto Run = Tool(Check({"--json"}));
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    EXPECT_EQ(Tool(Check({"--no-record"})).Exit, 0);
    auto C = Portal.Config();
    C.LoginPage = "Lozinka je pogre\x9Ana!";
    Portal.SetConfig(C);
    const auto Failed = Tool(Check({"--json"}));
    EXPECT_EQ(Failed.Exit, 8); // the refused password's own status
    // The figures' age: a fresh check's is a few seconds at most. A failed check keeps the
    // month's figures of that check, projection and age included; its own totals are unknown.
    const QJsonObject Good = QJsonDocument::fromJson(Run.Out.toUtf8()).object();
    const QJsonObject Kept = QJsonDocument::fromJson(Failed.Out.toUtf8()).object();
    const QJsonValue Age = Good.value("AgeSeconds");
    ASSERT_TRUE(Age.isDouble()) << Run.Out.toStdString();
    EXPECT_GE(Age.toInteger(), 0);
    EXPECT_LE(Age.toInteger(), 5);
    EXPECT_TRUE(Kept.value("AgeSeconds").isDouble()) << Failed.Out.toStdString();
    EXPECT_GE(Kept.value("AgeSeconds").toInteger(), Age.toInteger());
    EXPECT_EQ(Kept.value("Projection").isNull(), Good.value("Projection").isNull());
    EXPECT_TRUE(Kept.value("DownloadBytes").isNull());
    EXPECT_TRUE(Kept.value("UploadBytes").isNull());
    EXPECT_FALSE(Good.value("DownloadBytes").isNull());

    History::THistoryStore Store(HistoryFile());
    const auto Months = Store.Months(QStringLiteral("ivan"));
    ASSERT_EQ(Months.size(), 1u);
    EXPECT_EQ(Months[0].Checks, 2); // the good one and the failed one, not the unrecorded one
    EXPECT_DOUBLE_EQ(Months[0].TrafficBytes.value_or(0), TTestPortal::DefaultListingBytes);
    EXPECT_FALSE(Store.Message().contains(QString::fromLatin1(Password)));
}

TEST_F(CheckHistoryTest, ProjectionFollowsTheResult) {
    const QDateTime Now = QDateTime::currentDateTime();
    const bool FirstDay = History::MonthStart(Now).secsTo(Now) < 86400;
    const auto ProjectionOf = [](const ToolRun& Run) {
        return QJsonDocument::fromJson(Run.Out.toUtf8()).object().value("Projection");
    };
    const auto Run = Tool(Check({"--json"}));
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const QJsonValue P = ProjectionOf(Run);
    if (FirstDay) {
        EXPECT_TRUE(P.isNull()) << Run.Out.toStdString();
    } else {
        ASSERT_TRUE(P.isObject()) << Run.Out.toStdString();
        const QJsonObject O = P.toObject();
        EXPECT_GT(O.value("MonthEndMB").toDouble(), 0);
        EXPECT_GT(O.value("RateMBPerDay").toDouble(), 0);
        EXPECT_EQ(O.value("MonthEndBill").toDouble(), 138); // 99 + 39 kn, no block
        EXPECT_TRUE(O.value("LimitCrossing").isNull());
        EXPECT_GT(O.value("DailyBudgetMB").toDouble(), 0);
        // One check is one observation of the month, however many days the line from the
        // month's start spreads it over: too few to say how sure, so no range and no chance.
        EXPECT_TRUE(O.value("MonthEndMBLow").isNull());
        EXPECT_TRUE(O.value("LimitChance").isNull());
        EXPECT_TRUE(O.value("LimitCrossingFrom").isNull());
        EXPECT_TRUE(O.value("LimitCrossingTo").isNull());
    }

    // The plain summary says the same in words; without a tariff the bill is unknown.
    const auto Plain = Tool(Check({"--no-record"}));
    ASSERT_EQ(Plain.Exit, 0);
    EXPECT_TRUE(Plain.Out.contains(QStringLiteral("\nProcjena"))) << Plain.Out.toStdString();
    const auto NoTariff = Tool(
        QStringList{"--user", "ivan", "--portal", QString::fromStdString(Portal.BaseAddress()),
                    "--cacert", QString::fromStdString(Portal.CAFile()), "--json", "--no-record"});
    if (!FirstDay) {
        EXPECT_TRUE(ProjectionOf(NoTariff).toObject().value("MonthEndBill").isNull());
    }

    // Two days ago the month stood at 1 GB, now at 6,900 bytes: the projection starts again
    // from the fall, the gigabyte before it no part of its pace.
    const QDateTime Before = Now.addSecs(-2 * 86400);
    if (FirstDay || History::MonthKey(Before) != History::MonthKey(Now))
        return;
    {
        History::THistoryStore Store(HistoryFile());
        History::TCheckRecord Old;
        Old.Account = QStringLiteral("ivan");
        Old.EndedAt = Before;
        Old.Success = true;
        Old.DownloadBytes = 1024 * 1048576.0;
        ASSERT_TRUE(Store.Record(Old));
    }
    const auto Corrected = Tool(Check({"--json"}));
    // The checks recorded above came after it and were the fall; this one, no lower than
    // they were, is ordinary again.
    EXPECT_FALSE(QJsonDocument::fromJson(Corrected.Out.toUtf8())["AnswerSuspect"].toBool());
    ASSERT_FALSE(ProjectionOf(Corrected).isNull()) << Corrected.Out.toStdString();
    EXPECT_LT(ProjectionOf(Corrected).toObject().value("MonthEndMB").toDouble(), 1024)
        << Corrected.Out.toStdString();
}

// At the limit now, beyond it by the month's end: the bill is that of the projected traffic,
// a started block of 100 MB at 9 kn over the 99 + 39 kn.
TEST_F(CheckHistoryTest, TheMonthEndBillPricesTheProjectedTraffic) {
    const QDateTime Now = QDateTime::currentDateTime();
    if (History::MonthStart(Now).secsTo(Now) < 86400)
        GTEST_SKIP() << "no projection on the month's first day";
    auto C = Portal.Config();
    C.Listing = "Po\xE8"
                "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
                "01.05.2026 08:00\t01.05.2026 08:20\t1073741824\t0\t1200\t\n";
    Portal.SetConfig(C);
    const auto Run = Tool(Check({"--json", "--no-record"}));
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const QJsonObject P =
        QJsonDocument::fromJson(Run.Out.toUtf8()).object().value("Projection").toObject();
    const double MonthEndMB = P.value("MonthEndMB").toDouble();
    ASSERT_GT(MonthEndMB, 1024) << Run.Out.toStdString();
    EXPECT_EQ(P.value("MonthEndBill").toDouble(), 138 + 9 * std::ceil((MonthEndMB - 1024) / 100))
        << Run.Out.toStdString();
}
// The text output lines every value up in one column, the projection's longest label too.
// Two earlier months of uneven days give the projection a range and a chance of passing the
// package.
TEST_F(CheckHistoryTest, TheTextOutputLinesEveryValueUp) {
    const QDateTime Now = QDateTime::currentDateTime();
    if (History::MonthStart(Now).secsTo(Now) < 86400)
        GTEST_SKIP() << "no projection on the month's first day";
    {
        History::THistoryStore Store(HistoryFile());
        for (int Back = 2; Back >= 1; --Back) {
            const QDate First = History::MonthStart(Now).date().addMonths(-Back);
            for (int Day = 1; Day <= First.daysInMonth(); ++Day) {
                History::TCheckRecord R;
                R.Account = QStringLiteral("ivan");
                R.EndedAt = QDateTime(First.addDays(Day - 1), QTime(23, 0));
                R.Success = true;
                R.DownloadBytes = (Day * 30.0 + (Day % 2) * 25) * 1048576.0;
                ASSERT_TRUE(Store.Record(R));
            }
        }
    }
    const auto Run = Tool(Check({"--no-record"}));
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    std::set<qsizetype> Columns;
    bool Longest = false;
    for (const QString& Line : Run.Out.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype Colon = Line.indexOf(QStringLiteral(": "));
        if (Colon < 0 || Line.startsWith(QStringLiteral("Procjena")))
            continue;
        qsizetype Value = Colon + 1;
        while (Value < Line.size() && Line.at(Value) == QLatin1Char(' '))
            ++Value;
        Columns.insert(Value);
        Longest = Longest || Line.startsWith(QStringLiteral("Izgledi prekoračenja:"));
    }
    EXPECT_TRUE(Longest) << Run.Out.toStdString();
    EXPECT_EQ(Columns.size(), 1u) << Run.Out.toStdString();
}

TEST_F(CheckHistoryTest, HistoryListsTheMonthsNewestFirst) {
    {
        History::THistoryStore Store(HistoryFile());
        const auto Add = [&](const char* When, double MB, bool Success,
                             const QString& Account = QStringLiteral("ivan")) {
            History::TCheckRecord R;
            R.Account = Account;
            R.EndedAt = QDateTime::fromString(QString::fromLatin1(When), Qt::ISODate);
            R.Success = Success;
            R.DownloadBytes = MB * 1048576.0;
            ASSERT_TRUE(Store.Record(R));
        };
        Add("2026-10-31T22:00:00+01:00", 3000, true);
        Add("2026-11-05T10:00:00+01:00", 1000, true);
        Add("2026-11-30T23:00:00+01:00", 1500, true);
        Add("2026-11-30T23:30:00+01:00", 0, false);
        Add("2026-11-30T23:40:00+01:00", 9999, true, QStringLiteral("netko"));
        // What a script might add: left out of every figure, and said once how many.
        Store.Database()->Exec(
            "INSERT INTO checks (account, ended_at, success, download_bytes) VALUES "
            "('ivan', '2026-11-30T23:50:00+01:00', 1, 9e999), ('ivan', '2461000.5', 1, 5), "
            "('ivan', '2031-01-01T00:00:00+01:00', 1, 5)");
    }
    const auto Run = Tool({"--history", "--json", "--user", "ivan", "--tariffs", Tariffs});
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const QJsonArray Months = QJsonDocument::fromJson(Run.Out.toUtf8()).array();
    ASSERT_EQ(Months.size(), 2) << Run.Out.toStdString();
    const QJsonObject Nov = Months[0].toObject();
    EXPECT_EQ(Nov.value("Month").toString(), "2026-11");
    EXPECT_DOUBLE_EQ(Nov.value("TrafficMB").toDouble(), 1500);
    EXPECT_EQ(Nov.value("Bill").toDouble(), 183); // 99 + 39 + 5 blocks of 9
    EXPECT_EQ(Nov.value("Checks").toInt(), 3);
    EXPECT_EQ(Months[1].toObject().value("Month").toString(), "2026-10");
    EXPECT_EQ(Months[1].toObject().value("Bill").toDouble(), 318);
    EXPECT_TRUE(Portal.Requests().empty());
    EXPECT_EQ(Run.Err.count(QStringLiteral("neispravni zapisi: 3")), 1) << Run.Err.toStdString();

    const auto Text = Tool({"--history"}); // the stored account, no tariff file found
    ASSERT_EQ(Text.Exit, 0) << Text.Err.toStdString();
    EXPECT_EQ(Text.Err.count(QStringLiteral("neispravni zapisi: 3")), 1) << Text.Err.toStdString();
    const QStringList Lines = Text.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Lines.size(), 3) << Text.Out.toStdString();
    EXPECT_TRUE(Lines[1].startsWith("2026-11"));
    EXPECT_TRUE(Lines[1].endsWith(" 3"));
    EXPECT_TRUE(Lines[2].startsWith("2026-10"));

    EXPECT_EQ(Tool({"--history", "--tariffs", Home.filePath("missing.ini")}).Exit, 2);
    EXPECT_EQ(Tool({"--history", "--portal", "https://x"}).Exit, 2);
}

// Rows as Python's csv module reads Csv (strictly: a stray quote is an error), or nothing.
std::optional<QJsonArray> ReadCsv(const QByteArray& Csv) {
    QProcess Python;
    Python.start(QStringLiteral(KAVRILO_PYTHON),
                 {"-c", "import csv, io, json, sys\n"
                        "text = io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline='')\n"
                        "print(json.dumps(list(csv.reader(text, strict=True))))"});
    Python.write(Csv);
    Python.closeWriteChannel();
    if (!Python.waitForFinished(30000) || Python.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(Python.readAllStandardOutput()).array();
}

// The months and this month's days as a spreadsheet reads them, for an account whose name
// holds a comma and a quote: the month before (one good check and one failed) and this one
// from its first minute to a minute ago, a gap of days between.
TEST_F(CheckHistoryTest, TheHistoryAsCsvReadsBackInASpreadsheet) {
    if (QStringLiteral(KAVRILO_PYTHON).isEmpty())
        GTEST_SKIP() << "no Python to read the CSV with";
    const QString Account = QStringLiteral("Ivan, \"Mali\" Horvat");
    const QDateTime Now = QDateTime::currentDateTime();
    const QDateTime Start = History::MonthStart(Now);
    {
        History::THistoryStore Store(HistoryFile());
        const auto Add = [&](const QDateTime& When, double DownMB, double UpMB, bool Success) {
            History::TCheckRecord R;
            R.Account = Account;
            R.EndedAt = When;
            R.Success = Success;
            R.DownloadBytes = DownMB * 1048576.0;
            R.UploadBytes = UpMB * 1048576.0;
            ASSERT_TRUE(Store.Record(R));
        };
        Add(Start.addDays(-1), 2500, 500, true);
        Add(Start.addSecs(-60), 0, 0, false);
        Add(Start.addSecs(60), 8, 2, true);
        Add(std::max(Now.addSecs(-60), Start.addSecs(120)), 400, 100, true);
    }
    const auto Months = Tool({"--history", "--csv", "--user", Account, "--tariffs", Tariffs});
    ASSERT_EQ(Months.Exit, 0) << Months.Err.toStdString();
    EXPECT_TRUE(Months.Out.endsWith(QStringLiteral("\r\n"))) << "RFC 4180 lines";
    const auto MonthRows = ReadCsv(Months.Out.toUtf8());
    ASSERT_TRUE(MonthRows) << Months.Out.toStdString();
    ASSERT_EQ(MonthRows->size(), 3) << Months.Out.toStdString();
    EXPECT_EQ(MonthRows->at(0).toArray(), QJsonArray({"Account", "Month", "DownloadMB", "UploadMB",
                                                      "TotalMB", "Bill", "Checks"}));
    EXPECT_EQ(MonthRows->at(1).toArray(),
              QJsonArray({Account, History::MonthKey(Start.addDays(-1)), "2500.00", "500.00",
                          "3000.00", "318", "2"})); // the oldest first; 99 + 39 + 20 blocks of 9
    EXPECT_EQ(MonthRows->at(2).toArray(), QJsonArray({Account, History::MonthKey(Now), "400.00",
                                                      "100.00", "500.00", "138", "2"}));

    const auto Days =
        Tool({"--history", "--days", "--csv", "--user", Account, "--tariffs", Tariffs});
    ASSERT_EQ(Days.Exit, 0) << Days.Err.toStdString();
    const auto DayRows = ReadCsv(Days.Out.toUtf8());
    ASSERT_TRUE(DayRows) << Days.Out.toStdString();
    ASSERT_EQ(DayRows->size(), 1 + Now.date().day()) << Days.Out.toStdString();
    EXPECT_EQ(DayRows->at(0).toArray(),
              QJsonArray({"Account", "Date", "DayMB", "TotalMB", "Checks", "Measured"}));
    double Sum = 0;
    for (int Day = 1; Day <= Now.date().day(); ++Day) {
        SCOPED_TRACE(Day);
        const QJsonArray Row = DayRows->at(Day).toArray();
        ASSERT_EQ(Row.size(), 6);
        EXPECT_EQ(Row[0].toString(), Account);
        EXPECT_EQ(Row[1].toString(), Start.date().addDays(Day - 1).toString(Qt::ISODate));
        bool Number = false;
        Sum += Row[2].toString().toDouble(&Number);
        EXPECT_TRUE(Number) << "a plain number with a dot: " << Row[2].toString().toStdString();
        // The first and the last day had a check; those between have a share of the gap.
        const bool Checked = Day == 1 || Day == Now.date().day();
        EXPECT_EQ(Row[5].toString(), Checked ? "1" : "0");
        EXPECT_EQ(Row[4].toString() != "0", Checked);
        // Each figure rounded to the hundredth.
        EXPECT_NEAR(Row[3].toString().toDouble(), Sum, 0.005 * Day + 1e-9);
    }
    EXPECT_NEAR(Sum, 500, 0.005 * Now.date().day() + 1e-9) << "the days add up to the month";

    for (const QStringList& Wrong :
         {QStringList{"--csv"}, QStringList{"--history", "--days"},
          QStringList{"--history", "--csv", "--json"},
          QStringList{"--history", "--csv", "--backtest"}, QStringList{"--status", "--csv"}})
        EXPECT_EQ(Tool(Wrong).Exit, 2) << Wrong.join(' ').toStdString();
}

// September 2025: 29 days of 100 MB; November: 15 of 100 and 14 of 200 (the fixture of
// test_backtest, worked out there by hand): on the 5th, projected for each month's last check,
// September reads 2900 MB for 2900 and November 2900 for 4300.
TEST_F(CheckHistoryTest, BacktestJudgesTheCompleteMonths) {
    {
        History::THistoryStore Store(HistoryFile());
        const auto Month = [&](int MonthOfYear, const std::vector<std::pair<int, double>>& Runs) {
            double Total = 0;
            int Day = 1;
            for (const auto& [Count, MB] : Runs)
                for (int I = 0; I < Count; ++I) {
                    Total += MB;
                    History::TCheckRecord R;
                    R.Account = QStringLiteral("ivan");
                    R.EndedAt = QDateTime(QDate(2025, MonthOfYear, ++Day), QTime(0, 0));
                    R.Success = true;
                    R.DownloadBytes = Total * 1048576.0;
                    ASSERT_TRUE(Store.Record(R));
                }
        };
        Month(9, {{29, 100}});
        Month(11, {{15, 100}, {14, 200}});
    }
    const auto Run = Tool({"--history", "--backtest", "--json", "--user", "ivan"});
    ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
    const QJsonObject O = QJsonDocument::fromJson(Run.Out.toUtf8()).object();
    const QJsonArray Days = O.value("Days").toArray();
    ASSERT_EQ(Days.size(), 5) << Run.Out.toStdString();
    const QJsonObject Fifth = Days[0].toObject();
    EXPECT_EQ(Fifth.value("Day").toInt(), 5);
    EXPECT_EQ(Fifth.value("Months").toInt(), 2);
    EXPECT_NEAR(Fifth.value("MeanErrorPercent").toDouble(), (0 + 1400.0 / 43) / 2, 1e-9);
    EXPECT_EQ(Fifth.value("InRangePercent").toDouble(), 50);
    const QJsonArray Projections = O.value("Projections").toArray();
    ASSERT_EQ(Projections.size(), 29 + 29);
    const QJsonObject First = Projections[0].toObject();
    EXPECT_EQ(First.value("Month").toString(), "2025-09");
    EXPECT_EQ(First.value("Day").toInt(), 2);
    EXPECT_NEAR(First.value("MonthEndMB").toDouble(), 2900, 1e-6);
    EXPECT_EQ(First.value("ActualMB").toDouble(), 2900);
    EXPECT_TRUE(First.value("MonthEndMBLow").isNull()); // a day in: too few days for a range

    const auto Text = Tool({"--history", "--backtest", "--user", "ivan"});
    ASSERT_EQ(Text.Exit, 0) << Text.Err.toStdString();
    const QStringList Lines = Text.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Lines.size(), 6) << Text.Out.toStdString();
    EXPECT_TRUE(Lines[1].startsWith("  5       2")) << Lines[1].toStdString();
    EXPECT_TRUE(Lines[1].endsWith("1 od 2")) << Lines[1].toStdString();

    EXPECT_EQ(Tool({"--backtest", "--user", "ivan"}).Exit, 2);
}

// Under a file-size limit the history cannot be written: the check's result is still printed,
// with the reason beside it, instead of SIGXFSZ ending the tool without a word.
TEST_F(CheckHistoryTest, AFileSizeLimitFailsTheWriteNotTheTool) {
    QProcess Process;
    Process.setChildProcessModifier([] {
        const rlimit Limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &Limit);
    });
    Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Check({"--json"}));
    Process.write(Password + "\n");
    Process.closeWriteChannel();
    ASSERT_TRUE(Process.waitForFinished(60000));
    const QString Err = QString::fromUtf8(Process.readAllStandardError());
    ASSERT_EQ(Process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(Process.exitCode(), 0) << Err.toStdString();
    const QJsonObject Out = QJsonDocument::fromJson(Process.readAllStandardOutput()).object();
    EXPECT_TRUE(Out.value("Success").toBool());
    EXPECT_DOUBLE_EQ(Out.value("DownloadBytes").toDouble() + Out.value("UploadBytes").toDouble(),
                     TTestPortal::DefaultListingBytes);
    EXPECT_TRUE(Err.contains(QStringLiteral("Povijest provjera"))) << Err.toStdString();
}

// An address with a user name or a password in it is refused before anything is sent, shown
// or stored.
TEST_F(CheckHistoryTest, APortalAddressWithCredentialsIsRefused) {
    const QString Secret = QStringLiteral("skrivena77");
    QString Address = QString::fromStdString(Portal.BaseAddress());
    Address.replace(QStringLiteral("https://"), QStringLiteral("https://ivan:") + Secret + '@');
    const auto Run = Tool({"--user", "ivan", "--portal", Address, "--cacert",
                           QString::fromStdString(Portal.CAFile()), "--tariffs", Tariffs});
    EXPECT_EQ(Run.Exit, 2);
    EXPECT_FALSE(Run.Err.contains(Secret)) << Run.Err.toStdString();
    EXPECT_FALSE(Run.Out.contains(Secret));
    EXPECT_TRUE(Portal.Requests().empty());
    EXPECT_FALSE(QFileInfo::exists(HistoryFile()));
}

} // namespace

// kavrilo-check --status as a panel runs it, and the hourly check as the systemd user unit
// runs it on a machine without a desktop: settings of its own, the history of its own.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "HistoryStore.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "TestPortal.h"
#include "UnitParams.h"

namespace {

struct ToolRun {
    int Exit = -1;
    QString Out, Err;
};

class StatusToolTest : public testing::Test {
protected:
    QTemporaryDir Home;
    const QString Tariffs = QStringLiteral(KAVRILO_TEST_DATA "/window/kavrilo.ini");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", Home.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", Home.filePath(QStringLiteral("run")).toUtf8());
        // No Secret Service to ask: whatever asked it would fail or wait here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavrilo-test-bus");
        Save(QString());
    }

    void Save(const QString& Password) {
        TParamData Params;
        Params.Username = QStringLiteral("ivan");
        Params.Password = Password;
        Params.Bandwidth = QStringLiteral("ADSL 2048/384");
        Params.Package = QStringLiteral("Mali 1 GB");
        Params.WarningShare = 80;
        QString Error;
        SaveParams(Params, Error);
        ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    }

    // The stored portal: where a check without --portal goes.
    static void PointAt(const TTestPortal& Portal) {
        TRegistryFile Reg(SettingsFileName());
        const QString Key = SettingsKeyPath() + QStringLiteral("\\Application");
        Reg.WriteString(Key, QStringLiteral("PortalAddress"),
                        QString::fromStdString(Portal.BaseAddress()));
        Reg.WriteString(Key, QStringLiteral("PortalCAFile"),
                        QString::fromStdString(Portal.CAFile()));
        ASSERT_TRUE(Reg.Save().isEmpty());
    }

    void Record(double MB, bool Success, qint64 SecondsAgo) {
        History::THistoryStore Store(History::DefaultHistoryFile());
        History::TCheckRecord C;
        C.Account = QStringLiteral("ivan");
        C.EndedAt = QDateTime::currentDateTime().addSecs(-SecondsAgo);
        C.Success = Success;
        C.ErrorText = Success ? QString() : QStringLiteral("Portal ne odgovara");
        C.DownloadBytes = MB * 1048576.0;
        ASSERT_TRUE(Store.Record(C)) << Store.Message().toStdString();
    }

    // Standard input as a panel or a unit gives it: nothing, unless Input is given.
    static ToolRun Tool(const QStringList& Arguments, const QByteArray& Input = {}) {
        QProcess Process;
        if (Input.isEmpty())
            Process.setStandardInputFile(QProcess::nullDevice());
        Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        if (!Input.isEmpty()) {
            Process.write(Input);
            Process.closeWriteChannel();
        }
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardOutput()),
                QString::fromUtf8(Process.readAllStandardError())};
    }
    ToolRun Status(QStringList More = {}) const {
        return Tool(QStringList{"--status", "--tariffs", Tariffs} + More);
    }
    static QJsonObject Json(const ToolRun& Run) {
        return QJsonDocument::fromJson(Run.Out.toUtf8()).object();
    }
};

TEST_F(StatusToolTest, EachFormOfTheStoredAccount) {
    Record(100, true, 600);
    const ToolRun Line = Status();
    EXPECT_EQ(Line.Exit, 0) << Line.Err.toStdString();
    EXPECT_TRUE(Line.Out.startsWith(QStringLiteral("100,0 MB · 9 %"))) << Line.Out.toStdString();
    const ToolRun J = Status({"--json"});
    EXPECT_EQ(J.Exit, 0);
    EXPECT_EQ(Json(J)["Account"].toString(), "ivan");
    EXPECT_EQ(Json(J)["Class"].toString(), "ok");
    EXPECT_DOUBLE_EQ(Json(J)["TotalMB"].toDouble(), 100);
    EXPECT_EQ(Json(J)["IncludedMB"].toInt(), 1024);
    EXPECT_NEAR(Json(J)["AgeSeconds"].toDouble(), 600, 60);
    const ToolRun W = Status({"--waybar"});
    EXPECT_EQ(W.Exit, 0);
    EXPECT_EQ(Json(W)["class"].toString(), "ok");
    EXPECT_EQ(Json(W)["percentage"].toInt(), 9);
    EXPECT_TRUE(Json(W)["tooltip"].toString().contains(QStringLiteral("ivan")));
}

TEST_F(StatusToolTest, TheExitStatusIsTheClassExceptForWaybar) {
    EXPECT_EQ(Status().Exit, 7); // no history file at all
    EXPECT_EQ(Status().Out.trimmed(), "nema provjere");
    Record(900, true, 7200);
    EXPECT_EQ(Status().Exit, 3);
    Record(1100, true, 3600);
    EXPECT_EQ(Status().Exit, 4);
    Record(0, false, 60);
    const ToolRun Failed = Status({"--json"});
    EXPECT_EQ(Failed.Exit, 6);
    EXPECT_EQ(Json(Failed)["LastCheckError"].toString(), "Portal ne odgovara");
    EXPECT_EQ(Status({"--waybar"}).Exit, 0);
    EXPECT_EQ(Status({"--user", "ana"}).Exit, 7);
}

// The second poll is answered from what the first composed: it must still follow every check
// and every change of the settings and the tariff file.
TEST_F(StatusToolTest, EachPollFollowsTheHistoryAndTheSettings) {
    QTemporaryDir Own;
    const QString OwnTariffs = Own.filePath(QStringLiteral("kavrilo.ini"));
    ASSERT_TRUE(QFile::copy(Tariffs, OwnTariffs));
    const auto Poll = [&] {
        const ToolRun Run = Tool({"--status", "--json", "--tariffs", OwnTariffs});
        EXPECT_EQ(Run.Err, "");
        return Json(Run);
    };
    Record(100, true, 600);
    EXPECT_DOUBLE_EQ(Poll()["TotalMB"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(Poll()["TotalMB"].toDouble(), 100);
    Record(200, true, 300);
    EXPECT_DOUBLE_EQ(Poll()["TotalMB"].toDouble(), 200);
    TParamData Params = LoadParams();
    Params.Package = QStringLiteral("Srednji 2 GB");
    QString Error;
    SaveParams(Params, Error);
    EXPECT_EQ(Poll()["IncludedMB"].toInt(), 2048);
    QFile File(OwnTariffs);
    ASSERT_TRUE(File.open(QIODevice::ReadWrite));
    QByteArray Text = File.readAll().replace("LimitBlok=2048", "LimitBlok=4096");
    File.resize(0);
    File.write(Text);
    File.close();
    EXPECT_EQ(Poll()["IncludedMB"].toInt(), 4096);
    EXPECT_EQ(Tool({"--status", "--json", "--tariffs", OwnTariffs, "--user", "ana"}).Exit, 7);
}

// The front answers from its snapshot only while composing would give the same: after any
// change to the checks (a new row, an edited one, a deleted one whose id comes back, a row
// too far ahead) its answer is the full tool's.
TEST_F(StatusToolTest, TheFrontAnswersAsTheFullToolAfterEveryChange) {
    const QString Full = QFileInfo(QStringLiteral(KAVRILO_CHECK_PATH)).absolutePath() +
                         QStringLiteral("/kavrilo-check-full");
    const auto Same = [&](const char* After) {
        for (const char* Form : {"--json", "--waybar"}) {
            const QStringList Arguments{"--status", Form, "--tariffs", Tariffs};
            Status({Form}); // composes, or answers from the snapshot
            const ToolRun Front = Tool(Arguments);
            QProcess Process;
            Process.start(Full, Arguments);
            ASSERT_TRUE(Process.waitForFinished(60000));
            QJsonObject Composed =
                QJsonDocument::fromJson(Process.readAllStandardOutput()).object();
            QJsonObject Answered = Json(Front);
            // A second passes between the two: the age may differ by it.
            Composed.remove(QStringLiteral("AgeSeconds"));
            Answered.remove(QStringLiteral("AgeSeconds"));
            EXPECT_EQ(Answered, Composed) << After << " " << Form;
        }
    };
    Record(100, true, 600);
    Same("a check");
    const auto Sql = [this](const char* Statement) {
        QProcess Shell;
        Shell.start(QStringLiteral("sqlite3"), {History::DefaultHistoryFile(), Statement});
        ASSERT_TRUE(Shell.waitForFinished(10000));
        ASSERT_EQ(Shell.exitCode(), 0) << Shell.readAllStandardError().toStdString();
    };
    Sql("UPDATE checks SET download_bytes = 314572800");
    Same("an edited row");
    Sql("DELETE FROM checks");
    Record(50, true, 300); // the same id again
    Same("a deleted row whose id came back");
    Record(700, true, -2 * 86400);
    Same("a row two days ahead");
    Sql("UPDATE checks SET download_bytes = 1e16 WHERE download_bytes = 734003200");
    Same("a row of 1e16 bytes");
}

// waybar hides a module whose command fails: it always gets its JSON.
TEST_F(StatusToolTest, WaybarGetsItsJsonWhenNothingCanBeRead) {
    Record(100, true, 600);
    const ToolRun Run = Tool({"--status", "--waybar", "--tariffs", Home.filePath("missing.ini")});
    EXPECT_EQ(Run.Exit, 0);
    EXPECT_EQ(Json(Run)["class"].toString(), "error");
    EXPECT_TRUE(Json(Run)["tooltip"].toString().contains(QStringLiteral("missing.ini")))
        << Run.Out.toStdString();
    EXPECT_EQ(Tool({"--status", "--tariffs", Home.filePath("missing.ini")}).Exit, 1);
}

// Polls beside a writer with no busy timeout at all: a poll never makes it fail.
TEST_F(StatusToolTest, PollsNeverHoldUpAWriter) {
    Record(100, true, 600);
    QProcess Writer;
    Writer.setProcessChannelMode(QProcess::MergedChannels);
    Writer.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-batch"), History::DefaultHistoryFile()});
    ASSERT_TRUE(Writer.waitForStarted());
    for (int I = 0; I < 30; ++I) {
        Writer.write(
            QStringLiteral("INSERT INTO checks (account, ended_at, success, download_bytes) "
                           "VALUES ('ana', '%1', 1, %2);\n")
                .arg(History::EndedAtText(QDateTime::currentDateTime()))
                .arg(I)
                .toUtf8());
        Status({"--waybar"});
        Status({"--json"});
    }
    Writer.closeWriteChannel();
    ASSERT_TRUE(Writer.waitForFinished(30000));
    const QString Out = QString::fromUtf8(Writer.readAll());
    EXPECT_FALSE(Out.contains(QStringLiteral("locked"))) << Out.toStdString();
    EXPECT_EQ(Writer.exitCode(), 0) << Out.toStdString();
}

TEST_F(StatusToolTest, MisusedOptionsAreUsageErrors) {
    for (const QStringList& Arguments :
         {QStringList{"--waybar"}, QStringList{"--status", "--json", "--waybar"},
          QStringList{"--all", "--user", "x"}, QStringList{"--all", "--history"},
          QStringList{"--store-account", "x", "--remove-account", "y"},
          QStringList{"--status", "--history"}, QStringList{"--status", "--portal", "x"},
          QStringList{"--status", "--parse", "x"}, QStringList{"--store-account", "x", "--status"}})
        EXPECT_EQ(Tool(Arguments).Exit, 2) << Arguments.join(' ').toStdString();
}

// Two accounts of one household, the second one refused by the portal: each is checked and
// recorded apart, every form of the status shows both, and the metrics file keeps both
// accounts' series whichever account was checked last.
TEST_F(StatusToolTest, EveryAccountIsCheckedRecordedAndShown) {
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.RefusedUsers = {"ana"};
    TTestPortal Portal(Config);
    Save(QStringLiteral("tajna-lozinka-42"));
    PointAt(Portal);
    const ToolRun Stored = Tool({"--store-account", "ana"}, "anina-lozinka\n");
    ASSERT_EQ(Stored.Exit, 0) << Stored.Err.toStdString();
    EXPECT_EQ(LoadParams().Username, QStringLiteral("ivan")); // the first account stays first

    const QString Metrics = Home.filePath(QStringLiteral("kavrilo.prom"));
    const ToolRun Checked = Tool({"--all", "--json", "--tariffs", Tariffs, "--metrics", Metrics});
    EXPECT_EQ(Checked.Exit, 1) << Checked.Err.toStdString();
    const QJsonArray Results = QJsonDocument::fromJson(Checked.Out.toUtf8()).array();
    ASSERT_EQ(Results.size(), 2) << Checked.Out.toStdString();
    EXPECT_EQ(Results[0]["Account"].toString(), "ivan");
    EXPECT_TRUE(Results[0]["Success"].toBool());
    EXPECT_EQ(Results[1]["Account"].toString(), "ana");
    EXPECT_FALSE(Results[1]["Success"].toBool());
    EXPECT_FALSE((Checked.Out + Checked.Err).contains(QStringLiteral("lozinka")));

    const auto SeriesOf = [&Metrics](const char* Account) {
        QFile File(Metrics);
        EXPECT_TRUE(File.open(QIODevice::ReadOnly));
        return File.readAll().count(QByteArray("{account=\"") + Account + "\"}");
    };
    const qsizetype IvanSeries = SeriesOf("ivan");
    EXPECT_GE(IvanSeries, 5);
    EXPECT_GE(SeriesOf("ana"), 2); // its failed check and the package
    // Ana alone again: Ivan's series stay.
    EXPECT_EQ(
        Tool({"--user", "ana", "--tariffs", Tariffs, "--metrics", Metrics}, "anina-lozinka\n").Exit,
        1);
    EXPECT_EQ(SeriesOf("ivan"), IvanSeries);

    const ToolRun Lines = Status({"--all"});
    EXPECT_EQ(Lines.Exit, 6) << Lines.Out.toStdString(); // the worst: ana's error
    const QStringList Each = Lines.Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(Each.size(), 2) << Lines.Out.toStdString();
    EXPECT_TRUE(Each[0].startsWith(QStringLiteral("ivan: "))) << Each[0].toStdString();
    EXPECT_TRUE(Each[1].startsWith(QStringLiteral("ana: ")) &&
                Each[1].endsWith(QStringLiteral("provjera nije uspjela")))
        << Each[1].toStdString();
    for (int Poll = 0; Poll < 2; ++Poll) { // composed, then from the snapshot
        const ToolRun Array = Status({"--all", "--json"});
        const QJsonArray All = QJsonDocument::fromJson(Array.Out.toUtf8()).array();
        ASSERT_EQ(All.size(), 2) << Array.Out.toStdString();
        EXPECT_EQ(All[0]["Class"].toString(), "ok");
        EXPECT_EQ(All[1]["Class"].toString(), "error");
        const ToolRun Waybar = Status({"--all", "--waybar"});
        EXPECT_EQ(Waybar.Exit, 0);
        EXPECT_EQ(Json(Waybar)["class"].toString(), "error");
        EXPECT_TRUE(Json(Waybar)["text"].toString().startsWith(QStringLiteral("ivan: ")));
        EXPECT_TRUE(Json(Waybar)["tooltip"].toString().contains(QStringLiteral("ana")));
    }
    // One panel module per account still works.
    EXPECT_EQ(Json(Status({"--json", "--user", "ana"}))["Class"].toString(), "error");

    ASSERT_EQ(Tool({"--remove-account", "ana"}).Exit, 0);
    EXPECT_EQ(Status({"--all"}).Out.trimmed().count(QLatin1Char('\n')), 0);
    EXPECT_EQ(Tool({"--remove-account", "ana"}).Exit, 1);
}

// What `systemctl --user start kavrilo-check` runs after `kavrilo-check --store-account` on a
// machine without a keyring: the password scrambled in the settings file, no standard input.
TEST_F(StatusToolTest, TheUnitsCheckRunsFromTheSettingsAlone) {
    TTestPortal Portal;
    Save(QStringLiteral("tajna-lozinka-42"));
    PointAt(Portal);
    const ToolRun Check = Tool({"--tariffs", Tariffs});
    ASSERT_EQ(Check.Exit, 0) << Check.Err.toStdString();
    EXPECT_FALSE(Check.Out.contains(QStringLiteral("tajna")));
    const ToolRun After = Status({"--json"});
    EXPECT_EQ(Json(After)["Class"].toString(), "ok");
    EXPECT_TRUE(Json(After)["LastCheckSuccess"].toBool());
}

} // namespace

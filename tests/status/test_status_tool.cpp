// kavrilo-check --status as a panel runs it, and the hourly check as the systemd user unit
// runs it on a machine without a desktop: settings of its own, the history of its own.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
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

    // Standard input as a panel or a unit gives it: nothing.
    static ToolRun Tool(const QStringList& Arguments) {
        QProcess Process;
        Process.setStandardInputFile(QProcess::nullDevice());
        Process.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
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
          QStringList{"--status", "--history"}, QStringList{"--status", "--portal", "x"},
          QStringList{"--status", "--parse", "x"}, QStringList{"--store-account", "x", "--status"}})
        EXPECT_EQ(Tool(Arguments).Exit, 2) << Arguments.join(' ').toStdString();
}

// What `systemctl --user start kavrilo-check` runs after `kavrilo-check --store-account` on a
// machine without a keyring: the password scrambled in the settings file, no standard input.
TEST_F(StatusToolTest, TheUnitsCheckRunsFromTheSettingsAlone) {
    TTestPortal Portal;
    Save(QStringLiteral("tajna-lozinka-42"));
    {
        TRegistryFile Reg(SettingsFileName());
        const QString Key = SettingsKeyPath() + QStringLiteral("\\Application");
        Reg.WriteString(Key, QStringLiteral("PortalAddress"),
                        QString::fromStdString(Portal.BaseAddress()));
        Reg.WriteString(Key, QStringLiteral("PortalCAFile"),
                        QString::fromStdString(Portal.CAFile()));
        ASSERT_TRUE(Reg.Save().isEmpty());
    }
    const ToolRun Check = Tool({"--tariffs", Tariffs});
    ASSERT_EQ(Check.Exit, 0) << Check.Err.toStdString();
    EXPECT_FALSE(Check.Out.contains(QStringLiteral("tajna")));
    const ToolRun After = Status({"--json"});
    EXPECT_EQ(Json(After)["Class"].toString(), "ok");
    EXPECT_TRUE(Json(After)["LastCheckSuccess"].toBool());
}

} // namespace

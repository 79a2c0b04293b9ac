// kavrilo-check --status as a panel runs it, and the hourly check as the systemd user unit
// runs it on a machine without a desktop: settings of its own, the history of its own.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "TestPortal.h"
#include "ToolHome.h"
#include "UnitParams.h"

namespace {

struct ToolRun {
    int Exit = -1;
    QString Out, Err;
};

class StatusToolTest : public TToolHomeTest {
protected:
    void SetUp() override {
        TToolHomeTest::SetUp();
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

    void Record(double MB, bool Success, qint64 SecondsAgo,
                const QString& Account = QStringLiteral("ivan")) {
        History::THistoryStore Store(History::DefaultHistoryFile());
        History::TCheckRecord C;
        C.Account = Account;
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
    EXPECT_EQ(Checked.Exit, 8) << Checked.Err.toStdString(); // a refused password alone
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
        8);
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

namespace {

class HouseholdToolTest : public StatusToolTest {
protected:
    TTestPortal Portal;
    const QString Metrics = Home.filePath(QStringLiteral("kavrilo.prom"));

    void SetUp() override {
        StatusToolTest::SetUp();
        Save(QStringLiteral("tajna-lozinka-42"));
        PointAt(Portal);
    }
    // Further accounts with passwords in the settings file; Package empty: the first's.
    static void Further(const std::vector<TAccountEntry>& Accounts) {
        ASSERT_EQ(SaveFurtherAccounts(Accounts), QString());
    }
    int Logins(const std::string& User) const {
        int Count = 0;
        for (const TTestPortalRequest& R : Portal.Requests())
            for (const auto& [Name, Value] : R.FormFields)
                Count += R.Method == "POST" && Value == User ? 1 : 0;
        return Count;
    }
    QByteArray MetricsText() const {
        QFile File(Metrics);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
};

QJsonValue At(const QJsonValue& Object, const char* Key, const char* Inner = nullptr) {
    const QJsonValue Value = Object.toObject().value(QLatin1String(Key));
    return Inner == nullptr ? Value : Value.toObject().value(QLatin1String(Inner));
}

} // namespace

// A further account on a package of its own is priced by it in every output, whether it is
// checked with the others or alone, and whichever form of the status or history shows it.
TEST_F(HouseholdToolTest, AFurtherAccountIsPricedByItsOwnPackageInEveryOutput) {
    Further({{QStringLiteral("ana"),
              QStringLiteral("anina-lozinka"),
              {},
              QStringLiteral("Veliki 5 GB")}});
    const ToolRun All = Tool({"--all", "--json", "--tariffs", Tariffs, "--metrics", Metrics});
    ASSERT_EQ(All.Exit, 0) << All.Err.toStdString();
    const QJsonArray Checked = QJsonDocument::fromJson(All.Out.toUtf8()).array();
    ASSERT_EQ(Checked.size(), 2);
    EXPECT_TRUE(MetricsText().contains("\nkavrilo_included_bytes{account=\"ana\"} 5368709120\n"))
        << MetricsText().toStdString();
    EXPECT_TRUE(MetricsText().contains("\nkavrilo_included_bytes{account=\"ivan\"} 1073741824\n"));

    const QJsonArray Statuses =
        QJsonDocument::fromJson(Status({"--all", "--json"}).Out.toUtf8()).array();
    ASSERT_EQ(Statuses.size(), 2);
    const QJsonObject Alone = Json(Status({"--json", "--user", "ana"}));
    EXPECT_EQ(Alone["IncludedMB"].toDouble(), 5120);
    for (const char* Key : {"IncludedMB", "SharePercent", "TotalMB", "Class"})
        EXPECT_EQ(Alone[Key], At(Statuses[1], Key)) << Key;
    EXPECT_EQ(At(Alone, "Projection", "MonthEndBill"),
              At(Statuses[1], "Projection", "MonthEndBill"));
    EXPECT_EQ(At(Statuses[0], "IncludedMB").toDouble(), 1024);

    const ToolRun History = Tool({"--history", "--json", "--user", "ana", "--tariffs", Tariffs});
    ASSERT_EQ(History.Exit, 0) << History.Err.toStdString();
    const QJsonArray Months = QJsonDocument::fromJson(History.Out.toUtf8()).array();
    ASSERT_FALSE(Months.isEmpty()) << History.Out.toStdString();
    EXPECT_EQ(At(Months[0], "Bill").toDouble(), 99 + 89) << History.Out.toStdString();

    // Checked alone, as a panel module per account does it: the same package, the same file.
    ASSERT_TRUE(QFile::remove(Metrics));
    const ToolRun One = Tool(
        {"--user", "ana", "--json", "--tariffs", Tariffs, "--metrics", Metrics}, "anina-lozinka\n");
    ASSERT_EQ(One.Exit, 0) << One.Err.toStdString();
    const QJsonArray Now =
        QJsonDocument::fromJson(Status({"--all", "--json"}).Out.toUtf8()).array();
    EXPECT_EQ(At(Json(One), "Projection", "MonthEndBill"),
              At(Now[1], "Projection", "MonthEndBill"));
    EXPECT_TRUE(MetricsText().contains("\nkavrilo_included_bytes{account=\"ana\"} 5368709120\n"));
    EXPECT_TRUE(MetricsText().contains("{account=\"ivan\"}")) << "the file holds every account";
}

// The timer's runs never send a password the portal refused again; a person's check, or the
// password stored again, does.
TEST_F(HouseholdToolTest, UnattendedRunsSendARefusedPasswordOnce) {
    TTestPortalConfig Config = Portal.Config();
    Config.RefusedUsers = {"ana"};
    Portal.SetConfig(Config);
    Further({{QStringLiteral("ana"), QStringLiteral("anina-lozinka"), {}, {}}});
    for (int Run = 0; Run < 2; ++Run) {
        const ToolRun Timer = Tool({"--all", "--tariffs", Tariffs});
        EXPECT_EQ(Timer.Exit, 8) << Run << Timer.Err.toStdString();
        EXPECT_EQ(Logins("ivan"), Run + 1);
        EXPECT_EQ(Logins("ana"), 1) << "run " << Run;
    }
    EXPECT_TRUE(Tool({"--all", "--tariffs", Tariffs}).Err.contains(QStringLiteral("--user ana")));
    EXPECT_EQ(Tool({"--user", "ana", "--tariffs", Tariffs}, "anina-lozinka\n").Exit, 8);
    EXPECT_EQ(Logins("ana"), 2) << "a person's check is sent";
    ASSERT_EQ(Tool({"--store-account", "ana"}, "nova-lozinka\n").Exit, 0);
    Tool({"--all", "--tariffs", Tariffs});
    EXPECT_EQ(Logins("ana"), 3) << "a password stored again is tried";
    // A failure worth a retry outweighs a refusal.
    Config.ListingStatus = 503;
    Portal.SetConfig(Config);
    EXPECT_EQ(Tool({"--all", "--tariffs", Tariffs}).Exit, 1);
}

// An account with no check yet beside one over its package: the panel shows the critical one.
TEST_F(HouseholdToolTest, NoCheckYetNeverHidesAnotherAccountsClass) {
    Further({{QStringLiteral("ana"), QStringLiteral("anina-lozinka"), {}, {}}});
    Record(2000, true, 600);
    EXPECT_EQ(Status({"--all"}).Exit, 4);
    EXPECT_EQ(Json(Status({"--all", "--waybar"}))["class"].toString(), "critical");
    EXPECT_EQ(Status({"--user", "ana"}).Exit, 7);
}

// The metrics file is composed whole from the history after every check: what it held before
// (an older series written back by another process, say) never survives, and two checks of
// different accounts writing it at the same moment (a timer and the tray) each leave every
// account's series. A link in its place is followed, the link kept.
TEST_F(HouseholdToolTest, TheMetricsFileIsWrittenWholeFromTheHistory) {
    const QStringList Names{QStringLiteral("ivan"), QStringLiteral("ana"), QStringLiteral("marko"),
                            QStringLiteral("pero")};
    std::vector<TAccountEntry> More;
    for (const QString& Name : Names.mid(1))
        More.push_back({Name, Name + QStringLiteral("-lozinka"), {}, {}});
    Further(More);
    for (const QString& Name : Names)
        Record(10, true, 600, Name);
    const auto PasswordOf = [](const QString& Name) {
        return (Name == QStringLiteral("ivan") ? QStringLiteral("tajna-lozinka-42")
                                               : Name + QStringLiteral("-lozinka"))
                   .toUtf8() +
               "\n";
    };
    const QString Target = Home.filePath(QStringLiteral("target.prom"));
    {
        QFile Older(Target);
        ASSERT_TRUE(Older.open(QIODevice::WriteOnly));
        Older.write("kavrilo_month_download_bytes{account=\"ana\"} 999\n");
    }
    ASSERT_TRUE(QFile::link(Target, Metrics));
    ASSERT_EQ(
        Tool({"--user", "ivan", "--tariffs", Tariffs, "--metrics", Metrics}, PasswordOf("ivan"))
            .Exit,
        0);
    EXPECT_TRUE(QFileInfo(Metrics).isSymLink());
    EXPECT_FALSE(MetricsText().contains("} 999\n")) << "the older file is never read back";
    EXPECT_TRUE(MetricsText().contains("kavrilo_month_download_bytes{account=\"ana\"} 10485760\n"))
        << MetricsText().toStdString();

    constexpr int Rounds = 5;
    int Lost = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        QFile::remove(Target);
        std::vector<std::unique_ptr<QProcess>> Running;
        for (const QString& Name : Names) {
            auto& P = Running.emplace_back(std::make_unique<QProcess>());
            P->start(QStringLiteral(KAVRILO_CHECK_PATH),
                     {"--user", Name, "--tariffs", Tariffs, "--metrics", Metrics});
            P->write(PasswordOf(Name));
            P->closeWriteChannel();
        }
        for (auto& P : Running) {
            ASSERT_TRUE(P->waitForFinished(60000));
            ASSERT_EQ(P->exitCode(), 0) << P->readAllStandardError().toStdString();
        }
        const QByteArray Text = MetricsText();
        for (const QString& Name : Names)
            Lost += Text.contains("kavrilo_last_check_success{account=\"" + Name.toUtf8() + "\"} 1")
                        ? 0
                        : 1;
    }
    EXPECT_EQ(Lost, 0) << "series lost in " << Rounds << " rounds";
}

namespace {

// Two accounts of one household, each with a history that gives one class; ivan first.
class PairToolTest : public HouseholdToolTest {
protected:
    enum class TGiven { Ok, Warning, Critical, Stale, Error, None };
    // Past the 6 hours after which hourly checks' figures are stale.
    static constexpr qint64 StaleSeconds = qint64{7} * 3600;

    void SetUp() override {
        HouseholdToolTest::SetUp();
        Further({{QStringLiteral("ana"), QStringLiteral("anina-lozinka"), {}, {}}});
    }
    // Each case on a history of its own, and no snapshot of the one before.
    void Forget() {
        ASSERT_TRUE(QDir(Home.filePath(QStringLiteral("state"))).removeRecursively());
        ASSERT_TRUE(QDir(Home.filePath(QStringLiteral("run"))).removeRecursively());
    }
    // 10 MB a month passes no limit at any pace the projection can read from one check.
    void Give(TGiven Class, const QString& Account) {
        switch (Class) {
        case TGiven::Ok:
            return Record(10, true, 600, Account);
        case TGiven::Warning:
            return Record(900, true, 600, Account);
        case TGiven::Critical:
            return Record(2000, true, 600, Account);
        case TGiven::Stale:
            return Record(10, true, StaleSeconds, Account);
        case TGiven::Error:
            return Record(0, false, 60, Account);
        case TGiven::None:
            return;
        }
    }
};

} // namespace

// kavrilo-check(1): the most pressing class of all (error, stale, critical, warning, ok; an
// account without a check least of all) and its exit status, in either order.
TEST_F(PairToolTest, TheMostPressingClassOfEveryPairAndItsExitStatus) {
    if (QDateTime::currentDateTime().addSecs(-StaleSeconds).date().month() !=
        QDate::currentDate().month())
        GTEST_SKIP() << "a stale check of this month needs 7 hours of it";
    using G = TGiven;
    struct Case {
        G Ivan, Ana;
        const char* Class;
        int Exit;
    };
    const Case Cases[] = {
        {G::Critical, G::Stale, "stale", 5},
        {G::Stale, G::Critical, "stale", 5},
        {G::Critical, G::Error, "error", 6},
        {G::Error, G::Stale, "error", 6},
        {G::Warning, G::Critical, "critical", 4},
        {G::Critical, G::Warning, "critical", 4},
        {G::Ok, G::Warning, "warning", 3},
        {G::Stale, G::Warning, "stale", 5},
        {G::None, G::Critical, "critical", 4},
        {G::Error, G::None, "error", 6},
        {G::Ok, G::None, "ok", 0},
        {G::None, G::None, "none", 7},
        {G::Ok, G::Ok, "ok", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(C.Ivan) << " " << static_cast<int>(C.Ana));
        Forget();
        Give(C.Ivan, QStringLiteral("ivan"));
        Give(C.Ana, QStringLiteral("ana"));
        for (int Poll = 0; Poll < 2; ++Poll) { // composed, then from the snapshot
            const ToolRun Lines = Status({"--all"});
            EXPECT_EQ(Lines.Exit, C.Exit) << Lines.Out.toStdString();
            const ToolRun Waybar = Status({"--all", "--waybar"});
            EXPECT_EQ(Waybar.Exit, 0);
            EXPECT_EQ(Json(Waybar)["class"].toString(), C.Class);
        }
    }
}

// The waybar module names the account nearest its limit, the first one on a tie, and shows
// its share as the whole percent below it.
TEST_F(PairToolTest, WaybarNamesTheAccountNearestItsLimitTheFirstOnATie) {
    struct Case {
        const char* What;
        double IvanMB, AnaMB; // negative: no check
        const char* Named;
        int Percentage;
    };
    const Case Cases[] = {
        {"a tie", 500, 500, "ivan", 48},
        {"no shares", -1, -1, "ivan", 0},
        {"the second nearer", 100, 500, "ana", 48},
        {"72.6 %", 10, 0.726 * 1024, "ana", 72},
        {"the first nearer", 743, 742, "ivan", 72},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Forget();
        if (C.IvanMB >= 0)
            Record(C.IvanMB, true, 600, QStringLiteral("ivan"));
        if (C.AnaMB >= 0)
            Record(C.AnaMB, true, 600, QStringLiteral("ana"));
        for (int Poll = 0; Poll < 2; ++Poll) {
            const QJsonObject Waybar = Json(Status({"--all", "--waybar"}));
            EXPECT_TRUE(Waybar["text"].toString().startsWith(QString::fromLatin1(C.Named) + ": "))
                << Waybar["text"].toString().toStdString();
            EXPECT_EQ(Waybar["percentage"].toInt(-1), C.Percentage);
        }
    }
}

// One account checked twice in a row, the last of the list: the file holds each series once,
// each family once, and every family's accounts in the order the settings give them.
TEST_F(HouseholdToolTest, TheMetricsFileCheckedTwiceHoldsEachSeriesOnceInTheAccountsOrder) {
    const QStringList Names{QStringLiteral("ivan"), QStringLiteral("ana"), QStringLiteral("marko")};
    Further({{Names[1], QStringLiteral("anina-lozinka"), {}, {}},
             {Names[2], QStringLiteral("markova-lozinka"), {}, {}}});
    for (const QString& Name : Names)
        Record(10, true, 600, Name);
    for (int Run = 0; Run < 2; ++Run)
        ASSERT_EQ(Tool({"--user", "marko", "--tariffs", Tariffs, "--metrics", Metrics},
                       "markova-lozinka\n")
                      .Exit,
                  0);
    QSet<QByteArray> Series, Families;
    QMap<QByteArray, QList<qsizetype>> Order; // each family's accounts by their place
    for (const QByteArray& Line : MetricsText().split('\n')) {
        if (Line.startsWith("# TYPE ")) {
            EXPECT_FALSE(Families.contains(Line)) << Line.toStdString();
            Families.insert(Line);
        }
        if (Line.isEmpty() || Line.startsWith('#'))
            continue;
        const QByteArray Key = Line.left(Line.lastIndexOf(' '));
        EXPECT_FALSE(Series.contains(Key)) << "twice: " << Key.toStdString();
        Series.insert(Key);
        const qsizetype From = Key.indexOf("account=\"") + 9;
        const QString Account = QString::fromUtf8(Key.mid(From, Key.indexOf('"', From) - From));
        ASSERT_TRUE(Names.contains(Account)) << Key.toStdString();
        Order[Key.left(Key.indexOf('{'))].append(Names.indexOf(Account));
    }
    EXPECT_EQ(Order.value("kavrilo_last_check_success"), (QList<qsizetype>{0, 1, 2}));
    for (auto Family = Order.cbegin(); Family != Order.cend(); ++Family)
        EXPECT_TRUE(std::is_sorted(Family->begin(), Family->end())) << Family.key().toStdString();
}

// A further entry with the first account's name (a file edited by hand): that account is
// signed in and shown once.
TEST_F(HouseholdToolTest, AFurtherEntryRepeatingTheFirstAccountIsCheckedOnce) {
    Further({{QStringLiteral("ivan"), QStringLiteral("tajna-lozinka-42"), {}, {}},
             {QStringLiteral("ana"), QStringLiteral("anina-lozinka"), {}, {}}});
    const ToolRun All = Tool({"--all", "--json", "--tariffs", Tariffs});
    ASSERT_EQ(All.Exit, 0) << All.Err.toStdString();
    const QJsonArray Checked = QJsonDocument::fromJson(All.Out.toUtf8()).array();
    ASSERT_EQ(Checked.size(), 2) << All.Out.toStdString();
    EXPECT_EQ(Checked[0]["Account"].toString(), "ivan");
    EXPECT_EQ(Checked[1]["Account"].toString(), "ana");
    EXPECT_EQ(Logins("ivan"), 1);
    EXPECT_EQ(Status({"--all"}).Out.trimmed().split(QLatin1Char('\n')).size(), 2);
}

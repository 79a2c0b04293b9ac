// Both outputs against the real programs: node_exporter's textfile collector reads the metrics
// file through the link a user's folder is shown to it by, and mosquitto (plain, and TLS with
// the test's own CA, behind a password file) keeps the retained messages a subscriber then reads
// back: availability as the figures' freshness, also over a connection cut at its end, an
// earlier account's device taken away, names that slug alike apart, a March month's start.
// A broker that refuses the password and one that never answers each give their error within
// the timeout. kavrilo-check takes the broker's password from a file, from systemd's credential
// or from its own store.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>

#include "CheckOutputs.h"
#include "FiguresFixture.h"
#include "FurtherAccounts.h"
#include "MetricsFile.h"
#include "MqttMemory.h"
#include "MqttMessages.h"
#include "MqttPublisher.h"
#include "OutputExample.h"
#include "Peers.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "TestPortal.h"
#include "UnitParams.h"

namespace {

// The value of the sample that starts with Head ("name{labels}"), as node_exporter prints it.
std::optional<double> Sample(const std::string& Page, const std::string& Head) {
    // Escapes {, }, ", \, . and + in Head so they match literally, anchors at the page start or a
    // newline, and captures the rest of the line after one space. For example, Head
    // kavrilo_x{account="a"} matches the line kavrilo_x{account="a"} 42 and yields 42.
    const std::regex Line(
        "(^|\n)" + std::regex_replace(Head, std::regex(R"([{}"\\.+])"), R"(\$&)") + R"( ([^\n]+))");
    std::smatch Found;
    // A missing line gives nullopt. EXPECT_EQ against a number then reports a mismatch instead of
    // throwing.
    if (!std::regex_search(Page, Found, Line))
        return std::nullopt;
    return std::stod(Found[2]);
}

} // namespace

// As the man page sets it up for a user whose home the collector cannot enter: a folder of the
// user's own beside the collector's files, and a link to the file among them.
TEST(NodeExporter, ReadsTheMetricsFileThroughALink) {
    // Sets up a user subfolder and, beside it, a relative link pointing into it. The file is
    // written through its real path, and node_exporter reaches it only through the link.
    QTemporaryDir Collector;
    ASSERT_TRUE(QDir(Collector.path()).mkdir(QStringLiteral("ivan")));
    ASSERT_TRUE(QFile::link(QStringLiteral("ivan/kavrilo.prom"),
                            Collector.filePath(QStringLiteral("kavrilo-ivan.prom"))));
    Figures::TMonthFigures Figures = ExampleFigures();
    // A quote and a trailing backslash in the package test label escaping. The expected samples
    // below carry \" and \\, as the exposition format requires.
    Figures.Package = QStringLiteral("Noćni \"10\" GB\\");
    ASSERT_EQ(
        TMetricsFile(Collector.filePath(QStringLiteral("ivan/kavrilo.prom")), true).Write(Figures),
        QString());
    // Only the textfile collector is enabled, so the page holds the scrape-error gauge and the
    // file's samples.
    const int Port = FreePort();
    TPeer Exporter(QStringLiteral(KAVRILO_NODE_EXPORTER),
                   {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(Port),
                    QStringLiteral("--collector.disable-defaults"),
                    QStringLiteral("--collector.textfile"),
                    QStringLiteral("--collector.textfile.directory=") + Collector.path()});
    // Output() is printed on failure, so an exporter that rejected its flags shows why.
    ASSERT_TRUE(WaitForPort(Port)) << Exporter.Output().toStdString();
    const auto Page = HttpGet("http://127.0.0.1:" + std::to_string(Port) + "/metrics");
    ASSERT_TRUE(Page.has_value());
    // node_textfile_scrape_error is 0 only when every file in the directory parsed, so a
    // formatting slip in the written file shows up here first.
    EXPECT_EQ(Sample(*Page, "node_textfile_scrape_error"), 0.0) << *Page;
    const std::pair<const char*, double> Expected[] = {
        {"kavrilo_month_download_bytes", 262144000},
        {"kavrilo_month_upload_bytes", 52428800},
        {"kavrilo_month_start_timestamp_seconds", 1796079600},
        {"kavrilo_included_bytes", 1073741824},
        {"kavrilo_projected_month_end_bytes", 638582784},
        {"kavrilo_projected_bill_kuna", 199},
        {"kavrilo_daily_budget_bytes", 52428800},
        {"kavrilo_last_check_timestamp_seconds", 1797318000},
        {"kavrilo_last_success_timestamp_seconds", 1797314400.5},
        {"kavrilo_last_check_success", 0},
        {"kavrilo_checks_recorded_total", 42},
    };
    // Exact double equality holds because every expected value is an integer or a half, and a
    // double stores those exactly.
    for (const auto& [Name, Value] : Expected)
        EXPECT_EQ(Sample(*Page, std::string(Name) + "{account=\"ivan.horvat\"}"), Value) << Name;
    EXPECT_EQ(Sample(*Page, "kavrilo_package_info{account=\"ivan.horvat\",package=\"Noćni "
                            "\\\"10\\\" GB\\\\\"}"),
              1.0)
        << *Page;
    // Confirms that the TYPE metadata line is written, not only the sample.
    EXPECT_NE(Page->find("# TYPE kavrilo_checks_recorded_total counter"), std::string::npos);

    // Two accounts: each keeps its package label, so that a join on it finds every account.
    Figures::TMonthFigures Second = ExampleFigures();
    Second.Account = QStringLiteral("vikendica");
    Second.Package = QStringLiteral("Napredni 15 GB");
    Second.IncludedMB = 15360;
    // The second write replaces the file with both figure sets. The first account's samples must
    // still be present alongside the second's.
    ASSERT_EQ(TMetricsFile(Collector.filePath(QStringLiteral("ivan/kavrilo.prom")), false)
                  .Write({Figures, Second}),
              QString());
    const auto Both = HttpGet("http://127.0.0.1:" + std::to_string(Port) + "/metrics");
    ASSERT_TRUE(Both.has_value());
    EXPECT_EQ(Sample(*Both, "node_textfile_scrape_error"), 0.0) << *Both;
    EXPECT_EQ(Sample(*Both, "kavrilo_package_info{account=\"vikendica\",package=\"Napredni 15 "
                            "GB\"}"),
              1.0)
        << *Both;
    EXPECT_EQ(Sample(*Both, "kavrilo_package_info{account=\"ivan.horvat\",package=\"Noćni "
                            "\\\"10\\\" GB\\\\\"}"),
              1.0);
    // IncludedMB 15360 becomes 15360 × 1048576 = 16106127360 bytes, so megabytes are converted
    // with 1024 × 1024.
    EXPECT_EQ(Sample(*Both, "kavrilo_included_bytes{account=\"vikendica\"}"), 15360.0 * 1048576);
}

// Each test gets its own broker on two loopback ports, one plain and one TLS, and the broker
// accepts only the user and password below. SetUp builds the certificates, password file and
// config in Dir, starts the broker, and waits for both ports.
class MqttBrokerTest : public ::testing::Test {
protected:
    static constexpr const char* User = "kuca";
    static constexpr const char* Password = "MqttTajna-42";

    // XDG_CONFIG_HOME points into Dir before anything publishes, so settings and device memory
    // from one test never reach another. TearDown puts the saved value back.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Where the outputs remember the devices they published.
        SavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
        MakeCertificates();
        // With -b and -c, mosquitto_passwd creates the file and takes the user and password from
        // the command line.
        ASSERT_TRUE(RunToEnd(QStringLiteral(KAVRILO_MOSQUITTO_PASSWD),
                             {QStringLiteral("-b"), QStringLiteral("-c"), Path("passwd"),
                              QLatin1String(User), QLatin1String(Password)}));
        QFile Config(Path("mosquitto.conf"));
        ASSERT_TRUE(Config.open(QIODevice::WriteOnly));
        // As root mosquitto would drop to its own user, who cannot read the test's folder.
        Config.write(QStringLiteral("user %1\n"
                                    "per_listener_settings false\n"
                                    "allow_anonymous false\n"
                                    "password_file %2\n"
                                    "persistence false\n"
                                    "listener %3 127.0.0.1\n"
                                    "listener %4 127.0.0.1\n"
                                    "cafile %5\ncertfile %6\nkeyfile %7\n")
                         .arg(QString::fromLocal8Bit(getpwuid(geteuid())->pw_name), Path("passwd"))
                         .arg(PlainPort)
                         .arg(TlsPort)
                         .arg(Path("ca.crt"), Path("server.crt"), Path("server.key"))
                         .toUtf8());
        Config.close();
        // Created only after the config file exists. The unique_ptr keeps the broker alive for the
        // whole test.
        Broker = std::make_unique<TPeer>(QStringLiteral(KAVRILO_MOSQUITTO),
                                         QStringList{QStringLiteral("-c"), Path("mosquitto.conf")});
        ASSERT_TRUE(WaitForPort(PlainPort) && WaitForPort(TlsPort))
            << Broker->Output().toStdString();
    }

    void TearDown() override { qputenv("XDG_CONFIG_HOME", SavedConfigHome); }

    QString Path(const char* Name) const { return Dir.filePath(QLatin1String(Name)); }

    void MakeCertificates() {
        const QString OpenSsl = QStringLiteral(KAVRILO_OPENSSL);
        QFile Extensions(Path("server.ext"));
        ASSERT_TRUE(Extensions.open(QIODevice::WriteOnly));
        Extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        Extensions.close();
        for (const QStringList& Step :
             {QStringList{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                          "/CN=Kavrilo test CA", "-keyout", Path("ca.key"), "-out", Path("ca.crt")},
              QStringList{"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                          "-keyout", Path("server.key"), "-out", Path("server.csr")},
              QStringList{"x509", "-req", "-in", Path("server.csr"), "-CA", Path("ca.crt"),
                          "-CAkey", Path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile",
                          Path("server.ext"), "-out", Path("server.crt")}})
            ASSERT_TRUE(RunToEnd(OpenSsl, Step)) << Step.join(' ').toStdString();
    }

    TMqttSettings Settings(bool Tls) const {
        return {QStringLiteral("%1://127.0.0.1:%2")
                    .arg(Tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"))
                    .arg(Tls ? TlsPort : PlainPort),
                QLatin1String(User), QLatin1String(Password), Tls ? Path("ca.crt") : QString()};
    }

    // The retained messages under the program's topics, by topic.
    std::map<QByteArray, QByteArray> Retained(bool Tls, int Count) const {
        // With --retained-only and -C Count, mosquitto_sub exits after Count retained messages, or
        // earlier through -W if nothing arrives for 30 s. -v prints each message as "topic
        // payload".
        QStringList Arguments{"-h", "127.0.0.1",
                              "-p", QString::number(Tls ? TlsPort : PlainPort),
                              "-u", User,
                              "-P", Password,
                              "-t", "kavrilo/#",
                              "-t", "homeassistant/#",
                              "-v", "--retained-only",
                              "-C", QString::number(Count),
                              "-W", "30"};
        if (Tls)
            Arguments << "--cafile" << Path("ca.crt");
        std::map<QByteArray, QByteArray> Messages;
        const auto Out = RunToEnd(QStringLiteral(KAVRILO_MOSQUITTO_SUB), Arguments, 40);
        // A failed run gives an empty map, which the callers' size checks then catch.
        if (!Out)
            return Messages;
        // Splits each line at its first space, since topics hold no spaces but payloads may. For
        // example, "a/b {"x": 1}" maps a/b to {"x": 1}. Lines with no space after position 0, such
        // as the trailing empty line, are skipped.
        for (const QByteArray& Line : Out->split('\n'))
            if (const qsizetype Blank = Line.indexOf(' '); Blank > 0)
                Messages[Line.left(Blank)] = Line.mid(Blank + 1);
        return Messages;
    }

    // Every retained message under the program's topics, however many: what a subscriber is
    // handed within a second.
    std::map<QByteArray, QByteArray> AllRetained() const {
        // Has no -C count: -W 1 ends the client after one second, and whatever arrived by then is
        // the result. Used where the number of retained topics is not known in advance.
        QProcess Sub;
        Sub.start(QStringLiteral(KAVRILO_MOSQUITTO_SUB),
                  {"-h", "127.0.0.1", "-p", QString::number(PlainPort), "-u", User, "-P", Password,
                   "-t", "kavrilo/#", "-t", "homeassistant/#", "-v", "--retained-only", "-W", "1"});
        std::map<QByteArray, QByteArray> Messages;
        // A client that has not ended within 20 s gives an empty map.
        if (!Sub.waitForFinished(20000))
            return Messages;
        for (const QByteArray& Line : Sub.readAllStandardOutput().split('\n'))
            if (const qsizetype Blank = Line.indexOf(' '); Blank > 0)
                Messages[Line.left(Blank)] = Line.mid(Blank + 1);
        return Messages;
    }

    // Drops the payloads so that tests compare only which topics remain retained.
    static std::set<QByteArray> TopicsOf(const std::map<QByteArray, QByteArray>& Messages) {
        std::set<QByteArray> Topics;
        for (const auto& [Topic, Payload] : Messages)
            Topics.insert(Topic);
        return Topics;
    }

    // Every topic a publication of Figures leaves retained.
    static std::set<QByteArray> DeviceTopics(const Figures::TMonthFigures& Figures) {
        std::set<QByteArray> Topics;
        for (const TMqttMessage& Message : MqttMessages(Figures, {}))
            Topics.insert(Message.Topic);
        return Topics;
    }

    // Always uses the plain listener with the publisher's default timeout.
    QString Publish(const std::vector<TMqttMessage>& Messages) const {
        return TMqttPublisher(Settings(false)).Publish(Messages);
    }

    // Output settings aimed at the plain listener with the broker's credentials, every other field
    // left at its default, for use with PublishOutputs.
    TOutputSettings Outputs() const {
        TOutputSettings S;
        S.MqttAddress = Settings(false).Address;
        S.MqttUser = QLatin1String(User);
        S.MqttPassword = QLatin1String(Password);
        return S;
    }

    QTemporaryDir Dir;
    QByteArray SavedConfigHome;
    // Drawn when the fixture is constructed, before SetUp writes them into the broker config.
    int PlainPort = FreePort();
    int TlsPort = FreePort();
    std::unique_ptr<TPeer> Broker;
};

TEST_F(MqttBrokerTest, PlainAndTlsLeaveTheRetainedStateAndDiscovery) {
    // The same figures go through each listener. ChecksRecorded differs between the passes, so the
    // TLS pass's payloads must overwrite the plain pass's on the shared topics.
    for (const bool Tls : {false, true}) {
        Figures::TMonthFigures Figures = ExampleFigures();
        Figures.ChecksRecorded = Tls ? 2 : 1;
        const auto Sent = MqttMessages(Figures, QStringLiteral("1.0.0.0"));
        EXPECT_EQ(TMqttPublisher(Settings(Tls)).Publish(Sent), QString());
        const auto Messages = Retained(Tls, 9);
        // One publication leaves nine retained topics, and every payload sent must be the one
        // retained.
        ASSERT_EQ(Messages.size(), 9u) << "TLS " << Tls;
        for (const TMqttMessage& Message : Sent)
            EXPECT_EQ(Messages.at(Message.Topic), Message.Payload) << Message.Topic.toStdString();
        EXPECT_EQ(Messages.at("kavrilo/ivan_horvat_93a7782f/availability"), QByteArray("online"));
    }
}

// With no CA file the test CA is not trusted, so the handshake fails and the error must mention
// TLS.
TEST_F(MqttBrokerTest, ACertificateNotSignedByTheGivenCAIsRefused) {
    TMqttSettings Untrusted = Settings(true);
    Untrusted.CAFile.clear(); // the system's CAs only: the test's CA is not among them
    const QString Error = TMqttPublisher(Untrusted).Publish(MqttMessages(ExampleFigures(), {}));
    EXPECT_TRUE(Error.contains(QStringLiteral("TLS"))) << Error.toStdString();
}

// Three failures: a wrong password, a listener that accepts but never answers, and a port with
// nothing listening. Each error starts with "MQTT " plus the address, names its own cause, and
// never contains the password.
TEST_F(MqttBrokerTest, ABrokerThatRefusesOrNeverAnswersGivesItsErrorWithinTheTimeout) {
    TMqttSettings Wrong = Settings(false);
    Wrong.Password = QStringLiteral("kriva-lozinka");
    const TSilentListener Silent;
    TMqttSettings Hanging = Settings(false);
    Hanging.Address = QStringLiteral("mqtt://127.0.0.1:%1").arg(Silent.Port());
    TMqttSettings Closed = Settings(false);
    Closed.Address = QStringLiteral("mqtt://127.0.0.1:%1").arg(FreePort());
    const std::pair<TMqttSettings, QString> Cases[] = {
        {Wrong, QStringLiteral("posrednik je odbio vezu")},
        {Hanging, QStringLiteral("posrednik nije odgovorio u 1,5 s")},
        {Closed, QStringLiteral("veza nije uspjela")},
    };
    // Inside this loop, the binding named Settings hides the fixture's Settings() method.
    for (const auto& [Settings, Expected] : Cases) {
        const QString Error = TMqttPublisher(Settings, std::chrono::milliseconds(1500))
                                  .Publish(MqttMessages(ExampleFigures(), {}));
        EXPECT_TRUE(Error.startsWith(QStringLiteral("MQTT ") + Settings.Address))
            << Error.toStdString();
        EXPECT_TRUE(Error.contains(Expected)) << Error.toStdString();
        EXPECT_FALSE(Error.contains(Settings.Password)) << Error.toStdString();
    }
}

// A broker that takes the connection and drops it is reported as soon as it does, not when
// the publisher's time runs out.
TEST_F(MqttBrokerTest, ABrokerThatDropsTheConnectionIsReportedAtOnce) {
    // The listener accepts connections and then closes them. With a 30 s timeout, finishing in
    // under 10 s shows the publisher reacted to the close instead of waiting for the timeout.
    const TDroppingListener Dropping;
    TMqttSettings Dropped = Settings(false);
    Dropped.Address = QStringLiteral("mqtt://127.0.0.1:%1").arg(Dropping.Port());
    const auto Start = std::chrono::steady_clock::now();
    const QString Error = TMqttPublisher(Dropped, std::chrono::seconds(30))
                              .Publish(MqttMessages(ExampleFigures(), {}));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
    EXPECT_TRUE(Error.startsWith(QStringLiteral("MQTT ") + Dropped.Address)) << Error.toStdString();
}

// Online while the figures are fresh, offline once they are stale, whatever became of the
// connection: one cut after everything was sent leaves "online" over the fresh figures.
TEST_F(MqttBrokerTest, AvailabilityIsTheFiguresFreshnessNotTheConnections) {
    Figures::TMonthFigures Figures = ExampleFigures();
    const QByteArray Availability = MqttAvailabilityTopic(Figures.Account);
    ASSERT_EQ(Publish(MqttMessages(Figures, {})), QString());
    EXPECT_EQ(AllRetained()[Availability], QByteArray("online"));

    // Exceeding StaleAfterSeconds by 60 makes the figures stale. The publish still succeeds, but
    // availability becomes offline.
    Figures.AgeSeconds = Figures.StaleAfterSeconds + 60; // no success for too long
    ASSERT_EQ(Publish(MqttMessages(Figures, {})), QString());
    EXPECT_EQ(AllRetained()[Availability], QByteArray("offline"));

    // The proxy forwards to the plain listener and cuts the connection after the messages. The
    // broker's log line confirms it saw no orderly disconnect, and availability must still read
    // online.
    const TCuttingProxy Proxy(PlainPort);
    TMqttSettings Cut = Settings(false);
    Cut.Address = QStringLiteral("mqtt://127.0.0.1:%1").arg(Proxy.Port());
    const auto Fresh = MqttMessages(ExampleFigures(), {});
    EXPECT_EQ(TMqttPublisher(Cut).Publish(Fresh), QString());
    ASSERT_TRUE(Proxy.WaitForCut());
    ASSERT_TRUE(Broker->WaitFor(QStringLiteral("closed its connection"))) << "no unclean end";
    const auto After = AllRetained();
    EXPECT_EQ(After.at(Availability), QByteArray("online"));
    // Relies on MqttMessages' order: index 7 is the state message.
    EXPECT_EQ(After.at(MqttStateTopic(Figures.Account)), Fresh[7].Payload);
}

// An older build's device, then the device of an account no longer checked, leave the broker
// (and so Home Assistant); the program's own account stays while another is checked by hand.
TEST_F(MqttBrokerTest, AnEarlierAccountsDeviceIsTakenAway) {
    Figures::TMonthFigures Ivan = ExampleFigures();
    std::vector<TMqttMessage> Older; // as older builds published ivan.horvat
    // Strips the hash suffix from every topic, which recreates the topics of an older build. That
    // leaves nine retained topics under the suffix-free id.
    for (const TMqttMessage& Message : MqttMessages(Ivan, {})) {
        QByteArray Topic = Message.Topic;
        Older.push_back({Topic.replace("ivan_horvat_93a7782f", "ivan_horvat"), Message.Payload});
    }
    ASSERT_EQ(Publish(Older), QString());
    ASSERT_EQ(AllRetained().size(), 9u);

    const QString History = Path("history.sqlite3");
    // With a history file, PublishOutputs remembers the devices it published. This first run
    // removes the suffix-free topics, leaves exactly this account's topics, and remembers one id.
    ASSERT_EQ(PublishOutputs(Outputs(), Ivan, History), QString());
    EXPECT_EQ(TopicsOf(AllRetained()), DeviceTopics(Ivan));
    EXPECT_EQ(RememberedDevices(History), QStringList{MqttAccountId(Ivan.Account)});

    Figures::TMonthFigures Marko = ExampleFigures();
    Marko.Account = QStringLiteral("marko");
    // Publishing a different account removes the device remembered before it.
    ASSERT_EQ(PublishOutputs(Outputs(), Marko, History), QString());
    EXPECT_EQ(TopicsOf(AllRetained()), DeviceTopics(Marko));

    // kavrilo-check --user gost keeps the program's account, marko.
    Figures::TMonthFigures Gost = ExampleFigures();
    Gost.Account = QStringLiteral("gost");
    // Accounts lists the configured accounts. Publishing an account that is not among them keeps
    // their devices, so both topic sets remain, and the next ordinary publish removes the extra
    // device.
    TOutputSettings KeepingMarko = Outputs();
    KeepingMarko.Accounts = {Marko.Account};
    ASSERT_EQ(PublishOutputs(KeepingMarko, Gost, History), QString());
    std::set<QByteArray> Both = DeviceTopics(Marko);
    Both.merge(DeviceTopics(Gost));
    EXPECT_EQ(TopicsOf(AllRetained()), Both);
    ASSERT_EQ(PublishOutputs(Outputs(), Marko, History), QString());
    EXPECT_EQ(TopicsOf(AllRetained()), DeviceTopics(Marko));
}

// An older build's memory in the settings file is the history's starting memory, read once;
// a long list goes 16 devices at a time, the rest staying remembered.
TEST_F(MqttBrokerTest, TheSettingsFilesMemoryIsTakenOnceIntoTheHistory) {
    // Twenty old ids, stored as one space-separated MqttPublished value in the settings file.
    QStringList Many;
    for (int I = 0; I < 20; ++I)
        Many << QStringLiteral("stari_%1").arg(I);
    const auto Remember = [](const QStringList& Ids) {
        TRegistryFile Reg(SettingsFileName());
        Reg.WriteString(SettingsKeyPath() + QStringLiteral("\\Application"),
                        QStringLiteral("MqttPublished"), Ids.join(QLatin1Char(' ')));
        ASSERT_EQ(Reg.Save(), QString());
    };
    Remember(Many);
    Figures::TMonthFigures Marko = ExampleFigures();
    Marko.Account = QStringLiteral("marko");
    const QString History = Path("history.sqlite3");
    const QString MarkoId = MqttAccountId(Marko.Account);
    ASSERT_EQ(PublishOutputs(Outputs(), Marko, History), QString());
    // The first publication reads that list once and removes 16 ids per run, here stari_0 to
    // stari_15. That leaves 20 − 16 = 4 ids remembered beside the new device.
    EXPECT_EQ(RememberedDevices(History),
              QStringList({MarkoId, "stari_16", "stari_17", "stari_18", "stari_19"}));
    Remember({"stari_1", "ivan_horvat"}); // the older build's value is no longer read
    ASSERT_EQ(PublishOutputs(Outputs(), Marko, History), QString());
    // The second run removes the last four and does not read the newly written value, so only this
    // account's id remains.
    EXPECT_EQ(RememberedDevices(History), QStringList{MarkoId});
    EXPECT_EQ(TopicsOf(AllRetained()), DeviceTopics(Marko));
}

// Checks publishing to the broker while accounts are stored: the outputs' memory lives in
// the history, so the settings file is the stores' alone and none of them is lost.
TEST_F(MqttBrokerTest, PublishingBesideStoresLosesNoAccount) {
    const QByteArray Bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // No Secret Service: the passwords go into the settings file, as on a server.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavrilo-test-bus");
    const QString History = Path("history.sqlite3");
    std::atomic<bool> Storing{true};
    std::atomic<int> Published{0};
    // Cycles through three account names for as long as the stores are running, and at least twice
    // in all, so publications overlap the settings-file writes.
    std::thread Publisher([&] {
        for (int N = 0; Storing || N < 2; ++N) {
            Figures::TMonthFigures Figures = ExampleFigures();
            Figures.Account = QStringLiteral("racun%1").arg(N % 3);
            if (PublishOutputs(Outputs(), Figures, History).isEmpty())
                ++Published;
        }
    });
    QStringList Names;
    // Thirty --store-account processes run in five batches of six at once, each reading the
    // password from standard input. Every one must exit with 0.
    for (int First = 0; First < 30; First += 6) {
        std::vector<std::unique_ptr<QProcess>> Batch;
        for (int N = First; N < First + 6; ++N) {
            Names << QStringLiteral("racun%1").arg(N);
            auto& Store = Batch.emplace_back(std::make_unique<QProcess>());
            Store->start(QStringLiteral(KAVRILO_CHECK_PATH), {"--store-account", Names.back()});
            Store->write("lozinka\n");
            Store->closeWriteChannel();
        }
        for (const auto& Store : Batch) {
            EXPECT_TRUE(Store->waitForFinished(60000));
            EXPECT_EQ(Store->exitCode(), 0) << Store->readAllStandardError().toStdString();
        }
    }
    Storing = false;
    Publisher.join();
    qputenv("DBUS_SESSION_BUS_ADDRESS", Bus);
    EXPECT_GE(Published.load(), 2);
    // The main account plus the further accounts must equal exactly the thirty names, and no
    // MqttPublished value may appear in the settings file.
    QStringList Stored{LoadParams().Username};
    for (const TAccountEntry& A : LoadFurtherAccounts())
        Stored << A.Username;
    EXPECT_EQ(QSet<QString>(Stored.begin(), Stored.end()),
              QSet<QString>(Names.begin(), Names.end()));
    EXPECT_EQ(LoadMqttPublished(), std::nullopt);
}

// Names that older builds made one device of are devices of their own.
TEST_F(MqttBrokerTest, NamesThatSlugAlikeAreDevicesOfTheirOwn) {
    std::set<QString> UniqueIds;
    std::set<QString> Devices;
    // Five names, each publishing nine topics, 45 in all. Seven of each name's messages are
    // configs, so 35 distinct unique_ids are expected, along with five device identifiers.
    for (const char* Name : {"Ivan.Horvat", "ivan_horvat", "ivan horvat", "Иван", "Пётр"}) {
        Figures::TMonthFigures Figures = ExampleFigures();
        Figures.Account = QString::fromUtf8(Name);
        ASSERT_EQ(Publish(MqttMessages(Figures, {})), QString()) << Name;
    }
    const auto Messages = AllRetained();
    EXPECT_EQ(Messages.size(), 5u * 9u);
    for (const auto& [Topic, Payload] : Messages)
        if (Topic.endsWith("/config")) {
            const QJsonObject Config = QJsonDocument::fromJson(Payload).object();
            UniqueIds.insert(Config["unique_id"].toString());
            // Takes the first entry of each config's device identifiers. Five distinct values
            // means one device per name.
            Devices.insert(Config["device"].toObject()["identifiers"].toArray()[0].toString());
        }
    EXPECT_EQ(UniqueIds.size(), 5u * 7u);
    EXPECT_EQ(Devices.size(), 5u);
}

// The month's start is local midnight on the 1st in every message of March, before and after
// the clocks go forward, after a good check and after a failed one.
TEST_F(MqttBrokerTest, AMarchMonthStartsAtTheSameMomentInEveryMessage) {
    using namespace FiguresFixture;
    TRows Rows;
    Rows.Daily(2026, 3, 1, 28, 100);
    // Composes figures at Now, publishes them, and reads month_start back from the retained state
    // message.
    const auto StartOf = [&](const QDateTime& Now) {
        const Figures::TMonthFigures F = Compose(Rows, Now);
        EXPECT_EQ(Publish(MqttMessages(F, {})), QString());
        return QJsonDocument::fromJson(AllRetained()[MqttStateTopic(F.Account)])
            .object()["month_start"]
            .toString();
    };
    // Every call must give midnight on the 1st with the +01:00 offset: before the clocks change,
    // after a failed check once summer time has begun, and after a late check on the last day.
    EXPECT_EQ(StartOf(Zagreb(2026, 3, 28, 10)), "2026-03-01T00:00:00+01:00");
    Rows.Failed(Zagreb(2026, 3, 30, 10)); // summer time
    EXPECT_EQ(StartOf(Zagreb(2026, 3, 30, 11)), "2026-03-01T00:00:00+01:00");
    Rows.Check(Zagreb(2026, 3, 31, 23, 30), 3200);
    EXPECT_EQ(StartOf(Zagreb(2026, 3, 31, 23, 40)), "2026-03-01T00:00:00+01:00");
}

// As the timer's service runs it: no keyring, the portal's password on standard input.
TEST_F(MqttBrokerTest, KavriloCheckTakesTheBrokersPasswordFromAFileACredentialOrItsStore) {
    // Gives the tool its own config and state folders, no session bus and no credentials
    // directory. The portal's password arrives on standard input in each run.
    const TTestPortal Portal;
    QTemporaryDir Home;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
    Environment.insert(QStringLiteral("XDG_STATE_HOME"), Home.filePath(QStringLiteral("state")));
    Environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    Environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    const QStringList Account{"--user",   "ivan.horvat",
                              "--portal", QString::fromStdString(Portal.BaseAddress()),
                              "--cacert", QString::fromStdString(Portal.CAFile())};
    const QStringList Broker{"--mqtt", Settings(false).Address, "--mqtt-user", User};
    struct TRun {
        int Exit;
        QString Err;
    };
    // Runs kavrilo-check with the given input and environment. The test fails if either the right
    // or the wrong broker password shows up on stdout or stderr.
    const auto Run = [&](const QStringList& Arguments, const QByteArray& Input,
                         const QProcessEnvironment& With) {
        QProcess Tool;
        Tool.setProcessEnvironment(With);
        Tool.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Tool.write(Input);
        Tool.closeWriteChannel();
        EXPECT_TRUE(Tool.waitForFinished(60000));
        const TRun Done{Tool.exitCode(), QString::fromUtf8(Tool.readAllStandardError())};
        const QByteArray Out = Tool.readAllStandardOutput();
        for (const char* Secret : {Password, "kriva-lozinka"})
            EXPECT_FALSE(Done.Err.contains(QLatin1String(Secret)) || Out.contains(Secret));
        return Done;
    };
    // Rewrites one and the same file each time and then sets its mode, so the path held in File
    // stays valid for later rewrites.
    const auto PasswordFile = [&](const QByteArray& Text, QFile::Permissions Mode) {
        const QString Path = Home.filePath(QStringLiteral("mqtt-password"));
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Text);
        File.close();
        File.setPermissions(Mode);
        return Path;
    };
    const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

    // An owner-only file whose password ends in a newline: the check exits 0, reports no MQTT
    // error, and leaves nine retained messages.
    const QString File = PasswordFile(QByteArray(Password) + "\n", OwnerOnly);
    TRun Done =
        Run(Account + Broker + QStringList{"--mqtt-password-file", File}, "tajna\n", Environment);
    EXPECT_EQ(Done.Exit, 0) << Done.Err.toStdString();
    EXPECT_FALSE(Done.Err.contains(QStringLiteral("MQTT"))) << Done.Err.toStdString();
    EXPECT_EQ(Retained(false, 9).size(), 9u);

    // Read by others, the file is refused before any check; a wrong one reaches the broker.
    const auto RequestsBefore = Portal.Requests().size();
    // Adding ReadOther gives mode 0604 (owner 6, group 0, others 4). The run exits with 2, and the
    // unchanged portal request count shows it stopped before checking.
    PasswordFile(QByteArray(Password) + "\n", OwnerOnly | QFile::ReadOther);
    Done =
        Run(Account + Broker + QStringList{"--mqtt-password-file", File}, "tajna\n", Environment);
    EXPECT_EQ(Done.Exit, 2);
    EXPECT_TRUE(Done.Err.contains(File + QStringLiteral(": its permissions 0604 are too open")))
        << Done.Err.toStdString();
    EXPECT_EQ(Portal.Requests().size(), RequestsBefore);
    // A wrong password still lets the check exit 0. Only stderr reports the broker's refusal.
    PasswordFile("kriva-lozinka\n", OwnerOnly);
    Done =
        Run(Account + Broker + QStringList{"--mqtt-password-file", File}, "tajna\n", Environment);
    EXPECT_EQ(Done.Exit, 0);
    EXPECT_TRUE(Done.Err.contains(QStringLiteral("posrednik je odbio vezu")))
        << Done.Err.toStdString();

    // systemd's credential, as LoadCredential= leaves it.
    QTemporaryDir Credentials;
    // A file named kavrilo.mqtt-password in CREDENTIALS_DIRECTORY is found without any password
    // flag.
    QFile Credential(Credentials.filePath(QStringLiteral("kavrilo.mqtt-password")));
    ASSERT_TRUE(Credential.open(QIODevice::WriteOnly));
    Credential.write(QByteArray(Password) + "\n");
    Credential.close();
    QProcessEnvironment Service = Environment;
    Service.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), Credentials.path());
    Done = Run(Account + Broker, "tajna\n", Service);
    EXPECT_EQ(Done.Exit, 0);
    EXPECT_FALSE(Done.Err.contains(QStringLiteral("MQTT"))) << Done.Err.toStdString();

    // Stored from standard input with its broker and user: the next check needs no flag.
    Done = Run(QStringList{"--store-mqtt-password"} + Broker, QByteArray(Password) + "\n",
               Environment);
    EXPECT_EQ(Done.Exit, 0) << Done.Err.toStdString();
    EXPECT_TRUE(Done.Err.contains(QStringLiteral("scrambled in the settings file")))
        << Done.Err.toStdString();
    Done = Run(Account, "tajna\n", Environment);
    EXPECT_EQ(Done.Exit, 0);
    EXPECT_FALSE(Done.Err.contains(QStringLiteral("MQTT"))) << Done.Err.toStdString();
}

// Tried as a new user would: a check finds 61.224,41 MB, the next the portal answers with an
// empty listing. That check still succeeds and keeps the portal's 0, but every output says it
// cannot be right, and why; the next ordinary check clears it everywhere.
TEST_F(MqttBrokerTest, AFallenMonthsTotalIsMarkedEverywhereUntilTheNextOrdinaryCheck) {
    const std::string Header = "Po\xE8"
                               "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n";
    // The listing row's 60000000000 + 4198446940 = 64198446940 bytes, divided by 1048576, give the
    // 61224.41 MB that the reason below prints as 61.224,41.
    const std::string Full =
        Header + "01.12.2026 08:00\t01.12.2026 20:00\t60000000000\t4198446940\t43200\t\n";
    TTestPortalConfig Config = TTestPortal::DefaultConfig();
    Config.Listing = Full;
    TTestPortal Portal(Config);
    QTemporaryDir Home;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
    Environment.insert(QStringLiteral("XDG_STATE_HOME"), Home.filePath(QStringLiteral("state")));
    // A runtime folder of its own and a dead bus address keep every run away from the session's
    // keyring and state.
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home.filePath(QStringLiteral("run")));
    Environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/kavrilo-test-bus"));
    Environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    const QString PasswordFile = Home.filePath(QStringLiteral("mqtt-password"));
    {
        QFile File(PasswordFile);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(QByteArray(Password) + "\n");
        File.close();
        File.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString Metrics = Home.filePath(QStringLiteral("kavrilo.prom"));
    struct TRun {
        int Exit;
        QJsonObject Json;
        QString Out;
    };
    const auto Run = [&](const QStringList& Arguments) {
        QProcess Tool;
        Tool.setProcessEnvironment(Environment);
        Tool.start(QStringLiteral(KAVRILO_CHECK_PATH), Arguments);
        Tool.write("tajna\n");
        Tool.closeWriteChannel();
        EXPECT_TRUE(Tool.waitForFinished(60000));
        const QByteArray Out = Tool.readAllStandardOutput();
        return TRun{Tool.exitCode(), QJsonDocument::fromJson(Out).object(), QString::fromUtf8(Out)};
    };
    const QStringList Check{"--user",
                            "ivan.horvat",
                            "--portal",
                            QString::fromStdString(Portal.BaseAddress()),
                            "--cacert",
                            QString::fromStdString(Portal.CAFile()),
                            "--json",
                            "--metrics",
                            Metrics,
                            "--mqtt",
                            Settings(false).Address,
                            "--mqtt-user",
                            User,
                            "--mqtt-password-file",
                            PasswordFile};
    const QStringList Status{"--status", "--user", "ivan.horvat"};
    const auto MetricsText = [&] {
        QFile File(Metrics);
        EXPECT_TRUE(File.open(QIODevice::ReadOnly));
        return File.readAll();
    };
    const auto State = [&] {
        return QJsonDocument::fromJson(AllRetained()[MqttStateTopic(QStringLiteral("ivan.horvat"))])
            .object();
    };

    const TRun First = Run(Check);
    ASSERT_EQ(First.Exit, 0) << First.Out.toStdString();
    EXPECT_FALSE(First.Json["AnswerSuspect"].toBool());
    // Cutting the listing down to its header makes the portal answer with no traffic. The check
    // exits 0 and keeps DownloadBytes at 0, but flags the drop.
    Config.Listing = Header;
    Portal.SetConfig(Config);
    const TRun Fallen = Run(Check);
    ASSERT_EQ(Fallen.Exit, 0) << "the portal answered: the check succeeded";
    EXPECT_EQ(Fallen.Json["DownloadBytes"].toDouble(), 0) << "the portal's numbers are kept";

    // "u 21:48", or with the day when the first check was on the day before.
    const QDateTime Before =
        QDateTime::fromString(First.Json["EndTime"].toString(), Qt::ISODate).toLocalTime();
    const QDateTime After =
        QDateTime::fromString(Fallen.Json["EndTime"].toString(), Qt::ISODate).toLocalTime();
    QString When = QStringLiteral("u ") + Before.toString(QStringLiteral("HH:mm"));
    if (Before.date() != After.date())
        When = Before.toString(QStringLiteral("dd.MM. ")) + When;
    const QString Reason =
        QStringLiteral("Portal sada javlja manje prometa (0,00 MB) nego %1 (61.224,41 MB).")
            .arg(When);
    EXPECT_TRUE(Fallen.Json["AnswerSuspect"].toBool());
    EXPECT_EQ(Fallen.Json["SuspectReason"].toString(), Reason);

    // While the mark stands, --status exits with 3 and the warning class. Its JSON, its plain line
    // and the Waybar tooltip all carry the reason, the metrics gauge reads 1, and the retained
    // state agrees.
    const TRun Json = Run(Status + QStringList{"--json"});
    EXPECT_EQ(Json.Exit, 3);
    EXPECT_EQ(Json.Json["Class"].toString(), "warning") << Json.Out.toStdString();
    EXPECT_EQ(Json.Json["TotalMB"].toDouble(), 0);
    EXPECT_EQ(Json.Json["SuspectReason"].toString(), Reason);
    const TRun Line = Run(Status);
    EXPECT_EQ(Line.Exit, 3);
    EXPECT_TRUE(Line.Out.contains(Reason)) << Line.Out.toStdString();
    const TRun Waybar = Run(Status + QStringList{"--waybar"});
    EXPECT_EQ(Waybar.Json["class"].toString(), "warning");
    EXPECT_TRUE(Waybar.Json["tooltip"].toString().contains(Reason));
    EXPECT_TRUE(MetricsText().contains("\nkavrilo_answer_suspect{account=\"ivan.horvat\"} 1\n"))
        << MetricsText().toStdString();
    EXPECT_TRUE(State()["answer_suspect"].toBool());
    EXPECT_EQ(State()["suspect_reason"].toString(), Reason);

    // Restoring the full listing makes the next check an ordinary one: flag false, reason null,
    // status ok, and gauge 0 everywhere.
    Config.Listing = Full;
    Portal.SetConfig(Config);
    const TRun Again = Run(Check);
    ASSERT_EQ(Again.Exit, 0);
    EXPECT_FALSE(Again.Json["AnswerSuspect"].toBool());
    EXPECT_TRUE(Again.Json["SuspectReason"].isNull());
    const TRun Cleared = Run(Status + QStringList{"--json"});
    EXPECT_EQ(Cleared.Json["Class"].toString(), "ok") << Cleared.Out.toStdString();
    EXPECT_TRUE(Cleared.Json["SuspectReason"].isNull());
    EXPECT_TRUE(MetricsText().contains("\nkavrilo_answer_suspect{account=\"ivan.horvat\"} 0\n"));
    EXPECT_FALSE(State()["answer_suspect"].toBool());
    EXPECT_TRUE(State()["suspect_reason"].isNull());
}

// The QCoreApplication is built before any test runs, and it sees argc and argv before gtest
// parses its own flags.
int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The outputs from the window: set up in the settings page's dialog, run after a check off the
// GUI thread, and their errors in the status bar beside a check that still succeeded.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include "OutputSettings.h"
#include "OutputsDialog.h"
#include "Peers.h"
#include "WindowFixture.h"

namespace {

void Type(QDialog& Dialog, const char* Name, const QString& Text) {
    auto* Edit = Dialog.findChild<QLineEdit*>(QLatin1String(Name));
    ASSERT_NE(Edit, nullptr) << Name;
    Edit->setText(Text);
}

} // namespace

TEST_F(WindowTest, TheOutputsDialogStoresWhatItAccepts) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    Find<QPushButton>(*Form, "BtnOutputs")->click();
    auto* Dialog = Form->findChild<TOutputsDialog*>();
    ASSERT_NE(Dialog, nullptr);
    ASSERT_TRUE(Dialog->isVisible());

    // What cannot work is said in the dialog, which stays open and stores nothing.
    Type(*Dialog, "EditMetricsFile", QStringLiteral("kavrilo.prom"));
    Dialog->accept();
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Dialog->findChild<QLabel*>(QStringLiteral("LabelOutputsError"))
                    ->text()
                    .contains(QStringLiteral("puni put")));
    EXPECT_EQ(LoadOutputSettings(), TOutputSettings{});

    TOutputSettings Wanted;
    Wanted.MetricsFile = Dir.filePath(QStringLiteral("kavrilo.prom"));
    Wanted.MetricsAccountLabel = false;
    Wanted.MqttAddress = QStringLiteral("mqtts://broker.lan:8883");
    Wanted.MqttUser = QStringLiteral("kuca");
    Wanted.MqttPassword = QStringLiteral("MqttTajna");
    Wanted.MqttCAFile = QStringLiteral("/etc/kavrilo/broker-ca.pem");
    Wanted.PanelSignal = 8;
    Wanted.PanelProcesses = QStringLiteral("waybar dwmblocks");
    Type(*Dialog, "EditMetricsFile", Wanted.MetricsFile);
    Dialog->findChild<QCheckBox*>(QStringLiteral("CheckMetricsAccountLabel"))->setChecked(false);
    Type(*Dialog, "EditMqttAddress", Wanted.MqttAddress);
    Type(*Dialog, "EditMqttUser", Wanted.MqttUser);
    Type(*Dialog, "EditMqttPassword", Wanted.MqttPassword);
    Type(*Dialog, "EditMqttCAFile", Wanted.MqttCAFile);
    Dialog->findChild<QSpinBox*>(QStringLiteral("SpinPanelSignal"))->setValue(8);
    Type(*Dialog, "EditPanelProcesses", QStringLiteral(" waybar   dwmblocks "));

    // A password that could not be sent as typed is refused at OK, and nothing is stored.
    Type(*Dialog, "EditMqttPassword", QStringLiteral("pola ") + QChar(0xD83D));
    Dialog->accept();
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Dialog->findChild<QLabel*>(QStringLiteral("LabelOutputsError"))
                    ->text()
                    .startsWith(QStringLiteral("Lozinka posrednika")));
    EXPECT_EQ(LoadOutputSettings(), TOutputSettings{});

    Type(*Dialog, "EditMqttPassword", Wanted.MqttPassword);
    Dialog->accept();
    EXPECT_EQ(LoadOutputSettings(), Wanted); // no keyring here: scrambled in the file
    // The outputs know the program's accounts too, which are no setting of theirs.
    TOutputSettings Used = Form->Outputs();
    EXPECT_EQ(Used.Accounts.join(u','), Form->AccountNames().join(u','));
    Used.Accounts.clear();
    EXPECT_EQ(Used, Wanted);
}

TEST_F(WindowTest, OutputsFollowACheckAndTheirErrorsShowBesideIt) {
    Store(CompleteSettings(false));
    TOutputSettings Outputs;
    Outputs.MetricsFile = Dir.filePath(QStringLiteral("kavrilo.prom"));
    Outputs.MqttAddress = QStringLiteral("mqtt://127.0.0.1:1"); // nothing listens there
    ASSERT_EQ(SaveOutputSettings(Outputs), QString());
    auto Form = MakeForm();
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    auto* Status = Find<QStatusBar>(*Form, "StatusBarMain");
    const QDeadlineTimer Deadline(30000);
    while (!Status->currentMessage().contains(QStringLiteral("MQTT")) && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(Status->currentMessage().contains(QStringLiteral("veza nije uspjela")))
        << Status->currentMessage().toStdString();
    EXPECT_TRUE(CurrentResult.Success);
    EXPECT_EQ(CurrentResult.ErrorText, QString());

    QFile Metrics(Outputs.MetricsFile);
    ASSERT_TRUE(Metrics.open(QIODevice::ReadOnly));
    const QByteArray Text = Metrics.readAll();
    EXPECT_TRUE(Text.contains("\nkavrilo_month_download_bytes{account=\"ivančica\"} 6000.5\n"))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains("\nkavrilo_last_check_success{account=\"ivančica\"} 1\n"));
    EXPECT_TRUE(Text.contains("\nkavrilo_checks_recorded_total{account=\"ivančica\"} 1\n"));
}

// A broker that takes the connection and never answers holds the outputs' thread; the end
// still comes within the program's two seconds.
TEST_F(WindowTest, TheEndKeepsItsTwoSecondsWhileABrokerNeverAnswers) {
    Store(CompleteSettings(false));
    const TSilentListener Broker;
    TOutputSettings Outputs;
    Outputs.MqttAddress = QStringLiteral("mqtt://127.0.0.1:%1").arg(Broker.Port());
    ASSERT_EQ(SaveOutputSettings(Outputs), QString());
    auto Form = MakeForm();
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    QElapsedTimer Clock;
    Clock.start();
    Form.reset();
    EXPECT_LT(Clock.elapsed(), 2000);
}

/*
 * Builds a fixed-size dialog of three groups whose fields are filled from the settings given.
 * Settings reads the fields back into a new TOutputSettings. accept first checks those values with
 * OutputSettingsProblem and then stores them through Save; if either gives a message, it is shown
 * in red and the dialog stays open.
 */
#include "OutputsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <csignal>

#include "CheckOutputs.h"

namespace {

// Gives the line edit its parent, object name and placeholder text.
QLineEdit* Edit(QWidget* Parent, const char* Name, const QString& Text,
                const QString& Placeholder = {}) {
    auto* E = new QLineEdit(Text, Parent);
    E->setObjectName(QLatin1String(Name));
    E->setPlaceholderText(Placeholder);
    E->setMinimumWidth(300); // the placeholder path whole
    return E;
}

} // namespace

TOutputsDialog::TOutputsDialog(const TOutputSettings& Settings, const QString& PasswordPlace,
                               QWidget* Parent)
    : QDialog(Parent) {
    setObjectName(QStringLiteral("FormOutputs"));
    setWindowTitle(QStringLiteral("Izvoz podataka nakon provjere"));

    auto* Metrics = new QGroupBox(QStringLiteral(" Prometheus (node_exporter) "), this);
    auto* MetricsForm = new QFormLayout(Metrics);
    EditMetricsFile = Edit(Metrics, "EditMetricsFile", Settings.MetricsFile, ExampleMetricsFile());
    EditMetricsFile->setToolTip(
        QStringLiteral("Puni put datoteke s nastavkom .prom u postojećoj mapi koju čita "
                       "node_exporter (--collector.textfile.directory); vidi kavrilo-check(1). "
                       "Prazno: bez datoteke."));
    MetricsForm->addRow(QStringLiteral("&Datoteka metrika:"), EditMetricsFile);
    CheckMetricsAccountLabel =
        new QCheckBox(QStringLiteral("&Korisničko ime kao oznaka metrika"), Metrics);
    CheckMetricsAccountLabel->setObjectName(QStringLiteral("CheckMetricsAccountLabel"));
    CheckMetricsAccountLabel->setChecked(Settings.MetricsAccountLabel);
    MetricsForm->addRow(CheckMetricsAccountLabel);

    auto* Mqtt = new QGroupBox(QStringLiteral(" MQTT (Home Assistant) "), this);
    auto* MqttForm = new QFormLayout(Mqtt);
    EditMqttAddress = Edit(Mqtt, "EditMqttAddress", Settings.MqttAddress,
                           QStringLiteral("mqtts://računalo:8883"));
    EditMqttAddress->setToolTip(QStringLiteral("mqtt://računalo:port ili mqtts://računalo:port. "
                                               "Prazno: bez objave."));
    EditMqttUser = Edit(Mqtt, "EditMqttUser", Settings.MqttUser);
    EditMqttPassword = Edit(Mqtt, "EditMqttPassword", Settings.MqttPassword);
    EditMqttPassword->setEchoMode(QLineEdit::Password);
    EditMqttCAFile = Edit(Mqtt, "EditMqttCAFile", Settings.MqttCAFile,
                          QStringLiteral("CA posrednika (PEM), za mqtts"));
    MqttForm->addRow(QStringLiteral("&Posrednik:"), EditMqttAddress);
    MqttForm->addRow(QStringLiteral("K&orisnik:"), EditMqttUser);
    MqttForm->addRow(QStringLiteral("&Lozinka:"), EditMqttPassword);
    MqttForm->addRow(QStringLiteral("&CA datoteka:"), EditMqttCAFile);
    auto* Place = new QLabel(PasswordPlace, Mqtt);
    Place->setObjectName(QStringLiteral("LabelMqttPasswordPlace"));
    Place->setWordWrap(true);
    // The line about where the password is kept is hidden when no place is given.
    Place->setVisible(!PasswordPlace.isEmpty());
    MqttForm->addRow(Place);

    auto* Panels = new QGroupBox(QStringLiteral(" Ploča (waybar, i3blocks) "), this);
    auto* PanelsForm = new QFormLayout(Panels);
    SpinPanelSignal = new QSpinBox(Panels);
    SpinPanelSignal->setObjectName(QStringLiteral("SpinPanelSignal"));
    // The value is an offset from SIGRTMIN: 8 means SIGRTMIN+8, and 0 shows the special text
    // meaning no signal.
    SpinPanelSignal->setRange(0, SIGRTMAX - SIGRTMIN);
    SpinPanelSignal->setPrefix(QStringLiteral("SIGRTMIN+"));
    SpinPanelSignal->setSpecialValueText(QStringLiteral("bez signala"));
    SpinPanelSignal->setValue(Settings.PanelSignal);
    SpinPanelSignal->setToolTip(
        QStringLiteral("Nakon svake provjere ploča se osvježi odmah: isti broj kao \"signal\" "
                       "modula u waybaru ili bloka u i3blocksu."));
    EditPanelProcesses =
        Edit(Panels, "EditPanelProcesses", Settings.PanelProcesses, DefaultPanelProcesses);
    EditPanelProcesses->setToolTip(
        QStringLiteral("Imena procesa ploča, odvojena razmakom. Signal dobivaju samo ti procesi "
                       "ovog korisnika, i samo ako ga primaju."));
    PanelsForm->addRow(QStringLiteral("&Signal:"), SpinPanelSignal);
    PanelsForm->addRow(QStringLiteral("P&rocesi:"), EditPanelProcesses);

    LabelError = new QLabel(this);
    LabelError->setObjectName(QStringLiteral("LabelOutputsError"));
    LabelError->setWordWrap(true);
    LabelError->setStyleSheet(QStringLiteral("color: #a00000"));
    // Hidden until accept has a problem to report.
    LabelError->hide();

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("U redu"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Odustani"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &TOutputsDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TOutputsDialog::reject);

    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Metrics);
    Layout->addWidget(Mqtt);
    Layout->addWidget(Panels);
    Layout->addWidget(LabelError);
    Layout->addWidget(Buttons);
    // With a fixed size constraint, the dialog grows to fit when the error label appears.
    Layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Text fields are trimmed, but the password is kept as typed so spaces belong to it; the process
// list is simplified, so "  waybar   i3blocks " becomes "waybar i3blocks".
TOutputSettings TOutputsDialog::Settings() const {
    TOutputSettings S;
    S.MetricsFile = EditMetricsFile->text().trimmed();
    S.MetricsAccountLabel = CheckMetricsAccountLabel->isChecked();
    S.MqttAddress = EditMqttAddress->text().trimmed();
    S.MqttUser = EditMqttUser->text().trimmed();
    S.MqttPassword = EditMqttPassword->text();
    S.MqttCAFile = EditMqttCAFile->text().trimmed();
    S.PanelSignal = SpinPanelSignal->value();
    S.PanelProcesses = EditPanelProcesses->text().simplified();
    return S;
}

void TOutputsDialog::accept() {
    const TOutputSettings New = Settings();
    QString Problem = OutputSettingsProblem(New);
    // Save is called only for settings that pass the check; without a Save, settings that pass
    // simply close the dialog.
    if (Problem.isEmpty() && Save)
        Problem = Save(New);
    if (!Problem.isEmpty()) {
        LabelError->setText(Problem);
        LabelError->show();
        return;
    }
    QDialog::accept();
}

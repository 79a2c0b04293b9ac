#pragma once
// The outputs' settings in a small dialog opened from the settings page: the metrics file for
// Prometheus, the MQTT broker for Home Assistant and the panels' signal. It stores them itself
// on OK.

#include <QDialog>

#include <functional>

#include "OutputSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TOutputsDialog : public QDialog {
    Q_OBJECT
public:
    // PasswordPlace: where the broker's password is kept now, for the line below it.
    TOutputsDialog(const TOutputSettings& Settings, const QString& PasswordPlace,
                   QWidget* Parent = nullptr);

    TOutputSettings Settings() const;
    // Stores what OK accepts; empty on success, else why: the dialog then stays open.
    std::function<QString(const TOutputSettings&)> Save;

    void accept() override;

private:
    QLineEdit* EditMetricsFile = nullptr;
    QCheckBox* CheckMetricsAccountLabel = nullptr;
    QLineEdit* EditMqttAddress = nullptr;
    QLineEdit* EditMqttUser = nullptr;
    QLineEdit* EditMqttPassword = nullptr;
    QLineEdit* EditMqttCAFile = nullptr;
    QSpinBox* SpinPanelSignal = nullptr;
    QLineEdit* EditPanelProcesses = nullptr;
    QLabel* LabelError = nullptr;
};

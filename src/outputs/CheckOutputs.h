#pragma once
// The outputs the settings name, for one check's figures: the metrics file, then MQTT.

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

#include "MonthFigures.h"
#include "MqttPublisher.h"
#include "OutputSettings.h"

bool OutputsWanted(const TOutputSettings& Settings);

// A metrics file the user can write without root: under the home's state folder, where the
// user's own node_exporter can read it (the system's cannot enter a home folder of mode 0700).
QString ExampleMetricsFile();

// For the settings dialog: why the settings cannot work (a metrics file without its full
// path, a broker address that is not mqtt:// or mqtts://), or empty.
QString OutputSettingsProblem(const TOutputSettings& Settings);

// Runs each output that is set; one failing never stops the other. Blocks for up to the MQTT
// timeout: never call it on the GUI thread. Their errors joined by "; ", empty when all went
// well. MQTT takes off the broker the devices of earlier publications (remembered in
// HistoryFile, see MqttMemory.h) that neither Figures' account nor one of Settings.Accounts
// publishes under. The metrics file is written whole from Household, every account's figures
// (empty: Figures alone).
QString PublishOutputs(const TOutputSettings& Settings, const Figures::TMonthFigures& Figures,
                       const QString& HistoryFile, const std::function<bool()>& Cancelled = {},
                       std::chrono::milliseconds MqttTimeout = DefaultMqttTimeout,
                       const std::vector<Figures::TMonthFigures>& Household = {});

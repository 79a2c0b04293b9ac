#pragma once
// The account's figures in the Prometheus text exposition format, as node_exporter's textfile
// collector reads them. Pure: the same figures always give the same bytes.

#include <QByteArray>
#include <QStringList>

#include "MonthFigures.h"

// One family per figure with its HELP and TYPE lines; a figure that is not known is left out
// entirely. AccountLabel adds account="<name>" to every sample.
QByteArray MetricsText(const Figures::TMonthFigures& Figures, bool AccountLabel);

// Old, a metrics file this program wrote, with Figures' series in place of its account's
// earlier ones: the series of the accounts in Keep stay (each labelled account="<name>"), the
// rest go, and each family keeps one HELP and TYPE line, its samples in the order of Keep.
QByteArray MergedMetricsText(const QByteArray& Old, const Figures::TMonthFigures& Figures,
                             const QStringList& Keep);

#pragma once
// The account's figures in the Prometheus text exposition format, as node_exporter's textfile
// collector reads them. Pure: the same figures always give the same bytes.

#include <QByteArray>

#include <vector>

#include "MonthFigures.h"

// One family per figure with its HELP and TYPE lines; a figure that is not known is left out
// entirely. AccountLabel adds account="<name>" to every sample.
QByteArray MetricsText(const Figures::TMonthFigures& Figures, bool AccountLabel);

// Every account's figures in one text, each family once with one sample per account in the
// household's order; several accounts are always labelled account="<name>".
QByteArray MetricsText(const std::vector<Figures::TMonthFigures>& Household, bool AccountLabel);

#pragma once
// kavrilo-check's side of the history: the month's projection and the months of an account,
// with the tariff the program would price them by.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

#include "CheckOutcome.h"
#include "FurtherAccounts.h"
#include "MonthFigures.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

// The program whose tariff file this tool shares: `kavrilo` beside it in a build tree, and
// in the folder of programs when the tool is installed in the library-executable folder.
QString ProgramPathBesideTool();
// This tool's own file, with symbolic links resolved.
QString ThisTool();

// The chosen line speed and package looked up in FileName, or in the file the program
// finds when FileName is empty (a missing file there only leaves them unknown). Nothing and
// Error set when a named file cannot be read.
std::optional<TTariffChoice> LoadTariffChoice(const QString& FileName, const TAccountEntry& Account,
                                              QString& Error);
// The records of that file; false and Error set when a named file cannot be read.
bool LoadTariffs(const QString& FileName, TIniBandwidths& Bandwidths, TIniPackages& Packages,
                 QString& Error);

// The month's projection with the names --json gives it; null without one.
QJsonValue ProjectionJson(const Figures::TMonthFigures& F);

// The months of Account, newest first: as JSON objects, or as lines of text.
QJsonArray HistoryJson(const QString& Account, const TTariffChoice& Tariff, QString& Warning);
QStringList HistoryText(const QString& Account, const TTariffChoice& Tariff, QString& Warning);

// The months of Account, or with Days the present month's days, as CSV (see HistoryCsv.h).
QByteArray HistoryCsv(const QString& Account, const TTariffChoice& Tariff, bool Days,
                      QString& Warning);

// How far the projection was off on Account's complete months: every day's projection beside
// the month's end and the summary of days 5 to 25, as JSON, or the summary as a table.
QJsonObject BacktestJson(const QString& Account, QString& Warning);
QStringList BacktestText(const QString& Account, QString& Warning);

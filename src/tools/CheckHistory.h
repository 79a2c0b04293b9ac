#pragma once
// kavrilo-check's side of the history: recording a check, the month's projection and the
// months of an account, with the tariff the program would price them by.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

#include "AccountFigures.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

struct TTariffChoice {
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

// The chosen line speed and package looked up in FileName, or in the file the program
// finds when FileName is empty (a missing file there only leaves them unknown). Nothing and
// Error set when a named file cannot be read.
std::optional<TTariffChoice> LoadTariffChoice(const QString& FileName, const QString& Bandwidth,
                                              const QString& Package, QString& Error);

// Records Result (unless Record is false) and projects the month from the history with the
// check in it. Problems with the history go to Warning; the projection is made regardless.
History::TProjectionOutcome RecordAndProject(const TThreadResult& Result, const QString& Account,
                                             const QString& Portal, bool Record,
                                             const TTariffChoice& Tariff, QString& Warning);

// The figures the outputs report after Result, read from the history as RecordAndProject left it.
TAccountFigures FiguresAfterCheck(const TThreadResult& Result, const QString& Account,
                                  const History::TProjectionOutcome& Projection,
                                  const TTariffChoice& Tariff);

QJsonValue ProjectionJson(const History::TProjectionOutcome& Outcome, const TTariffChoice& Tariff);
QStringList ProjectionText(const History::TProjectionOutcome& Outcome, const TTariffChoice& Tariff);

// The months of Account, newest first: as JSON objects, or as lines of text.
QJsonArray HistoryJson(const QString& Account, const TTariffChoice& Tariff, QString& Warning);
QStringList HistoryText(const QString& Account, const TTariffChoice& Tariff, QString& Warning);

// How far the projection was off on Account's complete months: every day's projection beside
// the month's end and the summary of days 5 to 25, as JSON, or the summary as a table.
QJsonObject BacktestJson(const QString& Account, QString& Warning);
QStringList BacktestText(const QString& Account, QString& Warning);

#pragma once
// The metrics file for node_exporter's textfile collector: replaced whole after every check.
// Its folder is world-readable by design, so it holds figures only, never a password.

#include <QString>
#include <QStringList>

#include "MonthFigures.h"

class TMetricsFile {
public:
    // With several Accounts, each check replaces its own account's series only, labelled.
    TMetricsFile(QString FileName, bool AccountLabel, QStringList Accounts = {})
        : FileName(std::move(FileName)), AccountLabel(AccountLabel || Accounts.size() > 1),
          Accounts(std::move(Accounts)) {}

    // Writes a temporary file beside it (its name does not end in .prom, so the collector never
    // reads it half-written) and renames it over the old one, mode 0644. Empty on success,
    // else why, naming the file; the old file then stays as it was.
    QString Write(const Figures::TMonthFigures& Figures) const;

private:
    QString FileName;
    bool AccountLabel;
    QStringList Accounts;
};

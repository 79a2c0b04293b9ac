#pragma once
// The metrics file for node_exporter's textfile collector: replaced whole after every check.
// Its folder is world-readable by design, so it holds figures only, never a password.

#include <QString>
#include <QStringList>

#include <vector>

#include "MonthFigures.h"

class TMetricsFile {
public:
    TMetricsFile(QString FileName, bool AccountLabel)
        : FileName(std::move(FileName)), AccountLabel(AccountLabel) {}

    // The whole file from Household, every account's figures in order (labelled with their
    // account when there are several): never merged with the file's older self, so that two
    // processes writing at once each leave a complete file. Writes a temporary file beside it
    // (its name does not end in .prom, so the collector never reads it half-written) and
    // renames it over the old one, mode 0644; a symbolic link is followed to the file it
    // names. Empty on success, else why, naming the file; the old file then stays as it was.
    QString Write(const std::vector<Figures::TMonthFigures>& Household) const;
    QString Write(const Figures::TMonthFigures& Figures) const {
        return Write(std::vector{Figures});
    }

private:
    QString FileName;
    bool AccountLabel;
};

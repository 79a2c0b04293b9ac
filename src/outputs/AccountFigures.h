#pragma once
// What the outputs report about one account after a check: plain figures, composed by the
// caller from the history, so that every output says the same as the window.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

struct TAccountFigures {
    QString Account; // the portal user name as entered

    // The latest check, failed or not; none before the first one.
    std::optional<QDateTime> LastCheck; // when it ended
    bool LastCheckSuccess = false;
    QString LastError; // why it failed; empty when it succeeded

    // The latest successful check; none when there has been none. Its month's totals so far,
    // as the portal counted them at that check.
    std::optional<QDateTime> LastSuccess;
    double DownloadBytes = 0;
    double UploadBytes = 0;

    // The package's included traffic; none without a limit or with a package not on offer.
    std::optional<double> IncludedBytes;
    // The month's projection (none in its first day, and without a check this month).
    std::optional<double> MonthEndBytes;
    std::optional<double> MonthEndBill;     // kn; none without a known line speed and package
    std::optional<double> DailyBudgetBytes; // while under the included traffic

    std::int64_t ChecksRecorded = 0; // every check of the account in the history, failed too
};

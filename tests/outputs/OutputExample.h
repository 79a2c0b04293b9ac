#pragma once
// One month of one account, as the outputs' tests and the README show it: 300 MB used of
// 1024 MB, the latest check failed an hour after the latest success.

#include <QTimeZone>

#include "AccountFigures.h"

inline TAccountFigures ExampleFigures() {
    const QTimeZone Zagreb(3600);
    TAccountFigures F;
    F.Account = QStringLiteral("ivan.horvat");
    F.LastCheck = QDateTime::fromSecsSinceEpoch(1797318000, Zagreb);
    F.LastCheckSuccess = false;
    F.LastError = QStringLiteral("Nema veze s poslužiteljem.");
    F.LastSuccess = QDateTime::fromMSecsSinceEpoch(1797314400500, Zagreb);
    F.DownloadBytes = 250 * 1048576.0;
    F.UploadBytes = 50 * 1048576.0;
    F.IncludedBytes = 1024 * 1048576.0;
    F.MonthEndBytes = 609 * 1048576.0;
    F.MonthEndBill = 199;
    F.DailyBudgetBytes = 50 * 1048576.0;
    F.ChecksRecorded = 42;
    return F;
}

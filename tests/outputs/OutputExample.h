#pragma once
// One month of one account, as the outputs' tests and the README show it: 300 MB used of
// 1024 MB, the latest check failed an hour after the latest success, which keeps its figures
// (fresh: an hour old, stale after the default 6 hours).

#include <QTimeZone>

#include "MonthFigures.h"

inline Figures::TMonthFigures ExampleFigures() {
    const QTimeZone Zagreb(3600);
    Figures::TMonthFigures F;
    F.Account = QStringLiteral("ivan.horvat");
    F.Now = QDateTime::fromSecsSinceEpoch(1797318060, Zagreb);
    F.Month = QStringLiteral("2026-12");
    F.MonthStart = QDateTime(QDate(2026, 12, 1), QTime(0, 0), Zagreb);
    F.LastCheck = QDateTime::fromSecsSinceEpoch(1797318000, Zagreb);
    F.LastCheckSuccess = false;
    F.LastError = QStringLiteral("Nema veze s poslužiteljem.");
    F.LastSuccess = QDateTime::fromMSecsSinceEpoch(1797314400500, Zagreb);
    F.AgeSeconds = Figures::AgeSeconds(*F.LastSuccess, F.Now);
    F.Traffic = Figures::TTraffic{250, 50};
    F.Package = QStringLiteral("Mali 1 GB");
    F.IncludedMB = 1024;
    F.SharePercent = 300.0 / 1024 * 100;
    History::TProjection P;
    P.At = *F.LastSuccess;
    P.UsedMB = 300;
    P.MonthEndMB = 609;
    P.DailyBudgetMB = 50;
    F.Projection = {P, History::TNoProjection::None};
    F.MonthEndBill = 199;
    F.Class = Figures::TClass::Error;
    F.ChecksRecorded = 42;
    return F;
}

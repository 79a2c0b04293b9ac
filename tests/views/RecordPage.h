#pragma once
// The history page as the window composes it: from the account's record at a moment.

#include <QDateTime>
#include <QLocale>

#include "HistoryPage.h"
#include "MonthFigures.h"

namespace RecordPage {

// The month of Checks at Now; without Now, as it stood at its newest check.
inline Views::THistoryPageModel Page(const std::vector<History::TStoredCheck>& Checks,
                                     const std::vector<History::TMonthSummary>& Months,
                                     QDateTime Now, const TIniPackage& Package,
                                     const TIniBandwidth& Bandwidth, const QLocale& Locale) {
    if (!Now.isValid() && !Checks.empty())
        Now = Checks.back().EndedAt;
    History::TAccountRows Rows;
    Rows.Month = Checks;
    const Figures::TMonthFigures F =
        Figures::ComposeFigures({}, Rows, {Package, Bandwidth}, {}, Now);
    return Views::ComposeHistoryPage(F, Checks, Months, Now, Package, Bandwidth, Locale);
}

} // namespace RecordPage

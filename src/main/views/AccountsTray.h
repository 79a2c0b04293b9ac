#pragma once
// The one tray icon of several accounts: its gauge shows the account nearest its limit, its
// tooltip a line for each account.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "Locale.h"
#include "MonthFigures.h"
#include "ThreadResult.h"

namespace Views {

// The index of the highest share of its included traffic; the first when none is known.
std::size_t NearestLimit(const std::vector<std::optional<double>>& Shares);

// "ivan: 93 % · 960 MB", "ana: greška", or the account's message (a check running).
QString AccountTipLine(const QString& Account, const TThreadResult& Result, const QString& Message,
                       const Figures::TMonthFigures& Month,
                       const QLocale& Locale = KavriloLocale());

// The lines one under another within Length characters: when they do not fit, each is cut
// at a word to an equal share, so that every account keeps a line.
QString AccountsTooltip(const QStringList& Lines, qsizetype Length);

} // namespace Views

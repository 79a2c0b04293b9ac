#pragma once
// The one tray icon of several accounts: its gauge shows the account nearest its limit, its
// tooltip a line for each account; or an icon of each account's own, its tooltip the
// account's line above the time of its check.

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

// One account's line: "ivan: 93 % · 960 MB", "ana: greška · Pogrešna lozinka.", or the
// account's message (a check running). The detail is the first to go when lines do not fit.
struct TTipLine {
    QString Account;
    QString State;       // the share, what went wrong, or the message
    QString Detail;      // the month's traffic, or the error's text
    bool Failed = false; // the detail is an error's text
};

// Stopped: the account's automatic checks stopped after its failure.
TTipLine AccountTipLine(const QString& Account, const TThreadResult& Result, const QString& Message,
                        const Figures::TMonthFigures& Month, bool Stopped = false,
                        const QLocale& Locale = KavriloLocale());

// The lines one under another within Length characters. What goes when they do not fit:
// first the errors' texts, then every line's traffic, then the names are shortened alike (a name
// shorter than its share stays whole), and only when a name is down to a few letters are the states
// cut too.
QString AccountsTooltip(const std::vector<TTipLine>& Lines, qsizetype Length);

// An account's own icon: its line above the usual tooltip's last line (the time of the
// check), which is kept whole; a tooltip of one line (a message) gives the account's line
// alone.
QString OwnIconTooltip(const TTipLine& Line, const QString& UsualTip, qsizetype Length);

// The usual tooltip of an account whose automatic checks stopped: its first line and a note.
QString StoppedTooltip(const QString& UsualTip);

} // namespace Views

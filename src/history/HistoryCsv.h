#pragma once
// The history as comma-separated values for a spreadsheet (RFC 4180): a header line, then one
// line per row, oldest first; a field with a comma, a quote or a line break in quotes (its
// quotes doubled), lines ended by CR LF, numbers with a dot and no thousands separator, UTF-8.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "HistoryStore.h"
#include "MonthDays.h"

namespace History {

// Account,Month,DownloadMB,UploadMB,TotalMB,Bill,Checks: the month's traffic at its last
// successful check and Bill of it in kn (both empty without such a check, the bill also when
// Bill has none), and every check of the month.
QByteArray MonthsCsv(const QString& Account, const std::vector<TMonthSummary>& Months,
                     const std::function<std::optional<std::int64_t>(double Bytes)>& Bill);

// Account,Date,DayMB,TotalMB,Checks,Measured: the day's traffic and the month's total at its
// end (empty after the newest check), its successful checks, and 1 when one of them was that
// day, 0 when its traffic is its share of a gap between checks.
QByteArray DaysCsv(const QString& Account, const std::vector<TMonthDay>& Days);

QString CsvField(const QString& Text);

// The name offered for Account's days of Month: "kavrilo-ivan.horvat@example.com-2026-12.csv".
// The account's name is outside input to a path: every character but a letter, a digit and
// ".@-_+" becomes "_", so that no separator, control character or blank reaches the name.
QString DaysCsvFileName(const QString& Account, const QDate& Month);

} // namespace History

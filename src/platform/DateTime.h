#pragma once
// Local date-times as days since 30 December 1899, the fraction being the time of day.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "Locale.h"

using TDateTime = double;

TDateTime Now();
TDateTime ToTDateTime(const QDateTime& Local);
QDateTime ToQDateTime(TDateTime Value);

// Patterns: dd, mm (month), yyyy, yy, hh, nn (minutes), ss; ':' is the locale's time
// separator; every other character stands for itself.
QString FormatDateTime(const QString& Pattern, TDateTime Value,
                       const QLocale& Locale = KavriloLocale());

QChar TimeSeparator(const QLocale& Locale);

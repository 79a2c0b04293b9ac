#pragma once
// The locale whose separators format numbers, dates and times. It is the user's locale
// unless a test or tool pins another one.

#include <QLocale>

const QLocale& KavriloLocale();
void SetKavriloLocale(const QLocale& Locale);

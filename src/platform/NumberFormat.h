#pragma once
// Numbers by the display patterns "#,###,##0.00", "#,##0.00", "0.00", "0" and "#,##0.##": the
// digits after the point give the decimals ("0" always written, "#" only when not zero), a
// comma asks for thousands grouping; the locale gives the separators.

#include <QLocale>
#include <QString>

#include "Locale.h"

QString FormatFloat(const QString& Pattern, double Value, const QLocale& Locale = KavriloLocale());

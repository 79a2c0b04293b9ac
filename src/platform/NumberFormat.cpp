#include "NumberFormat.h"

#include <cmath>

QString FormatFloat(const QString& Pattern, double Value, const QLocale& Locale) {
    const qsizetype Point = Pattern.indexOf('.');
    const int Decimals = Point < 0 ? 0 : static_cast<int>(Pattern.size() - Point - 1);
    const bool Grouped = Pattern.contains(',');

    // Half away from zero, and no "-0,00" for a value that rounds to nothing.
    const double Scale = std::pow(10.0, Decimals);
    double Rounded = std::round(Value * Scale) / Scale;
    if (Rounded == 0.0)
        Rounded = 0.0;

    QLocale L = Locale;
    L.setNumberOptions(Grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return L.toString(Rounded, 'f', Decimals);
}

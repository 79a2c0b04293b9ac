#include "NumberFormat.h"

#include <cmath>

QString FormatFloat(const QString& Pattern, double Value, const QLocale& Locale) {
    const qsizetype Point = Pattern.indexOf('.');
    const QString Fraction = Point < 0 ? QString() : Pattern.mid(Point + 1);
    const auto Decimals = static_cast<int>(Fraction.size());
    const auto Required = static_cast<int>(Fraction.count(QLatin1Char('0')));
    const bool Grouped = Pattern.contains(',');

    // Half away from zero, on the decimal digits asked for rather than on the binary value's
    // shortest form, and no "-0,00" for a value that rounds to nothing.
    const double Scale = std::pow(10.0, Decimals);
    double Rounded = std::round(Value * Scale) / Scale;
    if (Rounded == 0.0)
        Rounded = 0.0;

    QLocale L = Locale;
    L.setNumberOptions(Grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString Text = L.toString(Rounded, 'f', Decimals);
    // Optional decimals that are zero go, and the point with them when none is left.
    for (int Optional = Decimals - Required; Optional > 0 && Text.endsWith(QLatin1Char('0'));
         --Optional)
        Text.chop(1);
    if (Decimals > 0 && Text.endsWith(L.decimalPoint()))
        Text.chop(L.decimalPoint().size());
    return Text;
}

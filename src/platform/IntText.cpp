/*
 * Parses the shared integer syntax by hand: blanks, a sign, a base prefix, then digits. Any other
 * character gives Default.
 */
#include "IntText.h"

#include <QString>

#include <limits>

std::int32_t TextToIntDef(QStringView Text, std::int32_t Default) {
    auto S = Text;
    // Only spaces are skipped, and only in front: "12 " gives Default.
    while (!S.isEmpty() && S.front() == QLatin1Char(' '))
        S = S.sliced(1);
    bool Negative = false;
    if (!S.isEmpty() && (S.front() == QLatin1Char('-') || S.front() == QLatin1Char('+'))) {
        Negative = S.front() == QLatin1Char('-');
        S = S.sliced(1);
    }
    int Base = 10;
    if (S.startsWith(QLatin1Char('$'))) {
        Base = 16;
        S = S.sliced(1);
    } else if (S.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        Base = 16;
        S = S.sliced(2);
    }
    // A bare prefix such as "$" or "0x" leaves no digits and gives Default.
    if (S.isEmpty() || (Base == 16 && S.size() > 8))
        return Default;
    quint64 Magnitude = 0;
    for (QChar C : S) {
        const char16_t U = C.unicode();
        const int Digit = U >= u'0' && U <= u'9'                 ? U - u'0'
                          : Base == 16 && U >= u'a' && U <= u'f' ? U - u'a' + 10
                          : Base == 16 && U >= u'A' && U <= u'F' ? U - u'A' + 10
                                                                 : -1;
        if (Digit < 0)
            return Default;
        Magnitude = Magnitude * Base + Digit;
        // One past INT32_MAX is allowed for "-2147483648". The check after each digit also keeps
        // the next multiply far from 64-bit overflow.
        if (Base == 10 && Magnitude > quint64{std::numeric_limits<std::int32_t>::max()} + 1)
            return Default;
    }
    // "2147483648" without a minus gives Default.
    if (Base == 10 && !Negative && Magnitude > quint64{std::numeric_limits<std::int32_t>::max()})
        return Default;
    // Negation works on the 32 bits: "-2147483648" gives 0x80000000, INT_MIN, and "-$1" gives
    // 0xFFFFFFFF, which is -1.
    const auto Bits = static_cast<std::uint32_t>(Negative ? 0 - Magnitude : Magnitude);
    return static_cast<std::int32_t>(Bits);
}

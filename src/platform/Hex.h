#pragma once
// Hexadecimal digits as the stored settings and the scrambled account write them.

#include <QChar>

#include <optional>

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; nothing for any other character.
inline std::optional<int> HexDigitValue(QChar C) {
    const char16_t U = C.unicode();
    if (U >= u'0' && U <= u'9')
        return U - u'0';
    if (U >= u'a' && U <= u'f')
        return U - u'a' + 10;
    if (U >= u'A' && U <= u'F')
        return U - u'A' + 10;
    return std::nullopt;
}

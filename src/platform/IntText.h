#pragma once
// The one reading of an integer written as text, shared by the settings file and the tariff
// file: a stored value must mean the same number in both.

#include <QStringView>

#include <cstdint>

// A signed 32-bit number after optional leading blanks and an optional sign: decimal, or
// hexadecimal after "$", "0x" or "0X" with at most eight digits taken as the 32 bits written
// ("$FFFFFFFF" is -1, as dword:ffffffff is). Anything else, a decimal number out of range
// included, gives Default.
std::int32_t TextToIntDef(QStringView Text, std::int32_t Default);

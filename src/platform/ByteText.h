#pragma once
// Single-byte text as the portal and the stored account hold it.

#include <QByteArrayView>

// Without leading and trailing blanks and control characters (every byte of 32 or less).
inline QByteArrayView TrimControls(QByteArrayView Text) {
    const auto Blank = [](char C) { return static_cast<unsigned char>(C) <= 32; };
    while (!Text.isEmpty() && Blank(Text.front()))
        Text = Text.sliced(1);
    while (!Text.isEmpty() && Blank(Text.back()))
        Text.chop(1);
    return Text;
}

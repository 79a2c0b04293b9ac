#pragma once
// The account name and password in plain form, or mixed into two halves of one hex text for
// the settings store; neither half can be decoded alone.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct TDataPair {
    QString First;  // user name, or the first half of the stored form
    QString Second; // password, or the second half of the stored form
    bool operator==(const TDataPair&) const = default;
};

// Build settings (KAVRILO_SCRAMBLE_KEY, KAVRILO_SCRAMBLE_MASK); stored texts only decode under
// the values they were encoded with.
extern const QByteArray ScrambleKey;
extern const std::uint8_t ScrambleMask;

// Each plain text holds at most this many Windows-1250 bytes in the stored form.
constexpr int MaxDataPairText = 127;

// Draws the random key byte and the two filler digits anew at every call. Gives two empty
// texts for an empty pair, for texts longer than MaxDataPairText and for texts with a
// character that Windows-1250 cannot hold.
TDataPair EncodeDataPair(const TDataPair& Plain);
// The same with the random parts given: Key 1..254, the filler digits 0..14.
TDataPair EncodeDataPair(const TDataPair& Plain, std::uint8_t Key, std::uint8_t FillFirst,
                         std::uint8_t FillSecond);
// Two empty texts when the stored form does not decode.
TDataPair DecodeDataPair(const TDataPair& Stored);

// One text with no partner (the broker's password), of any characters and length: its UTF-8
// bytes mixed as a pair's are, after a random key byte, in one hex value that starts with
// ScrambledTextMarker, which no half of a stored pair does. Empty for an empty text.
inline constexpr QChar ScrambledTextMarker = u'*';
QString EncodeScrambledText(const QString& Plain);
QString EncodeScrambledText(const QString& Plain, std::uint8_t Key);
// Nothing when Stored is not of that form; empty when it is and does not decode.
std::optional<QString> DecodeScrambledText(const QString& Stored);

/*
 * Turns a pair of short texts into two hex strings and back, and one text into a marked hex string
 * and back. Each byte is XORed with one derived from the compiled-in key, the mask, the byte's
 * 1-based position and a per-value key byte chosen at random. EncodeDataPair interleaves the two
 * Cp1250 texts, frames the hex with the key's two digits and splits it into halves, each ending in
 * a filler digit; DecodeDataPair undoes these steps. The scrambled-text pair does the same to
 * UTF-8, storing the key as a leading byte.
 */
#include "DataPair.h"

#include "ByteText.h"
#include "Cp1250.h"
#include "Hex.h"

#include <QRandomGenerator>

#include <algorithm>

const QByteArray ScrambleKey = QByteArrayLiteral(KAVRILO_SCRAMBLE_KEY);
const std::uint8_t ScrambleMask = KAVRILO_SCRAMBLE_MASK;
// sizeof counts the terminating NUL, so 14 means 13 characters.
static_assert(sizeof(KAVRILO_SCRAMBLE_KEY) == 14, "KAVRILO_SCRAMBLE_KEY must have 13 characters");
static_assert(KAVRILO_SCRAMBLE_MASK >= 0 && KAVRILO_SCRAMBLE_MASK <= 255,
              "KAVRILO_SCRAMBLE_MASK must fit in one byte");

namespace {

constexpr char Digits[] = "0123456789ABCDEF";

// i counts from 1, as the stored form is defined.
int KeyByte(qsizetype i) {
    // Cycles through the key's 13 bytes, so position 14 uses the first one again.
    return static_cast<uchar>(ScrambleKey[(i - 1) % ScrambleKey.size()]);
}

// What the I-th byte is mixed with under Key.
int MixByte(qsizetype i, int Key) {
    return KeyByte(i) ^ ScrambleMask ^ static_cast<int>(i) ^ Key;
}

std::optional<int> HexPair(QChar High, QChar Low) {
    const auto H = HexDigitValue(High);
    const auto L = HexDigitValue(Low);
    if (!H || !L)
        return std::nullopt;
    return *H * 16 + *L;
}

} // namespace

TDataPair EncodeDataPair(const TDataPair& Plain, std::uint8_t Key, std::uint8_t FillFirst,
                         std::uint8_t FillSecond) {
    QByteArray A = ToCp1250(Plain.First);
    QByteArray B = ToCp1250(Plain.Second);
    // Any refused input yields an empty pair.
    if (A.size() > MaxDataPairText || B.size() > MaxDataPairText || !IsCp1250Text(Plain.First) ||
        !IsCp1250Text(Plain.Second) || Key == 0 || Key == 255 || FillFirst > 14 || FillSecond > 14)
        return {};
    const qsizetype L = std::max(A.size(), B.size());
    if (L == 0)
        return {};
    // The shorter text is padded with spaces, so both contribute L bytes.
    A = A.leftJustified(L, ' ');
    B = B.leftJustified(L, ' ');

    QByteArray H;
    H.append(Digits[Key >> 4]);
    // Odd positions take A's bytes and even positions B's; e.g. A="ab" and B="c" (padded to "c ")
    // give the order a, c, b, space for i = 1..4.
    for (qsizetype i = 1; i <= 2 * L; ++i) {
        const QByteArray& Source = i % 2 ? A : B;
        const int T = static_cast<uchar>(Source[(i - 1) / 2]);
        const int E = T ^ MixByte(i, Key);
        H.append(Digits[E >> 4]);
        H.append(Digits[E & 15]);
    }
    H.append(Digits[Key & 15]);
    // H holds 4L+2 digits, always even, so the halves are equal; e.g. L=2 gives 10 digits, 5 per
    // half, before each half's filler.
    const qsizetype Half = H.size() / 2;
    return {QString::fromLatin1(H.left(Half) + Digits[FillFirst]),
            QString::fromLatin1(H.mid(Half) + Digits[FillSecond])};
}

TDataPair EncodeDataPair(const TDataPair& Plain) {
    auto* Random = QRandomGenerator::global();
    // bounded(1, 255) yields 1..254, avoiding the refused 0 and 255; bounded(15) yields fillers
    // 0..14.
    return EncodeDataPair(Plain, static_cast<std::uint8_t>(Random->bounded(1, 255)),
                          static_cast<std::uint8_t>(Random->bounded(15)),
                          static_cast<std::uint8_t>(Random->bounded(15)));
}

TDataPair DecodeDataPair(const TDataPair& Stored) {
    // The last character of each half is filler.
    const QString H = Stored.First.chopped(Stored.First.isEmpty() ? 0 : 1) +
                      Stored.Second.chopped(Stored.Second.isEmpty() ? 0 : 1);
    if (H.isEmpty())
        return {};
    // The key's high digit is the first character and its low digit the last, as EncodeDataPair
    // placed them.
    const auto Key = HexPair(H.front(), H.back());
    if (!Key)
        return {};
    const QString Body = H.size() > 2 ? H.mid(1, H.size() - 2) : QString();

    QByteArray T;
    // An odd digit count in the body leaves the last digit unused.
    for (qsizetype i = 1; i <= Body.size() / 2; ++i) {
        const auto E = HexPair(Body[2 * i - 2], Body[2 * i - 1]);
        if (!E)
            return {};
        T.append(static_cast<char>((*E ^ MixByte(i, *Key)) & 0xFF));
    }
    QByteArray A, B;
    // An odd byte count drops the last byte; an encoded pair always has an even count.
    for (qsizetype j = 0; j + 1 < T.size(); j += 2) {
        A.append(T[j]);
        B.append(T[j + 1]);
    }
    return {FromCp1250(TrimControls(A)), FromCp1250(TrimControls(B))};
}

QString EncodeScrambledText(const QString& Plain, std::uint8_t Key) {
    if (Plain.isEmpty())
        return {};
    QByteArray Mixed = Plain.toUtf8();
    for (qsizetype i = 1; i <= Mixed.size(); ++i)
        Mixed[i - 1] =
            static_cast<char>((static_cast<uchar>(Mixed[i - 1]) ^ MixByte(i, Key)) & 0xFF);
    // The key is stored as the first byte, followed by the mixed bytes, all as upper-case hex
    // after the marker.
    return ScrambledTextMarker +
           QString::fromLatin1((static_cast<char>(Key) + Mixed).toHex().toUpper());
}

QString EncodeScrambledText(const QString& Plain) {
    return EncodeScrambledText(
        Plain, static_cast<std::uint8_t>(QRandomGenerator::global()->bounded(1, 255)));
}

std::optional<QString> DecodeScrambledText(const QString& Stored) {
    if (!Stored.startsWith(ScrambledTextMarker))
        return std::nullopt;
    const QStringView Hex = QStringView(Stored).sliced(1);
    // A marked value too short for the key plus one byte, or with an odd digit count, gives an
    // empty text rather than nullopt.
    if (Hex.size() < 4 || Hex.size() % 2 != 0)
        return QString();
    QByteArray Plain;
    std::optional<int> Key;
    for (qsizetype j = 0; j < Hex.size(); j += 2) {
        const auto Byte = HexPair(Hex[j], Hex[j + 1]);
        if (!Byte)
            return QString();
        // The first byte is the key; each later byte is unmixed at position Plain.size()+1,
        // counting from 1 as encoding did.
        if (!Key)
            Key = *Byte;
        else
            Plain.append(static_cast<char>((*Byte ^ MixByte(Plain.size() + 1, *Key)) & 0xFF));
    }
    return QString::fromUtf8(Plain);
}

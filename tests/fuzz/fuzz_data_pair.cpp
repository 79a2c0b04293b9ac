// The stored account: two texts from the settings file, any characters. Also checks that every
// account that can be stored decodes back to itself.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "Cp1250.h"
#include "DataPair.h"
#include "FuzzCheck.h"

namespace {

bool IsBlankOrControl(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

bool Storable(QByteArrayView Text) {
    return Text.size() <= MaxDataPairText &&
           (Text.isEmpty() || (!IsBlankOrControl(Text.front()) && !IsBlankOrControl(Text.back())));
}

} // namespace

// The input is split at its first NUL into the two texts (UTF-8); the same two byte strings
// read as Windows-1250 form the plain pair, with three trailing bytes as the random parts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    QByteArrayView Input(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    if (Input.size() < 3)
        return 0;
    const auto Key = static_cast<std::uint8_t>(Input[Input.size() - 3]);
    const auto FillFirst = static_cast<std::uint8_t>(Input[Input.size() - 2]);
    const auto FillSecond = static_cast<std::uint8_t>(Input[Input.size() - 1]);
    Input.chop(3);
    const qsizetype Nul = Input.indexOf('\0');
    const QByteArrayView First = Nul < 0 ? Input : Input.first(Nul);
    const QByteArrayView Second = Nul < 0 ? QByteArrayView() : Input.sliced(Nul + 1);

    const TDataPair Decoded = DecodeDataPair({QString::fromUtf8(First), QString::fromUtf8(Second)});
    const auto Roundtrip = [](const TDataPair& Pair) {
        return ToCp1250(Pair.First).size() <= MaxDataPairText &&
               ToCp1250(Pair.Second).size() <= MaxDataPairText;
    };
    if (!Decoded.First.isEmpty() || !Decoded.Second.isEmpty()) {
        if (Roundtrip(Decoded))
            FUZZ_CHECK(DecodeDataPair(EncodeDataPair(Decoded, 0x5A, 3, 11)) == Decoded);
    }

    if (!Storable(First) || !Storable(Second) || (First.isEmpty() && Second.isEmpty()))
        return 0;
    const TDataPair Plain{FromCp1250(First), FromCp1250(Second)};
    const TDataPair Stored = EncodeDataPair(Plain, Key, FillFirst, FillSecond);
    if (Key == 0 || Key == 255 || FillFirst > 14 || FillSecond > 14) {
        FUZZ_CHECK(Stored == TDataPair{});
        return 0;
    }
    FUZZ_CHECK(DecodeDataPair(Stored) == Plain);
    return 0;
}

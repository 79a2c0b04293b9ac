// The tariff file: any bytes, Windows-1250 or UTF-8, read into line speeds and packages.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzCheck.h"
#include "IniReader.h"
#include "IntText.h"
#include "UnitIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArrayView Bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    LoadIniBytes(Bytes, Bandwidths, Packages);
    const auto Sections = ParseIniText(DecodeIniBytes(Bytes));
    FUZZ_CHECK(Bandwidths.size() + Packages.size() <= Sections.size());
    for (const auto& Package : Packages)
        FUZZ_CHECK(Package.Valid);

    // Every integer the file could hold reads back as itself, in decimal and in hex.
    if (Size >= 4) {
        std::int32_t Number = 0;
        std::memcpy(&Number, Data, sizeof Number);
        FUZZ_CHECK(TextToIntDef(QString::number(Number), 7) == Number);
        const QString Hex = (Number < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) +
                            QString::number(std::abs(static_cast<std::int64_t>(Number)), 16);
        FUZZ_CHECK(TextToIntDef(Hex, 7) == Number);
    }
    return 0;
}

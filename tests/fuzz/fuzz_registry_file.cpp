// The settings file: any bytes. What it reads must write back to a file that reads the same.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const auto Document = ParseRegFile(Bytes);
    if (!Document)
        return 0;
    const QByteArray Written = FormatRegFile(*Document);
    const auto Reread = ParseRegFile(Written);
    FUZZ_CHECK(Reread.has_value());
    FUZZ_CHECK(*Reread == *Document);
    FUZZ_CHECK(FormatRegFile(*Reread) == Written);
    return 0;
}

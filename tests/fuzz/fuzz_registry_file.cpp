// The settings file: any bytes. What it reads must write back to a file that reads the same,
// with no line to skip.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const auto Document = ParseRegFile(Bytes);
    if (!Document)
        return 0;
    const QByteArray Written = FormatRegFile(*Document);
    std::vector<int> Skipped;
    const auto Reread = ParseRegFile(Written, &Skipped);
    FUZZ_CHECK(Reread.has_value());
    FUZZ_CHECK(Skipped.empty());
    FUZZ_CHECK(*Reread == *Document);
    FUZZ_CHECK(FormatRegFile(*Reread) == Written);
    return 0;
}

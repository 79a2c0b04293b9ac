// The connection listing as the portal sent it: line ends normalised, parsed and summed.

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "UnitThreadKavrilo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray Listing = NormaliseTextDump(
        QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
    TTextDumpLines Lines;
    try {
        Lines = ParseTextDump(Listing);
    } catch (const ETextDumpError& Error) {
        FUZZ_CHECK(*Error.what() != '\0');
        return 0;
    }
    // Every line after the header ends in a line break or the end of the text.
    FUZZ_CHECK(static_cast<qsizetype>(Lines.size()) <= Listing.count('\n') + Listing.count('\r'));
    // The text columns view the listing's own bytes.
    const auto InListing = [&Listing](QByteArrayView Column) {
        return Column.isEmpty() || (Column.data() >= Listing.constData() &&
                                    Column.data() + Column.size() <= Listing.constEnd());
    };
    for (const auto& Line : Lines)
        FUZZ_CHECK(InListing(Line.Column1Text) && InListing(Line.Column2Text) &&
                   InListing(Line.RestText));
    TThreadResult Result;
    SumTextDump(Lines, Result);
    FUZZ_CHECK(Result.ConnectionCount == static_cast<std::int32_t>(Lines.size()));
    // A result summed again holds the same totals, not twice them.
    TThreadResult Again = Result;
    SumTextDump(Lines, Again);
    FUZZ_CHECK(Again.OnlineSeconds == Result.OnlineSeconds);
    FUZZ_CHECK(Again.DownloadBytes == Result.DownloadBytes);
    for (const auto& Line : Lines)
        FUZZ_CHECK(std::isfinite(Line.DownloadBytes) && std::isfinite(Line.UploadBytes));
    return 0;
}

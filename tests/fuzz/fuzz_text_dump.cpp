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
    // What the parser lets through is a byte count a double holds exactly and no negative
    // duration, so the totals stay finite and summing never fails.
    for (const auto& Line : Lines)
        FUZZ_CHECK(Line.DownloadBytes >= 0 && Line.DownloadBytes <= MaxLineBytes &&
                   Line.UploadBytes >= 0 && Line.UploadBytes <= MaxLineBytes &&
                   Line.DurationSeconds >= 0);
    TThreadResult Result;
    try {
        SumTextDump(Lines, Result);
    } catch (const ETextDumpError&) {
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(std::isfinite(Result.DownloadBytes) && std::isfinite(Result.UploadBytes) &&
               std::isfinite(Result.OnlineSeconds));
    FUZZ_CHECK(Result.ConnectionCount == static_cast<std::int32_t>(Lines.size()));
    // A result summed again holds the same totals, not twice them.
    TThreadResult Again = Result;
    SumTextDump(Lines, Again);
    FUZZ_CHECK(Again.OnlineSeconds == Result.OnlineSeconds);
    FUZZ_CHECK(Again.DownloadBytes == Result.DownloadBytes);
    FUZZ_CHECK(Again.UploadBytes == Result.UploadBytes);
    return 0;
}

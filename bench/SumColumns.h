#pragma once
// A totals-only pass over a listing: columns 3 to 5 of every line after the header, with no
// copies and no per-line objects. A prototype for measuring what such a parse would gain.

#include <charconv>
#include <cstring>
#include <string_view>

namespace BenchListing {

struct TTotals {
    double Down = 0, Up = 0;
    long long Seconds = 0, Lines = 0;
};

// False on a line whose columns 3 to 5 are not numbers.
inline bool SumColumns(std::string_view Text, TTotals& Out) {
    if (Text.empty()) // an empty file maps to no address at all
        return true;
    const char* P = Text.data();
    const char* const End = P + Text.size();
    P = static_cast<const char*>(std::memchr(P, '\n', Text.size()));
    if (P == nullptr)
        return true;
    ++P;
    while (P < End) {
        const char* LineEnd = static_cast<const char*>(std::memchr(P, '\n', End - P));
        if (LineEnd == nullptr)
            LineEnd = End;
        const char* Column = P;
        for (int Skip = 0; Skip < 2 && Column != nullptr; ++Skip) {
            Column = static_cast<const char*>(std::memchr(Column, '\t', LineEnd - Column));
            Column = Column != nullptr ? Column + 1 : nullptr;
        }
        if (Column != nullptr) {
            double Down = 0, Up = 0;
            long long Seconds = 0;
            auto R = std::from_chars(Column, LineEnd, Down);
            if (R.ec != std::errc() || R.ptr == LineEnd || *R.ptr != '\t')
                return false;
            R = std::from_chars(R.ptr + 1, LineEnd, Up);
            if (R.ec != std::errc() || R.ptr == LineEnd || *R.ptr != '\t')
                return false;
            const auto S = std::from_chars(R.ptr + 1, LineEnd, Seconds);
            if (S.ec != std::errc())
                return false;
            Out.Down += Down;
            Out.Up += Up;
            Out.Seconds += Seconds;
            ++Out.Lines;
        }
        P = LineEnd + 1;
    }
    return true;
}

} // namespace BenchListing

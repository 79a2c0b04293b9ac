#pragma once
// A month-style connection listing of about Bytes bytes, the same bytes for the same seed on
// every machine: the engine's raw output is used, never a library distribution, whose
// results differ between standard libraries. Windows-1250 header, CR LF line ends.

#include <cstdint>
#include <random>
#include <string>

namespace BenchListing {

inline std::string TwoDigits(std::uint64_t Value) {
    return std::string(1, static_cast<char>('0' + Value / 10 % 10)) +
           static_cast<char>('0' + Value % 10);
}

inline std::string Stamp(std::uint64_t SecondOfMonth) {
    return TwoDigits(SecondOfMonth / 86400 + 1) + ".05.2026 " +
           TwoDigits(SecondOfMonth / 3600 % 24) + ":" + TwoDigits(SecondOfMonth / 60 % 60) + ":" +
           TwoDigits(SecondOfMonth % 60);
}

// Bytes with two decimals, as the portal writes fractional kilobyte counts.
inline std::string Amount(std::uint64_t Hundredths) {
    return std::to_string(Hundredths / 100) + "." + TwoDigits(Hundredths % 100);
}

inline std::string Make(std::uint64_t Bytes, std::uint64_t Seed) {
    std::mt19937_64 Random(Seed);
    std::string Text = "Po\xE8"
                       "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\r\n";
    const char* const Notes[] = {"", "", "", "noc", "vikend", "ADSL 2048/384"};
    while (Text.size() < Bytes) {
        const std::uint64_t Start = Random() % (30U * 86400U);
        const std::uint64_t Duration = Random() % 14400U;
        std::string Line = Stamp(Start) + "\t" + Stamp(Start + Duration) + "\t" +
                           Amount(Random() % 5'000'000'000U) + "\t" +
                           Amount(Random() % 500'000'000U) + "\t" + std::to_string(Duration) +
                           "\t" + Notes[Random() % 6] + "\r\n";
        if (Text.size() + Line.size() > Bytes)
            break;
        Text += Line;
    }
    return Text;
}

} // namespace BenchListing

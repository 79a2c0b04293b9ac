// Writes a month-style connection listing of about the given size to standard output, the
// same bytes for the same seed on every machine: the engine's raw output is used, never a
// library distribution, whose results differ between standard libraries.
// Usage: kavrilo_bench_listing [BYTES [SEED]]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string TwoDigits(std::uint64_t Value) {
    return std::string(1, static_cast<char>('0' + Value / 10 % 10)) +
           static_cast<char>('0' + Value % 10);
}

std::string Stamp(std::uint64_t SecondOfMonth) {
    const std::uint64_t Day = SecondOfMonth / 86400 + 1;
    const std::uint64_t Hour = SecondOfMonth / 3600 % 24;
    const std::uint64_t Minute = SecondOfMonth / 60 % 60;
    const std::uint64_t Second = SecondOfMonth % 60;
    return TwoDigits(Day) + ".05.2026 " + TwoDigits(Hour) + ":" + TwoDigits(Minute) + ":" +
           TwoDigits(Second);
}

// Bytes with two decimals, as the portal writes fractional kilobyte counts.
std::string Amount(std::uint64_t Hundredths) {
    return std::to_string(Hundredths / 100) + "." + TwoDigits(Hundredths % 100);
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t Bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 16U << 20U;
    const std::uint64_t Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20260501U;
    std::mt19937_64 Random(Seed);
    // Windows-1250 header (0xE8 is the small c with caron), CR LF line ends.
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
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() ? 0 : 1;
}

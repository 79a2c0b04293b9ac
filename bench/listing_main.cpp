// Writes the benchmark listing to standard output.
// Usage: kavrilo_bench_listing [BYTES [SEED]]

#include <cstdio>
#include <cstdlib>

#include "ListingGenerator.h"

int main(int argc, char** argv) {
    const std::uint64_t Bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 16U << 20U;
    const std::uint64_t Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20260501U;
    const std::string Text = BenchListing::Make(Bytes, Seed);
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() ? 0 : 1;
}

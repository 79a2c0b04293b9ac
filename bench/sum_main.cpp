// The lean end of the parsing comparison: a process that maps a listing and sums it in one
// pass, without Qt. Not the program; it shows what a totals-only parse could reach.
// Usage: kavrilo_bench_sum FILE; prints "lines down up seconds" like the awk peer.

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SumColumns.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kavrilo_bench_sum FILE\n", stderr);
        return 2;
    }
    const int Fd = open(argv[1], O_RDONLY);
    struct stat Info {};
    if (Fd < 0 || fstat(Fd, &Info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto Size = static_cast<std::size_t>(Info.st_size);
    void* Map = Size > 0 ? mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0) : nullptr;
    close(Fd);
    if (Map == MAP_FAILED) {
        std::perror(argv[1]);
        return 1;
    }
    BenchListing::TTotals Totals;
    const bool Ok = SumColumns({static_cast<const char*>(Map), Size}, Totals);
    if (Map != nullptr)
        munmap(Map, Size);
    if (!Ok) {
        std::fputs("kavrilo_bench_sum: a line does not convert\n", stderr);
        return 1;
    }
    std::printf("%lld %.6f %.6f %lld\n", Totals.Lines, Totals.Down, Totals.Up, Totals.Seconds);
    return 0;
}

// What the totals of a 16 MiB listing cost today (every line kept with its texts decoded),
// against one pass that only sums: the estimate of what a totals-only parse would gain.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "ListingGenerator.h"
#include "UnitThreadKavrilo.h"

namespace {

const std::string& Listing() {
    static const std::string Text = BenchListing::Make(16U << 20U, 20260501U);
    return Text;
}

struct TTotals {
    double Down = 0, Up = 0;
    long long Seconds = 0, Lines = 0;
};

// Columns 3 to 5 of every line after the header, no copies; false on a bad line.
bool SumColumns(std::string_view Text, TTotals& Out) {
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
            if (R.ec != std::errc() || *R.ptr != '\t')
                return false;
            R = std::from_chars(R.ptr + 1, LineEnd, Up);
            if (R.ec != std::errc() || *R.ptr != '\t')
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

void BM_KeepEveryLine(benchmark::State& State) {
    const QByteArray Text = QByteArray::fromStdString(Listing());
    for (auto _ : State) {
        TThreadResult Result;
        SumTextDump(ParseTextDump(NormaliseTextDump(Text)), Result);
        benchmark::DoNotOptimize(Result.DownloadBytes);
    }
    State.SetBytesProcessed(State.iterations() * Text.size());
}
BENCHMARK(BM_KeepEveryLine)->Unit(benchmark::kMillisecond);

void BM_SumOnly(benchmark::State& State) {
    const std::string& Text = Listing();
    for (auto _ : State) {
        TTotals Totals;
        if (!SumColumns(Text, Totals))
            State.SkipWithError("bad line");
        benchmark::DoNotOptimize(Totals);
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(BM_SumOnly)->Unit(benchmark::kMillisecond);

// Both ways must agree, or the comparison means nothing.
void BM_SameTotals(benchmark::State& State) {
    TThreadResult Result;
    SumTextDump(ParseTextDump(NormaliseTextDump(QByteArray::fromStdString(Listing()))), Result);
    TTotals Totals;
    SumColumns(Listing(), Totals);
    if (Totals.Down != Result.DownloadBytes || Totals.Up != Result.UploadBytes ||
        Totals.Seconds != Result.OnlineSeconds || Totals.Lines != Result.ConnectionCount)
        State.SkipWithError("the totals differ");
    for (auto _ : State)
        benchmark::DoNotOptimize(Totals);
}
BENCHMARK(BM_SameTotals)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

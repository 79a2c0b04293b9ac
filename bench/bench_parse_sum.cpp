// What the totals of a 16 MiB listing cost today (every line kept with its texts decoded),
// against one pass that only sums: the estimate of what a totals-only parse would gain.

#include <benchmark/benchmark.h>

#include "ListingGenerator.h"
#include "SumColumns.h"
#include "UnitThreadKavrilo.h"

namespace {

using BenchListing::SumColumns;
using BenchListing::TTotals;

const std::string& Listing() {
    static const std::string Text = BenchListing::Make(16U << 20U, 20260501U);
    return Text;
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

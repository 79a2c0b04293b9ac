// Throughput of the listing parser and the page field extraction, in bytes per second.
// Run: build-<dir>/bench/bench_worker

#include <benchmark/benchmark.h>

#include "UnitThreadKavrilo.h"

namespace {

// About 16 MiB of listing, the most a check accepts, with LF line ends as the portal may send.
QByteArray MakeListing() {
    QByteArray Text = "Po\xE8"
                      "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n";
    int Line = 0;
    while (Text.size() < 16 * 1024 * 1024) {
        Text += "01.05.2026 08:00:00\t01.05.2026 09:00:00\t" +
                QByteArray::number(123456789 + Line) + "\t" +
                QByteArray::number(1234567.5 + Line, 'f', 1) + "\t" +
                QByteArray::number(Line % 86400) + "\tADSL\n";
        ++Line;
    }
    return Text;
}

// A 100 KiB page of table rows with the wanted row at the end.
QByteArray MakePage() {
    QByteArray Page = "<html><body><table>\r\n";
    while (Page.size() < 100 * 1024)
        Page += "<tr><td class=\"l\">Stavka:</td><td><b> vrijednost </b></td></tr>\r\n";
    Page += "<tr><td>IP adresa:</td><td><b> 10.1.2.3 </b> :: <a href=x>info</a></td></tr>\r\n"
            "</table></body></html>\r\n";
    return Page;
}

void BM_ParseAndSumListing(benchmark::State& State) {
    const QByteArray Listing = MakeListing();
    for (auto _ : State) {
        TThreadResult Result;
        SumTextDump(ParseTextDump(NormaliseTextDump(Listing)), Result);
        benchmark::DoNotOptimize(Result.DownloadBytes);
    }
    State.SetBytesProcessed(State.iterations() * Listing.size());
}
BENCHMARK(BM_ParseAndSumListing)->Unit(benchmark::kMillisecond);

void BM_ExtractField(benchmark::State& State) {
    const QByteArray Page = MakePage();
    for (auto _ : State)
        benchmark::DoNotOptimize(TThreadKavrilo::ExtractField(Page, u"IP adresa:"));
    State.SetBytesProcessed(State.iterations() * Page.size());
}
BENCHMARK(BM_ExtractField)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

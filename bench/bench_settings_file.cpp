// Reading a hostile 2 MB settings file: value removals and key deletions among 30 000 values
// in one key. Each line must cost about the same however much the file already holds.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "Registry.h"

namespace {

QByteArray RemovalsFile() {
    QByteArray File = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\A]\r\n";
    constexpr int Values = 30000;
    for (int i = 0; i < Values; ++i)
        File += "\"v" + QByteArray::number(i) + "\"=dword:00000001\r\n";
    for (int i = 0; File.size() < 2 * 1024 * 1024; ++i)
        File += "\"v" + QByteArray::number(i % Values) +
                "\"=-\r\n[-HKEY_CURRENT_USER\\Software\\B]\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n";
    return File;
}

void BM_RemovalsAmongManyValues(benchmark::State& State) {
    const QByteArray File = RemovalsFile();
    for (auto _ : State) {
        const auto Document = ParseRegFile(File);
        if (!Document)
            State.SkipWithError("not read");
        benchmark::DoNotOptimize(Document);
    }
    State.SetBytesProcessed(State.iterations() * File.size());
}
BENCHMARK(BM_RemovalsAmongManyValues)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

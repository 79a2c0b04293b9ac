// The history's costs a user meets, each on an empty history and on ten years of a check
// every 15 minutes (350,400 rows): opening it, recording a finished check, what start-up
// reads (the newest 75 checks for the chart, the current month and the three before for the
// projection) and the past months' table. With `--fill FILE ROWS` it only writes such a
// history, for bench/run.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "HistoryStore.h"
#include "PastMonths.h"
#include "Projection.h"

namespace {

constexpr int TenYearsQuarterHourly = 350400;
const QString Account = QStringLiteral("ivan.horvat");

History::TCheckRecord CheckAt(const QDateTime& When, double MB) {
    History::TCheckRecord R;
    R.Account = Account;
    R.Portal = QStringLiteral("https://korisnici.kavrilo.hr");
    R.StartedAt = When.addSecs(-3);
    R.EndedAt = When;
    R.Success = true;
    R.DownloadBytes = MB * 0.8 * 1048576;
    R.UploadBytes = MB * 0.2 * 1048576;
    R.ConnectionCount = 40;
    R.OnlineSeconds = 86400;
    return R;
}

// Rows checks a quarter of an hour apart up to now, in one transaction with the table's own
// INSERT (the triggers count them as they would a script's rows).
void Fill(History::THistoryStore& Store, int Rows) {
    TDatabase& Db = *Store.Database();
    TTransaction Work(Db);
    TStatement Insert =
        Db.Prepare("INSERT INTO checks (account, portal, ended_at, success, download_bytes, "
                   "upload_bytes, connection_count, online_seconds) VALUES (?1, ?2, ?3, 1, ?4, "
                   "?5, 40, 0)");
    const QDateTime Now = QDateTime::currentDateTime();
    for (int Step = Rows; Step > 0; --Step) {
        const QDateTime When = Now.addSecs(-900LL * Step);
        const double MB = When.date().day() * 70.0 + When.time().hour() * 3.0;
        Insert.Bind(1, Account)
            .Bind(2, QStringLiteral("https://korisnici.kavrilo.hr"))
            .Bind(3, History::EndedAtText(When))
            .Bind(4, MB * 0.8 * 1048576)
            .Bind(5, MB * 0.2 * 1048576);
        Insert.Step();
        Insert.Reset();
    }
    Work.Commit();
}

struct THistoryFixture {
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<History::THistoryStore> Store;
    explicit THistoryFixture(int Rows) : File(Dir.filePath("history.sqlite3")) {
        Store = std::make_unique<History::THistoryStore>(File);
        Fill(*Store, Rows);
    }
};

// One history of each size for the whole run.
THistoryFixture& Fixture(int Rows) {
    static std::map<int, std::unique_ptr<THistoryFixture>> Made;
    auto& F = Made[Rows];
    if (!F)
        F = std::make_unique<THistoryFixture>(Rows);
    return *F;
}

void Sizes(benchmark::internal::Benchmark* B) {
    B->Arg(0)->Arg(TenYearsQuarterHourly);
}

// What every reader pays first: open, WAL and the schema's version.
void BM_Open(benchmark::State& State) {
    const QString File = Fixture(static_cast<int>(State.range(0))).File;
    for (auto _ : State) {
        History::THistoryStore Store(File);
        benchmark::DoNotOptimize(Store.CanWrite());
    }
}
BENCHMARK(BM_Open)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_RecordCheck(benchmark::State& State) {
    auto& Store = *Fixture(static_cast<int>(State.range(0))).Store;
    // Another account, so the reads below still see one check every 15 minutes.
    History::TCheckRecord Check = CheckAt(QDateTime::currentDateTime(), 1234.5);
    Check.Account = QStringLiteral("bench.record");
    for (auto _ : State)
        benchmark::DoNotOptimize(Store.Record(Check));
}
BENCHMARK(BM_RecordCheck)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_StartupRead(benchmark::State& State) {
    auto& Store = *Fixture(static_cast<int>(State.range(0))).Store;
    const QString Month = History::MonthKey(QDateTime::currentDateTime());
    for (auto _ : State) {
        auto Samples = Store.LastSuccessful(Account, 75);
        auto Checks = Store.MonthSuccessful(Account, Month);
        // The three months before give the projection's range.
        auto Outcome = History::ProjectMonth(Checks, 2048,
                                             History::EarlierMonthsChecks(Store, Account, Month));
        benchmark::DoNotOptimize(Samples);
        benchmark::DoNotOptimize(Outcome);
    }
}
BENCHMARK(BM_StartupRead)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The history window's line on the past year: twelve months projected at today's day.
void BM_PastYearAtDay(benchmark::State& State) {
    auto& Store = *Fixture(static_cast<int>(State.range(0))).Store;
    const QDateTime Now = QDateTime::currentDateTime();
    for (auto _ : State)
        benchmark::DoNotOptimize(History::PastYearAtDay(Store, Account, Now));
}
BENCHMARK(BM_PastYearAtDay)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The past months' table and the count of rows left out (history window, --history).
void BM_Months(benchmark::State& State) {
    auto& Store = *Fixture(static_cast<int>(State.range(0))).Store;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Store.Months(Account));
        benchmark::DoNotOptimize(Store.SkippedRows(Account));
    }
}
BENCHMARK(BM_Months)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--fill") {
        History::THistoryStore Store(QString::fromLocal8Bit(argv[2]));
        if (!Store.CanWrite())
            return 1;
        Fill(Store, std::atoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

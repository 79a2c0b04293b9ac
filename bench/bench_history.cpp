// The history's two costs a user meets: recording a finished check, and what start-up reads
// (the newest 75 checks for the chart, the current month and the three before for the
// projection), on a history of ten years of hourly checks.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

#include "HistoryStore.h"
#include "PastMonths.h"
#include "Projection.h"

namespace {

constexpr int TenYearsHourly = 87600;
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

// One history for the whole run, filled in one transaction with the table's own INSERT.
struct THistoryFixture {
    QTemporaryDir Dir;
    std::unique_ptr<History::THistoryStore> Store;
    THistoryFixture() {
        Store = std::make_unique<History::THistoryStore>(Dir.filePath("history.sqlite3"));
        TDatabase& Db = *Store->Database();
        TTransaction Work(Db);
        TStatement Insert =
            Db.Prepare("INSERT INTO checks (account, portal, ended_at, success, download_bytes, "
                       "upload_bytes, connection_count, online_seconds) VALUES (?1, ?2, ?3, 1, ?4, "
                       "?5, 40, 0)");
        const QDateTime Now = QDateTime::currentDateTime();
        for (int Hour = TenYearsHourly; Hour > 0; --Hour) {
            const QDateTime When = Now.addSecs(-3600LL * Hour);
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
};

THistoryFixture& Fixture() {
    static THistoryFixture F;
    return F;
}

void BM_RecordCheck(benchmark::State& State) {
    auto& Store = *Fixture().Store;
    // Another account, so the reads below still see ten years of one check an hour.
    History::TCheckRecord Check = CheckAt(QDateTime::currentDateTime(), 1234.5);
    Check.Account = QStringLiteral("bench.record");
    for (auto _ : State)
        benchmark::DoNotOptimize(Store.Record(Check));
}
BENCHMARK(BM_RecordCheck)->Unit(benchmark::kMicrosecond);

void BM_StartupRead(benchmark::State& State) {
    auto& Store = *Fixture().Store;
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
BENCHMARK(BM_StartupRead)->Unit(benchmark::kMicrosecond);

// The history window's line on the past year: twelve months projected at today's day.
void BM_PastYearAtDay(benchmark::State& State) {
    auto& Store = *Fixture().Store;
    const QDateTime Now = QDateTime::currentDateTime();
    for (auto _ : State)
        benchmark::DoNotOptimize(History::PastYearAtDay(Store, Account, Now));
}
BENCHMARK(BM_PastYearAtDay)->Unit(benchmark::kMillisecond);

// The past months' table (history window, kavrilo-check --history): every row of the account.
void BM_Months(benchmark::State& State) {
    auto& Store = *Fixture().Store;
    for (auto _ : State)
        benchmark::DoNotOptimize(Store.Months(Account));
}
BENCHMARK(BM_Months)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

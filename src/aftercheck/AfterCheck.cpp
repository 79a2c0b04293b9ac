#include "AfterCheck.h"

#include <algorithm>
#include <utility>

#include "CheckRecord.h"
#include "DateTime.h"
#include "HistoryAnnouncements.h"
#include "PastMonths.h"
#include "RunOutForecast.h"

TAfterCheck::TAfterCheck(QString HistoryFile, std::shared_ptr<TAnnouncementMemory> Memory)
    : History_(std::move(HistoryFile)), Given(std::move(Memory)),
      Outputs([this](const QString& Name, const QString& Error) {
          QMetaObject::invokeMethod(
              &Home,
              [this, Name, Error] {
                  if (OutputFailed)
                      OutputFailed(Name, Error);
              },
              Qt::QueuedConnection);
      }) {
    // The outputs count what the history holds: they wait for the check to be written, and
    // a history another process holds delays them this long at most.
    Outputs.BeforePublish = [this] {
        constexpr std::chrono::seconds HeldHistoryWait{2};
        History_.Writer().Finish(std::chrono::steady_clock::now() + HeldHistoryWait);
    };
}

TAfterCheck::~TAfterCheck() = default;

void TAfterCheck::AddOutput(std::unique_ptr<TCheckOutput> Output) {
    Outputs.Add(std::move(Output));
}

TCheckOutcome TAfterCheck::Run(const TCheckFacts& Facts) {
    const History::TCheckRecord Check = CheckRecordOf(Facts.Result, Facts.Account, Facts.Portal);
    if (Facts.Record)
        History_.Record(Check);
    if (Facts.Log)
        WriteCheckLog(*Facts.Log, LogDescription(Facts.Account, Facts.Result));
    TCheckOutcome Outcome{Facts.Result,
                          Facts.Account,
                          Facts.Portal,
                          Facts.Tariff,
                          Check.EndedAt,
                          History_.FileName(),
                          Project(Check, Facts.Tariff)};
    Outputs.Publish(Outcome);
    return Outcome;
}

// The check itself is always in its month, recorded or not, written yet or not.
History::TProjectionOutcome TAfterCheck::Project(const History::TCheckRecord& Check,
                                                 const TTariffChoice& Tariff) {
    if (!Check.Success)
        return {std::nullopt, History::TNoProjection::NoCheckThisMonth};
    const QString Key = History::MonthKey(Check.EndedAt);
    auto Month = History_.MonthSuccessful(Check.Account, Key);
    const History::TStoredCheck Own{Check.EndedAt.toLocalTime(), Check.DownloadBytes,
                                    Check.UploadBytes};
    const bool Found = std::any_of(Month.begin(), Month.end(), [&](const History::TStoredCheck& S) {
        return S.EndedAt.toSecsSinceEpoch() == Own.EndedAt.toSecsSinceEpoch() &&
               S.TotalBytes() == Own.TotalBytes();
    });
    if (!Found)
        Month.push_back(Own);
    return History::ProjectMonth(
        Month, Tariff.Package.Valid ? Tariff.Package.LimitBlock : 0,
        History::EarlierMonthsChecks(History_.Store(), Check.Account, Key));
}

TAnnouncementMemory& TAfterCheck::Memory() {
    if (Given)
        return *Given;
    if (!Remembered)
        Remembered = std::make_unique<THistoryAnnouncements>(History_);
    return *Remembered;
}

std::vector<TAnnouncement> TAfterCheck::Warnings(const TCheckOutcome& Outcome, int SharePercent,
                                                 int FailuresInRow) {
    TAnnouncementFacts Facts;
    Facts.Account = Outcome.Account;
    Facts.Result = Outcome.Result;
    Facts.Package = Outcome.Tariff.Package;
    Facts.SharePercent = SharePercent;
    Facts.FailuresInRow = FailuresInRow;
    try {
        if (Outcome.Result.ErrorText.isEmpty())
            Facts.RunOut = RunOutForecast(Outcome.Projection, Outcome.Tariff.Package,
                                          Outcome.Tariff.Bandwidth);
        return Announce(Facts, Memory());
    } catch (...) {
        return {};
    }
}

bool TAfterCheck::Finish(std::chrono::steady_clock::time_point Deadline) {
    const bool Written = History_.Writer().Finish(Deadline);
    return Outputs.Finish(Deadline) && Written;
}

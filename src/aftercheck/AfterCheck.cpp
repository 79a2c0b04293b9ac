/*
 * Run turns a finished check into a history record, queues it when asked to, writes the check log,
 * composes the month's figures and hands the outcome to the output queue. Warnings judges that
 * outcome against an announcement memory, either the one given or one made on first use over the
 * same history. Output errors raised on the queue's side are reposted to the Home object's thread,
 * so OutputFailed runs there. Finish waits for the history writer and the outputs against one
 * deadline.
 */
#include "AfterCheck.h"

#include <algorithm>
#include <utility>

#include "CheckRecord.h"
#include "DateTime.h"
#include "FigureTexts.h"
#include "HistoryAnnouncements.h"
#include "PastMonths.h"

// Name and Error are captured by value because the call is delivered later through the event loop.
// Home is declared before Outputs, so Home is destroyed after the queue.
TAfterCheck::TAfterCheck(QString HistoryFile, std::shared_ptr<TAnnouncementMemory> Memory)
    : History_(std::move(HistoryFile)), Given(std::move(Memory)),
      Outputs([this](const QString& Name, const QString& Error) {
          QMetaObject::invokeMethod(
              &Home,
              [this, Name, Error] {
                  // OutputFailed is checked at delivery time, so it may be set or cleared after
                  // construction.
                  if (OutputFailed)
                      OutputFailed(Name, Error);
              },
              Qt::QueuedConnection);
      }) {}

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
    TCheckOutcome Outcome{Facts.Result,        Facts.Account,        Facts.Portal,
                          Facts.Tariff,        Facts.Settings,       Check.EndedAt,
                          History_.FileName(), Compose(Check, Facts)};
    Outputs.Publish(Outcome);
    return Outcome;
}

// The month as the check ended, with the check in it: the reads include the checks still
// queued, and a check kept out of the history is added the same way.
Figures::TMonthFigures TAfterCheck::Compose(const History::TCheckRecord& Check,
                                            const TCheckFacts& Facts) {
    const QDateTime Now =
        Check.EndedAt.isValid() ? Check.EndedAt.toLocalTime() : QDateTime::currentDateTime();
    const QString Month = History::MonthKey(Now);
    History::TAccountRows Rows =
        History_.AccountRows(Check.Account, Month, History::ProjectionEarlierMonths);
    // A check kept out of the history is merged into the rows here, so the figures still include
    // it. A recorded one is already visible, because reads include queued checks.
    if (!Facts.Record)
        Rows = History::WithPending(std::move(Rows), {Check}, Check.Account, Month,
                                    History::ProjectionEarlierMonths);
    return Figures::ComposeFigures(Check.Account, Rows, Facts.Tariff, Facts.Settings, Now);
}

// The given memory always wins; otherwise one announcement memory over the history is made on
// first use and kept.
TAnnouncementMemory& TAfterCheck::Memory() {
    if (Given)
        return *Given;
    if (!Remembered)
        Remembered = std::make_unique<THistoryAnnouncements>(History_);
    return *Remembered;
}

std::vector<TAnnouncement> TAfterCheck::Warnings(const TCheckOutcome& Outcome, int FailuresInRow) {
    const Figures::TMonthFigures& F = Outcome.Figures;
    TAnnouncementFacts Facts;
    Facts.Account = Outcome.Account;
    Facts.Result = Outcome.Result;
    Facts.Package = Outcome.Tariff.Package;
    Facts.Month = F;
    Facts.FailuresInRow = FailuresInRow;
    Facts.SuspectReason = Figures::SuspectText(F);
    // Memory() is called inside the try, so a failure to create the memory also yields no warnings
    // instead of an exception.
    try {
        return Announce(Facts, Memory());
    } catch (...) {
        return {};
    }
}

bool TAfterCheck::FinishOutputs(std::chrono::steady_clock::time_point Deadline) {
    return Outputs.Finish(Deadline);
}

bool TAfterCheck::Finish(std::chrono::steady_clock::time_point Deadline) {
    // The history writer is finished first, and the outputs are still waited for even when it
    // timed out, because Written is computed before the call.
    const bool Written = History_.Writer().Finish(Deadline);
    return Outputs.Finish(Deadline) && Written;
}

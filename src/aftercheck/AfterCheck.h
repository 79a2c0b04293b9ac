#pragma once
// What follows a finished check, the same for the tray program and kavrilo-check: the record
// in the history (queued to its writer, never waited for), the check log, the month's
// projection with the check in it, the warnings, and the outputs. A program hands it the
// check and shows what comes back; a new output is one more TCheckOutput piece.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Announcements.h"
#include "CheckLog.h"
#include "CheckOutcome.h"
#include "HistoryAccess.h"
#include "OutputQueue.h"

class THistoryAnnouncements;

struct TCheckFacts {
    TThreadResult Result;
    QString Account;
    QString Portal;
    TTariffChoice Tariff;
    Figures::TFiguresSettings Settings; // the warning share and check interval of the moment
    bool Record = true;                 // false: the check stays out of the history
    std::optional<TCheckLogPlace> Log;  // the check log, when it is kept
};

class TAfterCheck {
public:
    // Memory: where the warnings are remembered; null: in the history's database.
    explicit TAfterCheck(QString HistoryFile,
                         std::shared_ptr<TAnnouncementMemory> Memory = nullptr);
    // Drops what Finish has not written.
    ~TAfterCheck();
    TAfterCheck(const TAfterCheck&) = delete;
    TAfterCheck& operator=(const TAfterCheck&) = delete;

    // Every read here includes the checks still waiting to be written.
    History::THistoryAccess& History() { return History_; }

    // From now on Output hears of every check.
    void AddOutput(std::unique_ptr<TCheckOutput> Output);
    // An output's error, delivered by the event loop of the thread that made this unit.
    std::function<void(const QString& Name, const QString& Error)> OutputFailed;

    TCheckOutcome Run(const TCheckFacts& Facts);
    // What the check gives the user to hear about, judged against what was said before.
    // Never throws: a warning is not worth losing a check over.
    std::vector<TAnnouncement> Warnings(const TCheckOutcome& Outcome, int FailuresInRow);

    // Waits until the history's writes and the outputs are done or Deadline passes; true
    // when nothing is left.
    bool Finish(std::chrono::steady_clock::time_point Deadline);
    // The outputs alone: true when every check handed over is published by Deadline.
    bool FinishOutputs(std::chrono::steady_clock::time_point Deadline);

private:
    Figures::TMonthFigures Compose(const History::TCheckRecord& Check, const TCheckFacts& Facts);
    TAnnouncementMemory& Memory();

    History::THistoryAccess History_;
    std::shared_ptr<TAnnouncementMemory> Given;
    std::unique_ptr<THistoryAnnouncements> Remembered;
    QObject Home; // lives on the creating thread, where output errors are delivered
    TOutputQueue Outputs;
};

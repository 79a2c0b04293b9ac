/*
 * Turns the result of each check into announcements. When no memory was given, Memory builds a
 * THistoryAnnouncements over the history panel's shared store on first use. After gathers the
 * account, result, tariff, warning share and failure count into facts, and adds a run-out forecast
 * only for a result without error. It then hands the facts to Announce, and any exception yields
 * no announcements.
 */
#include "CheckWarnings.h"

#include "HistoryAnnouncements.h"
#include "HistoryPanel.h"
#include "RunOutForecast.h"

TCheckWarnings::TCheckWarnings(THistoryPanel& History, std::shared_ptr<TAnnouncementMemory> Memory)
    : History(History), Given(std::move(Memory)) {}

TCheckWarnings::~TCheckWarnings() = default;

TAnnouncementMemory& TCheckWarnings::Memory() {
    if (Given)
        return *Given;
    // Built once and kept, so every later call shares the same memory.
    if (!Remembered)
        Remembered = std::make_unique<THistoryAnnouncements>(History.SharedStore());
    return *Remembered;
}

std::vector<TAnnouncement> TCheckWarnings::After(const TThreadResult& Result,
                                                 const TParamData& Params,
                                                 const TIniPackage& Package,
                                                 const TIniBandwidth& Bandwidth,
                                                 int FailuresInRow) {
    TAnnouncementFacts Facts;
    Facts.Account = Params.Username;
    Facts.Result = Result;
    Facts.Package = Package;
    Facts.SharePercent = Params.WarningShare;
    Facts.FailuresInRow = FailuresInRow;
    try {
        // A failed check has no figures to project, so it gets no forecast.
        if (Result.ErrorText.isEmpty())
            Facts.RunOut = RunOutForecast(
                History.MonthProjection(Params.Username, Package.LimitBlock, EndMoment(Result)),
                Package, Bandwidth);
        return Announce(Facts, Memory());
    } catch (...) {
        return {};
    }
}

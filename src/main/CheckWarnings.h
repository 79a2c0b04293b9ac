#pragma once
// What a finished check gives the user to hear about: its facts gathered from the result,
// the settings, the schedule and the month in the history, judged by the announcement rules
// against what was said before. Never throws: a warning is not worth losing a check over.

#include <memory>
#include <vector>

#include "Announcements.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"
#include "UnitParams.h"

class THistoryPanel;
class THistoryAnnouncements;

class TCheckWarnings {
public:
    // Memory: where the announcements are remembered; null: in the history's database,
    // opened when first needed.
    TCheckWarnings(THistoryPanel& History, std::shared_ptr<TAnnouncementMemory> Memory);
    ~TCheckWarnings();
    TCheckWarnings(const TCheckWarnings&) = delete;
    TCheckWarnings& operator=(const TCheckWarnings&) = delete;

    std::vector<TAnnouncement> After(const TThreadResult& Result, const TParamData& Params,
                                     const TIniPackage& Package, const TIniBandwidth& Bandwidth,
                                     int FailuresInRow);

private:
    TAnnouncementMemory& Memory();

    THistoryPanel& History;
    std::shared_ptr<TAnnouncementMemory> Given;
    std::unique_ptr<THistoryAnnouncements> Remembered;
};

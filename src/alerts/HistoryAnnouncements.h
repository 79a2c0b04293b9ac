#pragma once
// The announcement memory in the history database (table `announcements`, created by a
// migration step of the history store). What is remembered is known at once, for this run;
// its row is queued to the history's writer, so a busy database delays it and never the
// caller. Never throws: a database that cannot be read leaves a memory for this run only.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

#include "Announcements.h"
#include "HistoryAccess.h"

class THistoryAnnouncements : public TAnnouncementMemory {
public:
    explicit THistoryAnnouncements(const QString& FileName);
    // On the caller's history, so the database is opened and checked only once.
    explicit THistoryAnnouncements(History::THistoryAccess& Access);
    // Writes what is still queued, until Deadline; true when nothing is left.
    bool Finish(std::chrono::steady_clock::time_point Deadline);

    bool Persistent() { return Shared.Store().CanWrite(); }
    bool WasAnnounced(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;
    void Remember(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;

private:
    std::unique_ptr<History::THistoryAccess> Own;
    History::THistoryAccess& Shared;
    TMemoryAnnouncements Fallback;
};

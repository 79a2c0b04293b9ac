#pragma once
// The announcement memory in the history database (table `announcements`, created by a
// migration step of the history store), and the month's checks the forecast is made from.
// Never throws: a database that cannot be read or written leaves a memory for this run only.

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

#include "Announcements.h"
#include "HistoryStore.h"

class THistoryAnnouncements : public TAnnouncementMemory {
public:
    explicit THistoryAnnouncements(const QString& FileName);
    // On a store the caller keeps open, so the database is opened and checked only once.
    explicit THistoryAnnouncements(History::THistoryStore& Shared);

    bool Persistent() const { return Store.CanWrite(); }
    bool WasAnnounced(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;
    void Remember(const QString& Account, int YearMonth, TAnnouncementKind Kind) override;

private:
    std::unique_ptr<History::THistoryStore> Own;
    History::THistoryStore& Store;
    TMemoryAnnouncements Fallback;
};

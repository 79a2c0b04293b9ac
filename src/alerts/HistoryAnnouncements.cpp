/*
 * Remembers which announcements were made, per account, period and kind. Remember puts the entry
 * into the in-memory Fallback at once and queues an INSERT to the shared history writer.
 * WasAnnounced asks Fallback first and only then queries the table. The object either owns a
 * history access opened from a file name or borrows the caller's; Shared refers to whichever one
 * is in use.
 */
#include "HistoryAnnouncements.h"

#include "Projection.h"

namespace {

// "2026-12" for a month, "2026-12-17" for a day (a daily kind's period).
QString MonthText(int YearMonth) {
    // Seven or more digits are read as year, month and day: the last two digits become the day and
    // the rest is formatted as a month.
    if (YearMonth >= 1'000'000)
        return MonthText(YearMonth / 100) +
               QStringLiteral("-%1").arg(YearMonth % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2")
        .arg(YearMonth / 100, 4, 10, QLatin1Char('0'))
        .arg(YearMonth % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

THistoryAnnouncements::THistoryAnnouncements(const QString& FileName)
    : Own(std::make_unique<History::THistoryAccess>(FileName)), Shared(*Own) {}

THistoryAnnouncements::THistoryAnnouncements(History::THistoryAccess& Access) : Shared(Access) {}

bool THistoryAnnouncements::Finish(std::chrono::steady_clock::time_point Deadline) {
    return Shared.Writer().Finish(Deadline);
}

bool THistoryAnnouncements::WasAnnounced(const QString& Account, int YearMonth,
                                         TAnnouncementKind Kind) {
    // What this run remembered is answered even before its queued row is written, and when the
    // database cannot be read.
    if (Fallback.WasAnnounced(Account, YearMonth, Kind))
        return true;
    TDatabase* Db = Shared.Store().Database();
    if (Db == nullptr)
        return false;
    try {
        TStatement Query = Db->Prepare(
            "SELECT 1 FROM announcements WHERE account = ?1 AND month = ?2 AND kind = ?3");
        Query.Bind(1, Account).Bind(2, MonthText(YearMonth)).Bind(3, static_cast<int>(Kind));
        // Step returns true when a matching row exists.
        return Query.Step();
    } catch (const ESqliteError&) {
        return false;
    }
}

void THistoryAnnouncements::Remember(const QString& Account, int YearMonth,
                                     TAnnouncementKind Kind) {
    Fallback.Remember(Account, YearMonth, Kind);
    // The timestamp is taken at the call, not when the writer gets to the row.
    const QString At = History::EndedAtText(QDateTime::currentDateTime());
    // The lambda captures by value because it runs later on the writer. OR IGNORE skips a row that
    // conflicts with an existing one instead of failing.
    Shared.Write([=](History::THistoryStore& Store) {
        TStatement Insert = Store.Database()->Prepare(
            "INSERT OR IGNORE INTO announcements (account, month, kind, announced_at) "
            "VALUES (?1, ?2, ?3, ?4)");
        Insert.Bind(1, Account)
            .Bind(2, MonthText(YearMonth))
            .Bind(3, static_cast<int>(Kind))
            .Bind(4, At);
        Insert.Step();
    });
}

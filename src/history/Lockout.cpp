/*
 * Keeps one lockout row per account, holding the moment a refusal was seen. RecordRefusal inserts
 * the row or overwrites its moment, and ReleaseLockout deletes it; both hand their statement to
 * Access.Write instead of running it at once. RefusedAt reads straight from the store's connection
 * and gives none when there is no row, no database or an SQLite error. The ReleaseLockout taking a
 * file name opens its own access and waits up to Wait for the delete to land.
 */
#include "Lockout.h"

#include "HistoryStore.h"
#include "Sqlite.h"

namespace History {

std::optional<QDateTime> RefusedAt(THistoryAccess& Access, const QString& Account) {
    TDatabase* Db = Access.Store().Database();
    if (Db == nullptr)
        return std::nullopt;
    try {
        TStatement Query = Db->Prepare("SELECT refused_at FROM lockouts WHERE account = ?1");
        Query.Bind(1, Account);
        if (!Query.Step())
            return std::nullopt;
        const QDateTime At = QDateTime::fromString(Query.Text(0), Qt::ISODate);
        // A moment that does not read still stands for a refusal.
        return At.isValid() ? At : QDateTime::fromSecsSinceEpoch(0);
    } catch (const ESqliteError&) {
        return std::nullopt;
    }
}

void RecordRefusal(THistoryAccess& Access, const QString& Account, const QDateTime& At) {
    // Formatted before queuing, so the queued write carries only text and the account.
    const QString When = EndedAtText(At);
    Access.Write([Account, When](THistoryStore& Store) {
        TStatement Insert = Store.Database()->Prepare(
            "INSERT INTO lockouts (account, refused_at) VALUES (?1, ?2) "
            "ON CONFLICT (account) DO UPDATE SET refused_at = excluded.refused_at");
        Insert.Bind(1, Account).Bind(2, When);
        Insert.Step();
    });
}

void ReleaseLockout(THistoryAccess& Access, const QString& Account) {
    Access.Write([Account](THistoryStore& Store) {
        TStatement Delete = Store.Database()->Prepare("DELETE FROM lockouts WHERE account = ?1");
        Delete.Bind(1, Account);
        Delete.Step();
    });
}

bool ReleaseLockout(const QString& HistoryFile, const QString& Account,
                    std::chrono::milliseconds Wait) {
    THistoryAccess Access(HistoryFile);
    ReleaseLockout(Access, Account);
    // True only when the delete and anything queued before it are written before the deadline.
    return Access.Writer().Finish(std::chrono::steady_clock::now() + Wait);
}

} // namespace History

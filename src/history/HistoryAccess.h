#pragma once
// The history as one program uses it: reads on the caller's thread through a connection
// opened at first use, writes queued to the writer. Every read includes the checks still
// queued, so what follows a check sees it even while another process holds the database.

#include <QString>

#include <memory>
#include <vector>

#include "HistoryStore.h"
#include "HistoryWriter.h"

namespace History {

// The rows read from the file with the queued successful checks of Account (of Month, unless
// empty) added, oldest first.
std::vector<TStoredCheck> WithPending(std::vector<TStoredCheck> Stored,
                                      const std::vector<TCheckRecord>& Pending,
                                      const QString& Account, const QString& Month = {});
// The months read from the file with the queued checks of Account counted in, newest first.
std::vector<TMonthSummary> WithPending(std::vector<TMonthSummary> Months,
                                       const std::vector<TCheckRecord>& Pending,
                                       const QString& Account);

// Rows read from the file with the queued checks of Account added.
TAccountRows WithPending(TAccountRows Rows, const std::vector<TCheckRecord>& Pending,
                         const QString& Account, const QString& Month, int EarlierMonths);

class THistoryAccess {
public:
    explicit THistoryAccess(QString FileName);

    const QString& FileName() const { return FileName_; }
    // The readers' connection, opened at first use; for units with tables of their own.
    THistoryStore& Store();
    THistoryWriter& Writer() { return Writer_; }
    // Empty when all is well; otherwise the latest problem for the user.
    QString Message();

    // Queued to the writer. The file is opened here first, so that a damaged one is put aside
    // once, by this connection, and never by two at a time.
    void Record(const TCheckRecord& Check);
    void Write(TWrite Item);
    std::vector<TStoredCheck> LastSuccessful(const QString& Account, int Count);
    std::vector<TMonthSummary> Months(const QString& Account);
    // THistoryStore::AccountRows with the queued checks in it.
    TAccountRows AccountRows(const QString& Account, const QString& Month, int EarlierMonths);

private:
    QString FileName_;
    std::unique_ptr<THistoryStore> Opened;
    THistoryWriter Writer_;
};

} // namespace History

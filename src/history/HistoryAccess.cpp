/*
 * Makes reads of the history include checks still queued in the writer. Each WithPending overload
 * merges the queued records into what the store returned. THistoryAccess runs every read inside
 * the writer's ReadBeside, so the queue holds still while it is merged. The store is opened only
 * on first use, and a write first opens it, then queues the item.
 */
#include "HistoryAccess.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "PastMonths.h"
#include "Projection.h"

namespace History {

namespace {

// Only successful checks of this account with a valid end time are merged as stored checks.
bool Successful(const TCheckRecord& Check, const QString& Account) {
    return Check.Success && Check.Account == Account && Check.EndedAt.isValid();
}

} // namespace

std::vector<TStoredCheck> WithPending(std::vector<TStoredCheck> Stored,
                                      const std::vector<TCheckRecord>& Pending,
                                      const QString& Account, const QString& Month) {
    for (const TCheckRecord& Check : Pending)
        if (Successful(Check, Account) && (Month.isEmpty() || MonthKey(Check.EndedAt) == Month))
            Stored.push_back({Check.EndedAt.toLocalTime(), StoredBytes(Check.DownloadBytes),
                              StoredBytes(Check.UploadBytes)});
    // Stable and by whole seconds, so rows equal to the second keep their order, with file rows
    // ahead of queued ones.
    std::stable_sort(Stored.begin(), Stored.end(),
                     [](const TStoredCheck& A, const TStoredCheck& B) {
                         return A.EndedAt.toSecsSinceEpoch() < B.EndedAt.toSecsSinceEpoch();
                     });
    return Stored;
}

std::vector<TMonthSummary> WithPending(std::vector<TMonthSummary> Months,
                                       const std::vector<TCheckRecord>& Pending,
                                       const QString& Account) {
    for (const TCheckRecord& Check : Pending) {
        if (Check.Account != Account || !Check.EndedAt.isValid())
            continue;
        const QString Month = MonthKey(Check.EndedAt);
        auto Found = std::find_if(Months.begin(), Months.end(),
                                  [&](const TMonthSummary& M) { return M.Month == Month; });
        if (Found == Months.end())
            Found = Months.insert(Months.end(), TMonthSummary{Month, std::nullopt, 0});
        // Every queued check of the account counts, failed or not; a month the file lacks is added
        // with no traffic.
        ++Found->Checks;
        // Queued after what the file holds, so the month's latest traffic.
        if (Check.Success) {
            Found->DownloadBytes = StoredBytes(Check.DownloadBytes);
            Found->UploadBytes = StoredBytes(Check.UploadBytes);
            Found->TrafficBytes = Found->DownloadBytes + Found->UploadBytes;
        }
    }
    // Month keys compare as text, so descending order is newest first.
    std::sort(Months.begin(), Months.end(),
              [](const TMonthSummary& A, const TMonthSummary& B) { return A.Month > B.Month; });
    return Months;
}

TAccountRows WithPending(TAccountRows Rows, const std::vector<TCheckRecord>& Pending,
                         const QString& Account, const QString& Month, int EarlierMonths) {
    const std::vector<QString> Before = MonthsBefore(Month, EarlierMonths);
    for (const TCheckRecord& Check : Pending) {
        if (Check.Account != Account || !Check.EndedAt.isValid())
            continue;
        // Queued after what the file holds: the newest of each kind.
        Rows.LastCheck = Check;
        // Counted on only when the file gave a count to start from.
        if (Rows.ChecksRecorded)
            ++*Rows.ChecksRecorded;
        if (!Check.Success)
            continue;
        const TStoredCheck Stored{Check.EndedAt.toLocalTime(), StoredBytes(Check.DownloadBytes),
                                  StoredBytes(Check.UploadBytes)};
        Rows.LastSuccess = Stored;
        const QString Of = MonthKey(Check.EndedAt);
        // Checks of other months still update the latest check and success but join neither list.
        if (Of == Month)
            Rows.Month.push_back(Stored);
        else if (std::find(Before.begin(), Before.end(), Of) != Before.end())
            Rows.Earlier.push_back(Stored);
    }
    const auto ByTime = [](const TStoredCheck& A, const TStoredCheck& B) {
        return A.EndedAt.toSecsSinceEpoch() < B.EndedAt.toSecsSinceEpoch();
    };
    std::stable_sort(Rows.Month.begin(), Rows.Month.end(), ByTime);
    std::stable_sort(Rows.Earlier.begin(), Rows.Earlier.end(), ByTime);
    return Rows;
}

// Writer_ is declared after FileName_, so it is built from the name already moved in; reordering
// the members would hand it a string not yet constructed.
THistoryAccess::THistoryAccess(QString FileName)
    : FileName_(std::move(FileName)), Writer_(FileName_) {}

THistoryStore& THistoryAccess::Store() {
    if (!Opened)
        Opened = std::make_unique<THistoryStore>(FileName_);
    return *Opened;
}

void THistoryAccess::Record(const TCheckRecord& Check) {
    Store();
    Writer_.Record(Check);
}

void THistoryAccess::Write(TWrite Item) {
    Store();
    Writer_.Write(std::move(Item));
}

QString THistoryAccess::Message() {
    // A problem of the writer is reported ahead of the store's own message.
    const QString Written = Writer_.Problem();
    return Written.isEmpty() ? Store().Message() : Written;
}

std::vector<TStoredCheck> THistoryAccess::LastSuccessful(const QString& Account, int Count) {
    std::vector<TStoredCheck> Checks;
    Writer_.ReadBeside([&](const std::vector<TCheckRecord>& Pending) {
        Checks = WithPending(Store().LastSuccessful(Account, Count), Pending, Account);
    });
    // Store and queue together may give more than Count, so only the newest Count are kept: Count
    // 3 with three stored and one queued drops the oldest.
    if (Checks.size() > static_cast<std::size_t>(std::max(Count, 0)))
        Checks.erase(Checks.begin(), Checks.end() - Count);
    return Checks;
}

std::vector<TMonthSummary> THistoryAccess::Months(const QString& Account) {
    std::vector<TMonthSummary> Months;
    Writer_.ReadBeside([&](const std::vector<TCheckRecord>& Pending) {
        Months = WithPending(Store().Months(Account), Pending, Account);
    });
    return Months;
}

TAccountRows THistoryAccess::AccountRows(const QString& Account, const QString& Month,
                                         int EarlierMonths) {
    TAccountRows Rows;
    Writer_.ReadBeside([&](const std::vector<TCheckRecord>& Pending) {
        Rows = WithPending(Store().AccountRows(Account, Month, EarlierMonths), Pending, Account,
                           Month, EarlierMonths);
    });
    return Rows;
}

} // namespace History

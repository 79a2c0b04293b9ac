/*
 * Builds an account's output figures from the check just ended, the package, the projection and
 * the stored history. The check's time, success and error text always come from the check itself,
 * but its traffic is used only when it succeeded.
 */
#include "OutputFigures.h"

#include "CheckRecord.h"
#include "ProjectionReport.h"

TAccountFigures OutputFigures(const QString& Account, const TThreadResult& Last,
                              History::THistoryStore& Store,
                              const History::TProjectionOutcome& Projection,
                              const TIniPackage& Package, const TIniBandwidth& Bandwidth) {
    const History::TCheckRecord Check = CheckRecordOf(Last, Account, {});
    TAccountFigures F;
    F.Account = Account;
    F.LastCheck = Check.EndedAt;
    F.LastCheckSuccess = Check.Success;
    F.LastError = Check.ErrorText;
    if (Check.Success) {
        F.LastSuccess = Check.EndedAt;
        F.DownloadBytes = Check.DownloadBytes;
        F.UploadBytes = Check.UploadBytes;
    } else if (const auto Stored = Store.LastSuccessful(Account, 1); !Stored.empty()) {
        F.LastSuccess = Stored.back().EndedAt;
        F.DownloadBytes = Stored.back().DownloadBytes;
        F.UploadBytes = Stored.back().UploadBytes;
    }
    if (Package.Valid && Package.LimitBlock > 0)
        F.IncludedBytes = Package.LimitBlock * BytesPerMB;
    if (const auto& P = Projection.Projection) {
        F.MonthEndBytes = P->MonthEndMB * BytesPerMB;
        if (const auto Bill = Views::BillOfTraffic(*F.MonthEndBytes, Package, Bandwidth))
            F.MonthEndBill = static_cast<double>(*Bill);
        if (P->DailyBudgetMB)
            F.DailyBudgetBytes = *P->DailyBudgetMB * BytesPerMB;
    }
    // Sums every stored month, so the count includes Last only when the store already holds it.
    for (const History::TMonthSummary& Month : Store.Months(Account))
        F.ChecksRecorded += Month.Checks;
    return F;
}

#include "HistoryPanel.h"

#include <QDateTime>

#include <cmath>
#include <exception>

#include "DateTime.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "Views.h"

History::TCheckRecord CheckRecordOf(const TThreadResult& Result, const QString& Account,
                                    const QString& Portal) {
    History::TCheckRecord R;
    R.Account = Account;
    R.Portal = Portal;
    R.StartedAt = ToQDateTime(Result.StartTime);
    R.EndedAt = ToQDateTime(Result.EndTime);
    // A view tells a failure by its text; the history says so in one column.
    R.Success = Result.Success && Result.ErrorText.isEmpty();
    R.ErrorText = Result.ErrorText;
    R.DownloadBytes = Result.DownloadBytes;
    R.UploadBytes = Result.UploadBytes;
    R.ConnectionCount = Result.ConnectionCount;
    R.OnlineSeconds = std::isfinite(Result.OnlineSeconds)
                          ? static_cast<std::int64_t>(std::llround(Result.OnlineSeconds))
                          : 0;
    return R;
}

THistoryPanel::THistoryPanel(const QString& FileName)
    : Store(FileName), Message_(Store.Message()) {}

THistoryPanel::~THistoryPanel() = default;

void THistoryPanel::Record(const TThreadResult& Result, const QString& Account,
                           const QString& Portal) {
    QString Error;
    if (!Store.Record(CheckRecordOf(Result, Account, Portal), &Error))
        Message_ = Error;
}

void THistoryPanel::Restore(const QString& Account, TTrafficHistory& History) {
    History.fill(TTrafficSample{});
    if (Account.isEmpty())
        return;
    const auto Checks = Store.LastSuccessful(Account, TrafficHistoryLength);
    const std::size_t Offset = History.size() - Checks.size();
    for (std::size_t I = 0; I < Checks.size(); ++I)
        History[Offset + I] = TTrafficSample{Checks[I].UploadBytes, Checks[I].DownloadBytes};
}

std::vector<Views::TReportRun> THistoryPanel::ProjectionRuns(const QString& Account,
                                                             const TIniPackage& Package,
                                                             const TIniBandwidth& Bandwidth) {
    if (!Store.IsOpen() || Account.isEmpty())
        return {};
    const auto Month =
        Store.MonthSuccessful(Account, History::MonthKey(QDateTime::currentDateTime()));
    const auto Outcome =
        History::ProjectMonth(Month, Package.Valid ? Package.LimitBlock : 0);
    return Views::ProjectionRuns(Outcome, Package, Bandwidth);
}

#include "HistoryPanel.h"

#include <QDateTime>

#include <exception>

#include "CheckRecord.h"
#include "DateTime.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "Views.h"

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
    const auto Outcome = History::ProjectMonth(Month, Package.Valid ? Package.LimitBlock : 0);
    return Views::ProjectionRuns(Outcome, Package, Bandwidth);
}

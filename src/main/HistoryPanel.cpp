#include "HistoryPanel.h"

#include <QDateTime>

#include <exception>
#include <utility>

#include "CheckRecord.h"
#include "DateTime.h"
#include "HistoryPage.h"
#include "HistoryWindow.h"
#include "PastMonths.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "Views.h"

THistoryPanel::THistoryPanel(QString FileName) : FileName(std::move(FileName)) {}

THistoryPanel::~THistoryPanel() = default;

History::THistoryStore& THistoryPanel::Store() {
    if (!Opened) {
        Opened = std::make_unique<History::THistoryStore>(FileName);
        Message_ = Opened->Message();
    }
    return *Opened;
}

const QString& THistoryPanel::Message() {
    Store();
    return Message_;
}

void THistoryPanel::Record(const TThreadResult& Result, const QString& Account,
                           const QString& Portal) {
    QString Error;
    if (!Store().Record(CheckRecordOf(Result, Account, Portal), &Error))
        Message_ = Error;
}

void THistoryPanel::Restore(const QString& Account, TTrafficHistory& History) {
    History.fill(TTrafficSample{});
    if (Account.isEmpty())
        return;
    const auto Checks = Store().LastSuccessful(Account, TrafficHistoryLength);
    const std::size_t Offset = History.size() - Checks.size();
    for (std::size_t I = 0; I < Checks.size(); ++I)
        History[Offset + I] = TTrafficSample{Checks[I].UploadBytes, Checks[I].DownloadBytes};
}

std::optional<Views::TLastKnown> THistoryPanel::LastKnown(const QString& Account) {
    if (Account.isEmpty())
        return std::nullopt;
    const auto Checks = Store().LastSuccessful(Account, 1);
    if (Checks.empty())
        return std::nullopt;
    return Views::TLastKnown{Checks.back().TotalBytes() / BytesPerMB, Checks.back().EndedAt};
}

History::TProjectionOutcome THistoryPanel::MonthProjection(const QString& Account,
                                                           std::int32_t LimitBlock,
                                                           const QDateTime& At) {
    const QString Key = History::MonthKey(At);
    return History::ProjectMonth(Store().MonthSuccessful(Account, Key), LimitBlock,
                                 History::EarlierMonthsChecks(Store(), Account, Key));
}

std::vector<Views::TReportRun> THistoryPanel::ProjectionRuns(const QString& Account,
                                                             const TIniPackage& Package,
                                                             const TIniBandwidth& Bandwidth) {
    if (!Store().IsOpen() || Account.isEmpty())
        return {};
    const auto Outcome = MonthProjection(Account, Package.Valid ? Package.LimitBlock : 0,
                                         QDateTime::currentDateTime());
    return Views::ProjectionRuns(Outcome, Package, Bandwidth);
}

void THistoryPanel::CreateWindow() {
    Page = new THistoryWindow(Owner, [this] { DrawPage(); });
    Window_ = Page;
}

void THistoryPanel::ShowWindow() {
    if (Window_ == nullptr)
        CreateWindow();
    // Showing it composes the page; a window already shown is composed anew here.
    const bool WasVisible = Window_->isVisible();
    Window_->show();
    Window_->raise();
    Window_->activateWindow();
    if (WasVisible)
        DrawPage();
}

void THistoryPanel::Update(const QString& NewAccount, const TIniPackage& NewPackage,
                           const TIniBandwidth& NewBandwidth) {
    Account = NewAccount;
    Package = NewPackage;
    Bandwidth = NewBandwidth;
    if (Page != nullptr && Page->isVisible())
        DrawPage();
}

void THistoryPanel::DrawPage() {
    if (Page == nullptr)
        return;
    try {
        const QDateTime Now = QDateTime::currentDateTime();
        const QString Key = History::MonthKey(Now);
        const auto Month = Account.isEmpty() ? std::vector<History::TStoredCheck>{}
                                             : Store().MonthSuccessful(Account, Key);
        const auto Months =
            Account.isEmpty() ? std::vector<History::TMonthSummary>{} : Store().Months(Account);
        const auto Earlier = Account.isEmpty()
                                 ? std::vector<History::TStoredCheck>{}
                                 : History::EarlierMonthsChecks(Store(), Account, Key);
        Views::THistoryPageModel Model =
            Views::ComposeHistoryPage(Month, Earlier, Months, Now, Package, Bandwidth);
        if (!Account.isEmpty())
            Model.Accuracy = Views::PastAccuracyText(History::PastYearAtDay(Store(), Account, Now),
                                                     Now.date().day());
        if (!Message_.isEmpty())
            Model.Note = Message_ + QLatin1Char(' ') + Model.Note;
        Page->SetPage(std::move(Model));
    } catch (...) {
        // The page keeps its previous picture.
    }
}

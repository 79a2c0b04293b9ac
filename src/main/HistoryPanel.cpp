/*
 * Serves the window's history needs through one shared THistoryAccess. It refills the traffic
 * chart, composes the month's figures, and builds the page model for a THistoryWindow that is
 * created when first shown. Each read through Rows or Restore replaces SkippedNote, which Message
 * reports unless the access itself has a problem, so the note follows the most recent read. Update
 * stores the account and tariff that DrawPage reads later.
 */
#include "HistoryPanel.h"

#include <QDateTime>

#include <exception>
#include <utility>

#include "DateTime.h"
#include "HistoryPage.h"
#include "HistoryWindow.h"
#include "PastMonths.h"
#include "Projection.h"
#include "Views.h"

THistoryPanel::THistoryPanel(History::THistoryAccess& Access) : Shared(Access) {}

THistoryPanel::~THistoryPanel() = default;

// A problem with the file comes first; otherwise how many rows the reads left out.
QString THistoryPanel::Message() {
    const QString Problem = Shared.Message();
    return Problem.isEmpty() ? SkippedNote : Problem;
}

void THistoryPanel::Restore(const QString& Account, TTrafficHistory& Samples) {
    // Cleared first, so an empty account leaves every sample at zero.
    Samples.fill(TTrafficSample{});
    if (Account.isEmpty())
        return;
    const auto Checks = Shared.LastSuccessful(Account, TrafficHistoryLength);
    SkippedNote = History::SkippedRowsText(Shared.Store().SkippedRows(Account));
    // The checks fill the end of the array. With 10 slots and 3 checks, slots 7 to 9 get them and
    // slots 0 to 6 stay zero.
    const std::size_t Offset = Samples.size() - Checks.size();
    for (std::size_t I = 0; I < Checks.size(); ++I)
        Samples[Offset + I] = TTrafficSample{Checks[I].UploadBytes, Checks[I].DownloadBytes};
}

History::TAccountRows THistoryPanel::Rows(const QString& Account, const QDateTime& Now) {
    // An empty account returns no rows and leaves SkippedNote as it was.
    if (Account.isEmpty())
        return {};
    // Reads Now's month and the earlier months that the projection needs.
    History::TAccountRows Read =
        Shared.AccountRows(Account, History::MonthKey(Now), History::ProjectionEarlierMonths);
    SkippedNote = History::SkippedRowsText(Read.SkippedRows);
    return Read;
}

Figures::TMonthFigures THistoryPanel::MonthFigures(const QString& Account,
                                                   const Figures::TTariffChoice& Tariff,
                                                   const Figures::TFiguresSettings& Settings) {
    const QDateTime Now = QDateTime::currentDateTime();
    return Figures::ComposeFigures(Account, Rows(Account, Now), Tariff, Settings, Now);
}

void THistoryPanel::CreateWindow() {
    // The window calls back into DrawPage. Owner is taken as it stands at this moment, so a later
    // SetOwner does not move the window.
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
    // A hidden window is not redrawn here; ShowWindow draws it when it is shown.
    if (Page != nullptr && Page->isVisible())
        DrawPage();
}

// Reads the history and hands the window a new page; the window only redraws it on a resize.
void THistoryPanel::DrawPage() {
    if (Page == nullptr)
        return;
    try {
        const QDateTime Now = QDateTime::currentDateTime();
        const History::TAccountRows Read = Rows(Account, Now);
        const Figures::TMonthFigures F =
            Figures::ComposeFigures(Account, Read, {Package, Bandwidth}, {}, Now);
        // The past months and the accuracy text are read only when there is an account.
        const auto Months =
            Account.isEmpty() ? std::vector<History::TMonthSummary>{} : Shared.Months(Account);
        Views::THistoryPageModel Model =
            Views::ComposeHistoryPage(F, Read.Month, Months, Now, Package, Bandwidth);
        Model.Account = Account;
        if (!Account.isEmpty())
            Model.Accuracy = Views::PastAccuracyText(
                History::PastYearAtDay(Shared.Store(), Account, Now), Now.date().day());
        // The access's problem, or else the skipped-rows note, goes in front of the page's own
        // note.
        if (const QString Problem = Message(); !Problem.isEmpty())
            Model.Note = Problem + QLatin1Char(' ') + Model.Note;
        Page->SetPage(std::move(Model));
    } catch (...) {
        // The page keeps its previous picture.
    }
}

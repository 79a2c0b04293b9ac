#include "HistoryPanel.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "DateTime.h"
#include "HistoryPage.h"
#include "PastMonths.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "Views.h"

// A scroll area that asks for a new picture whenever it is shown or resized: read afresh when
// shown, only redrawn at its new width when resized.
class THistoryPage : public QScrollArea {
public:
    THistoryPage(QWidget* Parent, THistoryPanel& Panel)
        : QScrollArea(Parent), Panel(Panel), Picture(new QLabel) {
        setObjectName(QStringLiteral("ScrollHistory"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Picture->setObjectName(QStringLiteral("ImageHistory"));
        Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWidget(Picture);
        setWidgetResizable(false);
    }
    void Show(const QImage& Image) {
        Picture->setPixmap(QPixmap::fromImage(Image));
        Picture->resize(Image.size());
    }
    int PictureWidth() const { return viewport()->width(); }

protected:
    void showEvent(QShowEvent* Event) override {
        QScrollArea::showEvent(Event);
        Panel.DrawPage();
    }
    void resizeEvent(QResizeEvent* Event) override {
        QScrollArea::resizeEvent(Event);
        if (isVisible())
            Panel.Redraw();
    }

private:
    THistoryPanel& Panel;
    QLabel* Picture;
};

THistoryPanel::THistoryPanel(History::THistoryAccess& Access) : Shared(Access) {}

THistoryPanel::~THistoryPanel() = default;

// A problem with the file comes first; otherwise how many rows the reads left out.
QString THistoryPanel::Message() {
    const QString Problem = Shared.Message();
    return Problem.isEmpty() ? SkippedNote : Problem;
}

void THistoryPanel::Restore(const QString& Account, TTrafficHistory& Samples) {
    Samples.fill(TTrafficSample{});
    if (Account.isEmpty())
        return;
    const auto Checks = Shared.LastSuccessful(Account, TrafficHistoryLength);
    SkippedNote = History::SkippedRowsText(Shared.Store().SkippedRows(Account));
    const std::size_t Offset = Samples.size() - Checks.size();
    for (std::size_t I = 0; I < Checks.size(); ++I)
        Samples[Offset + I] = TTrafficSample{Checks[I].UploadBytes, Checks[I].DownloadBytes};
}

History::TProjectionOutcome THistoryPanel::MonthProjection(const QString& Account,
                                                           std::int32_t LimitBlock,
                                                           const QDateTime& At) {
    const QString Key = History::MonthKey(At);
    return History::ProjectMonth(Shared.MonthSuccessful(Account, Key), LimitBlock,
                                 History::EarlierMonthsChecks(Shared.Store(), Account, Key));
}

std::vector<Views::TReportRun> THistoryPanel::ProjectionRuns(const QString& Account,
                                                             const TIniPackage& Package,
                                                             const TIniBandwidth& Bandwidth) {
    if (!Shared.Store().IsOpen() || Account.isEmpty())
        return {};
    const auto Outcome = MonthProjection(Account, Package.Valid ? Package.LimitBlock : 0,
                                         QDateTime::currentDateTime());
    return Views::ProjectionRuns(Outcome, Package, Bandwidth);
}

void THistoryPanel::CreateWindow() {
    Window_ = new QWidget(Owner, Qt::Window);
    Window_->setObjectName(QStringLiteral("FormHistory"));
    Window_->setWindowTitle(QStringLiteral("Kavrilo - Povijest provjera"));
    auto* Layout = new QVBoxLayout(Window_);
    Layout->setContentsMargins(0, 0, 0, 0);
    Page = new THistoryPage(Window_, *this);
    Layout->addWidget(Page);
    // Room for the month's chart and a year of months without scrolling.
    Window_->resize(360, 520);
}

void THistoryPanel::ShowWindow() {
    if (Window_ == nullptr)
        CreateWindow();
    // A window that comes up reads the history as it is shown.
    const bool WasVisible = Page->isVisible();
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
                                             : Shared.MonthSuccessful(Account, Key);
        const auto Months =
            Account.isEmpty() ? std::vector<History::TMonthSummary>{} : Shared.Months(Account);
        const auto Earlier = Account.isEmpty()
                                 ? std::vector<History::TStoredCheck>{}
                                 : History::EarlierMonthsChecks(Shared.Store(), Account, Key);
        if (!Account.isEmpty())
            SkippedNote = History::SkippedRowsText(Shared.Store().SkippedRows(Account));
        Model = Views::ComposeHistoryPage(Month, Earlier, Months, Now, Package, Bandwidth);
        if (!Account.isEmpty())
            Model->Accuracy = Views::PastAccuracyText(
                History::PastYearAtDay(Shared.Store(), Account, Now), Now.date().day());
        if (const QString& Problem = Message(); !Problem.isEmpty())
            Model->Note = Problem + QLatin1Char(' ') + Model->Note;
    } catch (...) {
        // The page keeps its previous figures.
    }
    Paint();
}

void THistoryPanel::Redraw() {
    if (Model)
        Paint();
    else
        DrawPage();
}

void THistoryPanel::Paint() {
    if (Page == nullptr || !Model)
        return;
    try {
        Page->Show(Views::DrawHistoryPage(*Model, Page->PictureWidth()));
    } catch (...) {
        // The page keeps its previous picture.
    }
}

#include "HistoryPanel.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "CheckRecord.h"
#include "DateTime.h"
#include "HistoryPage.h"
#include "OutputFigures.h"
#include "PastMonths.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "Views.h"

// A scroll area that asks for a new picture whenever it is shown or resized.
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
            Panel.DrawPage();
    }

private:
    THistoryPanel& Panel;
    QLabel* Picture;
};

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

History::TProjectionOutcome THistoryPanel::MonthProjection(const QString& Account,
                                                           std::int32_t LimitBlock,
                                                           const QDateTime& At) {
    const QString Key = History::MonthKey(At);
    return History::ProjectMonth(Store().MonthSuccessful(Account, Key), LimitBlock,
                                 History::EarlierMonthsChecks(Store(), Account, Key));
}

TAccountFigures THistoryPanel::OutputFigures(const QString& Account, const TThreadResult& Last,
                                             const TIniPackage& Package,
                                             const TIniBandwidth& Bandwidth) {
    const auto Outcome = MonthProjection(Account, Package.Valid ? Package.LimitBlock : 0,
                                         QDateTime::currentDateTime());
    return ::OutputFigures(Account, Last, Store(), Outcome, Package, Bandwidth);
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
    Window_->show();
    Window_->raise();
    Window_->activateWindow();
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
        Page->Show(Views::DrawHistoryPage(Model, Page->PictureWidth()));
    } catch (...) {
        // The page keeps its previous picture.
    }
}

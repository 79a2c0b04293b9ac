/*
 * Main window and tray front of the program. The constructor wires the tray menu, the per-account
 * tray icons, the session (Household) that runs checks, the notifier and the after-check outputs;
 * FormCreate then loads settings and accounts and may start the first round. The pages are built
 * lazily by BuildWindow on first show, so methods that touch Ui either test it or build it first.
 * The globals hold the first account's settings and shown result; further accounts live only in
 * the session. Chosen names the account the pages show, and an empty Chosen means the first.
 */
#include "UnitMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>
#include <stdexcept>

#include "AboutText.h"
#include "AccountOutputs.h"
#include "AccountTrays.h"
#include "AccountsDialog.h"
#include "AppInfo.h"
#include "CheckLog.h"
#include "DesktopKeyring.h"
#include "FileVersion.h"
#include "FreedMemory.h"
#include "HistoryPanel.h"
#include "HistoryStore.h"
#include "Household.h"
#include "Notifier.h"
#include "NumberFormat.h"
#include "OutputsDialog.h"
#include "OutputsStore.h"
#include "PanelSignal.h"
#include "ProgressText.h"
#include "ProjectionReport.h"
#include "SupportReport.h"
#include "TariffLocation.h"
#include "TrayIcon.h"
#include "UnitThreadKavrilo.h"
#include "VersionText.h"
#include "Views.h"
#include "WakeWatch.h"
#include "ui_UnitMain.h"

// The first account's settings and latest figures. AccountChanged refreshes CurrentResult,
// StatusMessage and TrafficHistory from the session whenever the first account's state changes;
// the simulation controls write TrafficHistory directly.
TParamData ParamData;
TThreadResult CurrentResult;
QString StatusMessage;
TTrafficHistory TrafficHistory;
TIniBandwidths IniBandwidths;
TIniPackages IniPackages;
// SettingsComplete decides whether closing hides the window and whether the user may switch pages.
// ExitRequested makes closeEvent accept the close instead of hiding.
bool SettingsComplete = true;
bool ExitRequested = false;

namespace {

using Session::NoDataMessage;
const QString RefreshQuestion = QStringLiteral("Želite li osvježiti podatke?");
const QString CloseQuestion = QStringLiteral("Želite li zatvoriti program?");
// Shown by ThreadTerminated once an account's schedule has stopped, chosen by the kind of the last
// failure.
const QString StoppedText = QStringLiteral("Automatske provjere zaustavljene: prijava odbijena.");
const QString BrokenInstallText =
    QStringLiteral("Automatske provjere zaustavljene: program nije ispravno instaliran.");
// Set on the window before setupUi, so the designed widgets inherit this point size whatever the
// desktop font is.
constexpr int DesignPointSize = 8;
// Bounded so that ending the program during a check is over within two seconds.
constexpr std::chrono::milliseconds WorkerShutdownTimeout{1500};
// All the program has to end in: what the history could not take yet gets what is left.
constexpr std::chrono::milliseconds ExitTimeout{2000};

// Tab indices of PageControlMain. They also serve as the tray menu items' data and as the page a
// notice opens.
enum TPage { PageStatus = 0, PageSettings = 1, PageCalc = 2, PageAbout = 3 };

// The page a notification opens: where the user can see or mend what it is about.
int PageOf(TAnnouncementKind Kind) {
    // Any kind not listed here falls to the status page.
    switch (Kind) {
    case TAnnouncementKind::LimitPassed:
    case TAnnouncementKind::RunOut:
        return PageCalc;
    case TAnnouncementKind::LoginRefused:
        return PageSettings;
    default:
        return PageStatus;
    }
}

// The simulation's samples, shown without touching any account.
void PushSample(TTrafficHistory& History, double UploadBytes, double DownloadBytes) {
    // Moves every sample one place toward the front, dropping the oldest, and writes the new one
    // into the freed last slot. The history's length never changes.
    std::shift_left(History.begin(), History.end(), 1);
    History.back() = TTrafficSample{UploadBytes, DownloadBytes};
}

QIcon IconOf(const QImage& Image) {
    return Views::CrispIcon(Image);
}

// Button goes between the password's place and Apply; the place keeps the width its longest
// text needs for the two lines it has.
void PlaceBesideApply(QPushButton& Button, const QPushButton& Apply, QLabel& Place) {
    // The label's current text is put back at the end; in between, each of the three possible
    // texts is measured in turn.
    const QString Shown = Place.text();
    int Needed = 0;
    for (const TPasswordPlace Kind : {TPasswordPlace::Keyring, TPasswordPlace::SettingsFile,
                                      TPasswordPlace::KeyringUnavailable}) {
        Place.setText(PasswordPlaceText(Kind));
        int Width = Needed;
        // Widens one pixel at a time until the text fits the label's fixed height. Width starts at
        // the widest need found so far, so the result only grows. It stops at the label's current
        // width even if the text never fits.
        while (Width < Place.width() && Place.heightForWidth(Width) > Place.height())
            ++Width;
        Needed = std::max(Needed, Width);
    }
    Place.setText(Shown);
    Place.setFixedWidth(Needed);
    // The button spans from three pixels right of the narrowed label to four pixels left of Apply,
    // on Apply's row and at its height.
    const int Left = Place.geometry().right() + 3;
    Button.setGeometry(Left, Apply.y(), Apply.x() - 4 - Left, Apply.height());
}

QString HistoryFileName(const TFormOptions& Options) {
    // An empty state folder falls back to the history's default file.
    return Options.StateFolder.isEmpty() ? History::DefaultHistoryFile()
                                         : Options.StateFolder + QStringLiteral("/history.sqlite3");
}

} // namespace

// Below 1024 the value is shown in MB. From 1024 on it is whole GB by integer division, so both
// 1024 and 1536 give "1 GB".
QString IconLineText(int MB) {
    if (MB < 1024)
        return QString::number(MB) + QStringLiteral(" MB");
    return QString::number(MB / 1024) + QStringLiteral(" GB");
}

// Reverse of IconLineText: the number before the first blank, times 1024 when the next two
// characters are "GB". So "2 GB" gives 2048, "500 MB" gives 500, and a text without a leading
// number gives nullopt. A text with no blank is read whole as a plain number of MB.
std::optional<int> IconLineValueOf(const QString& Text) {
    const qsizetype Blank = Text.indexOf(QLatin1Char(' '));
    bool Ok = false;
    const int Number = Text.left(Blank < 0 ? Text.size() : Blank).toInt(&Ok, 10);
    if (!Ok)
        return std::nullopt;
    if (Blank >= 0 && Text.mid(Blank + 1, 2) == QStringLiteral("GB"))
        return Number * 1024;
    return Number;
}

// Settings are complete when there is a user name and a password, and the bandwidth and package
// names are offered by the loaded tariff file. With empty tariff lists they are therefore never
// complete.
bool SettingsAreComplete(const TParamData& Params, const TIniBandwidths& Bandwidths,
                         const TIniPackages& Packages) {
    // As the settings page's lists find them: by name, regardless of case.
    auto Offered = [](const QString& Name, const auto& Entries) {
        return !Name.isEmpty() &&
               std::any_of(Entries.begin(), Entries.end(), [&](const auto& Entry) {
                   return Entry.Name.compare(Name, Qt::CaseInsensitive) == 0;
               });
    };
    return !Params.Username.isEmpty() && !Params.Password.isEmpty() &&
           Offered(Params.Bandwidth, Bandwidths) && Offered(Params.Package, Packages);
}

// Options for the real desktop. The tray is probed once here, and the probe itself is kept so
// FormCreate can watch for a tray that appears later.
TFormOptions TFormOptions::FromEnvironment() {
    TFormOptions Options;
    Options.ProgramPath = QCoreApplication::applicationFilePath();
    Options.TrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    Options.StateFolder = LogStateFolder();
    Options.Vault = MakeDesktopKeyring(ApplicationTitle, DesktopKeyringTimeout);
    Options.WatchWakeUps = true;
    Options.TrayProbe = &QSystemTrayIcon::isSystemTrayAvailable;
    return Options;
}

// Builds everything that runs while the window is hidden; the page widgets wait for BuildWindow.
// The order matters: the menu must exist before the tray and TAccountTrays receive it, and After
// must exist before the history panel and the session that use it.
TFormMain::TFormMain(const TFormOptions& Options, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Options(Options), TrayIcon(std::make_unique<TTrayIcon>()) {
    if (Options.Demonstration)
        TrayIcon->TipPrefix = DemonstrationTip;
    // The box is recorded in OpenQuestion while it runs, so an exit from the tray menu can reject
    // a pending question instead of waiting for it.
    AskYesNo = [this](const QString& Question) {
        QMessageBox Box(QMessageBox::Question, QApplication::applicationDisplayName(), Question,
                        QMessageBox::Yes | QMessageBox::No, this);
        OpenQuestion = &Box;
        return Box.exec() == QMessageBox::Yes;
    };
    ShowError = [this](const QString& Text) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), Text);
    };
    setWindowTitle(Title());

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("TimerRefresh"));
    // Fifteen minutes, until SettingsSetOnForm sets the interval from the rota's next delay.
    Timer->setInterval(900000);
    connect(Timer, &QTimer::timeout, this, &TFormMain::TimerRefreshTimer);
    BuildPopupMenu();
    TrayIcon->SetMenu(Menu.get());
    Trays = new TAccountTrays(*TrayIcon, Menu.get(), this);
    // Further counts from the first further account, so Further 0 picks Names[1]. An index past
    // the list just shows the window on the current account.
    connect(Trays, &TAccountTrays::Opened, this, [this](int Further) {
        const QStringList Names = AccountNames();
        if (Further + 1 < Names.size())
            ChooseAccount(Names[Further + 1]);
        ShowWindow();
    });
    connect(TrayIcon.get(), &TTrayIcon::ShowRequested, this, &TFormMain::ShowWindow);

    // Portal settings given in the options win over the stored ones. An empty address falls back
    // to the default.
    PortalSettings = Options.Portal ? *Options.Portal : LoadPortalSettings();
    if (PortalSettings.PortalAddress.isEmpty())
        PortalSettings.PortalAddress = DefaultPortalAddress;
    // After holds the history opened from HistoryFileName. The history panel and the session below
    // are both built on it.
    After = std::make_unique<TAfterCheck>(HistoryFileName(Options), Options.Announced);
    After->OutputFailed = [this](const QString& Name, const QString& Error) {
        ShowStatus(Name + QStringLiteral(": ") + Error);
    };
    HistoryPanel = std::make_unique<THistoryPanel>(After->History());
    HistoryPanel->SetOwner(this);
    Household = new Session::TSession(*After, std::make_unique<Session::TThreadRunner>(),
                                      Options.Clock, this);
    // RoundStarted disables the refresh triggers and RoundEnded enables them again. CheckEnded
    // carries one account's name and is handled separately by ThreadTerminated.
    connect(Household, &Session::TSession::RoundStarted, this, [this] { EnableTriggers(false); });
    connect(Household, &Session::TSession::Progress, this, &TFormMain::ProgressOf);
    connect(Household, &Session::TSession::Waiting, this,
            [this](const QString& Account) { ShowStatus(WaitForAccountText(Account)); });
    connect(Household, &Session::TSession::FiguresChanged, this, &TFormMain::AccountChanged);
    connect(Household, &Session::TSession::CheckEnded, this, &TFormMain::ThreadTerminated);
    connect(Household, &Session::TSession::Announcement, this,
            [this](const QString& Account, const TAnnouncement& Said) {
                Announce(Account, Said.Summary, Said.Body, PageOf(Said.Kind));
            });
    connect(Household, &Session::TSession::LockedOut, this,
            [this](const QString&, const QString& Text) { ShowStatus(Text); });
    connect(Household, &Session::TSession::RoundEnded, this, &TFormMain::RoundEnded);

    // A bus named in the options gets its own named connection; otherwise notices go over the
    // session bus.
    const QString Bus = this->Options.NotificationBus;
    Notifier = new TNotifier(Bus.isEmpty() ? QDBusConnection::sessionBus()
                                           : QDBusConnection::connectToBus(
                                                 Bus, QStringLiteral("kavrilo-notices ") + Bus),
                             this);
    Notifier->AppName = Title();
    if (Options.Demonstration)
        Notifier->FirstNote = DemonstrationNote;
    Notifier->IconName = QStringLiteral("kavrilo");
    Notifier->Icon = Views::MainIcon();
    // A notice can become a tray message only when a tray is known to exist and the icon accepts
    // the message.
    Notifier->TrayMessage = [this](const QString& Summary, const QString& Body) {
        return this->Options.TrayAvailable && TrayIcon->ShowMessage(Summary, Body);
    };
    Notifier->StatusText = [this](const QString& Text) { ShowStatus(Text); };
    connect(TrayIcon.get(), &TTrayIcon::MessageClicked, Notifier, &TNotifier::TrayMessageClicked);
    connect(Notifier, &TNotifier::Activated, this, &TFormMain::NoticeClicked);
    FormCreate();
}

// The pages are built when the window is first shown, from the state kept meanwhile: most
// of the day the program rests in the tray, where building them cost most of its start-up
// and a good part of its memory.
void TFormMain::BuildWindow() {
    // Runs once: Ui stays set afterwards, so later calls return at once.
    if (Ui)
        return;
    Ui = std::make_unique<Ui::FormMain>();
    // The font is set before setupUi so the designed widgets inherit the design's point size.
    QFont Font = QApplication::font();
    Font.setPointSize(DesignPointSize);
    setFont(Font);
    Ui->setupUi(this);
    setWindowTitle(Title());
    setWindowIcon(IconOf(Views::MainIcon()));
    Ui->MemoAbout->setPlainText(AboutLetter());
    Ui->SplitterStatus->setSizes({234, 50});
    Ui->RichStatus->setBackgroundRole(QPalette::Window);
    Ui->MemoAbout->setBackgroundRole(QPalette::Window);
    Ui->PageControlMain->setCurrentIndex(PageStatus);
    // A status message longer than the narrow window is cut; hovering shows all of it.
    connect(Ui->StatusBarMain, &QStatusBar::messageChanged, Ui->StatusBarMain,
            &QWidget::setToolTip);
    // The tab bar and the tab widget are filtered so the user can be kept on a page while the
    // settings are incomplete. The chart is filtered for its resizes.
    Ui->PageControlMain->tabBar()->installEventFilter(this);
    Ui->PageControlMain->installEventFilter(this);
    Ui->ImageChart->installEventFilter(this);
    layout()->activate();
    // The window is fixed at the layout's size hint, at least 317 by 381. PagesSize is kept so
    // ShowAccountChoice can add the chooser's height to it.
    PagesSize = sizeHint().expandedTo(QSize(317, 381));
    setFixedSize(PagesSize);
    if (const QScreen* Screen = QApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());

    connect(Ui->BtnRefresh, &QPushButton::clicked, this, &TFormMain::ThreadInitiate);
    connect(Ui->BtnApply, &QPushButton::clicked, this, &TFormMain::BtnApplyClick);
    connect(Ui->BtnSupportReport, &QPushButton::clicked, this, &TFormMain::BtnSupportReportClick);
    connect(Ui->SplitterStatus, &QSplitter::splitterMoved, this, &TFormMain::SplitterStatusMoved);
    connect(Ui->TrackBarDownload, &QSlider::valueChanged, this, &TFormMain::TrackBarChange);
    connect(Ui->TrackBarUpload, &QSlider::valueChanged, this, &TFormMain::TrackBarChange);
    connect(Ui->SpeedSimulate, &QToolButton::clicked, this, &TFormMain::SpeedSimulateClick);
    ConnectSettingsControls();
    // The settings page's default button: Enter applies when Apply is enabled.
    for (const QKeySequence& Key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* Shortcut = new QShortcut(Key, Ui->TabSettings);
        Shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(Shortcut, &QShortcut::activated, this, [this] {
            if (Ui->BtnApply->isEnabled())
                Ui->BtnApply->click();
        });
    }
    auto* BtnHistory = new QPushButton(QStringLiteral("Po&vijest"), Ui->TabStatus);
    BtnHistory->setObjectName(QStringLiteral("BtnHistory"));
    BtnHistory->setAutoDefault(false);
    // Same row and size as Refresh, moved to four pixels from the tab's left edge.
    BtnHistory->setGeometry(Ui->BtnRefresh->geometry().translated(-Ui->BtnRefresh->x() + 4, 0));
    connect(BtnHistory, &QPushButton::clicked, this, [this] { HistoryPanel->ShowWindow(); });
    auto* BtnOutputs = new QPushButton(QStringLiteral("I&zvoz…"), Ui->TabSettings);
    BtnOutputs->setObjectName(QStringLiteral("BtnOutputs"));
    BtnOutputs->setAutoDefault(false);
    BtnOutputs->setToolTip(QStringLiteral("Datoteka metrika za Prometheus i objava na MQTT "
                                          "posrednik (Home Assistant) nakon svake provjere."));
    PlaceBesideApply(*BtnOutputs, *Ui->BtnApply, *Ui->LabelPasswordPlace);
    connect(BtnOutputs, &QPushButton::clicked, this, &TFormMain::BtnOutputsClick);
    // Further accounts beside the first one's name, counted on the button.
    Ui->EditUserName->setFixedWidth(Ui->EditUserName->width() - 28);
    auto* BtnAccounts = new QToolButton(Ui->GroupSettingsUser);
    BtnAccounts->setObjectName(QStringLiteral("BtnAccounts"));
    BtnAccounts->setGeometry(Ui->EditUserName->geometry().right() + 4, Ui->EditUserName->y(), 24,
                             Ui->EditUserName->height());
    BtnAccounts->setToolTip(
        QStringLiteral("Dodatni računi: dodajte, uklonite ili promijenite lozinku."));
    connect(BtnAccounts, &QToolButton::clicked, this, &TFormMain::BtnAccountsClick);
    Chooser = new QComboBox(this);
    Chooser->setObjectName(QStringLiteral("ComboAccount"));
    Chooser->setToolTip(QStringLiteral("Račun koji stranice prikazuju"));
    // The chooser goes first in the window's box layout, above the pages.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, Chooser);
    // Item data is the account's name, but an empty string for the first account, as
    // ShowAccountChoice fills it.
    connect(Chooser, &QComboBox::activated, this,
            [this](int Index) { ChooseAccount(Chooser->itemData(Index).toString()); });
    connect(Ui->PageControlMain, &QTabWidget::currentChanged, this, &TFormMain::ShowChooser);
    // The demonstration button exists only when the options supply a way to start one.
    if (Options.StartDemonstration) {
        auto* BtnDemo = new QPushButton(QStringLiteral("Isprobaj &demo"), Ui->TabSettings);
        BtnDemo->setObjectName(QStringLiteral("BtnDemonstration"));
        BtnDemo->setAutoDefault(false);
        BtnDemo->setToolTip(QStringLiteral(
            "Program provjerava izmišljeni račun na svom portalu, sa zasebnim postavkama."));
        // In the place of the password's place, which says nothing before there is an account.
        BtnDemo->setGeometry(4, Ui->BtnApply->y(), 100, Ui->BtnApply->height());
        connect(BtnDemo, &QPushButton::clicked, this, [this] {
            // The callback returns an empty string when the demonstration started, and otherwise
            // the reason it did not.
            if (const QString Why = this->Options.StartDemonstration(); !Why.isEmpty())
                ShowError(Why);
        });
    }

    if (const QString Version = GetVersionText(ExecutablePath()); !Version.isEmpty())
        Ui->LabelVersion->setText(QStringLiteral("Verzija: ") + Version);
    for (const TIniBandwidth& Bandwidth : IniBandwidths)
        Ui->ComboADSLBandwidth->addItem(Bandwidth.Name);
    for (const TIniPackage& Package : IniPackages)
        Ui->ComboADSLPackage->addItem(Package.Name);
    // Nothing is selected until FillSettingsPage looks up the stored names.
    Ui->ComboADSLBandwidth->setCurrentIndex(-1);
    Ui->ComboADSLPackage->setCurrentIndex(-1);
    ShowPasswordPlace();
    FillSettingsPage();
    ShowAccountChoice();
    // State kept while the window was unbuilt is copied in now: the refresh state from the menu
    // item and the last status line.
    Ui->BtnRefresh->setEnabled(MnuRefresh->isEnabled());
    Ui->StatusBarMain->showMessage(StatusLine);
    // Marked stale so showEvent draws the pages as soon as the window appears.
    ViewsStale = true;
}

// Every way of showing the window, including show() and showNormal(), passes through setVisible,
// so the pages exist before Qt shows them.
void TFormMain::setVisible(bool Visible) {
    if (Visible)
        BuildWindow();
    QWidget::setVisible(Visible);
}

TFormMain::~TFormMain() {
    // The deadline is taken before the workers are stopped, so the history's Finish gets whatever
    // the worker shutdown leaves of the two seconds.
    const auto End = std::chrono::steady_clock::now() + ExitTimeout;
    // A check still running is aborted and its outcome dropped: no handler may reach a
    // window that is gone.
    ShutdownWorkers(WorkerShutdownTimeout);
    After->Finish(End);
    // Both the main icon and the per-account icons are removed, so none is left behind in the
    // notification area.
    TrayIcon->Delete();
    Trays->Delete();
}

void TFormMain::BuildPopupMenu() {
    Menu = std::make_unique<QMenu>();
    Menu->setObjectName(QStringLiteral("PopupMenu1"));
    // A tag of zero or more opens that page when the item is triggered. Items given -1 are
    // connected separately. The tag is also stored as the action's data.
    auto Add = [this](const char* Name, const QString& Caption, int Tag) {
        QAction* Item = Menu->addAction(Caption);
        Item->setObjectName(QLatin1String(Name));
        Item->setData(Tag);
        if (Tag >= 0)
            connect(Item, &QAction::triggered, this, [this, Tag] { MnuShowClick(Tag); });
        return Item;
    };
    MnuRefresh = Add("MnuRefresh", QStringLiteral("&Osvježi"), -1);
    connect(MnuRefresh, &QAction::triggered, this, &TFormMain::ThreadInitiate);
    Menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    Add("MnuStatus", QStringLiteral("&Status"), PageStatus);
    Add("MnuSettings", QStringLiteral("&Podešavanja"), PageSettings);
    Add("MnuCalc", QStringLiteral("&Izračun"), PageCalc);
    Add("MnuAbout", QStringLiteral("O p&rogramu"), PageAbout);
    QAction* MnuHistory = Add("MnuHistory", QStringLiteral("Po&vijest"), -1);
    connect(MnuHistory, &QAction::triggered, this, [this] { HistoryPanel->ShowWindow(); });
    Menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    QAction* MnuExit = Add("MnuExit", QStringLiteral("Izlaz"), -1);
    connect(MnuExit, &QAction::triggered, this, &TFormMain::MnuExitClick);
}

void TFormMain::ConnectSettingsControls() {
    // Only the user's choice in a list counts as a change; selecting from code does not.
    for (QLineEdit* Edit : {Ui->EditUserName, Ui->EditPassword})
        connect(Edit, &QLineEdit::textChanged, this,
                [this, Edit] { ComponentSettingsChange(Edit); });
    for (QComboBox* Combo : {Ui->ComboADSLBandwidth, Ui->ComboADSLPackage, Ui->ComboIconLine})
        connect(Combo, &QComboBox::activated, this,
                [this, Combo] { ComponentSettingsChange(Combo); });
    for (QCheckBox* Check : {Ui->CheckCheck, Ui->CheckLogFile, Ui->CheckAutostart, Ui->CheckNotify})
        connect(Check, &QCheckBox::toggled, this,
                [this, Check] { ComponentSettingsChange(Check); });
    // Spin boxes and line edits also signal changes made from code, so FillSettingsPage's setters
    // reach ComponentSettingsChange as well.
    connect(Ui->SpinCheck, &QSpinBox::valueChanged, this,
            [this] { ComponentSettingsChange(Ui->SpinCheck); });
    connect(Ui->SpinWarningShare, &QSpinBox::valueChanged, this,
            [this] { ComponentSettingsChange(Ui->SpinWarningShare); });
}

void TFormMain::FormCreate() {
    ExitRequested = false;
    SettingsComplete = true;
    // The icon is added before anything loads, so progress and tips always have an icon to modify.
    TrayIcon->Add(IconOf(Views::MainIcon()), ApplicationTitle);
    LoadTariffs();
    Household->SetTariffs(IniBandwidths, IniPackages);
    // PasswordKept learns where the password was found; ShowPasswordPlace displays it beside the
    // password field.
    ParamData = LoadAccountParams(Options.Vault.get(), PasswordKept, TAutostartSync::BringInLine);
    OutputSettings = LoadOutputs(Options.Vault.get(), OutputPasswordKept);
    TrayPerAccount = LoadTrayPerAccount();
    LoadOtherAccounts();
    // The panels first: a slow broker must not hold them up.
    auto Signal = std::make_unique<TPanelSignal>(OutputSettings);
    PanelSignal_ = Signal.get();
    After->AddOutput(std::move(Signal));
    auto Piece = std::make_unique<TAccountOutputs>(OutputSettings);
    Outputs_ = Piece.get();
    After->AddOutput(std::move(Piece));
    // LoadOtherAccounts ran before Outputs_ existed, so its ShareAccounts set only the names. This
    // call passes the household to the outputs.
    ShareAccounts();
    ShowPasswordPlace();
    SettingsSetOnForm();
    // Everything starts from no data. AccountChanged then pulls whatever the session already has
    // for the first account into the globals and the views.
    StatusMessage = NoDataMessage;
    ClearThreadResult(CurrentResult);
    TrafficHistory.fill(TTrafficSample{});
    AccountChanged(ParamData.Username);
    // Without a tray the window is the only way in, so it must not start hidden.
    if (!Options.TrayAvailable) {
        // ShownForTray is true only when the window was shown for lack of a tray while the
        // settings were complete, so TrayAppeared may hide it again.
        ShownForTray = SettingsComplete;
        ShowWindow();
        if (Options.TrayProbe) {
            constexpr std::chrono::seconds Poll{2};
            constexpr std::chrono::minutes Window{5};
            // The probe runs every two seconds for five minutes; TLateTray reports the tray's
            // arrival through Appeared.
            auto* Late = new TLateTray(Options.TrayProbe, Poll, Window, this);
            connect(Late, &TLateTray::Appeared, this, &TFormMain::TrayAppeared);
        }
    }
    if (Options.WatchWakeUps) {
        auto* Wake = new TWakeWatch(this);
        Wake->Clock = Options.Clock;
        connect(Wake, &TWakeWatch::Woken, this, &TFormMain::CatchUpCheck);
        Wake->Start(QDBusConnection::systemBus());
    }
    // The first check runs at once only when the settings are complete and automatic checks are
    // on.
    if (SettingsComplete && ParamData.CheckFlag)
        ThreadInitiate();
}

void TFormMain::LoadTariffs() {
    // Both lists are cleared first, so a missing tariff file leaves them empty, and an empty list
    // keeps the settings incomplete.
    IniBandwidths.clear();
    IniPackages.clear();
    const QString FileName = FindTariffFile(Options.ProgramPath);
    if (FileName.isEmpty())
        return;
    QString ErrorText;
    LoadIniFile(FileName, IniBandwidths, IniPackages, ErrorText);
}

// ---- Check cycle ----

void TFormMain::EnableTriggers(bool Enabled) {
    if (Ui)
        Ui->BtnRefresh->setEnabled(Enabled);
    MnuRefresh->setEnabled(Enabled);
    // The timer runs only when triggers are enabled, automatic checks are on and the rota wants
    // it. Disabling the triggers for a round therefore stops the timer for the round's length.
    SetTimerEnabled(Enabled && ParamData.CheckFlag && Household->Rota().TimerWanted());
}

void TFormMain::SetTimerInterval(int Milliseconds) {
    // The same interval again leaves a running countdown alone.
    if (Timer->interval() != Milliseconds)
        Timer->setInterval(Milliseconds);
}

void TFormMain::SetTimerEnabled(bool Enabled) {
    // Calling start on an active QTimer would restart its countdown, so only a stopped timer is
    // started.
    if (!Enabled)
        Timer->stop();
    else if (!Timer->isActive())
        Timer->start();
}

// Only the user (or new settings) may try the portal again after it refused the login; a
// check asked for while one runs follows it.
void TFormMain::ThreadInitiate() {
    // Settings are pushed on every start, so the round uses what the form holds now. NextReason is
    // taken and reset to User, so a reason set by the timer or a wake-up applies to this one round
    // only.
    Household->SetSettings(SessionSettings());
    Household->StartRound(std::exchange(NextReason, TAccountRota::TReason::User));
}

Session::TSettings TFormMain::SessionSettings() const {
    return {PortalSettings.PortalAddress,
            PortalSettings.PortalCAFile,
            FiguresSettings(),
            LogPlace(),
            true,
            true};
}

// A report is one more portal conversation: the account's portal lock makes it wait for a
// check of the account running in any process, and a check for it.
void TFormMain::BtnSupportReportClick() {
    // Only one report runs at a time. Finished clears the flag whether the report succeeds, fails,
    // or fails to start.
    if (ReportRunning)
        return;
    // The report is made for the account the pages show, or the first account when none is chosen.
    const Session::TAccountState* State = ChosenState();
    if (State == nullptr || State->Entry.Username.isEmpty()) {
        ShowStatus(QStringLiteral("Nema računa za izvještaj: upišite ga u postavkama."));
        return;
    }
    const QString Base = Options.ReportFolder.isEmpty() ? DefaultReportBase(Options.StateFolder)
                                                        : Options.ReportFolder;
    const TSupportReportRequest Request{State->Entry.Username,
                                        State->Entry.Password,
                                        PortalSettings.PortalAddress,
                                        PortalSettings.PortalCAFile,
                                        State->Tariff.Bandwidth.Name,
                                        State->Tariff.Package.Name,
                                        ProposedReportFolder(Base, QDateTime::currentDateTime())};
    const auto Finished = [this](const QString& Sentence) {
        ShowStatus(Sentence);
        ReportRunning = false;
    };
    ReportRunning = true;
    ShowStatus(QStringLiteral("Spremam izvještaj za podršku..."));
    // StartSupportReport may throw before any worker runs. The same callback then reports the
    // failure, so ReportRunning is cleared in every case.
    try {
        StartSupportReport(Request, Finished);
    } catch (const std::exception& Error) {
        Finished(QStringLiteral("Izvještaj za podršku nije spremljen: ") +
                 QString::fromUtf8(Error.what()));
    }
}

void TFormMain::ProgressOf(const QString& Account, int Step) {
    // The account's place in the session's list picks its tray icon. The whole update sits in a
    // try, because progress must not disturb the check.
    const int Index = static_cast<int>(AccountNames().indexOf(Account));
    try {
        QString Text = ProgressText(Step, PortalSettings.PortalAddress);
        // With one account the text stands alone; with more, the account's name goes in front.
        if (AccountNames().size() > 1 && !Text.isEmpty())
            Text = Account + QStringLiteral(": ") + Text;
        ShowStatus(Text);
        TTrayIcon& Icon = Trays->IconOf(Index);
        const QImage Image = Views::ProgressIcon(Step);
        // A step with no progress image keeps the current icon and changes only the tip.
        Icon.Modify(Image.isNull() ? Icon.Icon() : IconOf(Image), Text);
    } catch (...) {
        // Progress is decoration: the check goes on regardless.
    }
}

void TFormMain::ThreadSync(int Step) {
    // When no account is being checked, progress is shown for the first account.
    ProgressOf(Household->Checking().isEmpty() ? ParamData.Username : Household->Checking(), Step);
}

void TFormMain::ThreadTerminated(const QString& Account) {
    // Once the worker is gone, the memory its check used goes back: the program rests now.
    QTimer::singleShot(0, this, &ReturnFreedMemory);
    const Session::TAccountState* State = Household->Account(Account);
    const QString Problem = After->History().Message();
    // A history problem takes the status line. Without one, the month's skipped-rows text is
    // shown; for an account the session does not know, the empty problem is shown, clearing the
    // line.
    ShowStatus(!Problem.isEmpty() || State == nullptr
                   ? Problem
                   : History::SkippedRowsText(State->Month.SkippedRows));
    // The interval is re-read from the rota after every check. SetTimerInterval leaves a running
    // countdown alone when the value is unchanged.
    SetTimerInterval(static_cast<int>(Household->Rota().NextDelay().count()));
    const TCheckSchedule& Ended = Schedule(Account);
    // A stopped schedule leaves a lasting note: the installation text when the last failure was
    // the installation, otherwise the refused-login text. It carries the account's name unless it
    // is the first account.
    if (Ended.Stopped()) {
        const QString Why =
            Ended.LastFailure() == TFailureKind::Installation ? BrokenInstallText : StoppedText;
        ShowStatus(Account == ParamData.Username ? Why : Account + QStringLiteral(": ") + Why);
    }
}

void TFormMain::RoundEnded() {
    EnableTriggers(true);
}

// With several accounts every notice names its own; its once-a-month memory is the
// account's already.
void TFormMain::Announce(const QString& Account, const QString& Summary, const QString& Body,
                         int Page) {
    // The account is passed on so a click on the notice can open its page on that account.
    Notifier->Notify(AccountNames().size() <= 1 ? Summary
                                                : Account + QStringLiteral(": ") + Summary,
                     Body, Page, Account);
}

// A notice opens its page on its account. The settings page edits the first account; a
// further account's password is mended in the further accounts' dialog.
void TFormMain::NoticeClicked(int Page, const QString& Account) {
    // The account is chosen first, so the page that MnuShowClick shows already belongs to it.
    ChooseAccount(Account);
    MnuShowClick(Page);
    // Chosen is non-empty only for a further account, so only those open the accounts dialog; the
    // first account is mended on the settings page itself.
    if (Page == PageSettings && !Chosen.isEmpty())
        OpenAccountsDialog(Chosen);
}

const Session::TAccountState* TFormMain::ChosenState() const {
    // An unknown or empty Chosen falls back to the first account. The result is null only when the
    // session knows neither.
    const Session::TAccountState* State = Household->Account(Chosen);
    return State != nullptr ? State : Household->Account(ParamData.Username);
}

// The line speed and package of the account the pages show.
TIniPackage TFormMain::ChosenPackage() const {
    const Session::TAccountState* State = ChosenState();
    // Without any account state an empty package is used.
    return State != nullptr ? State->Tariff.Package : TIniPackage{};
}

Figures::TFiguresSettings TFormMain::FiguresSettings() const {
    // An interval of zero is passed while automatic checks are off.
    return {ParamData.WarningShare, ParamData.CheckFlag ? ParamData.CheckInterval : 0};
}

// The session's word on an account: the first one's also goes to the design's globals.
void TFormMain::AccountChanged(const QString& Account) {
    const Session::TAccountState* State = Household->Account(Account);
    // For the first account the session's state is copied into the globals and ShowResult redraws.
    // Samples are copied only once they have been read, so an unread history does not replace what
    // is there.
    if (State != nullptr && Account == ParamData.Username) {
        if (State->SamplesRead)
            TrafficHistory = State->Samples;
        CurrentResult = State->Result;
        StatusMessage = State->Message;
        ShowResult(CurrentResult, StatusMessage);
        return;
    }
    // For a further account only the tray is refreshed, plus the pages when it is the chosen one.
    ShowTray();
    if (Account == Chosen) {
        ViewsStale = true;
        if (isVisible())
            DrawViews();
    }
}

void TFormMain::ShowResult(const TThreadResult& Result, const QString& Message) {
    // ShownResult and ShownMessage are what the pages and the tray show for the first account; the
    // simulation writes here without touching the session.
    ShownResult = Result;
    ShownMessage = Message;
    const Session::TAccountState* State = ChosenState();
    HistoryPanel->Update(State != nullptr ? State->Entry.Username : ParamData.Username,
                         ChosenPackage(),
                         State != nullptr ? State->Tariff.Bandwidth : TIniBandwidth{});
    ShowTray();
    ViewsStale = true;
    if (isVisible())
        DrawViews();
}

// The pages are drawn only for a window someone can see: most of the day the program rests
// in the tray, and drawing them there cost most of its start-up. The first account's pages
// show the design's globals, so that the simulation can stand in for its result.
void TFormMain::DrawViews() {
    // Returns early when the pages are not built or nothing changed since the last draw;
    // ViewsStale is cleared on the way through.
    if (!Ui || !std::exchange(ViewsStale, false))
        return;
    const Session::TAccountState* State = ChosenState();
    // First also covers a null state: the pages then draw the first account's shown result with
    // empty month figures.
    const bool First = State == nullptr || State->Entry.Username == ParamData.Username;
    const TThreadResult& Result = First ? ShownResult : State->Result;
    const QString& Message = First ? ShownMessage : State->Message;
    // A static empty month stands in when there is no account state, so Month can always be a
    // reference.
    static const Figures::TMonthFigures NoMonth;
    const Figures::TMonthFigures& Month = State != nullptr ? State->Month : NoMonth;
    const TIniPackage Package = ChosenPackage();
    const TIniBandwidth Bandwidth = State != nullptr ? State->Tariff.Bandwidth : TIniBandwidth{};
    DrawChartInto(Result, Package, First ? TrafficHistory : State->Samples);
    try {
        Ui->ImageCalc->setPixmap(QPixmap::fromImage(
            Views::DrawCalculation(Result, Package, Bandwidth, Message, &Month)));
    } catch (...) {
        // The page keeps its previous picture.
    }
    Views::ShowStatusReport(Ui->RichStatus, Result, Package, Message,
                            Views::FigureRuns(Result, Message, Month), &Month);
}

// The chart's past checks come from the history, read when first needed: when the window
// opens, or before a finished check adds its sample.
void TFormMain::RestoreHistory() {
    const Session::TAccountState* State = ChosenState();
    if (State == nullptr)
        return;
    // Unread is captured before Samples is called, because that call may be the one that brings
    // the samples in.
    const bool Unread = !State->SamplesRead;
    const TTrafficHistory& Samples = Household->Samples(State->Entry.Username);
    // Only the first account's samples go to the globals, and only the first time. Later calls
    // leave the simulated or checked samples in place.
    if (State->Entry.Username != ParamData.Username || !Unread)
        return;
    TrafficHistory = Samples;
    if (const QString& Message = HistoryPanel->Message(); !Message.isEmpty())
        ShowStatus(Message);
}

// Restores the history and draws any pending views; both do nothing when there is nothing new.
void TFormMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    RestoreHistory();
    DrawViews();
}

void TFormMain::DrawChartInto(const TThreadResult& Result, const TIniPackage& Package,
                              const TTrafficHistory& Samples) {
    try {
        const QSize Size = Ui->ImageChart->contentsRect().size();
        // An empty label, as before the first layout, is not drawn into.
        if (Size.isEmpty())
            return;
        Ui->ImageChart->setPixmap(
            QPixmap::fromImage(Views::DrawChart(Result, Package, Samples, Size)));
    } catch (...) {
        // The chart keeps its previous picture.
    }
}

// Only the chart depends on the splitter, so only the chart is redrawn at its new size.
void TFormMain::SplitterStatusMoved() {
    const Session::TAccountState* State = ChosenState();
    const bool First = State == nullptr || State->Entry.Username == ParamData.Username;
    DrawChartInto(First ? ShownResult : State->Result, ChosenPackage(),
                  First ? TrafficHistory : State->Samples);
}

// ---- Check log ----

void TFormMain::WriteLog(const QString& Description) {
    WriteCheckLog({Options.ProgramPath, Options.StateFolder}, Description);
}

std::optional<TCheckLogPlace> TFormMain::LogPlace() const {
    // nullopt while logging is off, so the session is given no place to log.
    if (!ParamData.LogFileFlag)
        return std::nullopt;
    return TCheckLogPlace{Options.ProgramPath, Options.StateFolder};
}

QString TFormMain::SysUserName() const {
    return SystemUserName();
}

// ---- Settings page ----

void TFormMain::SettingsSetOnForm() {
    // Pushes the current ParamData to every place that uses it: the notifier, the session, the
    // rota and the timer. It then works out SettingsComplete again.
    Notifier->Enabled = ParamData.NotifyFlag;
    Household->SetSettings(SessionSettings());
    Household->Rota().SetAutomatic(
        ParamData.CheckFlag,
        Options.CheckEvery.value_or(std::chrono::minutes{ParamData.CheckInterval}));
    SetTimerInterval(static_cast<int>(Household->Rota().NextDelay().count()));
    SettingsComplete = SettingsAreComplete(ParamData, IniBandwidths, IniPackages);
    if (Ui)
        FillSettingsPage();
    // Incomplete settings force the window open on the settings page, with focus on the user name.
    // This can happen at start, after Apply, and on a close that hides the window.
    if (!SettingsComplete) {
        BuildWindow();
        Ui->PageControlMain->setCurrentIndex(PageSettings);
        ShowWindow();
        Ui->EditUserName->setFocus();
    }
}

void TFormMain::FillSettingsPage() {
    Ui->EditUserName->setText(ParamData.Username);
    Ui->EditPassword->setText(ParamData.Password);
    // MatchFixedString matches regardless of case, as SettingsAreComplete does. An unknown name
    // gives index -1 and leaves the list empty.
    Ui->ComboADSLBandwidth->setCurrentIndex(
        Ui->ComboADSLBandwidth->findText(ParamData.Bandwidth, Qt::MatchFixedString));
    Ui->ComboADSLPackage->setCurrentIndex(
        Ui->ComboADSLPackage->findText(ParamData.Package, Qt::MatchFixedString));
    Ui->CheckCheck->setChecked(ParamData.CheckFlag);
    Ui->SpinCheck->setValue(ParamData.CheckInterval);
    // A fixed interval from the options locks the spin box and names that interval in its tip.
    if (Options.CheckEvery) {
        Ui->SpinCheck->setEnabled(false);
        Ui->SpinCheck->setToolTip(
            QStringLiteral("Ovdje se provjerava svake %1 min.").arg(Options.CheckEvery->count()));
    }
    Ui->CheckLogFile->setChecked(ParamData.LogFileFlag);
    Ui->CheckAutostart->setChecked(ParamData.Autostart);
    Ui->CheckNotify->setChecked(ParamData.NotifyFlag);
    Ui->SpinWarningShare->setValue(ParamData.WarningShare);
    Ui->ComboIconLine->setCurrentIndex(
        Ui->ComboIconLine->findText(IconLineText(ParamData.IconLineValue), Qt::MatchFixedString));
    // Filling the fields fires their change signals, which may enable Apply. It is disabled last,
    // so a freshly filled page has nothing to apply.
    Ui->BtnApply->setEnabled(false);
    // The tab bar reacts to hovering only while the user may change pages.
    Ui->PageControlMain->tabBar()->setAttribute(Qt::WA_Hover, SettingsComplete);
    ShowDemonstrationOffer();
}

// Only before there is an account: whoever has none can still see the program at work.
void TFormMain::ShowDemonstrationOffer() {
    // The button is looked up by name because it exists only when BuildWindow made it.
    if (auto* Button = findChild<QPushButton*>(QStringLiteral("BtnDemonstration")))
        Button->setVisible(ParamData.Username.isEmpty());
}

QString TFormMain::Title() const {
    return Options.Demonstration ? DemonstrationTitle : ApplicationTitle;
}

void TFormMain::ComponentSettingsChange(QObject* Sender) {
    // Picking a package proposes that package's icon-line size, when the icon-line list offers it.
    if (Sender == Ui->ComboADSLPackage) {
        TIniPackage Package;
        FindIniPackage(Ui->ComboADSLPackage->currentText(), IniPackages, Package);
        const int Index =
            Ui->ComboIconLine->findText(IconLineText(Package.IconLineMB), Qt::MatchFixedString);
        if (Index >= 0)
            Ui->ComboIconLine->setCurrentIndex(Index);
    }
    // Clearing the user name clears the password too.
    if (Ui->EditUserName->text().isEmpty())
        Ui->EditPassword->clear();
    // Apply needs all four of these fields; the icon line is checked only when Apply is pressed.
    Ui->BtnApply->setEnabled(!Ui->EditUserName->text().isEmpty() &&
                             !Ui->EditPassword->text().isEmpty() &&
                             !Ui->ComboADSLBandwidth->currentText().isEmpty() &&
                             !Ui->ComboADSLPackage->currentText().isEmpty());
}

void TFormMain::BtnApplyClick() {
    // Applying an offered entry only; without one there is nothing sound to store.
    const std::optional<int> IconLine = IconLineValueOf(Ui->ComboIconLine->currentText());
    if (!IconLine) {
        ShowError(QStringLiteral("Izaberite koliko prometa predstavlja jedna linija na ikoni."));
        return;
    }
    TParamData New;
    New.Username = Ui->EditUserName->text();
    New.Password = Ui->EditPassword->text();
    New.Bandwidth = Ui->ComboADSLBandwidth->currentText();
    New.Package = Ui->ComboADSLPackage->currentText();
    New.CheckFlag = Ui->CheckCheck->isChecked();
    New.CheckInterval = Ui->SpinCheck->value();
    New.LogFileFlag = Ui->CheckLogFile->isChecked();
    New.Autostart = Ui->CheckAutostart->isChecked();
    New.IconLineValue = *IconLine;
    New.NotifyFlag = Ui->CheckNotify->isChecked();
    New.WarningShare = Ui->SpinWarningShare->value();
    QString ErrorText;
    // The previous user name goes along with the new data. PasswordKept is updated with where the
    // password now lives.
    SaveAccountParams(New, ParamData.Username, Options.Vault.get(), ErrorText, PasswordKept);
    if (!ErrorText.isEmpty()) {
        ShowError(ErrorText);
        return;
    }
    ShowPasswordPlace();
    // ParamData changes only after a successful save. On an error the old settings stay in force
    // and the page keeps its edits.
    ParamData = New;
    LoadOtherAccounts(); // a further account may now bear the first one's name
    // A stopped schedule's note is cleared, since new settings may let the portal accept the login
    // again.
    if (Schedule().Stopped())
        ShowStatus(QString());
    Household->PasswordStored(ParamData.Username);
    SettingsSetOnForm();
    Household->Recompose(ParamData.Username);
    // A yes answer checks at once and shows the status page.
    if (AskYesNo(RefreshQuestion)) {
        ThreadInitiate();
        Ui->PageControlMain->setCurrentIndex(PageStatus);
    } else if (!CheckRunning()) {
        // During a check the timer is armed when the check ends, one full interval later.
        SetTimerEnabled(ParamData.CheckFlag);
    }
}

void TFormMain::BtnOutputsClick() {
    // The dialog deletes itself on close. Save returns an empty string on success, and only then
    // are the settings adopted and passed to the panel signal and the per-account outputs.
    auto* Dialog =
        new TOutputsDialog(OutputSettings, PasswordPlaceText(OutputPasswordKept.Place), this);
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    Dialog->Save = [this](const TOutputSettings& New) {
        QString ErrorText;
        SaveOutputs(New, OutputSettings, Options.Vault.get(), ErrorText, OutputPasswordKept);
        if (ErrorText.isEmpty()) {
            OutputSettings = New;
            PanelSignal_->SetSettings(New);
            ShareAccounts();
        }
        return ErrorText;
    };
    Dialog->open();
}

void TFormMain::ShowPasswordPlace() {
    if (!Ui)
        return;
    Ui->LabelPasswordPlace->setText(PasswordPlaceText(PasswordKept.Place));
    Ui->LabelPasswordPlace->setToolTip(PasswordKept.KeyringError);
}

// ---- Tray and lifecycle ----

void TFormMain::ShowWindow() {
    // A minimized window is restored first, because show alone leaves it minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TFormMain::MnuShowClick(int Tag) {
    // Building first ensures Ui exists before the page is set.
    BuildWindow();
    if (Tag >= 0)
        Ui->PageControlMain->setCurrentIndex(Tag);
    ShowWindow();
}

void TFormMain::MnuExitClick() {
    ExitRequested = true;
    // An open question would hold the end up. During the close question Qt ignores close();
    // the close query then ends the program itself once the box is gone.
    if (OpenQuestion)
        OpenQuestion->reject();
    close();
}

bool TFormMain::PageControlMainChanging() const {
    // The user may change pages exactly when the settings are complete.
    return SettingsComplete;
}

void TFormMain::closeEvent(QCloseEvent* Event) {
    // An exit that was asked for accepts the close at once and emits Closed.
    if (ExitRequested) {
        Event->accept();
        emit Closed();
        return;
    }
    // With complete settings, a close only hides the window to the tray, or minimizes it without
    // one. The stored settings are then re-applied, which refills the page and drops any edits not
    // applied.
    if (SettingsComplete) {
        Event->ignore();
        if (Options.TrayAvailable)
            hide();
        else
            showMinimized();
        SettingsSetOnForm();
        return;
    }
    if (AskYesNo(CloseQuestion) || ExitRequested) { // an end asked for meanwhile wins
        ExitRequested = true;
        Event->accept();
        emit Closed();
    } else {
        Event->ignore();
    }
}

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event) {
    // Resizes of the chart redraw it at its new size, whatever the settings.
    if (Watched == Ui->ImageChart && Event->type() == QEvent::Resize) {
        SplitterStatusMoved();
        return false;
    }
    // Nothing is filtered once the settings are complete.
    if (PageControlMainChanging())
        return false;
    // The user's own ways of changing the page are refused while the settings are incomplete;
    // changes made from code (the tray menu) do not pass through here.
    QTabBar* TabBar = Ui->PageControlMain->tabBar();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (Watched == TabBar) {
            const auto* Mouse = static_cast<QMouseEvent*>(Event);
            const int Tab = TabBar->tabAt(Mouse->position().toPoint());
            // A click on another tab is eaten; a click on the current tab or on empty bar space
            // passes.
            return Tab >= 0 && Tab != TabBar->currentIndex();
        }
        return false;
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return Watched == TabBar;
    case QEvent::KeyPress: {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Watched == TabBar)
            return true;
        const bool PageKey = Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab ||
                             Key->key() == Qt::Key_PageUp || Key->key() == Qt::Key_PageDown;
        // Ctrl with Tab, Backtab, PageUp or PageDown would switch tabs from inside the pages, so
        // those keys are eaten too.
        return PageKey && (Key->modifiers() & Qt::ControlModifier);
    }
    default:
        return false;
    }
}

// ---- Automatic checks, warnings, a late tray ----

void TFormMain::TimerRefreshTimer() {
    // When the rota no longer wants the timer it is stopped. Otherwise this round counts as a
    // timer check.
    if (!Household->Rota().TimerWanted()) {
        Timer->stop();
        return;
    }
    NextReason = TAccountRota::TReason::Timer;
    ThreadInitiate();
}

void TFormMain::CatchUpCheck() {
    // A wake-up during a check, or while the settings are incomplete, is ignored.
    if (CheckRunning() || !SettingsComplete)
        return;
    NextReason = TAccountRota::TReason::CatchUp;
    ThreadInitiate();
}

void TFormMain::ShowStatus(const QString& Text) {
    // The line is kept so BuildWindow can show it when the pages are built later.
    StatusLine = Text;
    if (Ui)
        Ui->StatusBarMain->showMessage(Text);
}

void TFormMain::TrayAppeared() {
    Options.TrayAvailable = true;
    // The icon is added again with its last look. The window hides only if it was shown for lack
    // of a tray and the settings are still complete; exchange makes that happen once.
    TrayIcon->Add(TrayIcon->Icon(), TrayIcon->Tip());
    if (std::exchange(ShownForTray, false) && SettingsComplete)
        hide();
}

// ---- Several accounts ----

QStringList TFormMain::AccountNames() const {
    return Household->Names();
}

// The further accounts as stored, each keeping what it showed while it stays.
void TFormMain::LoadOtherAccounts() {
    // Session::Household joins the first account with the stored further ones. An empty result
    // gets one entry from the settings page, so the session always has an account.
    std::vector<TAccountEntry> All =
        Session::Household(ParamData, LoadFurtherAccountParams(Options.Vault.get()));
    if (All.empty()) // no account yet: the settings page's, to be filled in
        All.push_back(
            {ParamData.Username, ParamData.Password, ParamData.Bandwidth, ParamData.Package});
    Household->SetHousehold(All);
    // Chosen is cleared when its account is gone or has become the first, so an empty Chosen stays
    // the one way to mean the first.
    if (Household->Account(Chosen) == nullptr || Chosen == ParamData.Username)
        Chosen.clear();
    ShareAccounts();
    ShowAccountChoice();
}

// The outputs keep every account's series and device, whichever account was checked last.
void TFormMain::ShareAccounts() {
    OutputSettings.Accounts = AccountNames();
    // The empty name of a first account not yet set up is dropped.
    OutputSettings.Accounts.removeAll(QString());
    // Before FormCreate creates the outputs, only the names are set.
    if (Outputs_ == nullptr)
        return;
    Outputs_->SetSettings(OutputSettings);
    std::vector<TAccountOutputs::TMember> Members;
    for (const Session::TAccountState& State : Household->Accounts())
        if (!State.Entry.Username.isEmpty())
            Members.push_back({State.Entry.Username, State.Tariff});
    Outputs_->SetHousehold(std::move(Members));
}

void TFormMain::ShowAccountChoice() {
    if (!Ui)
        return;
    auto* BtnAccounts = findChild<QToolButton*>(QStringLiteral("BtnAccounts"));
    // Further is the count beyond the first account, so with two names the button reads "+1".
    const qsizetype Further = AccountNames().size() - 1;
    BtnAccounts->setText(Further <= 0 ? QStringLiteral("+") : QStringLiteral("+%1").arg(Further));
    Chooser->clear();
    for (const QString& Name : AccountNames())
        Chooser->addItem(Name, Name == ParamData.Username ? QString() : Name);
    ShowChooser();
    // The pages keep their size: the window grows by the chooser.
    Chooser->setVisible(Further > 0);
    const int Below = std::max(layout()->spacing(), 6);
    // With further accounts the fixed size grows by the chooser's height plus the layout spacing,
    // which is at least 6 pixels.
    setFixedSize(PagesSize + QSize(0, Further <= 0 ? 0 : Chooser->sizeHint().height() + Below));
}

void TFormMain::ChooseAccount(const QString& Account) {
    // Only a further account the session knows is kept; the first account or an unknown name
    // leaves Chosen empty.
    Chosen = Account != ParamData.Username && Household->Account(Account) != nullptr ? Account
                                                                                     : QString();
    if (Ui)
        ShowChooser();
    const Session::TAccountState* State = ChosenState();
    HistoryPanel->Update(State != nullptr ? State->Entry.Username : ParamData.Username,
                         ChosenPackage(),
                         State != nullptr ? State->Tariff.Bandwidth : TIniBandwidth{});
    ViewsStale = true;
    if (isVisible()) {
        RestoreHistory();
        DrawViews();
    }
}

QString TFormMain::StoreOtherAccount(const TAccountEntry& Account) {
    if (Account.Username.isEmpty())
        return QStringLiteral("Upišite korisničko ime računa.");
    if (Account.Username == ParamData.Username)
        return QStringLiteral("To je prvi račun: njegovu lozinku mijenjajte u podešavanjima.");
    // An empty password keeps the one the session already has for that account, so changing its
    // tariff needs no retyping. A new account without a password is refused.
    TAccountEntry Stored = Account;
    if (Stored.Password.isEmpty())
        if (const Session::TAccountState* Before = Household->Account(Account.Username))
            Stored.Password = Before->Entry.Password;
    if (Stored.Password.isEmpty())
        return QStringLiteral("Upišite lozinku računa.");
    QString ErrorText;
    TPasswordState State;
    StoreFurtherAccount(Stored, Options.Vault.get(), ErrorText, State);
    if (!ErrorText.isEmpty())
        return ErrorText;
    LoadOtherAccounts();
    // Only a newly typed password is reported to the session as stored.
    if (!Account.Password.isEmpty())
        Household->PasswordStored(Account.Username);
    ShowTray();
    return {};
}

QString TFormMain::RemoveOtherAccount(const QString& Name) {
    QString ErrorText;
    // A false return means there is no such further account; a true return may still carry an
    // error text.
    if (!RemoveFurtherAccount(Name, Options.Vault.get(), ErrorText))
        return QStringLiteral("Nema dodatnog računa %1.").arg(Name);
    if (!ErrorText.isEmpty())
        return ErrorText;
    LoadOtherAccounts();
    ShowTray();
    if (isVisible())
        DrawViews();
    return {};
}

// The chooser names the account the page shows, and speaks for the pages that show the
// chosen one; the settings page edits the first account.
void TFormMain::ShowChooser() {
    const int Page = Ui->PageControlMain->currentIndex();
    // On the settings page the chooser shows the first account, elsewhere the chosen one. It falls
    // back to item 0 when findData gives -1.
    Chooser->setCurrentIndex(
        std::max(0, Chooser->findData(Page == PageSettings ? QString() : Chosen)));
    // Only the status and calculation pages follow the chooser.
    Chooser->setEnabled(Page == PageStatus || Page == PageCalc);
}

void TFormMain::BtnAccountsClick() {
    OpenAccountsDialog({});
}

void TFormMain::OpenAccountsDialog(const QString& Shown) {
    // The dialog shows what each further account stores of its own, not what it inherits.
    const auto StoredFurther = [this] {
        std::vector<TAccountEntry> Now = LoadFurtherAccountParams(Options.Vault.get());
        // The first account is left out, because the settings page edits it.
        Now.erase(
            std::remove_if(Now.begin(), Now.end(),
                           [](const TAccountEntry& A) { return A.Username == ParamData.Username; }),
            Now.end());
        return Now;
    };
    const std::vector<TAccountEntry> Entries = StoredFurther();
    QStringList Packages, Bandwidths;
    for (const TIniPackage& Package : IniPackages)
        Packages << Package.Name;
    for (const TIniBandwidth& Bandwidth : IniBandwidths)
        Bandwidths << Bandwidth.Name;
    auto* Dialog = new TAccountsDialog(Entries, Packages, Bandwidths, this);
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    Dialog->Store = [this](const TAccountEntry& Account) { return StoreOtherAccount(Account); };
    Dialog->Remove = [this](const QString& Name) { return RemoveOtherAccount(Name); };
    Dialog->ShowTrayPerAccount(TrayPerAccount);
    // The tray choice changes only after it has been saved.
    Dialog->SetTrayPerAccount = [this](bool On) {
        QString ErrorText = SaveTrayPerAccount(On);
        if (ErrorText.isEmpty()) {
            TrayPerAccount = On;
            ShowTray();
        }
        return ErrorText;
    };
    // The dialog gets the same loader, so it can read the stored list again after each store or
    // removal.
    Dialog->Entries = StoredFurther;
    Dialog->Select(Shown);
    Dialog->open();
}

void TFormMain::ShowTray() {
    std::vector<TAccountTrays::TAccount> Accounts;
    for (const Session::TAccountState& State : Household->Accounts()) {
        const bool First = State.Entry.Username == ParamData.Username;
        // The first account's tray gets ShownResult and ShownMessage, so the simulation shows in
        // the tray as well.
        Accounts.push_back({State.Entry.Username, First ? &ShownResult : &State.Result,
                            First ? &ShownMessage : &State.Message, &State.Month,
                            State.Tariff.Package, Schedule(State.Entry.Username).Stopped()});
    }
    // Empty only when the session holds no account; the tray is then left as it is.
    if (Accounts.empty())
        return;
    Trays->Show(Accounts, TrayPerAccount, ParamData.IconLineValue);
}

QStringList TFormMain::TrayTips() const {
    return Trays->Tips();
}

// ---- Invisible test controls ----

void TFormMain::TrackBarChange() {
    const int DownloadMB = Ui->TrackBarDownload->value();
    const int UploadMB = Ui->TrackBarUpload->value();
    TThreadResult Sample;
    // Slider values are whole megabytes, turned into bytes with BytesPerMB.
    Sample.DownloadBytes = DownloadMB * BytesPerMB;
    Sample.UploadBytes = UploadMB * BytesPerMB;
    Sample.EndTime = Now();
    // The sample joins the history as the newest point. The chart is then redrawn and labelled
    // with the slider values.
    PushSample(TrafficHistory, Sample.UploadBytes, Sample.DownloadBytes);
    DrawChartInto(Sample, ChosenPackage(), TrafficHistory);
    const QPixmap Chart = Ui->ImageChart->pixmap();
    if (Chart.isNull())
        return;
    QImage Labelled = Chart.toImage();
    QPainter Painter(&Labelled);
    QFont Bold = font();
    Bold.setBold(true);
    Painter.setFont(Bold);
    Painter.setPen(Qt::white);
    const QFontMetrics Metrics(Bold);
    // Two white bold lines at the chart's top left, twelve pixels apart.
    Painter.drawText(QPoint(16, 8 + Metrics.ascent()), QStringLiteral("DL: %1 MB").arg(DownloadMB));
    Painter.drawText(QPoint(16, 20 + Metrics.ascent()), QStringLiteral("UL: %1 MB").arg(UploadMB));
    Painter.end();
    Ui->ImageChart->setPixmap(QPixmap::fromImage(Labelled));
}

void TFormMain::SpeedSimulateClick() {
    // Seeded from the clock, so each click draws a different series.
    std::mt19937 Random(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    // A whole number from Low to High - 1 (Low when they are equal).
    auto Draw = [&Random](int Low, int High) {
        // Draw(1, 40) gives 1 to 39. When High is not above Low, Low is returned.
        return High <= Low ? Low : std::uniform_int_distribution<int>(Low, High - 1)(Random);
    };
    // The caps are drawn once per click and bound each sample's increment, so each series grows at
    // its own random pace. With UploadCap 1, every step adds exactly 1 MB.
    const int UploadCap = Draw(1, 40);
    const int DownloadCap = Draw(1, 160);
    double UploadMB = 0;
    double DownloadMB = 0;
    for (TTrafficSample& Sample : TrafficHistory) {
        UploadMB += Draw(1, UploadCap);
        DownloadMB += Draw(1, DownloadCap);
        // Each sample holds the running total so far, so the series never falls.
        Sample = TTrafficSample{UploadMB * BytesPerMB, DownloadMB * BytesPerMB};
    }
    const QDateTime Moment = QDateTime::currentDateTime();
    TThreadResult Sample;
    Sample.UserName = QStringLiteral("netko1");
    Sample.UserType = QStringLiteral("Kavrilo Super 2 GB");
    Sample.EMail = QStringLiteral("netko1@example.com");
    Sample.IPAddress = QStringLiteral("83.84.85.86");
    Sample.ConnectionStart =
        FormatDateTime(QStringLiteral("dd.mm.yyyy"), Now()) + QStringLiteral(" 00:00:00");
    Sample.Success = true;
    Sample.StartTime = Now();
    Sample.EndTime = Now();
    Sample.UploadBytes = UploadMB * BytesPerMB;
    Sample.DownloadBytes = DownloadMB * BytesPerMB;
    // The connection count is the day of the month. Online time is whole days up to today plus
    // today's seconds: on the 3rd at 01:00:00 that is 3 × 86400 + 3600 = 262800.
    const int Day = Moment.date().day();
    Sample.ConnectionCount = Day;
    const int WholeSeconds = Moment.time().msecsSinceStartOfDay() / 1000;
    Sample.OnlineSeconds = Day * 86400.0 + WholeSeconds;
    // Passed through ShowResult, so only the first account's shown result changes and the session
    // is untouched.
    ShowResult(Sample, QString());
}

#pragma once
// The main window: the check cycle, the settings page, the tray, the simulation controls and
// the window's own lifecycle. Everything here runs on the main thread.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "AccountRota.h"
#include "AccountStore.h"
#include "AfterCheck.h"
#include "Announcements.h"
#include "AppInfo.h"
#include "CheckLog.h"
#include "CheckSchedule.h"
#include "FurtherAccounts.h"
#include "MonthFigures.h"
#include "OutputSettings.h"
#include "Session.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"
#include "UnitParams.h"

class QComboBox;
class QMenu;
class QAction;
class QTimer;
class QCloseEvent;
class QDialog;
class TThread;
class TTrayIcon;
class TAccountTrays;
class THistoryPanel;
class TNotifier;
class TAccountOutputs;
class TPanelSignal;

namespace Ui {
class FormMain;
}

extern TParamData ParamData;
extern TThreadResult CurrentResult;
extern QString StatusMessage;
extern TTrafficHistory TrafficHistory;
extern TIniBandwidths IniBandwidths;
extern TIniPackages IniPackages;
extern bool SettingsComplete;
extern bool ExitRequested;

// A demonstration says so in the window's title and before the tray's tooltip.
inline const QString DemonstrationTitle = ApplicationTitle + QStringLiteral(" (demonstracija)");
inline const QString DemonstrationTip = QStringLiteral("[Demo] ");
// Under its first notification, where the application's name may not show.
inline const QString DemonstrationNote =
    QStringLiteral("Ovo je demonstracija: izmišljeni račun na portalu samog programa.");

// What the window derives from its surroundings; tests point it at temporary folders.
struct TFormOptions {
    QString ProgramPath; // the tariff file and the check log are named after it
    bool TrayAvailable = true;
    QString StateFolder; // the check log's place when ProgramPath's folder is read-only
    std::optional<TPortalSettings> Portal; // instead of the stored one
    std::shared_ptr<TPasswordVault> Vault; // the desktop's keyring; none: the settings file
    // Notifications: the bus to send them on (empty: the session bus) and where the monthly
    // warnings are remembered (null: the history database).
    QString NotificationBus;
    std::shared_ptr<TAnnouncementMemory> Announced;
    std::function<TClockReading()> Clock = TClockReading::Now;
    bool WatchWakeUps = false;       // suspend and the network coming back
    std::function<bool()> TrayProbe; // polled for a tray that appears after the start
    bool Demonstration = false;
    std::optional<std::chrono::minutes> CheckEvery; // instead of the settings' interval
    // Offered on the settings page while there is no account yet: empty when it started,
    // else why not.
    std::function<QString()> StartDemonstration;
    QString ReportFolder; // where reports for support go; empty: documents, else state folder
    static TFormOptions FromEnvironment();
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(const TFormOptions& Options = TFormOptions::FromEnvironment(),
                       QWidget* Parent = nullptr);
    ~TFormMain() override;

    // The two confirmation questions and the error box go through these, so that tests
    // can answer them; by default they are message boxes.
    std::function<bool(const QString& Question)> AskYesNo;
    std::function<void(const QString& Text)> ShowError;

    TPortalSettings PortalSettings; // where checks go; read once at start-up
    TTrayIcon& Tray() { return *TrayIcon; }
    QMenu* PopupMenu1() const { return Menu.get(); }
    QTimer* TimerRefresh() const { return Timer; }
    // A portal conversation of the window's runs: a round of checks or a report for support.
    bool CheckRunning() const { return Household->Running() || ReportRunning; }
    bool CheckPending() const { return Household->Pending(); }
    const TPasswordState& PasswordState() const { return PasswordKept; }
    const TCheckSchedule& Schedule() const { return Schedule(ParamData.Username); }
    const TCheckSchedule& Schedule(const QString& Account) const {
        return Household->Rota().Schedule(Account);
    }
    Session::TSession& Accounts() { return *Household; }
    // Every account checked, the first one first, and the one the pages show.
    QStringList AccountNames() const;
    const QString& ChosenAccount() const { return Chosen; }
    void ChooseAccount(const QString& Account);
    // Adds or changes a further account, or removes one: empty, else why not.
    QString StoreOtherAccount(const TAccountEntry& Account);
    QString RemoveOtherAccount(const QString& Name);
    // Every tray icon's tooltip, the shared (or first account's) icon first.
    QStringList TrayTips() const;
    const TOutputSettings& Outputs() const { return OutputSettings; }
    TNotifier& Notices() { return *Notifier; }

    // Qt's slot marker reads as a second "public:" to the analyser.
    // NOLINTNEXTLINE(readability-redundant-access-specifiers)
public slots:
    // Check cycle.
    void ThreadInitiate();
    void BtnAccountsClick(); // the further accounts' dialog
    void ThreadSync(int Step);
    void ThreadTerminated(const QString& Account); // its check and all after it are done
    void ShowResult(const TThreadResult& Result, const QString& Message);
    void AccountChanged(const QString& Account); // its result, message or figures
    void SplitterStatusMoved();
    // Check log.
    void WriteLog(const QString& Description);
    QString SysUserName() const;
    // Settings page.
    void SettingsSetOnForm();
    void ComponentSettingsChange(QObject* Sender);
    void BtnApplyClick();
    void BtnOutputsClick();       // the outputs' dialog
    void BtnSupportReportClick(); // the About page's report for support
    // Tray and lifecycle.
    void MnuShowClick(int Tag);
    void MnuExitClick();
    void ShowWindow();
    bool PageControlMainChanging() const;
    // Builds the window's pages; showing the window does it by itself.
    void BuildWindow();
    // Invisible test controls.
    void TrackBarChange();
    void SpeedSimulateClick();
    // Automatic checks, warnings and a late tray.
    void TimerRefreshTimer();
    void CatchUpCheck(); // after a wake-up or the network back
    void TrayAppeared();

signals:
    void Closed(); // the window closed for good: the program ends

protected:
    void closeEvent(QCloseEvent* Event) override; // the close query
    void showEvent(QShowEvent* Event) override;
    void setVisible(bool Visible) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void BuildPopupMenu();
    void ConnectSettingsControls();
    void LoadTariffs();
    void SetTimerInterval(int Milliseconds);
    void SetTimerEnabled(bool Enabled);
    void EnableTriggers(bool Enabled);
    void ProgressOf(const QString& Account, int Step);
    void RoundEnded();
    void Announce(const QString& Account, const QString& Summary, const QString& Body, int Page);
    void NoticeClicked(int Page, const QString& Account);
    void ShowTray();
    void LoadOtherAccounts();
    void ShowAccountChoice();
    void ShowChooser();
    void OpenAccountsDialog(const QString& Shown);
    void ShareAccounts();
    Session::TSettings SessionSettings() const;
    const Session::TAccountState* ChosenState() const;
    void DrawViews();
    void DrawChartInto(const TThreadResult& Result, const TIniPackage& Package,
                       const TTrafficHistory& Samples);
    void RestoreHistory();
    TIniPackage ChosenPackage() const;
    Figures::TFiguresSettings FiguresSettings() const;
    void ShowPasswordPlace();
    void FillSettingsPage();
    void ShowStatus(const QString& Text); // on the status bar, now or when the window is built
    std::optional<TCheckLogPlace> LogPlace() const;
    QString Title() const;
    void ShowDemonstrationOffer();

    TFormOptions Options;
    std::unique_ptr<Ui::FormMain> Ui; // null until the window is first shown
    std::unique_ptr<TTrayIcon> TrayIcon;
    std::unique_ptr<TAfterCheck> After; // before the panel, which reads its history
    std::unique_ptr<THistoryPanel> HistoryPanel;
    std::unique_ptr<QMenu> Menu;
    QTimer* Timer = nullptr;
    QAction* MnuRefresh = nullptr;
    QPointer<QDialog> OpenQuestion; // the default AskYesNo's box while it waits for an answer
    TPasswordState PasswordKept;    // where the stored password is kept
    Session::TSession* Household = nullptr; // every account's state, checks and their ends
    // Why the check being started starts: the user, unless the timer or a wake-up says so.
    TAccountRota::TReason NextReason = TAccountRota::TReason::User;
    QString Chosen;            // the account the pages show; empty: the first
    bool ShownForTray = false; // the window is open only because there was no tray
    TNotifier* Notifier = nullptr;
    TOutputSettings OutputSettings;
    TPasswordState OutputPasswordKept;    // where the broker's password is kept
    TAccountOutputs* Outputs_ = nullptr;  // owned by the after-check unit
    TPanelSignal* PanelSignal_ = nullptr; // owned by the after-check unit
    QComboBox* Chooser = nullptr;         // above the pages while there are several accounts
    bool TrayPerAccount = false;          // an icon each instead of the one shared icon
    TAccountTrays* Trays = nullptr;       // the shared icon, or one per account
    QSize PagesSize;                      // the window without the chooser
    bool ViewsStale = false;              // the pages have not been drawn since a change
    // What the first account's pages show: its result and message, or the simulation's.
    TThreadResult ShownResult;
    QString ShownMessage;
    QString StatusLine;         // the status bar's message, kept for a window not built yet
    bool ReportRunning = false; // a report for support is being made: never a second one
};

// Icon-line text: below 1024 MB "<n> MB", from 1024 on "<n div 1024> GB".
QString IconLineText(int MB);
// "128 MB" gives 128, "1 GB" 1024; text that does not start with a number gives nothing.
std::optional<int> IconLineValueOf(const QString& Text);
// Whether the settings name an account and a line speed and package on offer.
bool SettingsAreComplete(const TParamData& Params, const TIniBandwidths& Bandwidths,
                         const TIniPackages& Packages);

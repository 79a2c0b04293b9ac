// The window's warnings and check rules end to end: announcements through a notification
// service on a bus of the test's own, the refused-login stop, early retries, the check after
// a wake-up and a tray that appears after the program.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include "CommandLine.h"
#include "FakeNotifications.h"
#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "TrayIcon.h"
#include "WindowFixture.h"

using namespace std::chrono_literals;

namespace {

// One listing line of Mb megabytes downloaded.
std::string ListingOf(int Mb) {
    // The header and one row are separated by tabs. The download column is Mb times 1048576 bytes,
    // with upload 0, a duration of 1200 seconds and an empty note. The cast to long long keeps
    // values of 2048 MB and above from overflowing an int.
    return "Po\xE8"
           "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
           "01.05.2026 08:00\t01.05.2026 08:20\t" +
           std::to_string(static_cast<long long>(Mb) * 1048576) + "\t0\t1200\t\n";
}

// Shares one private bus across the suite and gives each test a new fake notification service.
// Each test also gets in-memory announcements, a clock it moves by hand and a tray probe it
// switches.
class WarningsTest : public WindowTest {
protected:
    // Static, so the bus daemon starts once for the whole suite and not once per test.
    static inline std::unique_ptr<TPrivateBus> Bus;
    std::unique_ptr<TFakeNotifications> Service = std::make_unique<TFakeNotifications>();
    // Tests that reset Memory to null make the program remember its announcements in the history
    // database instead.
    std::shared_ptr<TMemoryAnnouncements> Memory = std::make_shared<TMemoryAnnouncements>();
    // The form reads the time only through the Clock lambda, so adding to Now.Wall or
    // Now.Monotonic moves time for the program.
    TClockReading Now = TClockReading::Now();
    // TrayProbe reports this flag, so a test can make a tray appear after the program has started.
    bool TrayThere = false;

    static void SetUpTestSuite() { Bus = std::make_unique<TPrivateBus>(); }
    static void TearDownTestSuite() { Bus.reset(); }

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon did not start";
        // Each test's service registers on the shared bus address, so it receives only that form's
        // notifications.
        ASSERT_TRUE(Service->Register(Bus->Address, QStringLiteral("notifications")));
    }

    static TParamData Settings(bool CheckFlag = true) {
        TParamData P = CompleteSettings(CheckFlag);
        P.NotifyFlag = true;
        // A warning share of 80 means a listing of 900 MB, which the tray shows as 87 %, already
        // passes it at the first check.
        P.WarningShare = 80;
        return P;
    }

    // Reads the portal's current config, applies Change and writes it back, so a test changes only
    // the fields it names.
    void Serve(const std::function<void(TTestPortalConfig&)>& Change) {
        TTestPortalConfig Config = Portal->Config();
        Change(Config);
        Portal->SetConfig(Config);
    }

    // The lambdas capture this. The form must therefore be destroyed before the fixture, and each
    // test does so through its unique_ptr.
    std::unique_ptr<TFormMain> Make(bool TrayAvailable = true) {
        TFormOptions O = Options(TrayAvailable);
        O.NotificationBus = Bus->Address;
        O.Announced = Memory;
        O.Clock = [this] { return Now; };
        O.TrayProbe = [this] { return TrayThere; };
        auto Form = std::make_unique<TFormMain>(O);
        // Questions are recorded, and Answer decides the reply, so a dialog never blocks the test.
        Form->AskYesNo = [this](const QString& Question) {
            Questions << Question;
            return Answer;
        };
        Form->ShowError = [this](const QString& Text) { Errors << Text; };
        return Form;
    }

    // Runs events in 10 ms slices until Done holds or Ms passes, then returns Done one last time.
    // With a Done that always returns false, it is a plain pause that lets late notifications
    // arrive.
    static bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
        const QDeadlineTimer Deadline(Ms);
        while (!Done() && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Done();
    }

    // The summaries are kept in call order, so an index here is also an index into Service->Calls.
    QStringList Summaries() const {
        QStringList Out;
        for (const TNotifyCall& Call : Service->Calls)
            Out << Call.Summary;
        return Out;
    }

    static QString StatusText(TFormMain& Form) {
        return Find<QStatusBar>(Form, "StatusBarMain")->currentMessage();
    }
};

} // namespace

TEST_F(WarningsTest, TrafficWarningsOnceEvenAfterARestartAndTheClickOpensThePage) {
    Store(Settings());
    Serve([](TTestPortalConfig& C) { C.Listing = ListingOf(900); });
    // With no memory, the warnings must survive the restart below through the database.
    Memory.reset(); // remembered in the history database, as the program does
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    const QString Share = QStringLiteral("Iskorišteno 80 % uključenog prometa");
    const QString Passed = QStringLiteral("Prekoračen uključeni promet");
    // The start-up check sees 900 MB and says the share warning.
    ASSERT_TRUE(WaitFor([&] { return Summaries().count(Share) == 1; }));
    EXPECT_EQ(Service->Calls[0].AppName, QStringLiteral("Kavrilo - Provjera prometa"));

    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    Form.reset(); // a restart in the same month: its start-up check says nothing new
    Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    Serve([](TTestPortalConfig& C) { C.Listing = ListingOf(1100); });
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(WaitFor([&] { return Summaries().count(Passed) == 1; }));
    // The pause gives a repeated share warning time to show up before it is counted.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Summaries().count(Share), 1) << Summaries().join(u'|').toStdString();
    const auto Index = Summaries().indexOf(Passed);
    EXPECT_TRUE(Service->Calls[Index].Body.contains(
        QStringLiteral("dodatni blok od 100,00 MB stoji 9 kn")));

    EXPECT_FALSE(Form->isVisible());
    // Clicking the notification must show the hidden window on the cost page.
    Service->Click(static_cast<uint>(Index) + 101); // the fake numbers its answers from 101
    ASSERT_TRUE(WaitFor([&] { return Form->isVisible(); }));
    EXPECT_EQ(Find<QTabWidget>(*Form, "PageControlMain")->currentIndex(), 2) << "the cost page";
}

// Another program holds the history through two checks. Its writes wait on a thread of
// their own, so the window goes on at once and the warning is said; the program's end writes
// what waited, once each and in order, and the warning is remembered across a restart.
TEST_F(WarningsTest, ABusyHistoryFreezesNothingAndLosesNoCheckNorWarning) {
    Store(Settings());
    Serve([](TTestPortalConfig& C) { C.Listing = ListingOf(900); });
    Memory.reset();
    // This is the program's own history file, which the holder will lock.
    const QString File = Dir.filePath(QStringLiteral("state/kavrilo/history.sqlite3"));
    // The store opens the file and checks that it can write before the holder's lock is taken.
    ASSERT_TRUE(History::THistoryStore(File).CanWrite());
    TDatabase Holder(File);
    // BEGIN IMMEDIATE takes the write lock, so the program cannot commit while it lasts.
    Holder.Exec("BEGIN IMMEDIATE");
    // Reads the first column of each row as text through the holder's own connection, which can
    // read while it holds the lock.
    const auto Rows = [&](const char* Sql) {
        QStringList Out;
        TStatement Query = Holder.Prepare(Sql);
        while (Query.Step())
            Out << Query.Text(0);
        return Out;
    };

    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    const QString Share = QStringLiteral("Iskorišteno 80 % uključenog prometa");
    ASSERT_TRUE(WaitFor([&] { return Summaries().count(Share) == 1; }));
    // The window must answer a remote show command at once while the history is locked.
    ApplyRemoteCommand(*Form, {TRemoteCommand::TKind::Show, TShowPage::History});
    auto* HistoryWindow = Form->findChild<QWidget*>(QStringLiteral("FormHistory"));
    ASSERT_NE(HistoryWindow, nullptr);
    EXPECT_TRUE(HistoryWindow->isVisible());
    // Both checks are still waiting, because nothing has been committed.
    EXPECT_EQ(Rows("SELECT count(*) FROM checks"), QStringList{QStringLiteral("0")});

    Holder.Exec("ROLLBACK");
    // Rolling back releases the lock. The form's end then writes what waited, and nothing is read
    // until it has finished.
    Form.reset();
    // The count and the sum are joined in one text, so "2 2" means two checks and both succeeded.
    EXPECT_EQ(Rows("SELECT count(*) || ' ' || sum(success) FROM checks"),
              QStringList{QStringLiteral("2 2")});
    // Counts pairs where a later id ended earlier. Zero means the rows were written in the order
    // the checks ended.
    EXPECT_EQ(Rows("SELECT count(*) FROM checks a JOIN checks b "
                   "ON a.id < b.id AND a.ended_unix > b.ended_unix"),
              QStringList{QStringLiteral("0")})
        << "in order";
    EXPECT_EQ(Rows("SELECT kind FROM announcements WHERE kind = 1"),
              QStringList{QStringLiteral("1")})
        << "the share warning is remembered";

    Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    // The restarted form's start-up check gets time to say anything before the count.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Summaries().count(Share), 1) << "not said again after a restart";
}

TEST_F(WarningsTest, NotificationsOffOrNoServiceLeaveTheStatusBar) {
    TParamData P = Settings();
    // With notifications off, the warning still reaches the status bar.
    P.NotifyFlag = false;
    Store(P);
    Serve([](TTestPortalConfig& C) { C.Listing = ListingOf(1100); });
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_TRUE(StatusText(*Form).startsWith(QStringLiteral("Prekoračen uključeni promet: ")))
        << StatusText(*Form).toStdString();

    // With no service on the bus, the same warning must fall back to the status bar.
    Service.reset(); // nobody answers on the bus now; offscreen there is no tray either
    // A new, empty memory, so that the warning is new again after the restart.
    Memory = std::make_shared<TMemoryAnnouncements>();
    Store(Settings());
    Form.reset(); // one program at a time: ending one ends every check
    Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    // The fallback message arrives after the start-up check, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !StatusText(*Form).isEmpty(); }));
    EXPECT_TRUE(StatusText(*Form).startsWith(QStringLiteral("Prekoračen uključeni promet: ")));
}

TEST_F(WarningsTest, RefusedLoginStopsAutomaticChecksUntilApplyOrAManualCheck) {
    Store(Settings());
    Serve([](TTestPortalConfig& C) { C.LoginPage = "Lozinka je pogre\x9ana!"; });
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    // One refused login stops the automatic checks. Nothing is retried.
    EXPECT_EQ(Logins(), 1);
    EXPECT_FALSE(Form->TimerRefresh()->isActive());
    EXPECT_EQ(StatusText(*Form),
              QStringLiteral("Automatske provjere zaustavljene: prijava odbijena."));
    EXPECT_EQ(Form->Tray().Tip(),
              QStringLiteral("Greška: Pogrešna lozinka.\r\nProvjere zaustavljene."));
    // The refusal is told as one notification.
    ASSERT_TRUE(WaitFor([&] { return Service->Calls.size() == 1; }));
    EXPECT_EQ(Summaries(), QStringList{QStringLiteral("Portal je odbio prijavu")});

    // The timer's own event (as if it had been armed) tries nothing.
    Form->TimerRefreshTimer();
    // Neither the timer's handler nor a catch-up check may start a check while the schedule is
    // stopped.
    Form->CatchUpCheck();
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_EQ(Logins(), 1);

    // A check by hand is the user's choice: it runs, and is refused again.
    Find<QPushButton>(*Form, "BtnRefresh")->click();
    // The check by hand logs in again, so Logins reaches 2, but it does not restart the timer.
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Logins(), 2);
    EXPECT_FALSE(Form->TimerRefresh()->isActive());
    ASSERT_TRUE(WaitFor([&] { return Service->Calls.size() == 2; })) << "every refusal is told";

    // Applying the settings (answered No) releases the timer.
    Serve([](TTestPortalConfig& C) { C.LoginPage = TTestPortal::UserPage(); });
    // AskYesNo will answer No to whatever the Apply asks.
    Answer = false;
    // Changing a setting is what lets Apply take effect.
    Find<QCheckBox>(*Form, "CheckLogFile")->click();
    Find<QPushButton>(*Form, "BtnApply")->click();
    EXPECT_TRUE(Form->TimerRefresh()->isActive());
    EXPECT_TRUE(StatusText(*Form).isEmpty());
    EXPECT_TRUE(Form->Tray().Tip().startsWith(QStringLiteral("Greška: Pogrešna lozinka.\r\n")));
    EXPECT_FALSE(Form->Tray().Tip().contains(QStringLiteral("zaustavljene")));
    // Applying only rearms the timer and does not run a check.
    EXPECT_EQ(Logins(), 2);
}

TEST_F(WarningsTest, ManualCheckAfterARefusalBringsTheTimerBack) {
    Store(Settings());
    // The login form coming back also counts as a refusal and stops the schedule.
    Serve([](TTestPortalConfig& C) { C.LoginPage = TTestPortal::LoginFormPage(); });
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_TRUE(Form->Schedule().Stopped());
    Serve([](TTestPortalConfig& C) { C.LoginPage = TTestPortal::UserPage(); });
    Form->ThreadInitiate(); // the tray menu's or the button's check
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_FALSE(Form->Schedule().Stopped());
    EXPECT_TRUE(Form->TimerRefresh()->isActive());
    // A successful check by hand puts the timer back at the 15-minute interval, which is 900000
    // ms.
    EXPECT_EQ(Form->TimerRefresh()->interval(), 15 * 60000);
}

TEST_F(WarningsTest, NetworkFailuresRetryAfterOneTwoFourMinutesThenTheIntervalAgain) {
    Store(Settings());
    // The working portal settings are kept so they can be put back after the failures.
    const TPortalSettings Good = Options().Portal.value();
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    // Nothing listens on port 1, so each check fails at once.
    Form->PortalSettings.PortalAddress = QStringLiteral("https://127.0.0.1:1"); // refused
    // Each failure doubles the delay: 1, 2, 4, then 8 minutes, which is 60000 ms times Expected.
    for (const int Expected : {1, 2, 4, 8}) {
        Form->TimerRefreshTimer();
        ASSERT_TRUE(WaitIdle(*Form));
        EXPECT_TRUE(Form->TimerRefresh()->isActive());
        EXPECT_EQ(Form->TimerRefresh()->interval(), Expected * 60000);
    }
    // Only the third failure in a row is notified. The fourth adds no second notice.
    ASSERT_TRUE(WaitFor([&] { return Service->Calls.size() == 1; }))
        << "the third failure in a row is told, once";
    EXPECT_EQ(Summaries(), QStringList{QStringLiteral("Provjera prometa ne uspijeva")});
    Form->PortalSettings = Good;
    // One success returns the timer to the 15-minute interval without any notice.
    Form->TimerRefreshTimer();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Form->TimerRefresh()->interval(), 15 * 60000);
    EXPECT_EQ(Service->Calls.size(), 1U);
}

TEST_F(WarningsTest, AfterAWakeUpOneCheckWhenOneIsDue) {
    Store(Settings());
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Logins(), 1);
    // Five minutes is shorter than the interval, so nothing is due yet.
    Now.Wall += 5min;
    Form->CatchUpCheck();
    EXPECT_FALSE(Form->CheckRunning()) << "nothing due yet";
    Now.Wall += 2h; // the machine slept through the interval
    // Two catch-up calls before the wait start only one check, because the first one is already
    // running.
    Form->CatchUpCheck();
    Form->CatchUpCheck();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Logins(), 2) << "one check, not a burst";
    Form->CatchUpCheck();
    EXPECT_FALSE(Form->CheckRunning()) << "that check was the due one";
}

// Two accounts in one program: each is checked in turn and recorded under its own name, the
// refusal of one stops its own automatic checks only, every notice names its account, and
// the tray and the pages show both.
TEST_F(WarningsTest, TwoAccountsAreCheckedInTurnAndCountedApart) {
    Store(Settings());
    // Adds a second account. The portal refuses that account only.
    ASSERT_EQ(SaveFurtherAccounts({{QStringLiteral("ana"), QStringLiteral("anina"), {}, {}}}), "");
    Serve([](TTestPortalConfig& C) {
        C.Listing = ListingOf(900);
        C.RefusedUsers = {"ana"};
    });
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Form->AccountNames(),
              (QStringList{QStringLiteral("ivančica"), QStringLiteral("ana")}));
    // One login for each account at start-up.
    EXPECT_EQ(Logins(), 2);
    // The records are written by the history's own thread: read once both are there.
    History::THistoryStore Store(Dir.filePath(QStringLiteral("state/kavrilo/history.sqlite3")));
    const QString Ivancica = QStringLiteral("ivančica"), Ana = QStringLiteral("ana");
    ASSERT_TRUE(WaitFor([&] { return Store.LastCheck(Ivancica) && Store.LastCheck(Ana); }));
    EXPECT_TRUE(Store.LastCheck(Ivancica)->Success);
    EXPECT_FALSE(Store.LastCheck(Ana)->Success);
    // Schedule with a name gives that account's schedule, and Schedule with no name gives the
    // first account's.
    EXPECT_TRUE(Form->Schedule(QStringLiteral("ana")).Stopped());
    EXPECT_FALSE(Form->Schedule().Stopped());
    EXPECT_TRUE(Form->TimerRefresh()->isActive()) << "the first account's checks go on";
    const QString Refused = QStringLiteral("ana: Portal je odbio prijavu");
    const QString Share = QStringLiteral("ivančica: Iskorišteno 80 % uključenog prometa");
    ASSERT_TRUE(WaitFor([&] {
        return Summaries().contains(Refused) && Summaries().contains(Share);
    })) << Summaries().join(u'|').toStdString();
    const QStringList Said = Summaries();
    for (const QString& Summary : Said)
        EXPECT_TRUE(Summary.startsWith(QStringLiteral("ivančica: ")) ||
                    Summary.startsWith(QStringLiteral("ana: ")))
            << Summary.toStdString();
    // The tray tip has one line per account, with CR LF between the lines.
    const QStringList Tip = Form->Tray().Tip().split(QStringLiteral("\r\n"));
    ASSERT_EQ(Tip.size(), 2) << Form->Tray().Tip().toStdString();
    EXPECT_EQ(Tip[0], QStringLiteral("ivančica: 87 % · 900 MB"));
    EXPECT_EQ(Tip[1], QStringLiteral("ana: provjere zaustavljene")) << "not only the first's";

    // The timer checks the account that is due; the refused one waits for the user.
    Form->TimerRefreshTimer();
    ASSERT_TRUE(WaitIdle(*Form));
    // The timer checks only the first account, which is due, so one more login brings the total to
    // 3.
    EXPECT_EQ(Logins(), 3);
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    // A check by hand runs both accounts, so two more logins bring the total to 5.
    EXPECT_EQ(Logins(), 5);
    // Exactly one new notice comes: the refusal again, while the share warning is not repeated.
    ASSERT_TRUE(WaitFor([&] { return Summaries().size() == Said.size() + 1; }));
    EXPECT_EQ(Summaries().last(), Refused) << "every refusal is told, the share once";

    // The pages show the chosen account.
    auto* Chooser = Find<QComboBox>(*Form, "ComboAccount");
    EXPECT_FALSE(Chooser->isHidden());
    EXPECT_EQ(Chooser->count(), 2);
    auto* Report = Find<QTextEdit>(*Form, "RichStatus");
    Form->show();
    // The report shows the first account's 900 MB until the second account is chosen.
    EXPECT_TRUE(Report->toPlainText().contains(QStringLiteral("900")));
    Form->ChooseAccount(QStringLiteral("ana"));
    EXPECT_EQ(Chooser->currentText(), QStringLiteral("ana"));
    EXPECT_FALSE(Report->toPlainText().contains(QStringLiteral("900")))
        << Report->toPlainText().toStdString();
    Form->hide();

    // An icon each, from the further accounts' dialog, and back to the shared one.
    Form->BtnAccountsClick();
    auto* Apart = Form->findChild<QCheckBox*>(QStringLiteral("CheckTrayPerAccount"));
    ASSERT_NE(Apart, nullptr);
    Apart->click();
    const QStringList Tips = Form->TrayTips();
    ASSERT_EQ(Tips.size(), 2);
    EXPECT_TRUE(Tips[0].startsWith(QStringLiteral("ivančica: 87 % · 900 MB\r\nProvjera: ")))
        << Tips[0].toStdString();
    // The time part has the full length of its format, 19 characters, so it is not cut short.
    EXPECT_EQ(Tips[0].size(), QStringLiteral("ivančica: 87 % · 900 MB\r\n").size() +
                                  QStringLiteral("Provjera: dd.mm.yyyy hh:nn:ss").size())
        << "the time whole";
    EXPECT_TRUE(Tips[1].startsWith(QStringLiteral("ana: greška")));
    EXPECT_TRUE(Tips[1].endsWith(QStringLiteral("\r\nProvjere zaustavljene.")))
        << Tips[1].toStdString();
    // The choice of an icon per account is stored.
    EXPECT_TRUE(LoadTrayPerAccount());
    Apart->click();
    EXPECT_EQ(Form->TrayTips(), QStringList{Form->Tray().Tip()});
    // Back on the shared icon, its tip has two lines, one per account.
    EXPECT_EQ(Form->Tray().Tip().count(QStringLiteral("\r\n")), 1);
    Apart->window()->close();

    // A notice opens its page on its account, and the chooser follows; the settings page,
    // which edits the first account, names it, and ana's refusal opens her in the further
    // accounts' dialog.
    auto* Pages = Find<QTabWidget>(*Form, "PageControlMain");
    // Hides the form and clicks the summary's notification by its id, which is its index plus 101.
    // It returns whether the form was shown again within the wait.
    const auto ClickOn = [&](const QString& Summary) {
        Form->hide();
        Service->Click(static_cast<uint>(Summaries().indexOf(Summary)) + 101);
        return WaitFor([&] { return Form->isVisible(); });
    };
    Form->ChooseAccount(QStringLiteral("ana"));
    ASSERT_TRUE(ClickOn(Share));
    EXPECT_EQ(Pages->currentIndex(), 0);
    // An empty chosen account means the first account.
    EXPECT_EQ(Form->ChosenAccount(), QString()) << "the first account";
    EXPECT_EQ(Chooser->currentText(), QStringLiteral("ivančica"));
    ASSERT_TRUE(ClickOn(Refused));
    EXPECT_EQ(Pages->currentIndex(), 1);
    EXPECT_EQ(Form->ChosenAccount(), QStringLiteral("ana"));
    // The settings page edits the first account, so the chooser shows that account and is
    // disabled, even though the second account is the chosen one.
    EXPECT_EQ(Chooser->currentText(), QStringLiteral("ivančica")) << "the account the page edits";
    EXPECT_FALSE(Chooser->isEnabled());
    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
        Form->grab().save(Shots + QStringLiteral("/settings-of-two-accounts.png"));
    // The test takes the last accounts dialog found and checks that it is open on the refused
    // account.
    const auto Dialogs = Form->findChildren<QDialog*>(QStringLiteral("FormAccounts"));
    ASSERT_FALSE(Dialogs.isEmpty());
    EXPECT_TRUE(Dialogs.last()->isVisible());
    EXPECT_EQ(Dialogs.last()->findChild<QLineEdit*>(QStringLiteral("EditAccountName"))->text(),
              QStringLiteral("ana"));
    Dialogs.last()->close();
    Pages->setCurrentIndex(2);
    // On the cost page the chooser follows the chosen account again and can be used.
    EXPECT_EQ(Chooser->currentText(), QStringLiteral("ana")) << "the cost page shows hers";
    EXPECT_TRUE(Chooser->isEnabled());
    Form->hide();
}

// Three accounts: one removed while its check runs (its result is nobody's), then one added,
// which shows what the history holds of its month and is checked by the next timer round.
TEST_F(WarningsTest, AnAccountRemovedDuringItsCheckAndOneAddedForTheNextRound) {
    Store(Settings());
    // The third account's package is named for 5 GB, which gives 5120 included MB.
    ASSERT_EQ(SaveFurtherAccounts({{QStringLiteral("ana"), QStringLiteral("anina"), {}, {}},
                                   {QStringLiteral("marko"),
                                    QStringLiteral("markova"),
                                    {},
                                    QStringLiteral("Veliki 5 GB")}}),
              "");
    Serve([](TTestPortalConfig& C) {
        C.Listing = ListingOf(900);
        // The 300 ms delay on the listing keeps the second account's check running long enough for
        // it to be removed.
        C.Delays["/adsl_ispis_spajanja.php?textdump=true"] = std::chrono::milliseconds(300);
    });
    auto Form = Make();
    ASSERT_TRUE(Form->CheckRunning());
    ASSERT_TRUE(WaitFor([&] { return Form->Accounts().Checking() == QStringLiteral("ana"); }));
    EXPECT_EQ(Form->RemoveOtherAccount(QStringLiteral("ana")), QString());
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Form->AccountNames(),
              (QStringList{QStringLiteral("ivančica"), QStringLiteral("marko")}));
    // The first, the removed and the third account each logged in once, so Logins is 3.
    EXPECT_EQ(Logins(), 3) << "the round went on with marko";
    // CurrentResult still holds the first account's own result.
    EXPECT_DOUBLE_EQ(CurrentResult.DownloadBytes, 900.0 * 1048576) << "the first account's own";
    EXPECT_EQ(Form->Accounts().Account(QStringLiteral("marko"))->Month.IncludedMB, 5120.0);
    History::THistoryStore Store(Dir.filePath(QStringLiteral("state/kavrilo/history.sqlite3")));
    ASSERT_TRUE(WaitFor([&] { return Store.LastCheck(QStringLiteral("marko")).has_value(); }));
    // The removed account's result is not written to the history.
    EXPECT_FALSE(Store.LastCheck(QStringLiteral("ana")))
        << "the removed account's result is dropped";

    // pero was checked before, by kavrilo-check say: its pages show its month at once.
    History::TCheckRecord Before;
    Before.Account = QStringLiteral("pero");
    // A check ten minutes old, recorded straight into the history.
    Before.EndedAt = QDateTime::currentDateTime().addSecs(-600);
    Before.Success = true;
    Before.DownloadBytes = 123.0 * 1048576;
    ASSERT_TRUE(Store.Record(Before));
    // Adding the account loads its month from the history at once, with no check and no message.
    EXPECT_EQ(Form->StoreOtherAccount({QStringLiteral("pero"), QStringLiteral("perina"), {}, {}}),
              QString());
    const Session::TAccountState* Pero = Form->Accounts().Account(QStringLiteral("pero"));
    ASSERT_NE(Pero, nullptr);
    EXPECT_TRUE(Pero->Message.isEmpty());
    ASSERT_TRUE(Pero->Month.Traffic);
    EXPECT_DOUBLE_EQ(Pero->Month.Traffic->TotalMB(), 123);
    auto* Report = Find<QTextEdit>(*Form, "RichStatus");
    Form->show();
    Form->ChooseAccount(QStringLiteral("pero"));
    EXPECT_TRUE(Report->toPlainText().contains(QStringLiteral("123")))
        << Report->toPlainText().toStdString();
    Form->hide();

    // The next round, when the others are due, checks it too.
    Now.Wall += std::chrono::minutes(1);
    // Both clocks move together, so the wall clock and the monotonic clock agree.
    Now.Monotonic += std::chrono::minutes(1);
    Form->TimerRefreshTimer();
    ASSERT_TRUE(WaitIdle(*Form));
    // All three accounts are checked in this round, which brings Logins from 3 to 6, and the new
    // account gets the listing's 900 MB.
    EXPECT_EQ(Logins(), 6);
    EXPECT_DOUBLE_EQ(Form->Accounts().Account(QStringLiteral("pero"))->Result.DownloadBytes,
                     900.0 * 1048576);
}

TEST_F(WarningsTest, LateTrayTakesTheWindowShownForWantOfOne) {
    Store(Settings(false));
    auto Form = Make(false);
    // With no tray, the window is shown at start-up.
    EXPECT_TRUE(Form->isVisible());
    Form->close();
    EXPECT_TRUE(Form->isMinimized()) << "no tray yet: the close box minimises";
    TrayThere = true;
    // Once the probe reports a tray, the form hides into it within the 8-second wait.
    ASSERT_TRUE(WaitFor([&] { return !Form->isVisible(); }, 8000));
    EXPECT_TRUE(Form->Tray().Added());
    Form->ShowWindow();
    Form->close();
    EXPECT_FALSE(Form->isVisible()) << "the close box hides into the tray now";
    EXPECT_FALSE(Form->isMinimized());
}

TEST_F(WarningsTest, LateTrayLeavesAnIncompleteSettingsPageOpen) {
    // No settings are stored here, so the settings page is incomplete and must stay in view even
    // when a tray appears.
    auto Form = Make(false);
    ASSERT_TRUE(Form->isVisible());
    TrayThere = true;
    WaitFor([] { return false; }, 3000);
    EXPECT_TRUE(Form->isVisible());
}

// A day without a successful check while the automatic checks are on is said once; after a
// success, a new day of failures is said again.
TEST_F(WarningsTest, ADayWithoutASuccessIsSaidOnceAndAgainOnlyAfterASuccess) {
    Store(Settings());
    auto Form = Make();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(CurrentResult.ErrorText.isEmpty());
    const QString Stale = QStringLiteral("Promet nije provjeren više od 24 sata");
    // A listing status of 500 makes each check fail, and 200 lets it succeed.
    const auto Failing = [](TTestPortalConfig& C) { C.ListingStatus = 500; };
    const auto Fine = [](TTestPortalConfig& C) { C.ListingStatus = 200; };
    const auto CheckNow = [&] {
        Form->ThreadInitiate();
        return WaitIdle(*Form);
    };

    Serve(Failing);
    // A failure only an hour after the start-up success is not a day without one.
    ASSERT_TRUE(CheckNow()); // an hour is no day
    Now.Wall += std::chrono::hours(25);
    ASSERT_TRUE(CheckNow());
    // Two failures after 25 hours give a single notice.
    ASSERT_TRUE(CheckNow());
    ASSERT_TRUE(WaitFor([&] { return Summaries().count(Stale) == 1; }));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Summaries().count(Stale), 1) << Summaries().join(u'|').toStdString();
    const auto Index = Summaries().indexOf(Stale);
    EXPECT_TRUE(Service->Calls[Index].Body.startsWith(QStringLiteral("Zadnja uspješna provjera: ")))
        << Service->Calls[Index].Body.toStdString();

    Serve(Fine);
    // A success resets the day, so the failures after the next 25 hours are told again, as a
    // second notice.
    ASSERT_TRUE(CheckNow());
    Serve(Failing);
    Now.Wall += std::chrono::hours(25);
    ASSERT_TRUE(CheckNow());
    ASSERT_TRUE(WaitFor([&] { return Summaries().count(Stale) == 2; }))
        << Summaries().join(u'|').toStdString();
}

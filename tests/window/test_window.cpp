// The window without a running portal conversation: first run, settings page, lifecycle,
// tray menu and the invisible test controls.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <csignal>

#include "TerminationWatch.h"
#include "TrayIcon.h"
#include "WindowFixture.h"

namespace {

// Selects the entry whose text matches exactly and case-sensitively, as findText does by default.
// The ASSERT returns only from this helper, not from the calling test, so a missing entry records
// a failure but the test goes on. activated is emitted by hand because setCurrentIndex raises only
// currentIndexChanged, and the window reacts to the signal a user's choice raises.
void Choose(QComboBox* Combo, const QString& Text) {
    const int Index = Combo->findText(Text);
    ASSERT_GE(Index, 0) << Text.toStdString();
    Combo->setCurrentIndex(Index);
    emit Combo->activated(Index); // what a user's choice raises
}

// Keeps an application quit from ending the suite's own event loops; installed before the
// watch, it sees the quit after it.
class QuitCatcher : public QObject {
public:
    // Counts the quit events this filter has swallowed, so a test can prove a quit got past every
    // filter installed after this one.
    int Quits = 0;

protected:
    // Returning true consumes the quit before QCoreApplication acts on it, so the suite's event
    // loops keep running. Every other event passes through untouched. Qt runs the most recently
    // installed application filter first, which is why installing this one earlier puts it behind
    // the watch.
    bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
        if (Event->type() != QEvent::Quit)
            return false;
        ++Quits;
        return true;
    }
};

} // namespace

// With nothing stored, the settings are incomplete. The window opens visible on page 1 with focus
// in the user name, both ADSL combos show no selection (-1), no check runs, and the tray shows its
// no-data tip.
TEST_F(WindowTest, FirstRunOpensOnSettingsAndKeepsTheUserThere) {
    auto Form = MakeForm();
    auto* Pages = Find<QTabWidget>(*Form, "PageControlMain");
    EXPECT_FALSE(SettingsComplete);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Pages->currentIndex(), 1);
    EXPECT_EQ(Form->focusWidget(), Find<QLineEdit>(*Form, "EditUserName"));
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboADSLBandwidth")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboADSLPackage")->currentIndex(), -1);
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_EQ(Form->Tray().Tip(), QStringLiteral("Nema podataka."));

    // A click on another tab is refused; the tray menu still opens any page.
    QTabBar* Tabs = Pages->tabBar();
    // A real mouse press on tab 0 goes through the tab bar's own handling, unlike setCurrentIndex.
    // The page staying at 1 shows the refusal happens on user input.
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(0).center());
    EXPECT_EQ(Pages->currentIndex(), 1);
    // MnuShowClick takes the page index directly and is not blocked by the incomplete settings.
    Form->MnuShowClick(2);
    EXPECT_EQ(Pages->currentIndex(), 2);

    // Closing asks; No keeps the window.
    Answer = false;
    QSignalSpy Closed(Form.get(), &TFormMain::Closed);
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Želite li zatvoriti program?")});
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Closed.count(), 0);
    // The same close answered Yes succeeds, and Closed fires once in total.
    Answer = true;
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Closed.count(), 1);
}

// The exit item bypasses the close question even on a first run, which would otherwise ask, and
// still emits Closed exactly once.
TEST_F(WindowTest, ExitItemEndsWithoutAQuestion) {
    auto Form = MakeForm();
    QSignalSpy Closed(Form.get(), &TFormMain::Closed);
    Form->PopupMenu1()->findChild<QAction*>(QStringLiteral("MnuExit"))->trigger();
    EXPECT_TRUE(ExitRequested);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Closed.count(), 1);
}

// close() blocks inside the modal box's own event loop, so both timers fire while the box is open.
// Signal reads the box's text after 50 ms and raises SIGTERM. The watch's TerminationRequested
// reaches MnuExitClick, which must close the box and end the program. After 5000 ms, Rescue closes
// any box still open, answering No.
TEST_F(WindowTest, SigtermWhileTheCloseQuestionIsOpenClosesTheBoxAndEnds) {
    auto Form = std::make_unique<TFormMain>(Options()); // the real question box
    ASSERT_TRUE(Form->isVisible()) << "a first run opens on the settings";
    TTerminationWatch Termination;
    QObject::connect(&Termination, &TTerminationWatch::TerminationRequested, Form.get(),
                     &TFormMain::MnuExitClick);
    QSignalSpy Closed(Form.get(), &TFormMain::Closed);
    QString Asked;
    QTimer Signal;
    Signal.setSingleShot(true);
    QObject::connect(&Signal, &QTimer::timeout, [&] {
        // The text is read before raising the signal, because the box may be gone once the exit
        // has run.
        if (const auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            Asked = Box->text();
        // std::raise delivers SIGTERM to this process synchronously, and the watch turns it into a
        // Qt signal.
        std::raise(SIGTERM);
    });
    // Should the end not come, the box is answered No so that the test fails, not hangs.
    QTimer Rescue;
    Rescue.setSingleShot(true);
    QObject::connect(&Rescue, &QTimer::timeout, [] {
        if (QWidget* Box = QApplication::activeModalWidget())
            Box->close();
    });
    Signal.start(50);
    Rescue.start(5000);
    // Returns only after the box has gone. True means the exit path accepted the close rather than
    // the Rescue timer's No.
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Asked, QStringLiteral("Želite li zatvoriti program?"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ExitRequested);
    EXPECT_EQ(Closed.count(), 1);
}

// The catcher is installed before the watch, so the watch sees the quit first and the catcher sees
// it after. Catcher.Quits being 1 shows the quit was not consumed earlier.
TEST_F(WindowTest, TheSessionsEndEndsLikeTheExitItemWithoutAQuestion) {
    QuitCatcher Catcher;
    qApp->installEventFilter(&Catcher);
    auto Form = MakeForm(); // first run: the close box would ask
    TTerminationWatch Termination;
    QObject::connect(&Termination, &TTerminationWatch::TerminationRequested, Form.get(),
                     &TFormMain::MnuExitClick);
    QSignalSpy Closed(Form.get(), &TFormMain::Closed);
    // What the session manager's end of the session delivers to the application.
    QEvent Quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &Quit);
    EXPECT_EQ(Catcher.Quits, 1);
    EXPECT_TRUE(ExitRequested);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Closed.count(), 1);
    EXPECT_FALSE(Form->isVisible());
}

// Each action is rendered as objectName=text. The separators N1 and N2 have empty text, and '&'
// marks each item's mnemonic letter.
TEST_F(WindowTest, TrayMenuHoldsTheItemsInOrder) {
    auto Form = MakeForm();
    QStringList Names;
    for (const QAction* Item : Form->PopupMenu1()->actions())
        Names << Item->objectName() + QLatin1Char('=') + Item->text();
    EXPECT_EQ(Names,
              (QStringList{"MnuRefresh=&Osvježi", "N1=", "MnuStatus=&Status",
                           "MnuSettings=&Podešavanja", "MnuCalc=&Izračun", "MnuAbout=O p&rogramu",
                           "MnuHistory=Po&vijest", "N2=", "MnuExit=Izlaz"}));
    // Triggering the calculation item is expected to open page index 2.
    Form->PopupMenu1()->findChild<QAction*>(QStringLiteral("MnuCalc"))->trigger();
    EXPECT_EQ(Find<QTabWidget>(*Form, "PageControlMain")->currentIndex(), 2);
}

// With complete stored settings and automatic checking off, the window starts hidden. No check or
// timer runs, yet the interval is already set to 15 minutes in milliseconds (15 * 60000 = 900000).
TEST_F(WindowTest, CompleteSettingsWithoutAutomaticCheckStayHiddenAndIdle) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    EXPECT_TRUE(SettingsComplete);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_FALSE(Form->TimerRefresh()->isActive());
    EXPECT_EQ(Form->TimerRefresh()->interval(), 15 * 60000);
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboADSLPackage")->currentText(), "Mali 1 GB");

    // The close box hides the window and drops edits that were not applied.
    Form->MnuShowClick(1);
    auto* User = Find<QLineEdit>(*Form, "EditUserName");
    User->setText(QStringLiteral("netko.drugi"));
    EXPECT_TRUE(Find<QPushButton>(*Form, "BtnApply")->isEnabled());
    // The close is refused but the window hides, with no question. The unapplied user name reverts
    // to the stored "ivančica" and Apply is disabled again.
    EXPECT_FALSE(Form->close());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(User->text(), QStringLiteral("ivančica"));
    EXPECT_FALSE(Find<QPushButton>(*Form, "BtnApply")->isEnabled());
}

// With automatic checking on, a check starts at construction and WaitIdle waits for it to finish.
// Until the window is first shown, its pages are not built, so RichStatus does not exist even
// though the tray tip already shows usage.
TEST_F(WindowTest, ATrayResidentBuildsItsPagesWhenOpenedShowingWhatHappenedMeanwhile) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(CurrentResult.ErrorText.isEmpty()) << CurrentResult.ErrorText.toStdString();
    EXPECT_EQ(Form->findChild<QTextEdit*>(QStringLiteral("RichStatus")), nullptr);
    EXPECT_TRUE(Form->Tray().Tip().startsWith(QStringLiteral("Iskorišteno: ")));

    // Opening via the status item builds the pages. They must show the finished check's report,
    // both images, the stored settings, a disabled Apply and an enabled Refresh.
    Form->PopupMenu1()->findChild<QAction*>(QStringLiteral("MnuStatus"))->trigger();
    ASSERT_TRUE(Form->isVisible());
    EXPECT_TRUE(Find<QTextEdit>(*Form, "RichStatus")->toPlainText().contains("ivan.horvat"));
    EXPECT_FALSE(Find<QLabel>(*Form, "ImageCalc")->pixmap().isNull());
    EXPECT_FALSE(Find<QLabel>(*Form, "ImageChart")->pixmap().isNull());
    EXPECT_EQ(Find<QLineEdit>(*Form, "EditUserName")->text(), QStringLiteral("ivančica"));
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboADSLPackage")->currentText(), "Mali 1 GB");
    EXPECT_FALSE(Find<QPushButton>(*Form, "BtnApply")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*Form, "BtnRefresh")->isEnabled());

    // Built during a check, the refresh button waits for its end like the menu item.
    Store(CompleteSettings(true));
    auto Second = MakeForm();
    // This second form is shown while its own check is still running, so its freshly built Refresh
    // button must start disabled and be enabled only when the check ends.
    ASSERT_TRUE(Second->CheckRunning());
    Second->show();
    EXPECT_FALSE(Find<QPushButton>(*Second, "BtnRefresh")->isEnabled());
    ASSERT_TRUE(WaitIdle(*Second));
    EXPECT_TRUE(Find<QPushButton>(*Second, "BtnRefresh")->isEnabled());
}

// Settings are complete only with a non-empty user name and password, plus a line speed and a
// package found by name, ignoring case, in the offered lists.
TEST(SettingsCompleteness, AnAccountAndALineSpeedAndPackageOnOffer) {
    TIniBandwidth Speed;
    Speed.Name = QStringLiteral("ADSL 2048/384");
    TIniBandwidth Unnamed;
    TIniPackage Package;
    Package.Name = QStringLiteral("Mali 1 GB");
    // The unnamed entry is in the list so that an empty bandwidth name could match it. The
    // expected false shows that an empty name never counts as found.
    const TIniBandwidths Speeds{Unnamed, Speed};
    const TIniPackages Packages{Package};
    auto With = [](const char* User, const char* Password, const char* Bandwidth,
                   const char* PackageName) {
        TParamData Params;
        Params.Username = QString::fromUtf8(User);
        Params.Password = QString::fromUtf8(Password);
        Params.Bandwidth = QString::fromUtf8(Bandwidth);
        Params.Package = QString::fromUtf8(PackageName);
        return Params;
    };
    EXPECT_TRUE(
        SettingsAreComplete(With("ivan", "tajna", "ADSL 2048/384", "Mali 1 GB"), Speeds, Packages));
    EXPECT_TRUE(
        SettingsAreComplete(With("ivan", "tajna", "adsl 2048/384", "MALI 1 gb"), Speeds, Packages))
        << "the lists find names regardless of case";
    EXPECT_FALSE(
        SettingsAreComplete(With("", "tajna", "ADSL 2048/384", "Mali 1 GB"), Speeds, Packages));
    EXPECT_FALSE(
        SettingsAreComplete(With("ivan", "", "ADSL 2048/384", "Mali 1 GB"), Speeds, Packages));
    EXPECT_FALSE(
        SettingsAreComplete(With("ivan", "tajna", "ADSL 8192", "Mali 1 GB"), Speeds, Packages))
        << "a line speed no longer offered";
    EXPECT_FALSE(SettingsAreComplete(With("ivan", "tajna", "", "Mali 1 GB"), Speeds, Packages))
        << "an entry without a name is no choice";
    // The same valid names fail against an empty package list.
    EXPECT_FALSE(
        SettingsAreComplete(With("ivan", "tajna", "ADSL 2048/384", "Mali 1 GB"), Speeds, {}));
}

// Built with false, as the test name has it without a tray, the window shows at once. Closing is
// refused and minimises it instead of hiding it.
TEST_F(WindowTest, WithoutATrayTheWindowShowsAtStartAndMinimisesOnClose) {
    Store(CompleteSettings(false));
    auto Form = MakeForm(false);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isMinimized());
    EXPECT_FALSE(Form->isHidden());
}

TEST_F(WindowTest, ClearingTheUserNameClearsThePasswordAndDisablesApply) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    auto* Apply = Find<QPushButton>(*Form, "BtnApply");
    // Two clicks return the box to its stored state.
    Find<QCheckBox>(*Form, "CheckLogFile")->click();
    Find<QCheckBox>(*Form, "CheckLogFile")->click();
    EXPECT_TRUE(Apply->isEnabled()) << "any change enables Apply, even back to the stored value";
    // Clearing the name also empties the password. With both missing, the settings cannot be
    // applied, so Apply turns off.
    Find<QLineEdit>(*Form, "EditUserName")->clear();
    EXPECT_TRUE(Find<QLineEdit>(*Form, "EditPassword")->text().isEmpty());
    EXPECT_FALSE(Apply->isEnabled());
}

// On a first run the icon line starts at "512 MB". A package whose suggested value has no matching
// entry leaves the current choice as it is. A package with a matching suggestion replaces it, even
// a choice the user just made by hand ("2 GB" becomes "1 GB").
TEST_F(WindowTest, PackageChoiceSuggestsTheIconLine) {
    auto Form = MakeForm();
    auto* Package = Find<QComboBox>(*Form, "ComboADSLPackage");
    auto* IconLine = Find<QComboBox>(*Form, "ComboIconLine");
    EXPECT_EQ(IconLine->currentText(), "512 MB");
    Choose(Package, "Srednji 2 GB"); // 768: no such entry, the choice stays
    EXPECT_EQ(IconLine->currentText(), "512 MB");
    Choose(Package, "Mali 1 GB"); // 1024
    EXPECT_EQ(IconLine->currentText(), "1 GB");
    Choose(IconLine, "2 GB");
    Choose(Package, "Veliki 5 GB"); // 1536 reads as 1 GB
    EXPECT_EQ(IconLine->currentText(), "1 GB");
}

// "mali 1 GB" selects "Mali 1 GB" despite the case. The stored value 1536 displays as the "1 GB"
// entry.
TEST_F(WindowTest, StoredNamesAreSelectedIgnoringCaseAndOddIconLinesShowNoChoice) {
    TParamData Params = CompleteSettings(false);
    Params.Package = QStringLiteral("mali 1 GB");
    Params.IconLineValue = 1536;
    Store(Params);
    auto Form = MakeForm();
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboADSLPackage")->currentText(), "Mali 1 GB");
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboIconLine")->currentText(), "1 GB");
}

// On a first run Apply stays disabled until all four required fields are filled. It is still off
// after the bandwidth and turns on with the package.
TEST_F(WindowTest, ApplyAnsweredNoStoresAndArmsTheTimer) {
    auto Form = MakeForm();
    Find<QLineEdit>(*Form, "EditUserName")->setText(QStringLiteral("novi"));
    Find<QLineEdit>(*Form, "EditPassword")->setText(QStringLiteral("lozinka"));
    Choose(Find<QComboBox>(*Form, "ComboADSLBandwidth"), "ADSL 4096/512");
    auto* Apply = Find<QPushButton>(*Form, "BtnApply");
    EXPECT_FALSE(Apply->isEnabled());
    Choose(Find<QComboBox>(*Form, "ComboADSLPackage"), "Veliki 5 GB");
    EXPECT_TRUE(Apply->isEnabled());
    Find<QSpinBox>(*Form, "SpinCheck")->setValue(30);

    // Answering No to the refresh question still stores every field and updates ParamData and
    // SettingsComplete. No check starts, but the timer is armed at 30 * 60000 = 1800000 ms.
    Answer = false;
    Apply->click();
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Želite li osvježiti podatke?")});
    const TParamData Stored = LoadParams();
    EXPECT_EQ(Stored.Username, QStringLiteral("novi"));
    EXPECT_EQ(Stored.Password, QStringLiteral("lozinka"));
    EXPECT_EQ(Stored.Bandwidth, QStringLiteral("ADSL 4096/512"));
    EXPECT_EQ(Stored.Package, QStringLiteral("Veliki 5 GB"));
    EXPECT_EQ(Stored.CheckInterval, 30);
    EXPECT_EQ(Stored.IconLineValue, 1024); // suggested 1536 shows and stores as 1 GB
    EXPECT_EQ(ParamData.Username, QStringLiteral("novi"));
    EXPECT_TRUE(SettingsComplete);
    EXPECT_FALSE(Apply->isEnabled());
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_TRUE(Form->TimerRefresh()->isActive());
    EXPECT_EQ(Form->TimerRefresh()->interval(), 30 * 60000);

    // Now the tabs answer clicks again.
    QTabBar* Tabs = Find<QTabWidget>(*Form, "PageControlMain")->tabBar();
    // Once the settings are complete, a real click on tab 3 is accepted.
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(3).center());
    EXPECT_EQ(Tabs->currentIndex(), 3);

    // Unticked automatic checking and No: the timer stops.
    // Enter on the page presses Apply, its default button.
    Find<QCheckBox>(*Form, "CheckCheck")->setChecked(false);
    Form->MnuShowClick(1);
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(Find<QCheckBox>(*Form, "CheckCheck"), Qt::Key_Return);
    EXPECT_EQ(Questions.size(), 2);
    EXPECT_FALSE(Form->TimerRefresh()->isActive());
}

// The stored value 300 matches no icon line entry, so the combo shows -1. Apply then reports one
// error, asks nothing and writes nothing: the password stays "tajna" both on disk and in
// ParamData, and Apply stays enabled so the edit is kept.
TEST_F(WindowTest, ApplyWithoutAnIconLineChoiceSavesNothing) {
    TParamData Params = CompleteSettings(false);
    Params.IconLineValue = 300;
    Store(Params);
    auto Form = MakeForm();
    EXPECT_EQ(Find<QComboBox>(*Form, "ComboIconLine")->currentIndex(), -1);
    Find<QLineEdit>(*Form, "EditPassword")->setText(QStringLiteral("druga"));
    Find<QPushButton>(*Form, "BtnApply")->click();
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(LoadParams().Password, QStringLiteral("tajna"));
    EXPECT_EQ(ParamData.Password, QStringLiteral("tajna"));
    EXPECT_TRUE(Find<QPushButton>(*Form, "BtnApply")->isEnabled());
}

TEST_F(WindowTest, ProgressShowsInStatusBarAndTrayWithTheTooltipCut) {
    auto Form = MakeForm();
    // A long address makes the connecting message longer than TTrayIcon::TipLength, so the tip
    // must be its first TipLength characters while the status bar keeps the full text.
    Form->PortalSettings.PortalAddress =
        QStringLiteral("https://a-very-long-portal-host-name.example.com");
    Form->ThreadSync(1);
    const QString Text = Find<QStatusBar>(*Form, "StatusBarMain")->currentMessage();
    EXPECT_TRUE(Text.startsWith(QStringLiteral("Spajam se na https://a-very-long")));
    EXPECT_GT(Text.size(), TTrayIcon::TipLength);
    EXPECT_EQ(Form->Tray().Tip(), Text.left(TTrayIcon::TipLength));
    // ThreadSync(4) replaces the tip with the done message.
    Form->ThreadSync(4);
    EXPECT_EQ(Form->Tray().Tip(), QStringLiteral("Gotovo."));
}

// The SpeedSimulate button is hidden, so its slot is called directly. It fills the report and the
// history with sample data, where each download total is strictly larger than the one before.
// CurrentResult stays untouched, as its UploadBytes of 0 shows.
TEST_F(WindowTest, SimulationShowsSampleDataWithoutTouchingTheResult) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    Form->show();
    Find<QTabWidget>(*Form, "PageControlMain")->setCurrentIndex(0);
    EXPECT_FALSE(Find<QToolButton>(*Form, "SpeedSimulate")->isVisible());
    Form->SpeedSimulateClick();
    const QString Report = Find<QTextEdit>(*Form, "RichStatus")->toPlainText();
    EXPECT_TRUE(Report.contains(QStringLiteral("netko1")));
    EXPECT_TRUE(Report.contains(QStringLiteral("83.84.85.86")));
    for (int K = 1; K < TrafficHistoryLength; ++K)
        EXPECT_GT(TrafficHistory[K].DownloadBytes, TrafficHistory[K - 1].DownloadBytes);
    EXPECT_EQ(CurrentResult.UploadBytes, 0);
    EXPECT_TRUE(Form->Tray().Tip().startsWith(QStringLiteral("Iskorišteno: ")));

    // Each slider change appends one sample.
    const TTrafficSample Newest = TrafficHistory.back();
    // A slider value of 5 becomes 5 * 1048576 = 5242880 download bytes with no upload. The
    // previous newest sample is expected at index 73 and the new one at 74.
    Find<QSlider>(*Form, "TrackBarDownload")->setValue(5);
    EXPECT_EQ(TrafficHistory[73].DownloadBytes, Newest.DownloadBytes);
    EXPECT_EQ(TrafficHistory[74].DownloadBytes, 5 * 1048576.0);
    EXPECT_EQ(TrafficHistory[74].UploadBytes, 0);
}

// The window's part of the demonstration: the first-run offer, and a demonstration that
// says what it is and checks every minute.

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "Notifier.h"
#include "TrayIcon.h"
#include "WindowFixture.h"

TEST_F(WindowTest, FirstRunOffersTheDemonstrationUntilThereIsAnAccount) {
    int Started = 0;
    QString Why;
    TFormOptions Offering = Options();
    Offering.StartDemonstration = [&] {
        ++Started;
        return Why;
    };
    TFormMain Form(Offering);
    Form.ShowError = [this](const QString& Text) { Errors << Text; };
    auto* Offer = Find<QPushButton>(Form, "BtnDemonstration");
    ASSERT_NE(Offer, nullptr);
    EXPECT_TRUE(Offer->isVisible());
    // It stands where the password's place is told, which says nothing before an account.
    EXPECT_TRUE(Find<QLabel>(Form, "LabelPasswordPlace")->text().isEmpty());
    for (const char* Other : {"BtnOutputs", "BtnApply"})
        EXPECT_FALSE(Offer->geometry().intersects(Find<QWidget>(Form, Other)->geometry())) << Other;
    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
        Form.grab().save(Shots + QStringLiteral("/first-run-demo.png"));
    Offer->click();
    EXPECT_EQ(Started, 1);
    EXPECT_TRUE(Errors.isEmpty());
    // One that cannot start says why, in the window.
    Why = QStringLiteral("Demonstracija se ne može pokrenuti: nema njezina portala (x).");
    Offer->click();
    EXPECT_EQ(Errors, QStringList{Why});

    // With an account stored the page no longer offers it.
    Store(CompleteSettings(false));
    TFormMain SetUp(Offering);
    EXPECT_FALSE(Find<QPushButton>(SetUp, "BtnDemonstration")->isVisibleTo(&SetUp));
    // Nor does a window that cannot start one (a demonstration itself, or a test).
    TFormMain Plain(Options());
    Plain.BuildWindow();
    EXPECT_EQ(Plain.findChild<QPushButton*>(QStringLiteral("BtnDemonstration")), nullptr);
}

TEST_F(WindowTest, ADemonstrationSaysSoAndChecksEveryMinute) {
    Store(CompleteSettings(true));
    TFormOptions Demo = Options();
    Demo.Demonstration = true;
    Demo.CheckEvery = std::chrono::minutes{1};
    TFormMain Form(Demo);
    ASSERT_TRUE(WaitIdle(Form));
    EXPECT_EQ(Form.windowTitle(), DemonstrationTitle);
    EXPECT_EQ(Form.Tray().TipPrefix, DemonstrationTip);
    // Its first notification says so too, where the application's name may not show.
    const auto* Notices = Form.findChild<TNotifier*>();
    ASSERT_NE(Notices, nullptr);
    EXPECT_EQ(Notices->FirstNote, DemonstrationNote);
    EXPECT_TRUE(Form.TimerRefresh()->isActive());
    EXPECT_EQ(Form.TimerRefresh()->interval(), 60000);
    // The settings' own interval stays stored, and is shown as not the one in force.
    EXPECT_FALSE(Find<QSpinBox>(Form, "SpinCheck")->isEnabled());
    EXPECT_EQ(Find<QSpinBox>(Form, "SpinCheck")->value(), 15);
}

/*
 * WindowTest's SetUp points the XDG config and state folders into a fresh temporary folder and
 * copies the test tariff file there, so each test starts without stored settings. Options connects
 * a form to the test's own portal, and MakeForm builds a TFormMain whose yes/no and error dialogs
 * are replaced by hooks that record their text into Questions and Errors and answer with Answer.
 * Tests call Store before MakeForm to start from saved settings, then use WaitIdle, Find and
 * Logins to observe the form and the portal's requests.
 */
#pragma once
// A window in a temporary world: its own settings store, state folder, tariff file and
// in-process portal; questions answered by the test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "TestPortal.h"
#include "UnitMain.h"

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // One portal per fixture object, so each test has its own server and its own request list.
    std::unique_ptr<TTestPortal> Portal = std::make_unique<TTestPortal>();
    QStringList Questions;
    QStringList Errors;
    // The reply every recorded question gets; it is No unless a test sets it before acting.
    bool Answer = false;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // qputenv changes the environment of this whole test process, so it holds for every later
        // lookup in the test.
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", Dir.filePath(QStringLiteral("state")).toUtf8());
        // QFile::copy fails when the target exists; the fresh folder ensures it does not.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRILO_TEST_DATA "/window/kavrilo.ini"),
                                Dir.filePath(QStringLiteral("kavrilo.ini"))));
    }

    TFormOptions Options(bool TrayAvailable = true) const {
        TFormOptions Result;
        Result.ProgramPath = Dir.filePath(QStringLiteral("kavrilo"));
        Result.TrayAvailable = TrayAvailable;
        Result.StateFolder = Dir.filePath(QStringLiteral("state/kavrilo"));
        // The form is given the in-process portal's address and CA file.
        Result.Portal = TPortalSettings{QString::fromStdString(Portal->BaseAddress()),
                                        QString::fromStdString(Portal->CAFile())};
        return Result;
    }

    static TParamData CompleteSettings(bool CheckFlag, bool LogFileFlag = false) {
        TParamData Params;
        Params.Username = QStringLiteral("ivančica");
        Params.Password = QStringLiteral("tajna");
        Params.Bandwidth = QStringLiteral("ADSL 2048/384");
        Params.Package = QStringLiteral("Mali 1 GB");
        Params.CheckFlag = CheckFlag;
        Params.CheckInterval = 15;
        Params.LogFileFlag = LogFileFlag;
        Params.IconLineValue = 512;
        return Params;
    }

    static void Store(const TParamData& Params) {
        QString ErrorText;
        // SaveParams reports failure only through ErrorText; an empty text means the settings were
        // stored.
        SaveParams(Params, ErrorText);
        ASSERT_TRUE(ErrorText.isEmpty()) << ErrorText.toStdString();
    }

    std::unique_ptr<TFormMain> MakeForm(bool TrayAvailable = true) {
        auto Form = std::make_unique<TFormMain>(Options(TrayAvailable));
        // The hooks capture this, so a form must not outlive its fixture.
        Form->AskYesNo = [this](const QString& Question) {
            Questions << Question;
            return Answer;
        };
        Form->ShowError = [this](const QString& Text) { Errors << Text; };
        return Form;
    }

    // Runs the event loop until no check runs any more, or the time is up.
    static bool WaitIdle(const TFormMain& Form, int Milliseconds = 15000) {
        const QDeadlineTimer Deadline(Milliseconds);
        // Events run in 20 ms slices; a pending check counts as busy, so the wait also covers a
        // check queued behind the running one.
        while ((Form.CheckRunning() || Form.CheckPending()) && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // False when the deadline passed with a check still running or queued.
        return !Form.CheckRunning() && !Form.CheckPending();
    }

    // The pages exist once the window has been built (shown, or asked for here), and then
    // show what happened while it rested in the tray.
    template <typename T> static T* Find(TFormMain& Form, const char* Name) {
        Form.BuildWindow();
        T* Control = Form.findChild<T*>(QLatin1String(Name));
        // EXPECT and not ASSERT, because this function returns a value; a missing control comes
        // back as nullptr.
        EXPECT_NE(Control, nullptr) << Name;
        return Control;
    }

    int Logins() const {
        int Count = 0;
        for (const TTestPortalRequest& Request : Portal->Requests())
            Count += Request.Method == "POST" ? 1 : 0;
        return Count;
    }
};

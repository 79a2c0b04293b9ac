// The settings page says where the password is kept, and its Apply puts it there.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FakeVault.h"
#include "WindowFixture.h"

namespace {

using TMode = TFakeVault::TMode;

// The fake vault is shared with the test, so a test can switch its Mode or read its Entries
// directly while the form uses it.
class PasswordPlaceTest : public WindowTest {
protected:
    std::shared_ptr<TFakeVault> Vault = std::make_shared<TFakeVault>();

    // Adds the vault to the base options. AskYesNo always answers no and ShowError collects texts
    // into Errors, so no dialog blocks and a test can check that nothing was reported.
    std::unique_ptr<TFormMain> MakeFormWithVault() {
        TFormOptions WithVault = Options();
        WithVault.Vault = Vault;
        auto Form = std::make_unique<TFormMain>(WithVault);
        Form->AskYesNo = [](const QString&) { return false; };
        Form->ShowError = [this](const QString& Text) { Errors << Text; };
        return Form;
    }

    static QString PlaceText(TFormMain& Form) {
        return Find<QLabel>(Form, "LabelPasswordPlace")->text();
    }
};

TEST_F(PasswordPlaceTest, StartUpTakesThePasswordFromTheKeyringAndSaysSo) {
    TPasswordState State;
    QString ErrorText;
    // Puts "tajna" into the vault. Building the form then loads it into ParamData and marks the
    // settings complete.
    SaveAccountParams(CompleteSettings(false), {}, Vault.get(), ErrorText, State);
    ASSERT_TRUE(ErrorText.isEmpty());
    auto Form = MakeFormWithVault();
    EXPECT_EQ(ParamData.Password, QStringLiteral("tajna"));
    EXPECT_TRUE(SettingsComplete);
    EXPECT_EQ(PlaceText(*Form), QStringLiteral("Lozinka se čuva u spremniku ključeva sustava."));
}

TEST_F(PasswordPlaceTest, AnUnreachableKeyringOpensTheSettingsAndApplyFallsBackToTheFile) {
    TPasswordState State;
    QString ErrorText;
    SaveAccountParams(CompleteSettings(false), {}, Vault.get(), ErrorText, State);
    // The password was stored in the vault, which then becomes unreachable. The form must open
    // visibly with incomplete settings, and the label's tooltip carries the vault's own error
    // text.
    Vault->Mode = TMode::Unavailable;
    auto Form = MakeFormWithVault();
    EXPECT_FALSE(SettingsComplete);
    EXPECT_TRUE(Form->isVisible());
    auto* Label = Find<QLabel>(*Form, "LabelPasswordPlace");
    EXPECT_EQ(Label->text(), QStringLiteral("Spremnik ključeva s lozinkom sada nije dostupan."));
    EXPECT_EQ(Label->toolTip(), QStringLiteral("no keyring here"));
    // The longest of the texts must fit beside Apply; look at it with KAVRILO_SCREENSHOT_DIR.
    EXPECT_LE(Label->heightForWidth(Label->width()), Label->height());
    if (const QString Folder = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Folder.isEmpty())
        Form->grab().save(Folder + QStringLiteral("/PasswordPlace.png"));

    Find<QLineEdit>(*Form, "EditPassword")->setText(QStringLiteral("nova"));
    // Apply while the vault is unavailable stores the new password in the settings file without
    // reporting an error.
    Find<QPushButton>(*Form, "BtnApply")->click();
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Label->text(), QStringLiteral("Lozinka se čuva kodirana u datoteci postavki."));
    EXPECT_EQ(LoadParams().Password, QStringLiteral("nova"));
}

TEST_F(PasswordPlaceTest, ApplyMovesAScrambledPasswordIntoTheKeyring) {
    // Store writes the settings with the password scrambled in the file. Any change followed by
    // Apply moves it into the vault under the account name and empties it in the file.
    Store(CompleteSettings(false));
    auto Form = MakeFormWithVault();
    EXPECT_EQ(PlaceText(*Form), QStringLiteral("Lozinka se čuva kodirana u datoteci postavki."));
    Find<QCheckBox>(*Form, "CheckLogFile")->click(); // any change: the password stays as it was
    Find<QPushButton>(*Form, "BtnApply")->click();
    EXPECT_EQ(PlaceText(*Form), QStringLiteral("Lozinka se čuva u spremniku ključeva sustava."));
    EXPECT_EQ(Vault->Entries.at(QStringLiteral("ivančica")), QStringLiteral("tajna"));
    EXPECT_TRUE(LoadParams().Password.isEmpty());
}

} // namespace

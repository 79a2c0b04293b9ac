// The further accounts' dialog: removing asks first, and the form of a new account takes
// nothing of the account shown before it.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "AccountsDialog.h"

namespace {

// Three stored accounts: only marko has a bandwidth and a package, and pero has no password. The
// hooks record what the dialog asks, removes and stores, and Answer gives the reply to each
// question.
class AccountsDialogTest : public testing::Test {
protected:
    std::vector<TAccountEntry> Stored{{QStringLiteral("ana"), QStringLiteral("anina"), {}, {}},
                                      {QStringLiteral("marko"), QStringLiteral("markova"),
                                       QStringLiteral("ADSL 4M"), QStringLiteral("Veliki 5 GB")},
                                      {QStringLiteral("pero"), {}, {}, {}}}; // its password lost
    // The dialog gets the accounts, then the package list and the bandwidth list; "Mali 1 GB" is
    // the first package.
    TAccountsDialog Dialog{Stored,
                           {QStringLiteral("Mali 1 GB"), QStringLiteral("Veliki 5 GB")},
                           {QStringLiteral("ADSL 4M")}};
    QStringList Asked, Removed;
    std::vector<TAccountEntry> Kept;
    bool Answer = false;

    // The hooks are attached after the dialog is constructed; Remove and Store leave Stored as it
    // is, so Entries always returns all three accounts.
    void SetUp() override {
        Dialog.AskYesNo = [this](const QString& Question) {
            Asked << Question;
            return Answer;
        };
        Dialog.Remove = [this](const QString& Name) {
            Removed << Name;
            return QString();
        };
        Dialog.Store = [this](const TAccountEntry& A) {
            Kept.push_back(A);
            return QString();
        };
        Dialog.Entries = [this] { return Stored; };
    }
    // Looks a control up by object name; a missing one is recorded as a failure and comes back as
    // nullptr.
    template <typename T> T* Child(const char* Name) {
        auto* Found = Dialog.findChild<T*>(QLatin1String(Name));
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
};

TEST_F(AccountsDialogTest, RemovingAnAccountAndItsPasswordAsksFirst) {
    Dialog.Select(QStringLiteral("marko"));
    auto* Remove = Child<QPushButton>("BtnRemoveAccount");
    // The first click is answered No: asked, but nothing removed.
    Remove->click();
    EXPECT_EQ(Asked, QStringList{QString::fromUtf8("Ukloniti račun „marko” i njegovu lozinku?")});
    EXPECT_TRUE(Removed.isEmpty()) << "answered No";
    // After a refusal the form still shows marko.
    EXPECT_EQ(Child<QLineEdit>("EditAccountName")->text(), QStringLiteral("marko"));
    Answer = true;
    Remove->click();
    EXPECT_EQ(Removed, QStringList{QStringLiteral("marko")});
    // A name that is no account is not asked about: the window says there is none.
    Child<QLineEdit>("EditAccountName")->setText(QStringLiteral("nitko"));
    // "nitko" is not an account, so no question is added (still two), yet the Remove hook is
    // called with that name.
    Remove->click();
    EXPECT_EQ(Asked.size(), 2);
    EXPECT_EQ(Removed.last(), QStringLiteral("nitko"));
}

TEST_F(AccountsDialogTest, ANewAccountStartsFromTheFirstAccountsTariff) {
    auto* Name = Child<QLineEdit>("EditAccountName");
    auto* Password = Child<QLineEdit>("EditAccountPassword");
    auto* Package = Child<QComboBox>("ComboAccountPackage");
    auto* Bandwidth = Child<QComboBox>("ComboAccountBandwidth");
    const QString Keeps = QStringLiteral("prazno: lozinka ostaje");
    // With no account selected yet, the password field has no placeholder.
    EXPECT_TRUE(Password->placeholderText().isEmpty()) << "a new account has none to keep";

    Dialog.Select(QStringLiteral("marko"));
    EXPECT_EQ(Package->currentText(), QStringLiteral("Veliki 5 GB"));
    EXPECT_EQ(Password->placeholderText(), Keeps);
    // Saves a picture of the dialog only when KAVRILO_SCREENSHOT_DIR is set.
    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
        Dialog.grab().save(Shots + QStringLiteral("/accounts-dialog.png"));
    Dialog.Select(QStringLiteral("pero"));
    EXPECT_TRUE(Password->placeholderText().isEmpty()) << "no stored password to keep";

    // A name typed over marko's is a new account: none of marko's tariff goes with it.
    Dialog.Select(QStringLiteral("marko"));
    Name->selectAll();
    // Typing over the selected name makes a new account: the list loses its selection, both combos
    // go back to index 0 and the password placeholder is cleared.
    QTest::keyClicks(Name, QStringLiteral("iva"));
    EXPECT_EQ(Child<QListWidget>("ListAccounts")->currentRow(), -1);
    EXPECT_EQ(Package->currentIndex(), 0);
    EXPECT_EQ(Bandwidth->currentIndex(), 0);
    EXPECT_TRUE(Password->placeholderText().isEmpty());
    QTest::keyClicks(Password, QStringLiteral("ivina"));
    Child<QPushButton>("BtnStoreAccount")->click();
    ASSERT_EQ(Kept.size(), 1U);
    EXPECT_EQ(Kept[0].Username, QStringLiteral("iva"));
    // The new account is stored with an empty package and an empty bandwidth, although both combos
    // show index 0.
    EXPECT_TRUE(Kept[0].Package.isEmpty());
    EXPECT_TRUE(Kept[0].Bandwidth.isEmpty());

    // After a store the form is a new account's again, not the last one shown.
    Dialog.Select(QStringLiteral("marko"));
    // Storing marko unchanged keeps his own package; after that the form is empty again, with no
    // placeholder.
    Child<QPushButton>("BtnStoreAccount")->click();
    EXPECT_EQ(Kept.back().Package, QStringLiteral("Veliki 5 GB")) << "marko keeps his own";
    EXPECT_TRUE(Name->text().isEmpty());
    EXPECT_EQ(Package->currentIndex(), 0);
    EXPECT_TRUE(Password->placeholderText().isEmpty());
}

} // namespace

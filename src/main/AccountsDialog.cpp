/*
 * Manages the further accounts in a dialog: a list above, and a form for one account below. The
 * caller supplies the Store, Remove, Entries and SetTrayPerAccount callbacks; AskYesNo starts as a
 * message box. Store and Remove feed their returned text to Said, which shows an error or, on
 * success, empties the form and refills the list from Entries. Shown mirrors the list rows. Loaded
 * is the row the form was filled from, and ClearForm sets it back to -1 once the form stops
 * describing that stored account.
 */
#include "AccountsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The first entry stands for "the first account's": a further account without one of its own.
QComboBox* Choice(QWidget* Parent, const char* Name, const QStringList& Items) {
    // The first item's data is an empty string, so currentData yields empty for "as the first
    // account"; every other item's data is its own text.
    auto* Combo = new QComboBox(Parent);
    Combo->setObjectName(QLatin1String(Name));
    Combo->addItem(QStringLiteral("kao prvi račun"), QString());
    for (const QString& Item : Items)
        Combo->addItem(Item, Item);
    return Combo;
}

} // namespace

TAccountsDialog::TAccountsDialog(const std::vector<TAccountEntry>& Accounts,
                                 const QStringList& Packages, const QStringList& Bandwidths,
                                 QWidget* Parent)
    : QDialog(Parent) {
    setObjectName(QStringLiteral("FormAccounts"));
    setWindowTitle(QStringLiteral("Dodatni računi"));
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("ListAccounts"));
    // Room for about five lines of names.
    List->setMinimumHeight(List->fontMetrics().height() * 5);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditAccountName"));
    EditName->setMaxLength(32);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditAccountPassword"));
    EditPassword->setMaxLength(32);
    EditPassword->setEchoMode(QLineEdit::Password);
    ComboPackage = Choice(this, "ComboAccountPackage", Packages);
    ComboBandwidth = Choice(this, "ComboAccountBandwidth", Bandwidths);
    CheckTrayPerAccount =
        new QCheckBox(QStringLiteral("Zasebna ikona u traci za svaki račun"), this);
    CheckTrayPerAccount->setObjectName(QStringLiteral("CheckTrayPerAccount"));
    LabelError = new QLabel(this);
    LabelError->setObjectName(QStringLiteral("LabelAccountsError"));
    LabelError->setWordWrap(true);
    LabelError->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* Form = new QFormLayout;
    Form->addRow(QStringLiteral("Korisničko ime:"), EditName);
    Form->addRow(QStringLiteral("Lozinka:"), EditPassword);
    Form->addRow(QStringLiteral("Kavrilo paket:"), ComboPackage);
    Form->addRow(QStringLiteral("ADSL brzina:"), ComboBandwidth);
    auto* BtnStore = new QPushButton(QStringLiteral("&Spremi račun"), this);
    BtnStore->setObjectName(QStringLiteral("BtnStoreAccount"));
    auto* BtnRemove = new QPushButton(QStringLiteral("&Ukloni račun"), this);
    BtnRemove->setObjectName(QStringLiteral("BtnRemoveAccount"));
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    Buttons->addButton(BtnStore, QDialogButtonBox::ActionRole);
    Buttons->addButton(BtnRemove, QDialogButtonBox::ActionRole);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(List);
    Layout->addLayout(Form);
    Layout->addWidget(CheckTrayPerAccount);
    Layout->addWidget(LabelError);
    Layout->addWidget(Buttons);

    connect(List, &QListWidget::currentRowChanged, this, &TAccountsDialog::ShowAccount);
    connect(EditName, &QLineEdit::textEdited, this, &TAccountsDialog::NameEdited);
    connect(BtnStore, &QPushButton::clicked, this, &TAccountsDialog::StoreClicked);
    connect(BtnRemove, &QPushButton::clicked, this, &TAccountsDialog::RemoveClicked);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked, unlike toggled, fires only on the user's click, so ShowTrayPerAccount's setChecked
    // does not store anything. The returned text is shown, and an empty text clears an old error.
    connect(CheckTrayPerAccount, &QCheckBox::clicked, this, [this](bool On) {
        if (SetTrayPerAccount)
            LabelError->setText(SetTrayPerAccount(On));
    });
    // A test can replace this to answer without a message box.
    AskYesNo = [this](const QString& Question) {
        return QMessageBox::question(this, windowTitle(), Question) == QMessageBox::Yes;
    };
    Fill(Accounts);
}

void TAccountsDialog::Select(const QString& Name) {
    const auto Found = std::find_if(Shown.begin(), Shown.end(),
                                    [&](const TAccountEntry& A) { return A.Username == Name; });
    // An unknown name clears the selection; ShowAccount ignores row -1, so the form keeps what it
    // held.
    List->setCurrentRow(Found == Shown.end() ? -1 : static_cast<int>(Found - Shown.begin()));
}

void TAccountsDialog::ShowTrayPerAccount(bool On) {
    CheckTrayPerAccount->setChecked(On);
}

void TAccountsDialog::Fill(const std::vector<TAccountEntry>& Accounts) {
    Shown = Accounts;
    List->clear();
    for (const TAccountEntry& A : Accounts)
        List->addItem(A.Package.isEmpty() ? A.Username
                                          : QStringLiteral("%1 (%2)").arg(A.Username, A.Package));
    // After a refill no row is selected, and the form is set up for a new account.
    List->setCurrentRow(-1);
    ClearForm();
}

void TAccountsDialog::ShowAccount(int Row) {
    // Row -1, sent when the selection is cleared, leaves the form as it is.
    if (Row < 0 || Row >= static_cast<int>(Shown.size()))
        return;
    const TAccountEntry& A = Shown[static_cast<std::size_t>(Row)];
    Loaded = Row;
    EditName->setText(A.Username);
    // The password field is always emptied. The placeholder, which says an empty field keeps the
    // password, appears only when a password is stored.
    EditPassword->clear();
    // Only a stored password can stay.
    EditPassword->setPlaceholderText(
        A.Password.isEmpty() ? QString() : QStringLiteral("prazno: lozinka ostaje"));
    // findData gives -1 for a package not in the list; max turns that into 0, the first account's
    // entry.
    ComboPackage->setCurrentIndex(std::max(0, ComboPackage->findData(A.Package)));
    ComboBandwidth->setCurrentIndex(std::max(0, ComboBandwidth->findData(A.Bandwidth)));
}

// A name typed over a stored account's is a new account: it takes nothing of the one shown.
void TAccountsDialog::NameEdited(const QString& Name) {
    // With "ana" loaded, typing "anab" drops the selection, the password and the tariff. The typed
    // name stays, because textEdited comes only from the user. Typing back to "ana" before that
    // keeps everything. Clearing the row sends currentRowChanged(-1), which ShowAccount ignores.
    if (Loaded < 0 || Name == Shown[static_cast<std::size_t>(Loaded)].Username)
        return;
    List->setCurrentRow(-1);
    EditPassword->clear();
    ClearForm();
}

// The form of a new account: the first account's tariff, no password to keep.
void TAccountsDialog::ClearForm() {
    // From here on an edited name no longer counts as a rename of a stored account.
    Loaded = -1;
    EditPassword->setPlaceholderText(QString());
    ComboPackage->setCurrentIndex(0);
    ComboBandwidth->setCurrentIndex(0);
}

void TAccountsDialog::Said(const QString& Error) {
    LabelError->setText(Error);
    if (!Error.isEmpty())
        return;
    // On success the form empties and Shown is rebuilt from the store, so the rows match what was
    // saved.
    EditName->clear();
    EditPassword->clear();
    ClearForm();
    if (Entries)
        Fill(Entries());
}

void TAccountsDialog::StoreClicked() {
    if (Store)
        Said(
            Store({EditName->text(), EditPassword->text(), ComboBandwidth->currentData().toString(),
                   ComboPackage->currentData().toString()}));
}

void TAccountsDialog::RemoveClicked() {
    const QString Name = EditName->text();
    // Whether the name is stored is judged against Shown, the list as last filled.
    const bool Stored = std::any_of(Shown.begin(), Shown.end(),
                                    [&](const TAccountEntry& A) { return A.Username == Name; });
    // A name that is no account needs no question: the window says so.
    if (Stored && AskYesNo &&
        !AskYesNo(QString::fromUtf8("Ukloniti račun „%1” i njegovu lozinku?").arg(Name)))
        return;
    // Remove is called even for an unknown name, so its answer reaches the error label.
    if (Remove)
        Said(Remove(Name));
}

#pragma once
// The further accounts in a small dialog opened beside the first account's name: the list,
// and below it one account's name, password and tariff to add it, change its password or
// tariff, or remove it. The window stores each change at once.

#include <QDialog>

#include <functional>
#include <vector>

#include "FurtherAccounts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TAccountsDialog : public QDialog {
    Q_OBJECT
public:
    TAccountsDialog(const std::vector<TAccountEntry>& Accounts, const QStringList& Packages,
                    const QStringList& Bandwidths, QWidget* Parent = nullptr);

    // Each empty on success, else why: the dialog shows it and keeps what was typed. An
    // empty password leaves the stored one.
    std::function<QString(const TAccountEntry&)> Store;
    std::function<QString(const QString& Name)> Remove;
    // The accounts as stored after a change.
    std::function<std::vector<TAccountEntry>()> Entries;
    // Stores the choice of a tray icon per account: empty, else why not.
    std::function<QString(bool)> SetTrayPerAccount;
    void ShowTrayPerAccount(bool On);
    // Asks before an account and its password are removed; a message box unless a test
    // answers.
    std::function<bool(const QString& Question)> AskYesNo;
    // Shows the stored account Name in the form (none: an empty form for a new one).
    void Select(const QString& Name);

    void StoreClicked();
    void RemoveClicked();

private:
    void Fill(const std::vector<TAccountEntry>& Accounts);
    void ShowAccount(int Row);
    void NameEdited(const QString& Name);
    void ClearForm();
    void Said(const QString& Error);

    std::vector<TAccountEntry> Shown;
    int Loaded = -1; // the stored account the form shows, until its name is edited away
    QListWidget* List = nullptr;
    QLineEdit* EditName = nullptr;
    QLineEdit* EditPassword = nullptr;
    QComboBox* ComboPackage = nullptr;
    QComboBox* ComboBandwidth = nullptr;
    QCheckBox* CheckTrayPerAccount = nullptr;
    QLabel* LabelError = nullptr;
};

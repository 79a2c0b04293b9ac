#pragma once
// A place for the account's password apart from the settings file: the desktop's keyring.

#include <QString>

class TPasswordVault {
public:
    enum class TStatus { Found, NotFound, Unavailable };
    struct TReadResult {
        TStatus Status = TStatus::Unavailable;
        QString Password;
        QString Error; // why the keyring could not be asked; never holds the password
    };

    TPasswordVault() = default;
    TPasswordVault(const TPasswordVault&) = delete;
    TPasswordVault& operator=(const TPasswordVault&) = delete;
    virtual ~TPasswordVault() = default;

    virtual TReadResult Read(const QString& Account) = 0;
    // Empty on success, otherwise why the keyring refused.
    virtual QString Write(const QString& Account, const QString& Password) = 0;
    virtual QString Remove(const QString& Account) = 0;
};

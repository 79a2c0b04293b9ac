/*
 * TFakeVault stands in for the password keyring over a plain map. Its Mode, which a test may
 * switch between calls, decides whether Read answers from Entries or reports the keyring
 * unavailable, and whether Write and Remove change the map or return an error text. Reads counts
 * every Read call, including unavailable ones.
 */
#pragma once
// A keyring in memory that works, refuses writes, or cannot be asked at all.

#include <map>

#include "PasswordVault.h"

class TFakeVault : public TPasswordVault {
public:
    enum class TMode { Works, Refuses, Unavailable };
    explicit TFakeVault(TMode Mode = TMode::Works) : Mode(Mode) {}

    TMode Mode;
    std::map<QString, QString> Entries;
    int Reads = 0;

    TReadResult Read(const QString& Account) override {
        ++Reads;
        if (Mode == TMode::Unavailable)
            return {TStatus::Unavailable, {}, QStringLiteral("no keyring here")};
        const auto Entry = Entries.find(Account);
        if (Entry == Entries.end())
            return {TStatus::NotFound, {}, {}};
        return {TStatus::Found, Entry->second, {}};
    }
    QString Write(const QString& Account, const QString& Password) override {
        if (Mode != TMode::Works)
            return QStringLiteral("keyring refused");
        Entries[Account] = Password;
        return {};
    }
    QString Remove(const QString& Account) override {
        if (Mode != TMode::Works)
            return QStringLiteral("keyring refused");
        Entries.erase(Account);
        return {};
    }
};

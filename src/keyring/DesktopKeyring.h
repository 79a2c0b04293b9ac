#pragma once
// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC …) through QtKeychain.
// Its jobs are asynchronous; each call here waits for its answer in a local event loop, but
// never longer than the timeout, so a service that does not answer cannot hang the caller.

#include "PasswordVault.h"

#include <chrono>
#include <memory>

// Long enough for the user to unlock a locked keyring at its prompt.
inline constexpr std::chrono::milliseconds DesktopKeyringTimeout{15000};

// Entries are kept under Service and the account name.
std::unique_ptr<TPasswordVault> MakeDesktopKeyring(const QString& Service,
                                                   std::chrono::milliseconds Timeout);

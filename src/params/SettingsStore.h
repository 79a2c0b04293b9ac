#pragma once
// Where the settings live and how a setting is read and written in the registry store: a
// section names a subkey of the settings key (empty: the key itself), an ident a value.

#include "Registry.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

// Below HKEY_CURRENT_USER.
QString SettingsKeyPath();
QString SettingsFileName();

// How long a change waits for another process's change of the settings file to end: one
// takes milliseconds, so only a process that hangs holding the lock is waited out.
inline constexpr std::chrono::seconds SettingsLockWait{20};

// The one way the settings file is changed, by every process and thread: under an advisory
// lock beside it ("<file>.lock", mode 0600), the file is read as it is now, Change applied to
// the named values and the result saved (TRegistryFile::Save: temporary file, flush, rename)
// before the lock is let go, so that two processes changing it at once never undo each
// other's values. Nothing is written when Change throws TRegistryError (its text is the
// result) or leaves the values as they were. Empty on success, else the step and the reason.
QString ChangeSettings(const std::function<void(TRegistryFile&)>& Change);

// Missing value or subkey: Default. A stored type that does not fit throws TRegistryError.
QString ReadIniString(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                      const QString& Default);
std::int32_t ReadIniInteger(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                            std::int32_t Default);
bool ReadIniBool(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                 bool Default);

void WriteIniString(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                    const QString& Text);
// REG_DWORD, unless the value is already stored as REG_SZ: then its decimal text stays REG_SZ.
void WriteIniInteger(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                     std::int32_t Number);
void WriteIniBool(TRegistryFile& Reg, const QString& Section, const QString& Ident, bool Flag);

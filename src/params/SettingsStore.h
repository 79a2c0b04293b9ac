#pragma once
// Where the settings live and how a setting is read and written in the registry store: a
// section names a subkey of the settings key (empty: the key itself), an ident a value.

#include "Registry.h"

#include <QString>

#include <cstdint>

// Below HKEY_CURRENT_USER.
QString SettingsKeyPath();
QString SettingsFileName();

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

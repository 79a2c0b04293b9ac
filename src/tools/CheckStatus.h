#pragma once
// kavrilo-check --status: the account's present state from the history alone, for a panel.

#include <QString>

enum class TStatusForm { Line, Json, Waybar };

// Account empty: the one stored in the settings. Never signs in and never asks the keyring.
// Returns the exit status: the class's (Status::ExitStatus; 0 for waybar, which hides a
// failing module), or 1 when the history cannot be read.
int PrintStatus(const QString& Account, const QString& TariffsFile, TStatusForm Form);

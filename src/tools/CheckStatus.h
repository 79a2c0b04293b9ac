#pragma once
// kavrilo-check --status: the account's present state from the history alone, for a panel.

#include <QString>

#include "Status.h"

// Account empty: the one stored in the settings; All: every stored account. Never signs in
// and never asks the keyring. Returns the exit status: Status::ExitStatus's (ExitStatusAll's),
// or 1 when the history cannot be read.
int PrintStatus(const QString& Account, const QString& TariffsFile, Status::TForm Form,
                bool All = false);

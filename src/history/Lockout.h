#pragma once
// A refused login, kept in the history for every process of the household: the tray's timer,
// kavrilo-check --all and the systemd unit send that account's password again only once it
// is stored again, or once a person asks for the account's check and it signs in.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

#include "HistoryAccess.h"

namespace History {

// When the portal last refused Account's password, while that still stands.
std::optional<QDateTime> RefusedAt(THistoryAccess& Access, const QString& Account);
// Queued with the check that was refused, so a reader sees both or neither soon after.
void RecordRefusal(THistoryAccess& Access, const QString& Account, const QDateTime& At);
// The password was stored again, or a check signed in: unattended checks may try it.
void ReleaseLockout(THistoryAccess& Access, const QString& Account);
// The same for a process that keeps no history open: written before it returns (false when
// the history could not take it by Deadline).
bool ReleaseLockout(const QString& HistoryFile, const QString& Account,
                    std::chrono::milliseconds Wait = std::chrono::seconds{5});

} // namespace History

#pragma once
// After a check, a real-time signal (SIGRTMIN+N) to the user's panels, so that a module set up
// with waybar's or i3blocks' "signal" shows the new check at once rather than at its next poll.

#include <QString>
#include <QStringList>

#include <mutex>

#include "CheckOutcome.h"
#include "OutputSettings.h"

// Sends SIGRTMIN+Offset to every process of this user (real and effective id) named as one of
// Names (the kernel's name of a process: its executable's, at most 15 bytes), and to no other.
// A process named there must take the signal, whose default action is the end: waybar and
// i3blocks take every SIGRTMIN+N. No look at the process's signal masks tells: i3blocks keeps
// them blocked, and the kernel shows them unblocked while it waits for one. Empty when all went
// well, also with no panel running.
QString SignalPanels(int Offset, const QStringList& Names);

class TPanelSignal : public TCheckOutput {
public:
    explicit TPanelSignal(const TOutputSettings& Settings);
    // The window's dialog changes them between checks, on another thread than Publish's.
    void SetSettings(const TOutputSettings& Settings);
    QString Name() const override;
    QString Publish(const TCheckOutcome& Outcome) override;

private:
    mutable std::mutex Guard;
    int Offset = 0; // 0: off
    QStringList Names;
};

#pragma once
// `kavrilo --demo`: the program against a portal of its own (kavrilo-demo-portal, a separate
// program), in a profile folder of its own. Only this start path loads any of it.

#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

#include "UnitMain.h"

// Points the program's $XDG_CONFIG_HOME and $XDG_STATE_HOME at the demonstration's profile
// and makes it; before anything reads them (and before other threads run). The profile.
QString EnterDemoProfile();

// Starts `kavrilo --demo` beside this program, its window shown on the status page (a running
// demonstration just shows it there). Empty, or why not in words for the user.
QString StartDemonstration();

// The demonstration's portal process, for as long as the program runs.
class TDemoPortalProcess {
public:
    explicit TDemoPortalProcess(QString Profile);
    ~TDemoPortalProcess(); // closes the portal's input, which ends it
    TDemoPortalProcess(const TDemoPortalProcess&) = delete;
    TDemoPortalProcess& operator=(const TDemoPortalProcess&) = delete;

    // Starts the portal and waits (with the event loop running) until it listens: its
    // address and CA file, or nothing with the reason in Error (for the user).
    std::optional<TPortalSettings> Start(QString& Error);
    // The window's options for the demonstration with this portal.
    TFormOptions FormOptions(const TPortalSettings& Portal) const;

private:
    QString Profile;
    std::unique_ptr<QProcess> Process;
};

#pragma once
// How the session runs one account's check: on the worker thread while the caller's event
// loop goes on (the tray program), or until it ends (kavrilo-check). Either way Progress and
// Ended are called on the caller's thread, Ended exactly once.

#include <QString>

#include <functional>

#include "ThreadResult.h"

namespace Session {

struct TCheckRequest {
    QString Account, Password, PortalAddress, CAFile;
    // On the caller's thread: another check of the account holds the portal, this one waits.
    std::function<void()> Waiting = {};
};

class TCheckRunner {
public:
    using TProgress = std::function<void(int Step)>;
    using TEnded = std::function<void(const TThreadResult& Result)>;
    virtual ~TCheckRunner();
    // Throws when the check cannot even start; Ended is then never called.
    virtual void Start(const TCheckRequest& Request, TProgress Progress, TEnded Ended) = 0;
};

// Returns at once; the worker reports through the caller's event loop.
class TThreadRunner : public TCheckRunner {
public:
    void Start(const TCheckRequest& Request, TProgress Progress, TEnded Ended) override;
};

// Returns once the check has ended, running an event loop of its own meanwhile.
class TBlockingRunner : public TCheckRunner {
public:
    void Start(const TCheckRequest& Request, TProgress Progress, TEnded Ended) override;
};

} // namespace Session

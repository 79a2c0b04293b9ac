#pragma once
// Runs the outputs after a check on a thread of their own, so that a slow broker or disk never
// holds the window up; their errors come back on the main thread. One run at a time: figures
// handed in meanwhile wait, and only the latest of them is published next.

#include <QString>

#include <functional>
#include <optional>

#include "AccountFigures.h"
#include "OutputSettings.h"

class TOutputsRunner {
public:
    // Main thread, after each run: the outputs' errors, empty when all went well.
    std::function<void(const QString& Errors)> OnDone;

    void Run(const TOutputSettings& Settings, const TAccountFigures& Figures);
    bool Busy() const { return Running; }

private:
    struct TJob {
        TOutputSettings Settings;
        TAccountFigures Figures;
    };
    void Start(const TJob& Job);

    bool Running = false;
    std::optional<TJob> Waiting;
};

/*
 * Publishes outputs on a self-freeing TOutputThread, at most one at a time. Run either starts a
 * job or, while one is running, overwrites Waiting, so only the latest figures wait. When a thread
 * ends, OnTerminate clears Running, reports its Errors to OnDone and starts the waiting job.
 */
#include "OutputsRunner.h"

#include <utility>

#include "CheckOutputs.h"
#include "Thread.h"

namespace {

class TOutputThread final : public TThread {
public:
    TOutputThread(TOutputSettings Settings, TAccountFigures Figures)
        : TThread(true), Settings(std::move(Settings)), Figures(std::move(Figures)) {
        FreeOnTerminate = true;
    }
    QString Errors;

protected:
    // The program's end cuts a slow broker short.
    void Execute() override {
        Errors = PublishOutputs(Settings, Figures, [this] { return ShutdownRequested(); });
    }

private:
    TOutputSettings Settings;
    TAccountFigures Figures;
};

} // namespace

void TOutputsRunner::Run(const TOutputSettings& Settings, const TAccountFigures& Figures) {
    if (Running)
        Waiting = TJob{Settings, Figures};
    else
        Start(TJob{Settings, Figures});
}

void TOutputsRunner::Start(const TJob& Job) {
    auto* Thread = new TOutputThread(Job.Settings, Job.Figures); // frees itself
    // Never runs after the program's end began (TThread::ShutdownAll), so this is alive.
    Thread->OnTerminate = [this](TThread* Sender) {
        Running = false;
        if (OnDone)
            OnDone(static_cast<TOutputThread*>(Sender)->Errors);
        // exchange empties Waiting before the next run starts.
        if (auto Next = std::exchange(Waiting, std::nullopt))
            Start(*Next);
    };
    Running = true;
    Thread->Resume();
}

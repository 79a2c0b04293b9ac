/*
 * Runs every check output on one worker thread, created by the first outcome published while any
 * output exists. Outcomes wait in a FIFO and are handed to each output in turn. All shared state
 * is guarded by one mutex: the queue, the output list, Busy, Stopping and the stop source. Finish
 * waits for the queue to drain and asks the running output to stop StopGrace before its deadline.
 * The destructor drops whatever is still queued.
 */
#include "OutputQueue.h"

#include <exception>
#include <utility>

#include "ThreadStop.h"

TCheckOutput::~TCheckOutput() = default;

TOutputQueue::TOutputQueue(std::function<void(const QString& Name, const QString& Error)> Failed)
    : Failed(std::move(Failed)) {}

TOutputQueue::~TOutputQueue() {
    {
        const std::lock_guard Lock(Mutex);
        Stopping = true;
        // The stop is requested under the lock because Run replaces Stop under that same lock.
        Stop.request_stop();
    }
    Wake.notify_all();
    if (Thread.joinable())
        Thread.join();
}

void TOutputQueue::Add(std::unique_ptr<TCheckOutput> Output) {
    const std::lock_guard Lock(Mutex);
    Outputs.push_back(std::move(Output));
}

void TOutputQueue::Publish(const TCheckOutcome& Outcome) {
    {
        const std::lock_guard Lock(Mutex);
        // With no outputs the outcome is dropped, and no thread is ever started.
        if (Outputs.empty())
            return;
        Queue.push_back(Outcome);
        if (!Thread.joinable())
            Thread = std::thread([this] { Run(); });
    }
    Wake.notify_all();
}

bool TOutputQueue::Finish(std::chrono::steady_clock::time_point Deadline) {
    std::unique_lock Lock(Mutex);
    const auto Done = [this] { return Queue.empty() && !Busy; };
    // With a deadline 2 s away, this waits up to 1.6 s undisturbed. It then asks the output to
    // stop and leaves it the last 400 ms to return.
    if (Idle.wait_until(Lock, Deadline - StopGrace, Done))
        return true;
    Stop.request_stop();
    return Idle.wait_until(Lock, Deadline, Done);
}

void TOutputQueue::Run() {
    std::unique_lock Lock(Mutex);
    for (;;) {
        Wake.wait(Lock, [this] { return Stopping || !Queue.empty(); });
        // Stopping is tested before the queue, so outcomes still queued at destruction are never
        // published.
        if (Stopping)
            return;
        const TCheckOutcome Outcome = std::move(Queue.front());
        Queue.pop_front();
        // The copy of shared pointers keeps each output alive while the lock is released.
        const auto Pieces = Outputs; // an output added meanwhile hears of the next check
        Busy = true;
        // A fresh stop source is made for each outcome, so a stop asked of an earlier outcome does
        // not cut short this one.
        Stop = {};
        const TStopScope Scope(Stop.get_token());
        // The lock is released while publishing, so Add, Publish and Finish never wait behind a
        // slow output.
        Lock.unlock();
        for (const auto& Output : Pieces) {
            QString Error;
            try {
                Error = Output->Publish(Outcome);
            } catch (const std::exception& E) {
                Error = QString::fromUtf8(E.what());
            }
            if (!Error.isEmpty())
                Failed(Output->Name(), Error);
        }
        Lock.lock();
        Busy = false;
        // Idle is signalled only once the queue is empty and Busy is cleared, which is exactly
        // Finish's condition.
        if (Queue.empty())
            Idle.notify_all();
    }
}

#pragma once
// The outputs' own thread: the outcomes of checks handed to every output, one check at a
// time and in order, so that a slow output delays no check and no window.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "CheckOutcome.h"

class TOutputQueue {
public:
    // Failed is called on the output thread with the output's name and its error.
    explicit TOutputQueue(std::function<void(const QString& Name, const QString& Error)> Failed);
    // Asks the output being published to stop, waits for it and drops the rest: call Finish
    // first.
    ~TOutputQueue();
    TOutputQueue(const TOutputQueue&) = delete;
    TOutputQueue& operator=(const TOutputQueue&) = delete;

    void Add(std::unique_ptr<TCheckOutput> Output);
    void Publish(const TCheckOutcome& Outcome);
    // True once every outcome handed over is published, false when Deadline came first. An
    // output still publishing StopGrace before Deadline is asked to stop (StopRequested() on
    // its thread), so that a slow peer costs no more than the caller's time.
    bool Finish(std::chrono::steady_clock::time_point Deadline);
    // What an output asked to stop needs to return (a broker's client looks every 50 ms),
    // with time left for the caller to end after it.
    static constexpr std::chrono::milliseconds StopGrace{400};

private:
    void Run();

    const std::function<void(const QString&, const QString&)> Failed;
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Idle;
    std::vector<std::shared_ptr<TCheckOutput>> Outputs;
    std::deque<TCheckOutcome> Queue;
    bool Busy = false; // an outcome is being published
    bool Stopping = false;
    std::stop_source Stop; // of the outcome being published
    std::thread Thread;    // started by the first outcome
};

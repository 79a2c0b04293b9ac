#pragma once
// A worker thread in the manner the program was designed around: created suspended,
// started by Resume, Synchronize hands a call to the main thread and waits for it,
// OnTerminate runs on the main thread once Execute has returned, and the object may free
// itself afterwards. Needs a QCoreApplication whose event loop runs the handed calls.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

enum class TThreadPriority { Normal, Higher };

class TThread {
public:
    explicit TThread(bool CreateSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();

    bool FreeOnTerminate = false;
    TThreadPriority Priority = TThreadPriority::Normal;
    std::function<void(TThread* Sender)> OnTerminate; // main thread, after Execute returned

    // Ends every thread for program shutdown: releases threads blocked in Synchronize
    // without running their method, tells running threads to stop (ShutdownRequested),
    // waits at most Timeout for them, frees the finished self-freeing ones and makes sure
    // no OnTerminate runs afterwards. A thread still running then is left behind: it never
    // reaches the main thread again and frees itself when its Execute returns. Main thread
    // only. Threads created later are unaffected.
    static void ShutdownAll(std::chrono::milliseconds Timeout);
    // Threads left behind by ShutdownAll whose Execute has not returned yet.
    [[nodiscard]] static std::size_t LeftBehind();

protected:
    virtual void Execute() = 0;
    // Runs Method on the main thread and blocks until it has run; called on the main
    // thread, it runs Method directly. Returns without running it once shutdown began, or
    // when there is no application to hand it to.
    void Synchronize(const std::function<void()>& Method);
    // True once ShutdownAll has been called after this thread was created.
    [[nodiscard]] bool ShutdownRequested() const;

private:
    // Who ends the thread: its own Finished, ShutdownAll waiting for it, or (left behind by
    // shutdown) the thread itself.
    enum class TFate { Own, Collected, Abandoned };

    void Run();
    void Finished();

    std::thread Thread; // joined, not detached, unless shutdown left it behind
    std::uint64_t Serial = 0;
    std::uint64_t Generation = 0;
    bool Started = false;
    // Guarded by the unit's mutex.
    bool ExecuteDone = false;
    TFate Fate = TFate::Own;
};

#include "Thread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Shutdown is an epoch: a thread created before the latest ShutdownAll is shut down, one
// created after it is not, so a program (or a test) can go on creating threads.
std::mutex StateMutex;
std::condition_variable SyncDone;
std::condition_variable ThreadDone;
std::atomic<std::uint64_t> Epoch{0};
std::uint64_t NextSerial = 1;
std::map<std::uint64_t, TThread*> LiveThreads; // guarded by StateMutex

TThread* FindLive(std::uint64_t Serial) {
    const std::lock_guard Lock(StateMutex);
    const auto It = LiveThreads.find(Serial);
    return It == LiveThreads.end() ? nullptr : It->second;
}

bool OnMainThread() {
    const auto* App = QCoreApplication::instance();
    return App == nullptr || QThread::currentThread() == App->thread();
}

template <typename F> void PostToMain(F&& Call) {
    if (auto* App = QCoreApplication::instance())
        QMetaObject::invokeMethod(App, std::forward<F>(Call), Qt::QueuedConnection);
}

} // namespace

TThread::TThread(bool CreateSuspended) {
    {
        const std::lock_guard Lock(StateMutex);
        Serial = NextSerial++;
        Generation = Epoch.load();
        LiveThreads.emplace(Serial, this);
    }
    if (!CreateSuspended) {
        // Execute is not callable until the derived object is built: start from the loop.
        PostToMain([Serial = Serial] {
            if (auto* Self = FindLive(Serial))
                Self->Resume();
        });
    }
}

TThread::~TThread() {
    {
        const std::lock_guard Lock(StateMutex);
        LiveThreads.erase(Serial);
    }
    if (Thread.joinable())
        Thread.join();
}

void TThread::Resume() {
    if (Started)
        return;
    Started = true;
    Thread = std::thread([this] { Run(); });
#ifdef _WIN32
    if (Priority == TThreadPriority::Higher)
        SetThreadPriority(Thread.native_handle(), THREAD_PRIORITY_ABOVE_NORMAL);
#endif
    // Elsewhere the normal scheduling class has no per-thread priority an unprivileged
    // program may raise; the worker spends its time waiting on the network anyway.
}

bool TThread::ShutdownRequested() const {
    return Generation < Epoch.load();
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // A thread's failure must not take the program down; Execute reports its own.
    }
    PostToMain([Serial = Serial] {
        if (auto* Self = FindLive(Serial))
            Self->Finished();
    });
    {
        const std::lock_guard Lock(StateMutex);
        ExecuteDone = true;
    }
    ThreadDone.notify_all();
}

void TThread::Finished() {
    if (Thread.joinable())
        Thread.join();
    const bool Free = FreeOnTerminate; // OnTerminate may delete a thread that does not free itself
    if (!ShutdownRequested() && OnTerminate) {
        try {
            OnTerminate(this);
        } catch (...) {
            // Nothing may escape into the event loop.
        }
    }
    if (Free)
        delete this;
}

void TThread::Synchronize(const std::function<void()>& Method) {
    if (OnMainThread()) {
        Method();
        return;
    }
    if (ShutdownRequested())
        return;
    const auto Done = std::make_shared<bool>(false);
    const std::uint64_t MyGeneration = Generation;
    PostToMain([Done, Method, MyGeneration] {
        if (MyGeneration < Epoch.load())
            return; // the worker was released; its caller may be gone
        try {
            Method();
        } catch (...) {
            // The worker waits for completion, not for success.
        }
        {
            const std::lock_guard Lock(StateMutex);
            *Done = true;
        }
        SyncDone.notify_all();
    });
    std::unique_lock Lock(StateMutex);
    SyncDone.wait(Lock, [&] { return *Done || MyGeneration < Epoch.load(); });
}

void TThread::ShutdownAll(std::chrono::milliseconds Timeout) {
    std::vector<std::uint64_t> Serials;
    {
        const std::lock_guard Lock(StateMutex);
        const std::uint64_t Ending = Epoch.fetch_add(1);
        for (const auto& [Serial, Self] : LiveThreads)
            if (Self->Generation <= Ending)
                Serials.push_back(Serial);
    }
    SyncDone.notify_all();
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (const auto Serial : Serials) {
        auto* Self = FindLive(Serial);
        if (Self == nullptr || !Self->Started)
            continue;
        std::unique_lock Lock(StateMutex);
        const bool Done =
            ThreadDone.wait_until(Lock, Deadline, [Self] { return Self->ExecuteDone; });
        Lock.unlock();
        if (!Done) {
            Self->Thread.detach(); // the process is ending; it must not block that
            continue;
        }
        Self->Thread.join();
        if (Self->FreeOnTerminate)
            delete Self; // its queued Finished finds it gone and does nothing
    }
}

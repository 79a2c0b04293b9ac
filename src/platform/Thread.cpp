#include "Thread.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Taken while the program starts, before any thread of ours exists. The application object
// cannot tell: it may be gone, and a thread must never take itself for the main one.
const std::thread::id MainThreadId = std::this_thread::get_id();

// Shutdown is an epoch: a thread created before the latest ShutdownAll is shut down, one
// created after it is not, so a program (or a test) can go on creating threads.
struct TThreadState {
    std::mutex Mutex;
    std::condition_variable SyncDone;
    std::condition_variable ThreadDone;
    std::atomic<std::uint64_t> Epoch{0};
    // Guarded by Mutex.
    std::uint64_t NextSerial = 1;
    std::map<std::uint64_t, TThread*> LiveThreads;
    std::size_t LeftBehind = 0;
};

// Never destroyed: a thread left behind at shutdown may still use it while the process
// tears down its static objects.
TThreadState& State() {
    static auto* const Instance = new TThreadState;
    return *Instance;
}

TThread* FindLive(std::uint64_t Serial) {
    const std::lock_guard Lock(State().Mutex);
    const auto It = State().LiveThreads.find(Serial);
    return It == State().LiveThreads.end() ? nullptr : It->second;
}

bool OnMainThread() {
    return std::this_thread::get_id() == MainThreadId;
}

template <typename F> bool PostToMain(F&& Call) {
    auto* App = QCoreApplication::instance();
    if (App == nullptr)
        return false;
    QMetaObject::invokeMethod(App, std::forward<F>(Call), Qt::QueuedConnection);
    return true;
}

} // namespace

TThread::TThread(bool CreateSuspended) {
    {
        const std::lock_guard Lock(State().Mutex);
        Serial = State().NextSerial++;
        Generation = State().Epoch.load();
        State().LiveThreads.emplace(Serial, this);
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
        const std::lock_guard Lock(State().Mutex);
        State().LiveThreads.erase(Serial);
    }
    if (Thread.joinable())
        Thread.join();
}

void TThread::Resume() {
    if (Started)
        return;
    // Under the lock, so that the new thread sees its own handle complete.
    const std::lock_guard Lock(State().Mutex);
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
    return Generation < State().Epoch.load();
}

std::size_t TThread::LeftBehind() {
    const std::lock_guard Lock(State().Mutex);
    return State().LeftBehind;
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // A thread's failure must not take the program down; Execute reports its own.
    }
    TThreadState& Shared = State();
    bool FreeSelf = false;
    bool WasLeftBehind = false;
    {
        const std::lock_guard Lock(Shared.Mutex);
        ExecuteDone = true;
        if (!ShutdownRequested()) {
            PostToMain([Serial = Serial] {
                if (auto* Self = FindLive(Serial))
                    Self->Finished();
            });
        } else if (Fate != TFate::Collected) {
            // Nobody waits for this thread, and the main thread may be ending: it cleans up
            // after itself here.
            WasLeftBehind = Fate == TFate::Abandoned;
            Fate = TFate::Abandoned;
            if (Thread.joinable())
                Thread.detach();
            FreeSelf = FreeOnTerminate;
        }
    }
    Shared.ThreadDone.notify_all();
    if (FreeSelf)
        delete this;
    if (WasLeftBehind) {
        const std::lock_guard Lock(Shared.Mutex);
        --Shared.LeftBehind;
    }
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
    // Shutdown first: the objects the method reaches may already be gone.
    if (ShutdownRequested())
        return;
    if (OnMainThread()) {
        Method();
        return;
    }
    TThreadState& Shared = State();
    const auto Done = std::make_shared<bool>(false);
    const std::uint64_t MyGeneration = Generation;
    std::unique_lock Lock(Shared.Mutex);
    // Tested and handed over under the lock: once ShutdownAll has moved the epoch on, no
    // thread it shut down reaches the application again.
    if (ShutdownRequested())
        return;
    const bool Handed = PostToMain([Done, Method, MyGeneration] {
        TThreadState& Shared = State();
        if (MyGeneration < Shared.Epoch.load())
            return; // the worker was released; its caller may be gone
        try {
            Method();
        } catch (...) {
            // The worker waits for completion, not for success.
        }
        {
            const std::lock_guard Lock(Shared.Mutex);
            *Done = true;
        }
        Shared.SyncDone.notify_all();
    });
    if (!Handed)
        return; // no application: nobody could run it on the main thread
    Shared.SyncDone.wait(Lock, [&] { return *Done || MyGeneration < Shared.Epoch.load(); });
}

void TThread::ShutdownAll(std::chrono::milliseconds Timeout) {
    TThreadState& Shared = State();
    std::vector<TThread*> Collected;
    {
        const std::lock_guard Lock(Shared.Mutex);
        const std::uint64_t Ending = Shared.Epoch.fetch_add(1);
        for (const auto& [Serial, Self] : Shared.LiveThreads) {
            if (Self->Generation <= Ending && Self->Started && Self->Fate == TFate::Own) {
                Self->Fate = TFate::Collected;
                Collected.push_back(Self);
            }
        }
    }
    Shared.SyncDone.notify_all();
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (TThread* Self : Collected) {
        std::unique_lock Lock(Shared.Mutex);
        if (!Shared.ThreadDone.wait_until(Lock, Deadline, [Self] { return Self->ExecuteDone; })) {
            // The process is ending and must not wait for it: it finishes on its own.
            Self->Fate = TFate::Abandoned;
            Self->Thread.detach();
            ++Shared.LeftBehind;
            continue;
        }
        Lock.unlock();
        if (Self->Thread.joinable())
            Self->Thread.join();
        if (Self->FreeOnTerminate)
            delete Self; // its queued Finished finds it gone and does nothing
    }
}

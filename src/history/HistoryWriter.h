#pragma once
// The history's writes on a thread and a connection of their own, so that a database another
// process holds never stalls the caller. Checks and other rows wait in one ordered queue; a
// write that finds the database busy stays at its head and is tried again, so each is written
// once and in order. A write SQLite refuses for good is dropped and told in Problem().

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "HistoryStore.h"

namespace History {

// One write on the writer's store; throws ESqliteError when SQLite refuses it.
using TWrite = std::function<void(THistoryStore&)>;

class THistoryWriter {
public:
    explicit THistoryWriter(QString FileName,
                            std::chrono::milliseconds RetryDelay = std::chrono::milliseconds{50});
    // Stops at once: what is still queued is lost, so call Finish first.
    ~THistoryWriter();
    THistoryWriter(const THistoryWriter&) = delete;
    THistoryWriter& operator=(const THistoryWriter&) = delete;

    void Record(const TCheckRecord& Check);
    void Write(TWrite Item);

    // Runs Read with the checks still queued, oldest first. No write lands meanwhile, so a
    // check is either in the file or in Pending: never in both, never in neither.
    void
    ReadBeside(const std::function<void(const std::vector<TCheckRecord>& Pending)>& Read) const;

    // Waits until everything queued is written or Deadline passes; true when nothing is left.
    bool Finish(std::chrono::steady_clock::time_point Deadline);
    // The latest write that could not be made, for the user; empty when none failed.
    QString Problem() const;

private:
    struct TItem {
        std::optional<TCheckRecord> Check; // a check, which reads must see while it waits
        TWrite Write;
    };
    enum class TAttempt { Written, Busy, Failed };

    void Enqueue(TItem Item);
    void Run();
    TAttempt Attempt(const TItem& Item);

    const QString FileName;
    const std::chrono::milliseconds RetryDelay;
    std::unique_ptr<THistoryStore> Store; // the writer thread's alone
    mutable std::mutex Mutex;             // held by a write attempt and by ReadBeside
    std::condition_variable Wake;
    std::condition_variable Drained;
    std::deque<TItem> Queue;
    QString Problem_;
    bool Stopping = false;
    std::thread Thread; // started by the first write: a resting program keeps none
};

} // namespace History

/*
 * Runs the history's writes on a worker thread that the first Enqueue starts and that opens its
 * own THistoryStore only when work arrives. Record and Write both put items on one queue; Record
 * also keeps the check beside its write so that ReadBeside can list it while it waits. Run takes
 * items from the head under Mutex, so a reader holding the mutex never sees a half-finished write.
 * A busy database leaves the item at the head for another try after RetryDelay; any other failure
 * drops it and keeps the reason for Problem(). Finish waits on Drained, and the destructor stops
 * the thread however much is still queued.
 */
#include "HistoryWriter.h"

#include <sqlite3.h>

#include <utility>

namespace History {

THistoryWriter::THistoryWriter(QString FileName, std::chrono::milliseconds RetryDelay)
    : FileName(std::move(FileName)), RetryDelay(RetryDelay) {}

THistoryWriter::~THistoryWriter() {
    {
        // Stopping is set under the mutex so that Run's wait predicate cannot miss it between
        // checking and sleeping.
        const std::lock_guard Lock(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    if (Thread.joinable())
        Thread.join();
}

void THistoryWriter::Record(const TCheckRecord& Check) {
    // The check is copied twice: once into the item for ReadBeside, once into the write itself.
    Enqueue({Check, [Check](THistoryStore& Store) { Store.Insert(Check); }});
}

void THistoryWriter::Write(TWrite Item) {
    Enqueue({std::nullopt, std::move(Item)});
}

void THistoryWriter::Enqueue(TItem Item) {
    {
        const std::lock_guard Lock(Mutex);
        Queue.push_back(std::move(Item));
        // Started under the lock, so two concurrent first writes cannot both start a thread.
        if (!Thread.joinable())
            Thread = std::thread([this] { Run(); });
    }
    Wake.notify_all();
}

void THistoryWriter::ReadBeside(
    const std::function<void(const std::vector<TCheckRecord>& Pending)>& Read) const {
    const std::lock_guard Lock(Mutex);
    std::vector<TCheckRecord> Pending;
    for (const TItem& Item : Queue)
        if (Item.Check)
            Pending.push_back(*Item.Check);
    Read(Pending);
}

bool THistoryWriter::Finish(std::chrono::steady_clock::time_point Deadline) {
    std::unique_lock Lock(Mutex);
    return Drained.wait_until(Lock, Deadline, [this] { return Queue.empty(); });
}

QString THistoryWriter::Problem() const {
    const std::lock_guard Lock(Mutex);
    return Problem_;
}

void THistoryWriter::Run() {
    std::unique_lock Lock(Mutex);
    for (;;) {
        // A stop wins over a non-empty queue: what is left is abandoned.
        Wake.wait(Lock, [this] { return Stopping || !Queue.empty(); });
        if (Stopping)
            return;
        if (!Store) {
            // Opening may read the whole file: readers must not wait for it.
            Lock.unlock();
            auto Opened = std::make_unique<THistoryStore>(FileName);
            // The writer never waits inside SQLite: a busy database is tried again here, so
            // the end of the program is not held up by a lock another process keeps.
            if (Opened->Database() != nullptr)
                sqlite3_busy_timeout(Opened->Database()->Handle(), 0);
            Lock.lock();
            Store = std::move(Opened);
        }
        // The attempt holds the mutex, so a reader sees the check in the queue or in the file.
        if (Attempt(Queue.front()) == TAttempt::Busy) {
            // The retry wait ends early only on a stop, so the destructor is not held up by a busy
            // file.
            Wake.wait_for(Lock, RetryDelay, [this] { return Stopping; });
            continue;
        }
        // A failed write is popped like a written one, so one refused row never blocks those
        // behind it.
        Queue.pop_front();
        if (Queue.empty())
            Drained.notify_all();
    }
}

THistoryWriter::TAttempt THistoryWriter::Attempt(const TItem& Item) {
    const auto Fail = [this](const QString& Why) {
        Problem_ = QStringLiteral("Povijest provjera (%1): %2").arg(FileName, Why);
        return TAttempt::Failed;
    };
    // A store that could not be opened or is read-only fails every item, using its own message
    // when it gave one.
    if (!Store->CanWrite()) {
        Problem_ = Store->Message().isEmpty()
                       ? QStringLiteral("Povijest provjera (%1): nije otvorena").arg(FileName)
                       : Store->Message();
        return TAttempt::Failed;
    }
    try {
        Item.Write(*Store);
        return TAttempt::Written;
    } catch (const ESqliteError& Error) {
        if (Error.Busy())
            return TAttempt::Busy;
        return Fail(QString::fromUtf8(Error.what()));
    } catch (const std::exception& Error) {
        return Fail(QString::fromUtf8(Error.what()));
    }
}

} // namespace History

/*
 * Starts a self-freeing worker thread for one check; the blocking runner runs a local event loop
 * until the worker's OnTerminate delivers the result.
 */
#include "CheckRunner.h"

#include <QEventLoop>

#include <memory>
#include <optional>
#include <utility>

#include "UnitThreadKavrilo.h"

namespace Session {

TCheckRunner::~TCheckRunner() = default;

void TThreadRunner::Start(const TCheckRequest& Request, TProgress Progress, TEnded Ended) {
    // The unique_ptr frees the worker if anything before the release throws.
    auto Worker = std::make_unique<TThreadKavrilo>();
    Worker->Username = Request.Account;
    Worker->Password = Request.Password;
    Worker->PortalAddress = Request.PortalAddress;
    Worker->CAFile = Request.CAFile;
    Worker->OnProgress = std::move(Progress);
    Worker->OnWaitForAccount = Request.Waiting;
    Worker->OnTerminate = [Ended = std::move(Ended)](TThread* Sender) {
        Ended(static_cast<TThreadKavrilo*>(Sender)->ThreadResult);
    };
    Worker->Resume();
    static_cast<void>(Worker.release()); // frees itself once its OnTerminate has run
}

void TBlockingRunner::Start(const TCheckRequest& Request, TProgress Progress, TEnded Ended) {
    std::optional<TThreadResult> Result;
    QEventLoop Loop;
    TThreadRunner().Start(Request, std::move(Progress), [&Result, &Loop](const TThreadResult& R) {
        Result = R;
        Loop.quit();
    });
    // A quit issued before exec would be lost, so the loop runs only while no result has arrived
    // yet.
    if (!Result)
        Loop.exec();
    Ended(*Result);
}

} // namespace Session

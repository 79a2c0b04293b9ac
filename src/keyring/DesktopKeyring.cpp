/*
 * Gives the program a synchronous TPasswordVault over QtKeychain's asynchronous read, write and
 * delete jobs. Each of Read, Write and Remove builds a job keyed by the account under the service
 * name and hands it to Run. Run waits in a local event loop until the job's finished signal or the
 * timeout, whichever comes first, and collects the answer in a TOutcome. The method then turns
 * that TOutcome into the vault's result. MakeDesktopKeyring is the only way to obtain the class
 * from outside this file.
 */
#include "DesktopKeyring.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// Done stays false when the timeout comes first, and Error starts as OtherError, so an unfinished
// job never counts as success; Text holds the read password only after NoError.
struct TOutcome {
    bool Done = false;
    QKeychain::Error Error = QKeychain::OtherError;
    QString ErrorText;
    QString Text;
};

class TDesktopKeyring final : public TPasswordVault {
public:
    TDesktopKeyring(QString Service, std::chrono::milliseconds Timeout)
        : Service(std::move(Service)), Timeout(Timeout) {}

    TReadResult Read(const QString& Account) override {
        auto* Job = new QKeychain::ReadPasswordJob(Service);
        Job->setKey(Account);
        // The password is taken inside the finished handler, while Job still exists, because the
        // job deletes itself once finished.
        const TOutcome Outcome = Run(Job, [Job](TOutcome& Out) { Out.Text = Job->textData(); });
        if (Outcome.Done && Outcome.Error == QKeychain::NoError)
            return {TStatus::Found, Outcome.Text, {}};
        if (Outcome.Done && Outcome.Error == QKeychain::EntryNotFound)
            return {TStatus::NotFound, {}, {}};
        // A timeout or any other error is Unavailable with its reason, so a caller can tell a
        // missing entry from a keyring that could not be asked.
        return {TStatus::Unavailable, {}, Outcome.ErrorText};
    }

    QString Write(const QString& Account, const QString& Password) override {
        auto* Job = new QKeychain::WritePasswordJob(Service);
        Job->setKey(Account);
        Job->setTextData(Password);
        const TOutcome Outcome = Run(Job, [](TOutcome&) {});
        return Outcome.Done && Outcome.Error == QKeychain::NoError ? QString() : Outcome.ErrorText;
    }

    QString Remove(const QString& Account) override {
        auto* Job = new QKeychain::DeletePasswordJob(Service);
        Job->setKey(Account);
        const TOutcome Outcome = Run(Job, [](TOutcome&) {});
        // A missing entry counts as removed: the wanted end state holds, so removing the same
        // account twice gives no error.
        const bool Gone = Outcome.Done && (Outcome.Error == QKeychain::NoError ||
                                           Outcome.Error == QKeychain::EntryNotFound);
        return Gone ? QString() : Outcome.ErrorText;
    }

private:
    // The job deletes itself once finished, also when it finishes after the timeout.
    template <typename TTake> TOutcome Run(QKeychain::Job* Job, TTake Take) const {
        // Never the plain-text file that QtKeychain could fall back to.
        Job->setInsecureFallback(false);
        Job->setAutoDelete(true);
        TOutcome Outcome;
        QEventLoop Loop;
        // Loop is the connection's context, so the connection ends when Run returns; a job that
        // finishes later cannot reach Outcome or Loop, which lived on this stack.
        QObject::connect(Job, &QKeychain::Job::finished, &Loop,
                         [&Outcome, &Loop, Take](QKeychain::Job* Finished) {
                             Outcome.Done = true;
                             Outcome.Error = Finished->error();
                             Outcome.ErrorText = Finished->errorString();
                             if (Outcome.Error == QKeychain::NoError)
                                 Take(Outcome);
                             Loop.quit();
                         });
        // The timer also has Loop as context and cannot fire after Run returns.
        QTimer::singleShot(Timeout, &Loop, &QEventLoop::quit);
        // If start finishes the job at once, Done is already true and the loop below is not
        // entered at all.
        Job->start();
        // Input stays with the window's own loop: no click lands in the middle of a save.
        if (!Outcome.Done)
            Loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The timeout is shown in seconds: 15000 ms prints as 15. A refusal without text from
        // QtKeychain gets its numeric error code instead, so ErrorText is never empty on failure.
        if (!Outcome.Done)
            Outcome.ErrorText = QStringLiteral("The keyring did not answer within %1 s.")
                                    .arg(std::chrono::duration<double>(Timeout).count());
        else if (Outcome.Error != QKeychain::NoError && Outcome.ErrorText.isEmpty())
            Outcome.ErrorText = QStringLiteral("The keyring refused (error %1).")
                                    .arg(static_cast<int>(Outcome.Error));
        return Outcome;
    }

    QString Service;
    std::chrono::milliseconds Timeout;
};

} // namespace

std::unique_ptr<TPasswordVault> MakeDesktopKeyring(const QString& Service,
                                                   std::chrono::milliseconds Timeout) {
    return std::make_unique<TDesktopKeyring>(Service, Timeout);
}

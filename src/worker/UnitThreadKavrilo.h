#pragma once
// The worker that performs one traffic check against the provider's portal, and the
// extraction of the figures from the portal's user page and connection listing.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "AppInfo.h"
#include "FileLock.h"
#include "FileVersion.h"
#include "Thread.h"
#include "ThreadResult.h"

class TPortalRecorder;

// The step the next progress report hands to the main thread; one worker runs at a time.
extern int ProgressStep;

class TThreadKavrilo : public TThread {
public:
    TThreadKavrilo(); // suspended, frees itself, runs one step above normal priority

    QString Username, Password;
    QString PortalAddress = DefaultPortalAddress; // scheme and host, no trailing slash
    QString CAFile;                               // extra CA bundle, empty for none
    std::function<void(int Step)> OnProgress;     // main thread, through SyncProgress
    // Main thread: the check waits for another check of the same account (in this process or
    // another) to end, for the portal takes one conversation per account at a time.
    std::function<void()> OnWaitForAccount;
    // Where the check's start and end are read; tests set a fixed moment.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    TThreadResult ThreadResult;
    // Sees every request of the conversation (a report for support); null for a plain check.
    TPortalRecorder* Recorder = nullptr;

    // Limits that keep a check from hanging or exhausting memory; tests shorten them.
    std::chrono::milliseconds ConnectTimeout{30'000};
    std::chrono::seconds StallTimeout{60};           // no byte at all for this long aborts
    std::chrono::milliseconds CheckTimeout{300'000}; // the whole conversation
    std::int64_t MaxBodyBytes = std::int64_t{16} * 1024 * 1024;
    // How long the check waits for another check of its account before it fails.
    std::chrono::milliseconds AccountWait{120'000};

    // The value after Label in the portal's user page, or empty. Searches the page's own
    // Windows-1250 bytes; the value is decoded afterwards.
    static QString ExtractField(QByteArrayView Page, QStringView Label);

    // The whole conversation; false with ThreadResult.ErrorText set when it stopped.
    bool CheckTraffic(const QString& Username, const QString& Password);

protected:
    void Execute() override;

private:
    void SyncProgress();
    void ReportStep(int Step);
    TFileLock AccountTurn(const QString& Base, const QString& Username);
};

// A listing that does not parse; what() is a Croatian message (UTF-8) naming the line.
class ETextDumpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CR LF line ends unless the listing already uses them somewhere.
QByteArray NormaliseTextDump(QByteArray Listing);

// The lines after the header; empty lines are skipped. Throws ETextDumpError when there
// is not even a header or a line does not convert: fewer than five tabs, a byte count that
// is not a number from 0 to 2^53, a duration that is negative or beyond 32 bits.
TTextDumpLines ParseTextDump(QByteArrayView Text);

// ConnectionCount, UploadBytes, DownloadBytes and OnlineSeconds from the parsed lines, every
// total restarted from zero. Throws ETextDumpError when a total is not a finite number.
void SumTextDump(const TTextDumpLines& Lines, TThreadResult& Result);

// "Mozilla/3.0 (compatible; <title>; <major>.<minor>)"; no version gives 65535.65535.
QString UserAgentText(const std::optional<TFileVersion>& Version);

// The lock file of one account's conversations with the portal at Address, in the runtime
// folder (RuntimeFolder); its name is a hash, so any account name makes a plain file name.
QString AccountLockFile(const QString& Address, const QString& Username);

// Called once when the program ends: aborts a running check's transfer, releases a worker
// blocked in Synchronize without running its method, waits at most Timeout for it to
// finish; no OnTerminate runs after this returns.
void ShutdownWorkers(std::chrono::milliseconds Timeout);

#pragma once
// A report for support: one check whose conversation with the portal is recorded and written,
// redacted, into a private folder beside a summary (versions, the check's and the listing's
// outcome, the tariff). The check is not recorded into the history and feeds no output.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "PortalRecorder.h"
#include "ThreadResult.h"
#include "UnitThreadKavrilo.h"

namespace Capture {

// What the summary tells beside the conversation.
struct TCaptureContext {
    QString ProgramVersion; // empty: no version stamp
    QString Bandwidth, Package;
};

struct TCaptureFile {
    QString Name;
    QByteArray Bytes;
};

// Keeps the conversation in memory: nothing reaches the disk before it is redacted.
class TCaptureRecorder : public TPortalRecorder {
public:
    void Record(TPortalExchange Exchange) override;
    std::vector<TPortalExchange> Exchanges;
};

// The listing's outcome in words, never a value of it: the lines read, or the first line
// refused and why.
QString ListingOutcome(QByteArrayView Listing);

// The files of a report, redacted: a summary, and for each request its headers (and form)
// and the body of its answer. Pure.
std::vector<TCaptureFile> CaptureFiles(const std::vector<TPortalExchange>& Exchanges,
                                       const TThreadResult& Result, const QString& Username,
                                       const QString& Password, const TCaptureContext& Context);

// A check on the program's worker thread that writes its report into Folder before it ends.
class TCaptureThread : public TThreadKavrilo {
public:
    QString Folder;
    TCaptureContext Context;
    QString ReportError; // why no report was written, or empty

    // The check and the report on the calling thread; Execute runs it.
    void Capture();

protected:
    void Execute() override;
};

// What a capture is of: the account and portal, the tariff's names for the summary, the folder.
struct TCaptureRequest {
    QString Username, Password, PortalAddress, CAFile;
    QString Bandwidth, Package;
    QString Folder;
};

// A capture worker for Request, with the program's version for its summary; not started.
std::unique_ptr<TCaptureThread> CaptureThreadFor(const TCaptureRequest& Request,
                                                 const QString& Version);

} // namespace Capture

#pragma once
// The outcome of one traffic check and the records the check is summed from.

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "DateTime.h"

// Traffic is held in bytes and shown in MB of 1048576 bytes.
constexpr double BytesPerMB = 1048576.0;
// The largest byte count one listing line may state: 2^53, the last whole number a double
// holds exactly.
constexpr double MaxLineBytes = 9007199254740992.0;

// Why a check failed, decided where the failure arises: the scheduler and the warnings must
// not guess it from a message text.
enum class TFailureKind {
    None,    // the check succeeded
    Account, // the portal refused the login: retrying could lock the account
    Network, // no network, name not found, refused, timed out: worth a retry soon
    Portal,  // any other failure: portal errors, odd answers
    // The program's own installation: the network library is missing or cannot do what the
    // check needs. No retry helps until it is mended.
    Installation,
};

struct TThreadResult {
    QString UserName;
    QString UserType;
    QString EMail;
    QString IPAddress;
    QString ConnectionStart;
    bool Success = false;
    QString ErrorText;       // one line: every CR LF became a blank
    TDateTime StartTime = 0; // local wall-clock, as the views show it
    TDateTime EndTime = 0;
    // The same two moments as the clock gave them. A wall-clock time is ambiguous in the hour
    // the clocks go back, so the history and the JSON keep these.
    QDateTime StartedAt;
    QDateTime EndedAt;
    QString TextDump; // the listing as fetched, CR LF line ends
    double UploadBytes = 0;
    double DownloadBytes = 0;
    std::int32_t ConnectionCount = 0;
    double OnlineSeconds = 0;
    TFailureKind FailureKind = TFailureKind::None;
    // The page after the login was neither the user page nor a refusal the program knows: the
    // portal may have changed, which a wrong password or a lost network never means.
    bool UnknownPage = false;
};

// The empty state; the start and the end become the moment of clearing.
void ClearThreadResult(TThreadResult& Result);

// Sets a moment and its wall-clock form together.
void SetStart(TThreadResult& Result, const QDateTime& Moment);
void SetEnd(TThreadResult& Result, const QDateTime& Moment);

// The moment when the result has one, else its wall-clock time read as local time: a result
// made without the clock (a sample, a JSON file) has only that.
QDateTime StartMoment(const TThreadResult& Result);
QDateTime EndMoment(const TThreadResult& Result);

// One line of the connection listing. Its texts are views of the listing's own
// Windows-1250 bytes: nothing but the parse reads them, and a month's listing then costs no
// string per line. The lines are valid only while the listing they came from lives.
struct TTextDumpLine {
    QByteArrayView Column1Text;
    QByteArrayView Column2Text;
    double DownloadBytes = 0;
    double UploadBytes = 0;
    std::int32_t DurationSeconds = 0;
    // Beside the duration, in what would be padding: a month's listing is a record per line,
    // and every byte of one is a page touched per 4,096 lines.
    int LineNumber = 0; // in the listing, header = 1; names the line in messages
    QByteArrayView RestText;
};
using TTextDumpLines = std::vector<TTextDumpLine>;

struct TTrafficSample {
    double UploadBytes = 0;
    double DownloadBytes = 0;
};

constexpr int TrafficHistoryLength = 75;
// Oldest first: index 0 the oldest, index 74 the newest.
using TTrafficHistory = std::array<TTrafficSample, TrafficHistoryLength>;

#include "PortalSession.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <optional>

#include "PortalRecorder.h"

struct TPortalSession::TState {
    struct CurlCleanup {
        // Runs the portal's HTTPS requests through one libcurl easy handle kept for the whole
        // session, so cookies, open connections and the fixed options set in the constructor carry
        // from one request to the next. Get and PostMultipart choose the method and form, then go
        // through PerformRecorded, which wraps Perform and, when a recorder is set, hands it each
        // exchange. Perform sets the address and the time left before the deadline, clears the
        // per-request state, runs the transfer and turns every failure into an ECheckError with a
        // Croatian sentence and a failure kind. The body, header, debug and progress callbacks all
        // share TState through libcurl's user pointer.
        void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
    };
    struct MimeFree {
        void operator()(curl_mime* Mime) const { curl_mime_free(Mime); }
    };

    // May be null when libcurl cannot make a handle; the constructor checks this before setting
    // any option.
    std::unique_ptr<CURL, CurlCleanup> Handle{curl_easy_init()};
    // libcurl reads the form during the transfer, so it is kept here until the next POST replaces
    // it.
    std::unique_ptr<curl_mime, MimeFree> Form;
    // libcurl writes its failure text here. Perform empties it before each transfer, so an earlier
    // request's text is never reported.
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray UserAgent;
    TPortalLimits Limits;
    std::function<bool()> ShouldAbort;
    QByteArray Body;
    QByteArray StatusLine; // of the last answer: redirects each bring their own
    QByteArray Location;   // of the last answer, where a redirect pointed
    // Set by OnBody when the body outgrows the limit. Perform tests it before the curl code,
    // because the refusal itself shows up only as a write error.
    bool TooLarge = false;
    bool Aborted = false;
    TPortalRecorder* Recorder = nullptr;
    TPortalExchange Exchange; // the request under way, while there is a recorder
};

namespace {

using TState = TPortalSession::TState;

// The limit covers the whole body gathered so far, not one chunk. For example, with a
// 1,048,576-byte limit, 1,040,000 bytes held and a 16,384-byte chunk, the sum of 1,056,384 is too
// much. Returning 0 instead of the chunk's size makes libcurl stop the transfer with a write
// error.
size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto& State = *static_cast<TState*>(User);
    const auto Bytes = static_cast<std::int64_t>(Size * Count);
    if (State.Body.size() + Bytes > State.Limits.MaxBodyBytes) {
        State.TooLarge = true;
        return 0; // fails the transfer
    }
    State.Body.append(Data, static_cast<qsizetype>(Bytes));
    return Size * Count;
}

// Called for every header line of every answer, redirects included. A status line clears Location,
// so after a chain of redirects StatusLine and Location both describe the last answer.
size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto& State = *static_cast<TState*>(User);
    const QByteArray Line(Data, static_cast<qsizetype>(Size * Count));
    if (Line.startsWith("HTTP/")) {
        State.StatusLine = Line.trimmed();
        State.Location.clear();
    } else if (Line.toLower().startsWith("location:")) {
        // The value follows the 9 characters of "location:". The name is matched in any letter
        // case.
        State.Location = Line.sliced(9).trimmed();
    }
    return Size * Count;
}

// Called only while recording: the headers as they cross the wire, each request opening a hop.
int OnDebug(CURL*, curl_infotype Type, char* Data, size_t Size, void* User) {
    // A CURLINFO_HEADER_OUT block holds all the headers of one request, so each such block starts
    // a new hop. Incoming header lines are appended to the newest hop; any that arrive before a
    // hop exists are dropped.
    auto& Exchange = static_cast<TState*>(User)->Exchange;
    const QByteArrayView Bytes(Data, static_cast<qsizetype>(Size));
    if (Type == CURLINFO_HEADER_OUT)
        Exchange.Hops.push_back({Bytes.toByteArray(), {}});
    else if (Type == CURLINFO_HEADER_IN && !Exchange.Hops.empty())
        Exchange.Hops.back().ResponseHead += Bytes;
    return 0;
}

// libcurl calls this repeatedly during a transfer. A nonzero return aborts the transfer, and the
// Aborted flag lets Perform report it as a cancelled check. An empty ShouldAbort never aborts.
int OnProgress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& State = *static_cast<TState*>(User);
    if (State.ShouldAbort && State.ShouldAbort()) {
        State.Aborted = true;
        return 1;
    }
    return 0;
}

// Whole mebibytes read as MiB and anything else as a byte count. For example, 1048576 gives "1
// MiB" and 1500000 gives "1500000 bajtova".
QString SizeText(std::int64_t Bytes) {
    constexpr std::int64_t MiB = std::int64_t{1024} * 1024;
    return Bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(Bytes / MiB)
                            : QStringLiteral("%1 bajtova").arg(Bytes);
}

// Transfer failures that a working network would not have: worth an early retry.
TFailureKind KindOf(CURLcode Code) {
    // Every code that is not listed counts as a portal failure.
    switch (Code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
        return TFailureKind::Network;
    default:
        return TFailureKind::Portal;
    }
}

// Throws with libcurl's own text for the code.
void Check(CURLcode Code) {
    if (Code != CURLE_OK)
        throw ECheckError(curl_easy_strerror(Code));
}

// The library named by its version ("libcurl/7.88.1"), or by its file when it could not be
// loaded, and the library's or the loader's own words.
ECheckError LibraryFault(CURLcode Code) {
    // The library's name is the first space-separated word of curl_version().
    const QString Library = QString::fromUtf8(curl_version()).section(QLatin1Char(' '), 0, 0);
    return ECheckError(QStringLiteral("Mrežna biblioteka %1 ne može provesti provjeru: %2. "
                                      "Program nije ispravno instaliran.")
                           .arg(Library, QString::fromUtf8(curl_easy_strerror(Code))),
                       TFailureKind::Installation);
}

// The session's fixed options: one refused means a library built without what the check needs
// (too old, or without https), which no retry mends.
void CheckOption(CURLcode Code) {
    // An option refused for any other reason goes through Check like a normal failure.
    if (Code == CURLE_UNKNOWN_OPTION || Code == CURLE_NOT_BUILT_IN || Code == CURLE_FAILED_INIT)
        throw LibraryFault(Code);
    Check(Code);
}

// Scheme, host and port of an address the portal sent: enough to recognise it, nothing of
// its path or query.
QString HostPart(const QString& Address) {
    // Yields an empty result when the address is invalid in strict mode or lacks a scheme or host.
    // Otherwise the user info, path, query and fragment are dropped, and only the scheme, host and
    // port remain.
    const QUrl Url(Address, QUrl::StrictMode);
    if (!Url.isValid() || Url.scheme().isEmpty() || Url.host().isEmpty())
        return {};
    return Url
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}

// Gives an empty string for codes with no sentence of their own; TransferErrorText then falls back
// to the library's text.
QString Sentence(int CurlCode, const QString& CurlText, const QString& RefusedTarget) {
    switch (CurlCode) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
        // The first address is checked to be https, so only a redirect gets here.
        const QString Target = HostPart(RefusedTarget);
        return QStringLiteral("Portal je program preusmjerio na nesigurnu adresu%1; provjera je "
                              "prekinuta da lozinka ne bi otišla nezaštićena.")
            .arg(Target.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(Target));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Adresa portala nije pronađena. Provjerite vezu s internetom i "
                              "adresu portala.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Veza s portalom nije uspostavljena: mreža nije dostupna ili "
                              "portal odbija vezu.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Portal nije odgovorio na vrijeme.");
    case CURLE_PEER_FAILED_VERIFICATION:
        // One code for both; only the library's text tells the two apart.
        if (CurlText.contains(QStringLiteral("subject name"), Qt::CaseInsensitive) ||
            CurlText.contains(QStringLiteral("does not match"), Qt::CaseInsensitive))
            return QStringLiteral("Certifikat portala izdan je za drugu adresu; veza nije "
                                  "sigurna i prekinuta je.");
        return QStringLiteral("Certifikat portala nije od povjerenja; veza nije sigurna i "
                              "prekinuta je.");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Datoteka s certifikatima za portal ne može se pročitati.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Sigurna veza s portalom nije uspostavljena.");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Veza s portalom je prekinuta.");
    default:
        return {};
    }
}

// A CA bundle is a few hundred KiB; a file far larger is not one.
constexpr qint64 MaxCABytes = qint64{8} * 1024 * 1024;

// Used for both the extra file and libcurl's default bundle.
std::optional<QByteArray> ReadCAFile(const QString& Path) {
    if (!QFileInfo(Path).isFile()) // a FIFO or a device would block or never end
        return std::nullopt;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads one byte past the limit, so a file that is too large is found without reading all of
    // it.
    QByteArray Bytes = File.read(MaxCABytes + 1);
    if (Bytes.size() > MaxCABytes)
        return std::nullopt;
    return Bytes;
}

// The file adds to what libcurl trusts by default rather than replacing it: libcurl's own
// bundle, if it was built with one, goes into the same blob, and its CA folder stays set.
void TrustExtraCAFile(CURL* H, const QString& Path) {
    // An extra file that cannot be read stops the session. A default bundle that cannot be read is
    // skipped, and the blob then holds only the extra file.
    const auto Extra = ReadCAFile(Path);
    if (!Extra)
        throw ECheckError(
            QStringLiteral("Datoteka s certifikatima za portal ne može se pročitati: %1")
                .arg(Path));
    QByteArray Bundle;
    char* Default = nullptr;
    if (curl_easy_getinfo(H, CURLINFO_CAINFO, &Default) == CURLE_OK && Default != nullptr)
        if (const auto System = ReadCAFile(QString::fromLocal8Bit(Default)))
            Bundle = *System + '\n';
    Bundle += *Extra;
    // CURL_BLOB_COPY makes libcurl keep its own copy, so Bundle may go away when this function
    // returns.
    curl_blob Blob{Bundle.data(), static_cast<size_t>(Bundle.size()), CURL_BLOB_COPY};
    const CURLcode Code = curl_easy_setopt(H, CURLOPT_CAINFO_BLOB, &Blob);
    if (Code == CURLE_NOT_BUILT_IN || Code == CURLE_UNKNOWN_OPTION) {
        // A TLS back-end without blobs: the file stands in for the bundle, the folder stays.
        const QByteArray File = QFile::encodeName(Path);
        Check(curl_easy_setopt(H, CURLOPT_CAINFO, File.constData()));
    } else {
        Check(Code);
    }
}

} // namespace

// Combines the sentence with the library's text in parentheses. With no sentence, only the
// library's text is returned; with no library text, only the sentence.
QString TransferErrorText(int CurlCode, const QString& CurlText, const QString& RefusedTarget) {
    const QString Text = Sentence(CurlCode, CurlText, RefusedTarget);
    if (Text.isEmpty())
        return CurlText;
    return CurlText.isEmpty() ? Text : Text + QStringLiteral(" (") + CurlText + QLatin1Char(')');
}

// Every fixed option goes through CheckOption, so a library that lacks one fails as an
// installation fault rather than as a retryable error.
TPortalSession::TPortalSession(const QString& UserAgent, const QString& CAFile,
                               const TPortalLimits& Limits, std::function<bool()> ShouldAbort)
    : State(std::make_unique<TState>()) {
    State->UserAgent = UserAgent.toUtf8();
    State->Limits = Limits;
    State->ShouldAbort = std::move(ShouldAbort);
    CURL* H = State->Handle.get();
    if (H == nullptr)
        throw LibraryFault(CURLE_FAILED_INIT);
    // Set first, so that any later failure fills the buffer.
    CheckOption(curl_easy_setopt(H, CURLOPT_ERRORBUFFER, State->ErrorBuffer));
    // Keeps libcurl from using signals for its timeouts, which matters when the session runs on a
    // thread of its own.
    CheckOption(curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L));
    // Only https is allowed, both for the first address and for every redirect. A redirect to
    // anything else fails with CURLE_UNSUPPORTED_PROTOCOL, which Sentence turns into the
    // insecure-address message.
    CheckOption(curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "https"));
    CheckOption(curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    CheckOption(curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 1L));
    CheckOption(curl_easy_setopt(H, CURLOPT_MAXREDIRS, 10L));
    CheckOption(
        curl_easy_setopt(H, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    // An empty file name turns on the cookie engine without reading any file, so the portal's
    // login cookie survives from one request to the next.
    CheckOption(curl_easy_setopt(H, CURLOPT_COOKIEFILE, "")); // in-memory cookies, this handle only
    CheckOption(curl_easy_setopt(H, CURLOPT_USERAGENT, State->UserAgent.constData()));
    CheckOption(curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L));
    CheckOption(curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!CAFile.isEmpty())
        TrustExtraCAFile(H, CAFile);
    CheckOption(curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS,
                                 static_cast<long>(Limits.ConnectTimeout.count())));
    // A transfer that stays below 1 byte per second for StallTimeout seconds is stopped. The time
    // is raised to at least 1, because 0 would turn the check off.
    CheckOption(curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, 1L));
    CheckOption(curl_easy_setopt(
        H, CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(std::max<std::int64_t>(1, Limits.StallTimeout.count()))));
    // This refuses an answer whose announced length is too large before any of it arrives. OnBody
    // covers bodies whose length is not announced.
    CheckOption(curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE,
                                 static_cast<curl_off_t>(Limits.MaxBodyBytes)));
    CheckOption(curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, OnBody));
    CheckOption(curl_easy_setopt(H, CURLOPT_WRITEDATA, State.get()));
    CheckOption(curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, OnHeader));
    CheckOption(curl_easy_setopt(H, CURLOPT_HEADERDATA, State.get()));
    CheckOption(curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, OnProgress));
    CheckOption(curl_easy_setopt(H, CURLOPT_XFERINFODATA, State.get()));
    // Without this, libcurl never calls OnProgress, and ShouldAbort would go unasked.
    CheckOption(curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L));
}

TPortalSession::~TPortalSession() = default;

// A null recorder turns the debug callback and verbose mode off again. The recorder is not owned
// and must outlive its use here.
void TPortalSession::SetRecorder(TPortalRecorder* Recorder) {
    CURL* H = State->Handle.get();
    State->Recorder = Recorder;
    // The debug callback is libcurl's only view of the headers sent; it needs verbose mode.
    Check(curl_easy_setopt(H, CURLOPT_DEBUGFUNCTION, Recorder != nullptr ? OnDebug : nullptr));
    Check(curl_easy_setopt(H, CURLOPT_DEBUGDATA, State.get()));
    Check(curl_easy_setopt(H, CURLOPT_VERBOSE, Recorder != nullptr ? 1L : 0L));
}

QByteArray TPortalSession::Get(const QString& Url) {
    CURL* H = State->Handle.get();
    // Switches the handle back to GET after an earlier POST on the same handle.
    Check(curl_easy_setopt(H, CURLOPT_HTTPGET, 1L));
    if (State->Recorder != nullptr)
        State->Exchange = {"GET", Url.toUtf8(), {}, {}, {}, {}};
    return PerformRecorded(Url);
}

QByteArray TPortalSession::PostMultipart(const QString& Url, const TFormFields& Fields) {
    CURL* H = State->Handle.get();
    // The new form replaces the last one, which is freed.
    State->Form.reset(curl_mime_init(H));
    for (const auto& [Name, Value] : Fields) {
        curl_mimepart* Part = curl_mime_addpart(State->Form.get());
        Check(curl_mime_name(Part, Name.constData()));
        Check(curl_mime_data(Part, Value.constData(), static_cast<size_t>(Value.size())));
    }
    Check(curl_easy_setopt(H, CURLOPT_MIMEPOST, State->Form.get()));
    if (State->Recorder != nullptr)
        State->Exchange = {"POST", Url.toUtf8(), Fields, {}, {}, {}};
    return PerformRecorded(Url);
}

// Without a recorder, this is just Perform. With one, the recorder gets every request exactly
// once: after success with the body, or after failure with the error text, after which the
// exception goes on to the caller.
QByteArray TPortalSession::PerformRecorded(const QString& Url) {
    if (State->Recorder == nullptr)
        return Perform(Url);
    try {
        QByteArray Body = Perform(Url);
        State->Exchange.Body = Body;
        State->Recorder->Record(std::move(State->Exchange));
        return Body;
    } catch (const std::exception& Error) {
        // What came before the failure is what the report is for.
        State->Exchange.Body = std::move(State->Body);
        State->Exchange.Error = QString::fromUtf8(Error.what());
        State->Recorder->Record(std::move(State->Exchange));
        throw;
    }
}

// Failures are tested in a fixed order: size, then cancellation, then the curl code, then the HTTP
// status. A refused body must not be reported as a plain write error.
QByteArray TPortalSession::Perform(const QString& Url) {
    CURL* H = State->Handle.get();
    const QByteArray UrlBytes = Url.toUtf8();
    Check(curl_easy_setopt(H, CURLOPT_URL, UrlBytes.constData()));
    // All requests share one deadline, so each gets only the time still left. Once the deadline
    // has passed, the timeout becomes 1 ms rather than 0, because 0 would mean no timeout at all.
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        State->Limits.Deadline - std::chrono::steady_clock::now());
    Check(curl_easy_setopt(H, CURLOPT_TIMEOUT_MS,
                           static_cast<long>(std::max<std::int64_t>(1, Left.count()))));
    State->Body.clear();
    State->StatusLine.clear();
    State->Location.clear();
    State->TooLarge = false;
    State->ErrorBuffer[0] = '\0';

    const CURLcode Code = curl_easy_perform(H);
    if (State->TooLarge || Code == CURLE_FILESIZE_EXCEEDED)
        throw ECheckError(QStringLiteral("Odgovor portala je prevelik (više od %1).")
                              .arg(SizeText(State->Limits.MaxBodyBytes)));
    if (State->Aborted)
        throw ECheckError(QStringLiteral("Provjera je prekinuta."));
    // For a refused redirect, Location holds the address the portal pointed to, and HostPart
    // shortens it for the message.
    if (Code != CURLE_OK)
        throw ECheckError(TransferErrorText(Code,
                                            QString::fromUtf8(State->ErrorBuffer[0] != '\0'
                                                                  ? State->ErrorBuffer
                                                                  : curl_easy_strerror(Code)),
                                            QString::fromLatin1(State->Location)),
                          KindOf(Code));
    // After redirects, this is the last answer's code. Any code outside 200 to 299 fails with that
    // answer's status line, or with a made-up "HTTP/1.1 N" when no status line was seen.
    long Status = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Status);
    if (Status < 200 || Status > 299)
        throw ECheckError(State->StatusLine.isEmpty() ? QStringLiteral("HTTP/1.1 %1").arg(Status)
                                                      : QString::fromLatin1(State->StatusLine));
    return std::move(State->Body);
}

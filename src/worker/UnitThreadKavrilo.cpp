/*
 * Runs one traffic check on a worker thread. Execute stamps the start, CheckTraffic carries out
 * the portal conversation, and the end is stamped after it returns. The conversation checks for an
 * https base address and takes the account's file lock. It then fetches the login page for
 * cookies, posts the credentials and reads the user page's verdict and fields. Last, it fetches,
 * parses and sums the connection listing. Progress reaches the main thread through the shared
 * ProgressStep and Synchronize, and every failure is caught in CheckTraffic and stored on
 * ThreadResult as a failure kind and a one-line message.
 */
#include "UnitThreadKavrilo.h"

#include <QCryptographicHash>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

#include "Cp1250.h"
#include "DateTime.h"
#include "FileLock.h"
#include "PortalSession.h"

// Written by the worker just before Synchronize and read by SyncProgress on the main thread while
// the worker waits there, so one global serves as long as one worker runs at a time.
int ProgressStep = 0;

namespace {

constexpr auto LoginPath = QLatin1StringView("/index.php");
constexpr auto ListingPath = QLatin1StringView("/adsl_ispis_spajanja.php?textdump=true");

// Called from both the constructor and CheckTraffic; call_once makes every call after the first do
// nothing.
void InitCurlOnce() {
    // libcurl's global set-up is not thread-safe: it runs on the creating (main) thread,
    // before any worker starts.
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The portal's pages are Windows-1250 bytes, so the search text is encoded the same way and the
// page is never decoded for the test.
bool PageContains(const QByteArray& Page, QStringView Text) {
    return Page.contains(ToCp1250(Text));
}

// The login result page's verdict, tested in this order; the first match stops the check.
void CheckLoginPage(const QByteArray& Page, const QString& PortalAddress, TThreadResult& Result) {
    if (PageContains(Page, u"Lozinka je pogrešna!"))
        throw ECheckError(QStringLiteral("Pogrešna lozinka."), TFailureKind::Account);
    if (PageContains(Page, u"namijenjene su registriranim Norvel korisnicima."))
        throw ECheckError(QStringLiteral("Pogrešno korisničko ime ili neodgovarajuća lozinka."),
                          TFailureKind::Account);
    if (PageContains(Page, u"name=loginform>"))
        throw ECheckError(QStringLiteral("Nije uspjela prijava na \"http://%1\".")
                              .arg(QUrl(PortalAddress).host()),
                          TFailureKind::Account);
    // The user-type label marks the user page. Without it the page is unrecognised, and
    // UnknownPage is set before the throw so a changed portal can be told from a refused login.
    if (!PageContains(Page, u"Tip korisnika:")) {
        Result.UnknownPage = true;
        throw ECheckError(QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika."),
                          TFailureKind::Account);
    }
}

QString BaseAddress(QString Address) {
    while (Address.endsWith(u'/'))
        Address.chop(1);
    // The password travels in the form: never over plain HTTP.
    if (!Address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        throw ECheckError(
            QStringLiteral("Adresa portala mora počinjati s \"https://\": %1").arg(Address));
    return Address;
}

// The function-local static reads the version file on the first call only; the constructor makes
// that call on the main thread, so workers only get the stored text.
QString UserAgentOnce() {
    static const QString Text = UserAgentText(ReadFileVersion(ExecutablePath()));
    return Text;
}

} // namespace

// Without a version both parts are 65535, e.g. "Mozilla/3.0 (compatible; <title>; 65535.65535)".
QString UserAgentText(const std::optional<TFileVersion>& Version) {
    const unsigned Major = Version ? (*Version)[0] : 65535U;
    const unsigned Minor = Version ? (*Version)[1] : 65535U;
    return QStringLiteral("Mozilla/3.0 (compatible; %1; %2.%3)")
        .arg(ApplicationTitle)
        .arg(Major)
        .arg(Minor);
}

// Created suspended so the caller can set the account, limits and callbacks before it runs. The
// curl set-up and the user agent happen here on the creating thread, and ClearThreadResult stamps
// the creation time until Execute restamps it.
TThreadKavrilo::TThreadKavrilo() : TThread(true) {
    InitCurlOnce();
    UserAgentOnce(); // read the version file once on the main thread
    FreeOnTerminate = true;
    Priority = TThreadPriority::Higher;
    ClearThreadResult(ThreadResult);
}

void TThreadKavrilo::Execute() {
    // Both ends are read from Clock, so the span covers the whole conversation, including any wait
    // for the account's lock.
    SetStart(ThreadResult, Clock());
    ThreadResult.Success = CheckTraffic(Username, Password);
    SetEnd(ThreadResult, Clock());
}

void TThreadKavrilo::SyncProgress() {
    if (OnProgress)
        OnProgress(ProgressStep);
}

void TThreadKavrilo::ReportStep(int Step) {
    ProgressStep = Step;
    Synchronize([this] { SyncProgress(); });
}

bool TThreadKavrilo::CheckTraffic(const QString& Username, const QString& Password) {
    try {
        ReportStep(0);
        InitCurlOnce();
        // BaseAddress throws before the lock or any connection, so an address that is not https
        // fails without touching the network.
        const QString Base = BaseAddress(PortalAddress);
        // Turn is kept until the try block ends, so the account stays locked across all three
        // requests.
        const TFileLock Turn = AccountTurn(Base, Username);
        TPortalLimits Limits;
        Limits.ConnectTimeout = ConnectTimeout;
        Limits.StallTimeout = StallTimeout;
        // The deadline is fixed after the account wait, so time spent waiting for the lock does
        // not count against CheckTimeout.
        Limits.Deadline = std::chrono::steady_clock::now() + CheckTimeout;
        Limits.MaxBodyBytes = MaxBodyBytes;
        TPortalSession Session(UserAgentOnce(), CAFile, Limits,
                               [this] { return ShutdownRequested(); });
        if (Recorder != nullptr)
            Session.SetRecorder(Recorder);
        ReportStep(1);
        Session.Get(Base + LoginPath); // only for the session cookies
        ReportStep(2);
        // Username and password go as Windows-1250 bytes, like the portal's pages, in the listed
        // field order.
        const QByteArray Page = Session.PostMultipart(
            Base + LoginPath,
            {{"username", ToCp1250(Username)}, {"passwd", ToCp1250(Password)}, {"Submit", "Ulaz"}});
        // CheckLoginPage throws on any refusal, so the fields below are read only from a
        // recognised user page.
        CheckLoginPage(Page, Base, ThreadResult);
        ThreadResult.UserName = ExtractField(Page, u"Korisničko ime:");
        ThreadResult.UserType = ExtractField(Page, u"Tip korisnika:");
        ThreadResult.EMail = ExtractField(Page, u"Primarna e-mail adresa:");
        ThreadResult.IPAddress = ExtractField(Page, u"IP adresa:");
        ThreadResult.ConnectionStart = ExtractField(Page, u"Početak veze");
        ReportStep(3);
        // Normalising first gives TextDump its CR LF line ends and lets the parse see the same
        // bytes. Lines are views into Listing, and both locals live until SumTextDump has used
        // them.
        const QByteArray Listing = NormaliseTextDump(Session.Get(Base + ListingPath));
        ThreadResult.TextDump = FromCp1250(Listing);
        const TTextDumpLines Lines = ParseTextDump(Listing);
        SumTextDump(Lines, ThreadResult);
        ReportStep(4);
        return true;
    } catch (const std::exception& Error) {
        // An ECheckError brings its own kind; any other std::exception, ETextDumpError included,
        // counts as Portal.
        const auto* Check = dynamic_cast<const ECheckError*>(&Error);
        ThreadResult.FailureKind = Check != nullptr ? Check->Kind : TFailureKind::Portal;
        ThreadResult.ErrorText =
            QString::fromUtf8(Error.what()).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        return false;
    }
}

// The address and the username, joined by a newline, are hashed with SHA-256, and the first 32 of
// the 64 hex digits name the file. The same pair always gives the same file, so checks in other
// processes find it too.
QString AccountLockFile(const QString& Address, const QString& Username) {
    const QByteArray Key = (Address + QLatin1Char('\n') + Username).toUtf8();
    const QByteArray Hash = QCryptographicHash::hash(Key, QCryptographicHash::Sha256).toHex();
    return RuntimeFolder() + QStringLiteral("/portal-") + QString::fromLatin1(Hash.left(32)) +
           QStringLiteral(".lock");
}

// The account's turn at the portal, waited for while another check of it runs. A lock that
// cannot be made at all (no runtime folder) lets the check go on: checks never stop for it.
TFileLock TThreadKavrilo::AccountTurn(const QString& Base, const QString& Username) {
    // The options pass a deadline AccountWait from now, the shutdown test, and a callback that
    // tells the main thread through Synchronize that the check is waiting.
    TFileLock Turn(AccountLockFile(Base, Username), {std::chrono::steady_clock::now() + AccountWait,
                                                     [this] { return ShutdownRequested(); },
                                                     [this] {
                                                         Synchronize([this] {
                                                             if (OnWaitForAccount)
                                                                 OnWaitForAccount();
                                                         });
                                                     }});
    // The message gives AccountWait rounded up to whole seconds, e.g. 120000 ms gives 120 and 1500
    // ms gives 2; both throws here keep the default Portal kind.
    if (Turn.State() == TFileLock::TState::Busy)
        throw ECheckError(QStringLiteral("Druga provjera računa %1 traje već %2 s; pokušajte "
                                         "ponovno kada završi.")
                              .arg(Username)
                              .arg(std::chrono::ceil<std::chrono::seconds>(AccountWait).count()));
    if (Turn.State() == TFileLock::TState::Abandoned)
        throw ECheckError(QStringLiteral("Provjera je prekinuta: program se zatvara."));
    return Turn;
}

void ShutdownWorkers(std::chrono::milliseconds Timeout) {
    TThread::ShutdownAll(Timeout);
}

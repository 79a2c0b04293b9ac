#include "TestPortal.h"

#include <algorithm>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Deleters that let unique_ptr free OpenSSL keys and certificates with OpenSSL's own free
// functions.
struct KeyFree {
    void operator()(EVP_PKEY* Key) const { EVP_PKEY_free(Key); }
};
struct CertFree {
    void operator()(X509* Cert) const { X509_free(Cert); }
};
using TKey = std::unique_ptr<EVP_PKEY, KeyFree>;
using TCert = std::unique_ptr<X509, CertFree>;

// Any failed OpenSSL or file step throws, so a broken set-up ends the constructor instead of
// serving half made.
void Require(bool Ok, const char* What) {
    if (!Ok)
        throw std::runtime_error(std::string("test portal: ") + What);
}

TKey NewKey() {
    TKey Key(EVP_EC_gen("P-256"));
    Require(Key != nullptr, "key generation");
    return Key;
}

// Builds an extension from OpenSSL's configuration text, such as "critical,CA:TRUE". Issuer is set
// in the context so that key identifiers can be taken from the issuing certificate. The extension
// is appended at the end, and the local one is freed because X509_add_ext keeps a copy.
void AddExtension(X509* Cert, X509* Issuer, int Nid, const std::string& Value) {
    X509V3_CTX Ctx;
    X509V3_set_ctx_nodb(&Ctx);
    X509V3_set_ctx(&Ctx, Issuer, Cert, nullptr, nullptr, 0);
    X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value.c_str());
    Require(Ext != nullptr, "certificate extension");
    X509_add_ext(Cert, Ext, -1);
    X509_EXTENSION_free(Ext);
}

// With a null Issuer the certificate is a self-signed CA: its issuer name is its own subject and
// it signs itself. Otherwise it is a serverAuth leaf signed with IssuerKey. It is signed last, so
// anything added afterwards needs a new signature.
TCert NewCert(EVP_PKEY* Key, const std::string& CommonName, X509* Issuer, EVP_PKEY* IssuerKey,
              long Serial) {
    TCert Cert(X509_new());
    Require(Cert != nullptr, "certificate");
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(Cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert.get()), Serial);
    // Valid from one hour back, to allow for clock skew, until 2*24*3600 = 172800 s (two days)
    // ahead.
    X509_gmtime_adj(X509_getm_notBefore(Cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(Cert.get()), 2L * 24 * 3600);
    X509_set_pubkey(Cert.get(), Key);
    X509_NAME* Name = X509_get_subject_name(Cert.get());
    X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(CommonName.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(Cert.get(), Issuer ? X509_get_subject_name(Issuer) : Name);
    X509* Signer = Issuer ? Issuer : Cert.get();
    AddExtension(Cert.get(), Signer, NID_subject_key_identifier, "hash");
    if (Issuer == nullptr) {
        AddExtension(Cert.get(), Signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(Cert.get(), Signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // "always" makes OpenSSL fail unless the issuer has a subject key identifier; the CA gets
        // one at its own creation above.
        AddExtension(Cert.get(), Signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(Cert.get(), Signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(Cert.get(), Signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(Cert.get(), Signer, NID_ext_key_usage, "serverAuth");
    }
    Require(X509_sign(Cert.get(), IssuerKey, EVP_sha256()) > 0, "signing");
    return Cert;
}

std::string AltNames(const std::vector<std::string>& Names) {
    std::string Out;
    for (const auto& Name : Names) {
        const bool IsAddress =
            !Name.empty() && Name.find_first_not_of("0123456789.") == std::string::npos;
        Out += (Out.empty() ? "" : ",") + std::string(IsAddress ? "IP:" : "DNS:") + Name;
    }
    return Out;
}

std::filesystem::path WritePem(X509* Cert) {
    std::string Template =
        (std::filesystem::temp_directory_path() / "kavrilo-test-ca-XXXXXX.pem").string();
    // mkstemps replaces the XXXXXX in place and keeps the 4-character ".pem" suffix, so Template
    // ends up holding the real file name that is returned.
    const int Fd = mkstemps(Template.data(), 4);
    Require(Fd >= 0, "temporary CA file");
    FILE* File = fdopen(Fd, "w");
    Require(File != nullptr, "temporary CA file");
    const bool Written = PEM_write_X509(File, Cert) == 1;
    // The file is closed before the write result is checked, so the descriptor is not leaked when
    // writing fails.
    std::fclose(File);
    Require(Written, "writing the CA file");
    return Template;
}

// Takes the value after "PORTALSESSION=" up to the next ';' or the end: "a=1; PORTALSESSION=s3;
// b=2" gives "s3". With no such cookie it returns an empty string, which no issued session
// matches.
std::string CookieValue(const std::string& Header) {
    const std::string Key = "PORTALSESSION=";
    const auto At = Header.find(Key);
    if (At == std::string::npos)
        return {};
    const auto End = Header.find(';', At);
    return Header.substr(At + Key.size(), End == std::string::npos ? End : End - At - Key.size());
}

} // namespace

struct TTestPortal::TImpl {
    std::unique_ptr<httplib::SSLServer> Server;
    std::thread Listener;
    std::filesystem::path CAPath;
    int Port = 0;

    // Mutable so that the const accessors can lock it; it guards every field below.
    mutable std::mutex Mutex;
    // One condition variable serves both delays, which wait for Stopped, and held listings, which
    // wait for Stopped or Released.
    std::condition_variable Stopping;
    bool Stopped = false;
    TTestPortalConfig Config;
    std::vector<TTestPortalRequest> Requests;
    std::set<std::string> Sessions;
    int NextSession = 1;
    // Conversations: the user of each session that logged in, and per user the open ones,
    // the most open at once, the logins and the listings held.
    std::map<std::string, std::string> SessionUsers;
    std::map<std::string, int> Open, Most, LoginCount, HeldCount;
    // Never reset, not even by SetConfig, so after one ReleaseHeld every later held listing passes
    // straight through.
    bool Released = false;

    // Example: a first login of "ana" raises Open to 1 and Most to 1, and a second one before the
    // first closes raises both to 2.
    void Opened(const std::string& Session, const std::string& User) {
        SessionUsers[Session] = User;
        Most[User] = std::max(Most[User], ++Open[User]);
        ++LoginCount[User];
    }
    // Unknown or already closed sessions are ignored, so a listing after a refused login does not
    // count the closing twice.
    void Closed(const std::string& Session) {
        if (const auto Found = SessionUsers.find(Session); Found != SessionUsers.end()) {
            --Open[Found->second];
            SessionUsers.erase(Found);
        }
    }
    // The listing of Session waits until the test releases it.
    void Hold(std::unique_lock<std::mutex>& Lock, const std::string& Session) {
        // Only sessions that logged in are held. The wait releases Mutex, so other handlers and
        // Held() keep running meanwhile.
        if (!Config.HoldListings || !SessionUsers.count(Session))
            return;
        const std::string User = SessionUsers[Session];
        ++HeldCount[User];
        Stopping.wait(Lock, [this] { return Stopped || Released; });
        --HeldCount[User];
    }

    // Records the request; false when a redirect already answered it.
    bool Begin(const httplib::Request& Req, httplib::Response& Res,
               std::vector<std::pair<std::string, std::string>> Fields = {}) {
        // Req.params is a multimap of decoded values, so the rebuilt query lists them decoded and
        // in key order. Keys of Redirects and Delays must be written the same way, for example
        // "/adsl_ispis_spajanja.php?textdump=true".
        std::string Path = Req.path;
        if (!Req.params.empty()) {
            std::string Query;
            for (const auto& [Key, Value] : Req.params)
                Query += (Query.empty() ? "" : "&") + Key + "=" + Value;
            Path += "?" + Query;
        }
        std::unique_lock Lock(Mutex);
        Requests.push_back({Req.method, Path, Req.get_header_value("User-Agent"),
                            Req.get_header_value("Cookie"), Req.get_header_value("Content-Type"),
                            std::move(Fields)});
        // The delay comes after the recording and before the redirect. wait_for drops the lock
        // while waiting and returns early once the portal stops.
        if (const auto Delay = Config.Delays.find(Path); Delay != Config.Delays.end())
            Stopping.wait_for(Lock, Delay->second, [this] { return Stopped; });
        // Redirected requests are still recorded, so tests can see that they were made.
        if (const auto Target = Config.Redirects.find(Path); Target != Config.Redirects.end()) {
            Res.status = 302;
            Res.set_header("Location", Target->second);
            return false;
        }
        return true;
    }

    // The caller must hold Mutex. With RequireCookie off, any request counts as having a session.
    bool HasSession(const httplib::Request& Req) const {
        return !Config.RequireCookie ||
               Sessions.count(CookieValue(Req.get_header_value("Cookie"))) > 0;
    }

    void Install() {
        Server->Get("/index.php", [this](const httplib::Request& Req, httplib::Response& Res) {
            if (!Begin(Req, Res))
                return;
            const std::lock_guard Lock(Mutex);
            // Each GET issues a new session, even to a client that already has one, and earlier
            // sessions stay valid.
            const std::string Session = "s" + std::to_string(NextSession++);
            Sessions.insert(Session);
            Res.set_header("Set-Cookie", "PORTALSESSION=" + Session + "; Path=/; Secure; HttpOnly");
            Res.set_content(Config.EntryPage, "text/html; charset=windows-1250");
        });
        // The content-reader form lets multipart parts be collected in order. The body is read
        // before Begin, so any delay starts only after the upload.
        Server->Post("/index.php", [this](const httplib::Request& Req, httplib::Response& Res,
                                          const httplib::ContentReader& Reader) {
            std::vector<std::pair<std::string, std::string>> Fields;
            if (Req.is_multipart_form_data()) {
                Reader(
                    [&](const httplib::MultipartFormData& Part) {
                        Fields.emplace_back(Part.name, std::string());
                        return true;
                    },
                    [&](const char* Data, size_t Length) {
                        // Data callbacks follow a part's header callback, so Fields already has
                        // the entry being filled.
                        Fields.back().second.append(Data, Length);
                        return true;
                    });
            } else {
                // Other bodies are drained and discarded, which leaves User empty.
                Reader([](const char*, size_t) { return true; });
            }
            const std::string User = Fields.empty() ? std::string() : Fields.front().second;
            if (!Begin(Req, Res, std::move(Fields)))
                return;
            const std::lock_guard Lock(Mutex);
            const bool Refused = std::find(Config.RefusedUsers.begin(), Config.RefusedUsers.end(),
                                           User) != Config.RefusedUsers.end();
            // Every POST is counted as a login. A refused one, or one without a valid session, is
            // opened and closed at once, so Logins and MostConcurrent still see it.
            const std::string Session = CookieValue(Req.get_header_value("Cookie"));
            Opened(Session, User);
            if (Refused || !HasSession(Req))
                Closed(Session);
            Res.set_content(HasSession(Req) && !Refused ? Config.LoginPage : LoginFormPage(),
                            "text/html; charset=windows-1250");
        });
        Server->Get("/adsl_ispis_spajanja.php",
                    [this](const httplib::Request& Req, httplib::Response& Res) {
                        if (!Begin(Req, Res))
                            return;
                        std::unique_lock Lock(Mutex);
                        const std::string Session = CookieValue(Req.get_header_value("Cookie"));
                        // Holding before closing keeps the conversation open while it is held,
                        // which is how MostConcurrent sees overlapping checks.
                        Hold(Lock, Session);
                        Closed(Session);
                        if (!HasSession(Req)) {
                            Res.set_content(LoginFormPage(), "text/html; charset=windows-1250");
                            return;
                        }
                        // ListingStatus applies only to a listing that is answered; the login form
                        // fallback goes out with the default status.
                        Res.status = Config.ListingStatus;
                        Res.set_content(Config.Listing, "text/plain; charset=windows-1250");
                    });
        // Paths a redirect may point at; only Redirects and Delays apply to them.
        Server->Get(".*", [this](const httplib::Request& Req, httplib::Response& Res) {
            if (Begin(Req, Res))
                Res.status = 404;
        });
    }
};

TTestPortal::TTestPortal(TTestPortalConfig Config, std::vector<std::string> CertificateNames)
    : Impl(std::make_unique<TImpl>()) {
    Impl->Config = std::move(Config);
    const TKey CAKey = NewKey();
    const TCert CA = NewCert(CAKey.get(), "Kavrilo test CA", nullptr, CAKey.get(), 1);
    const TKey ServerKey = NewKey();
    const TCert ServerCert =
        NewCert(ServerKey.get(), CertificateNames.empty() ? "server" : CertificateNames.front(),
                CA.get(), CAKey.get(), 2);
    // The SAN is added after NewCert has signed the certificate, so it is signed again below;
    // without that, the signature would not cover the SAN.
    AddExtension(ServerCert.get(), CA.get(), NID_subject_alt_name, AltNames(CertificateNames));
    Require(X509_sign(ServerCert.get(), CAKey.get(), EVP_sha256()) > 0, "signing");
    Impl->CAPath = WritePem(CA.get());

    Impl->Server = std::make_unique<httplib::SSLServer>(ServerCert.get(), ServerKey.get());
    Require(Impl->Server->is_valid(), "TLS server set-up");
    Impl->Install();
    // Port 0 or below means binding failed.
    Impl->Port = Impl->Server->bind_to_any_port("127.0.0.1");
    Require(Impl->Port > 0, "binding to 127.0.0.1");
    Impl->Listener = std::thread([this] { Impl->Server->listen_after_bind(); });
    // Waiting here means BaseAddress can be used as soon as the constructor returns.
    while (!Impl->Server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stopped is set and waiters are woken before stop(), so handlers sleeping in a delay or a held
// listing return. Otherwise stop() and join() could wait on them.
TTestPortal::~TTestPortal() {
    {
        const std::lock_guard Lock(Impl->Mutex);
        Impl->Stopped = true;
    }
    Impl->Stopping.notify_all();
    Impl->Server->stop();
    Impl->Listener.join();
    std::error_code Ignored;
    std::filesystem::remove(Impl->CAPath, Ignored);
}

std::string TTestPortal::BaseAddress() const {
    return "https://127.0.0.1:" + std::to_string(Impl->Port);
}
int TTestPortal::Port() const {
    return Impl->Port;
}
std::string TTestPortal::CAFile() const {
    return Impl->CAPath.string();
}

// Replaces the whole configuration; sessions, counters and Released are kept.
void TTestPortal::SetConfig(TTestPortalConfig Config) {
    const std::lock_guard Lock(Impl->Mutex);
    Impl->Config = std::move(Config);
}

TTestPortalConfig TTestPortal::Config() const {
    const std::lock_guard Lock(Impl->Mutex);
    return Impl->Config;
}

std::vector<TTestPortalRequest> TTestPortal::Requests() const {
    const std::lock_guard Lock(Impl->Mutex);
    return Impl->Requests;
}

// find rather than operator[], so asking about an unknown user gives 0 without adding an entry.
int TTestPortal::MostConcurrent(const std::string& User) const {
    const std::lock_guard Lock(Impl->Mutex);
    const auto Found = Impl->Most.find(User);
    return Found == Impl->Most.end() ? 0 : Found->second;
}

int TTestPortal::Logins(const std::string& User) const {
    const std::lock_guard Lock(Impl->Mutex);
    const auto Found = Impl->LoginCount.find(User);
    return Found == Impl->LoginCount.end() ? 0 : Found->second;
}

int TTestPortal::Held(const std::string& User) const {
    const std::lock_guard Lock(Impl->Mutex);
    const auto Found = Impl->HeldCount.find(User);
    return Found == Impl->HeldCount.end() ? 0 : Found->second;
}

void TTestPortal::ReleaseHeld() {
    {
        const std::lock_guard Lock(Impl->Mutex);
        Impl->Released = true;
    }
    Impl->Stopping.notify_all();
}

TTestPortalConfig TTestPortal::DefaultConfig() {
    TTestPortalConfig Config;
    Config.EntryPage = LoginFormPage();
    Config.LoginPage = UserPage();
    Config.Listing = DefaultListing();
    return Config;
}

// username is the first field, so a multipart post of this form puts the account name first, which
// is the value RefusedUsers and the counters key on.
std::string TTestPortal::LoginFormPage() {
    return "<html><body><form method=post action=index.php name=loginform>"
           "<input name=username><input type=password name=passwd>"
           "<input type=submit name=Submit value=Ulaz></form></body></html>";
}

// Windows-1250 bytes: 0xE8 is the small c with caron.
std::string TTestPortal::UserPage(const std::string& UserName) {
    return "<html><body><table>\r\n"
           "<tr><td>Korisni\xE8ko ime:</td><td><b> " +
           UserName +
           " </b></td></tr>\r\n"
           "<tr><td>Tip korisnika:</td><td>ADSL Flat</td></tr>\r\n"
           "<tr><td>Primarna e-mail adresa:</td><td>ivan@example.hr :: <a href=\"m.php\">"
           "promijeni</a></td></tr>\r\n"
           "<tr><td>IP adresa:</td><td>10.1.2.3</td></tr>\r\n"
           "<tr><td>Po\xE8"
           "etak veze:</td><td>01.05.2026 08:15:00</td></tr>\r\n"
           "</table></body></html>\r\n";
}

// Tab-separated header and three lines: downloads 1000.5+2000+3000 = 6000.5, uploads
// 100.25+300+500 = 900.25, durations 1200+1260+1200 = 3660 s.
std::string TTestPortal::DefaultListing() {
    return "Po\xE8"
           "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
           "01.05.2026 08:00\t01.05.2026 08:20\t1000.5\t100.25\t1200\t\n"
           "02.05.2026 10:00\t02.05.2026 10:21\t2000\t300\t1260\tnoc\n"
           "03.05.2026 12:00\t03.05.2026 12:20\t3000\t500\t1200\t\n";
}

#include "DemoPortal.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "Cp1250.h"
#include "DemoAccount.h"

namespace {

// These deleters let unique_ptr free OpenSSL objects on every path, including when Require throws
// midway through a set-up.
struct KeyFree {
    void operator()(EVP_PKEY* Key) const { EVP_PKEY_free(Key); }
};
struct CertFree {
    void operator()(X509* Cert) const { X509_free(Cert); }
};
struct BignumFree {
    void operator()(BIGNUM* Number) const { BN_free(Number); }
};
struct BioFree {
    void operator()(BIO* Bio) const { BIO_free(Bio); }
};
using TKey = std::unique_ptr<EVP_PKEY, KeyFree>;
using TCert = std::unique_ptr<X509, CertFree>;

// Every set-up failure becomes this one exception, which the constructor lets reach its caller.
void Require(bool Ok, const char* What) {
    if (!Ok)
        throw std::runtime_error(std::string("demonstration portal: ") + What);
}

TKey NewKey() {
    // A fresh P-256 key is made each start; a null result means generation failed.
    TKey Key(EVP_EC_gen("P-256"));
    Require(Key != nullptr, "key generation");
    return Key;
}

// The context gives the extension code both issuer and subject, which "hash" and "keyid:always"
// need to compute key identifiers; for the self-signed CA, Issuer is the certificate itself.
void AddExtension(X509* Cert, X509* Issuer, int Nid, const char* Value) {
    X509V3_CTX Ctx;
    X509V3_set_ctx_nodb(&Ctx);
    X509V3_set_ctx(&Ctx, Issuer, Cert, nullptr, nullptr, 0);
    X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value);
    Require(Ext != nullptr, "certificate extension");
    // The extension is freed before the check, so a failure to add it does not leak it.
    const bool Added = X509_add_ext(Cert, Ext, -1) == 1;
    X509_EXTENSION_free(Ext);
    Require(Added, "certificate extension");
}

TCert NewCert(EVP_PKEY* Key, const char* CommonName, X509* Issuer, EVP_PKEY* IssuerKey) {
    TCert Cert(X509_new());
    Require(Cert != nullptr, "certificate");
    // Version value 2 means X.509 v3, which extensions need.
    X509_set_version(Cert.get(), 2);
    // Every start makes new certificates; a 128-bit random serial makes a repeat of issuer and
    // serial unlikely.
    std::array<unsigned char, 16> Serial{};
    Require(RAND_bytes(Serial.data(), static_cast<int>(Serial.size())) == 1, "serial number");
    Serial[0] &= 0x7FU; // a positive number
    const std::unique_ptr<BIGNUM, BignumFree> Number(
        BN_bin2bn(Serial.data(), static_cast<int>(Serial.size()), nullptr));
    Require(Number != nullptr &&
                BN_to_ASN1_INTEGER(Number.get(), X509_get_serialNumber(Cert.get())) != nullptr,
            "serial number");
    // A day either way is enough for a run of the demonstration and for a skewed clock.
    X509_gmtime_adj(X509_getm_notBefore(Cert.get()), -24L * 3600);
    // The end lies 30 days ahead, far past a single run.
    X509_gmtime_adj(X509_getm_notAfter(Cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(Cert.get(), Key);
    X509_NAME* Name = X509_get_subject_name(Cert.get());
    X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(CommonName), -1, -1, 0);
    // With no Issuer, the certificate names itself as issuer and is signed with its own key, which
    // makes it the CA; otherwise it takes the CA's subject as its issuer.
    X509_set_issuer_name(Cert.get(), Issuer ? X509_get_subject_name(Issuer) : Name);
    X509* Signer = Issuer ? Issuer : Cert.get();
    AddExtension(Cert.get(), Signer, NID_subject_key_identifier, "hash");
    // The CA may sign certificates but no CA below it (pathlen:0), and it may not sign certificate
    // revocation lists beyond its key usage.
    if (Issuer == nullptr) {
        AddExtension(Cert.get(), Signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(Cert.get(), Signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // Whoever gets hold of the file can make it vouch for nothing but this machine.
        AddExtension(Cert.get(), Signer, NID_name_constraints,
                     "critical,permitted;IP:127.0.0.1/255.255.255.255");
    } else {
        // The server certificate is a leaf for TLS server use only, naming the address in its
        // subject alternative name.
        AddExtension(Cert.get(), Signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(Cert.get(), Signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(Cert.get(), Signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(Cert.get(), Signer, NID_ext_key_usage, "serverAuth");
        AddExtension(Cert.get(), Signer, NID_subject_alt_name, "IP:127.0.0.1");
    }
    // IssuerKey is the CA's own key for both certificates.
    Require(X509_sign(Cert.get(), IssuerKey, EVP_sha256()) > 0, "signing");
    return Cert;
}

QByteArray PemOf(X509* Cert) {
    const std::unique_ptr<BIO, BioFree> Bio(BIO_new(BIO_s_mem()));
    Require(Bio != nullptr && PEM_write_bio_X509(Bio.get(), Cert) == 1, "CA certificate");
    char* Data = nullptr;
    // The memory BIO owns Data; the QByteArray copies it before the BIO is freed on return.
    const long Size = BIO_get_mem_data(Bio.get(), &Data);
    return {Data, static_cast<qsizetype>(Size)};
}

void WriteFile(const QString& FileName, const QByteArray& Bytes) {
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // previous file in place.
    QSaveFile File(FileName);
    Require(File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() && File.commit(),
            "writing a file of the profile");
}

// 16 random bytes as 32 hex characters: the cookie value the entry page hands out.
std::string NewSession() {
    std::array<unsigned char, 16> Bytes{};
    Require(RAND_bytes(Bytes.data(), static_cast<int>(Bytes.size())) == 1, "session");
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), Bytes.size())
        .toHex()
        .toStdString();
}

// Takes what follows the first "DEMOSESSION=" up to the next ';' or the header's end:
// "DEMOSESSION=abc; x=1" gives "abc". A missing cookie gives the empty string, which matches no
// session made by NewSession.
std::string SessionOf(const httplib::Request& Req) {
    const std::string Header = Req.get_header_value("Cookie");
    const std::string Key = "DEMOSESSION=";
    const auto At = Header.find(Key);
    if (At == std::string::npos)
        return {};
    const auto End = Header.find(';', At);
    return Header.substr(At + Key.size(), End == std::string::npos ? End : End - At - Key.size());
}

// The month's extra traffic from the checks, kept across runs of the same profile.
struct TExtra {
    QString Month;
    long long Served = 0;
    double Bytes = 0;
};

// Starts from zero for Month and takes the served count and bytes only when the file's three words
// name that same month. A missing file or one from another month leaves zeros, and negative
// numbers are raised to zero.
TExtra ReadExtra(const QString& FileName, const QString& Month) {
    QFile File(FileName);
    TExtra Extra{Month};
    if (!File.open(QIODevice::ReadOnly))
        return Extra;
    // Reads at most 256 bytes; simplified folds the trailing newline and any runs of spaces.
    const QList<QByteArray> Words = File.read(256).simplified().split(' ');
    if (Words.size() == 3 && QString::fromLatin1(Words[0]) == Month) {
        Extra.Served = std::max(0LL, Words[1].toLongLong());
        Extra.Bytes = std::max(0.0, Words[2].toDouble());
    }
    return Extra;
}

const char* const HtmlType = "text/html; charset=windows-1250";

} // namespace

// State shared by the server's worker threads and by ListingsServed; each of them holds Mutex
// while it touches Sessions, SignedIn or Extra.
struct TDemoPortal::TImpl {
    QString ExtraFile;
    QString CAPath;
    std::unique_ptr<httplib::SSLServer> Server;
    std::thread Listener;
    int Port = 0;

    mutable std::mutex Mutex;
    std::set<std::string> Sessions;          // have fetched the entry page
    std::map<std::string, QString> SignedIn; // sessions signed in, and with which account
    TExtra Extra;

    void Serve(httplib::Response& Res, const QByteArray& Body, const char* Type) {
        Res.set_content(Body.constData(), static_cast<std::size_t>(Body.size()), Type);
    }

    // Called with Mutex held. Only the first account's listings grow: each one served raises
    // Served, adds a burst and is saved at once, so a later run of the same month resumes from it.
    // Other accounts get the plain MonthBytesAt figure.
    QByteArray NextListing(const QString& Account) {
        const QDateTime Now = QDateTime::currentDateTime();
        // Someone is on the first line only.
        if (Account != Demo::Account)
            return Demo::Listing(Now, Demo::MonthBytesAt(Now, Now.date(), Account), Account);
        const QString Month = Now.toString(QStringLiteral("yyyy-MM"));
        // A new month starts counting from zero without reading the file.
        if (Extra.Month != Month)
            Extra = TExtra{Month};
        ++Extra.Served;
        Extra.Bytes += Demo::BurstBytes(Extra.Served);
        try {
            WriteFile(ExtraFile, QStringLiteral("%1 %2 %3\n")
                                     .arg(Extra.Month)
                                     .arg(Extra.Served)
                                     .arg(Extra.Bytes, 0, 'f', 0)
                                     .toLatin1());
        } catch (const std::exception&) {
            // The next run starts the month's extra anew: the demonstration goes on.
        }
        // The bytes include every burst so far this month, so successive checks see the first
        // account's traffic keep rising.
        return Demo::Listing(Now, Demo::MonthBytesAt(Now, Now.date()) + Extra.Bytes);
    }

    void Install() {
        // Request bodies over 64 KiB are refused.
        Server->set_payload_max_length(std::size_t{64} * 1024);
        // Each visit to the entry page makes a new session and remembers it, so only a client that
        // fetched the form can post it.
        Server->Get("/index.php", [this](const httplib::Request&, httplib::Response& Res) {
            const std::lock_guard Lock(Mutex);
            const std::string Session = NewSession();
            Sessions.insert(Session);
            Res.set_header("Set-Cookie", "DEMOSESSION=" + Session + "; Path=/; Secure; HttpOnly");
            Serve(Res, Demo::LoginFormPage(), HtmlType);
        });
        Server->Post("/index.php", [this](const httplib::Request& Req, httplib::Response& Res) {
            const std::lock_guard Lock(Mutex);
            const std::string Session = SessionOf(Req);
            if (Sessions.count(Session) == 0) {
                Serve(Res, Demo::LoginFormPage(), HtmlType);
                return;
            }
            // Only multipart parts are looked at, so a form sent URL-encoded finds both fields
            // empty and gets the wrong-password page.
            const auto Field = [&Req](const char* Name) {
                return Req.has_file(Name)
                           ? QByteArray::fromStdString(Req.get_file_value(Name).content)
                           : QByteArray();
            };
            // Any name with the password: an account added in the demonstration is checked too.
            const QByteArray User = Field("username");
            // The password is compared as Windows-1250 bytes. The name is decoded back from that
            // code page before it names the account.
            if (User.isEmpty() || Field("passwd") != ToCp1250(Demo::Password)) {
                Serve(Res, Demo::WrongPasswordPage(), HtmlType);
                return;
            }
            // Signing in again from the same session replaces that session's account.
            SignedIn[Session] = FromCp1250(User);
            Serve(Res, Demo::UserPage(QDateTime::currentDateTime(), SignedIn[Session]), HtmlType);
        });
        Server->Get("/adsl_ispis_spajanja.php",
                    [this](const httplib::Request& Req, httplib::Response& Res) {
                        const std::lock_guard Lock(Mutex);
                        const auto Signed = SignedIn.find(SessionOf(Req));
                        // The listing needs a signed-in session and textdump=true; anything else
                        // gets the login form instead of an error status.
                        if (Signed == SignedIn.end() || Req.get_param_value("textdump") != "true") {
                            Serve(Res, Demo::LoginFormPage(), HtmlType);
                            return;
                        }
                        Serve(Res, NextListing(Signed->second), "text/plain; charset=windows-1250");
                    });
    }
};

// The order matters: the CA file is written before anything listens, handlers are installed before
// binding, and the port is known only after bind_to_any_port.
TDemoPortal::TDemoPortal(const QString& Profile) : Impl(std::make_unique<TImpl>()) {
    Impl->ExtraFile = Profile + QStringLiteral("/portal-extra.txt");
    Impl->CAPath = Profile + QStringLiteral("/portal-ca.pem");
    Impl->Extra = ReadExtra(Impl->ExtraFile,
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM")));

    // Only the CA's certificate is written to the profile; neither private key is written
    // anywhere.
    const TKey CAKey = NewKey();
    const TCert CA = NewCert(CAKey.get(), "Kavrilo demonstration CA", nullptr, CAKey.get());
    const TKey ServerKey = NewKey();
    const TCert ServerCert =
        NewCert(ServerKey.get(), "Kavrilo demonstration portal", CA.get(), CAKey.get());
    WriteFile(Impl->CAPath, PemOf(CA.get()));

    Impl->Server = std::make_unique<httplib::SSLServer>(ServerCert.get(), ServerKey.get());
    Require(Impl->Server->is_valid(), "TLS set-up");
    // Requests are handled by two worker threads.
    Impl->Server->new_task_queue = [] { return new httplib::ThreadPool(2); };
    Impl->Install();
    // The system picks a free port; a result of zero or less means binding failed.
    Impl->Port = Impl->Server->bind_to_any_port("127.0.0.1");
    Require(Impl->Port > 0, "binding to 127.0.0.1");
    // listen_after_bind blocks on its own thread. The loop below polls every millisecond for about
    // 5 seconds. If the server is still not running, it stops and joins the thread before
    // throwing, so a failed constructor leaves no thread behind.
    Impl->Listener = std::thread([this] { Impl->Server->listen_after_bind(); });
    for (int Wait = 0; !Impl->Server->is_running(); ++Wait) {
        if (Wait == 5000) {
            Impl->Server->stop();
            Impl->Listener.join();
            Require(false, "listening");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// stop makes listen_after_bind return, so the join can finish.
TDemoPortal::~TDemoPortal() {
    Impl->Server->stop();
    Impl->Listener.join();
}

QString TDemoPortal::BaseAddress() const {
    return QStringLiteral("https://127.0.0.1:") + QString::number(Impl->Port);
}

QString TDemoPortal::CAFile() const {
    return Impl->CAPath;
}

// Locked because worker threads change Served while a caller reads it.
long long TDemoPortal::ListingsServed() const {
    const std::lock_guard Lock(Impl->Mutex);
    return Impl->Extra.Served;
}

#pragma once
// An in-process HTTPS stand-in for the provider's portal on 127.0.0.1, for tests, soak runs
// and benchmarks. It makes its own throw-away CA and server certificate, writes the CA to a
// temporary PEM file (CAFile()) and serves the three requests of a check, each configurable.
// Everything is bytes as on the wire (the real portal speaks Windows-1250).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TTestPortalConfig {
    std::string EntryPage; // GET /index.php; sets the session cookie
    std::string LoginPage; // POST /index.php (the login result page)
    std::string Listing;   // GET /adsl_ispis_spajanja.php?textdump=true
    int ListingStatus = 200;
    // Without the cookie from the GET, the POST and the listing get the login form back.
    bool RequireCookie = true;
    // Path (query included) to Location: answered with 302 before anything else.
    std::map<std::string, std::string> Redirects;
    // Account names (the login form's first field) whose login is refused: the login form
    // comes back, as for a wrong password.
    std::vector<std::string> RefusedUsers;
    // Path (query included) to a wait before answering; cut short when the portal stops.
    std::map<std::string, std::chrono::milliseconds> Delays;
    // The listing is answered only once ReleaseHeld() is called (or the portal stops), so
    // that a test can have a conversation stand open while it starts another.
    bool HoldListings = false;
};

struct TTestPortalRequest {
    std::string Method;
    std::string Path; // query included
    std::string UserAgent;
    std::string Cookie;
    std::string ContentType;
    std::vector<std::pair<std::string, std::string>> FormFields; // multipart, in order
};

class TTestPortal {
public:
    // CertificateNames: DNS names or IPv4 addresses the server certificate is valid for.
    explicit TTestPortal(TTestPortalConfig Config = DefaultConfig(),
                         std::vector<std::string> CertificateNames = {"127.0.0.1", "localhost"});
    ~TTestPortal();
    TTestPortal(const TTestPortal&) = delete;
    TTestPortal& operator=(const TTestPortal&) = delete;

    std::string BaseAddress() const; // "https://127.0.0.1:<port>"
    int Port() const;
    std::string CAFile() const; // PEM of the throw-away CA, removed with the portal

    void SetConfig(TTestPortalConfig Config);
    TTestPortalConfig Config() const;
    std::vector<TTestPortalRequest> Requests() const;

    // A conversation of User is open from its login to its listing's answer (or its login's
    // refusal). The most of them open at once, and how many logins User made.
    int MostConcurrent(const std::string& User) const;
    int Logins(const std::string& User) const;
    // Listing requests of User waiting for ReleaseHeld(), and their release.
    int Held(const std::string& User) const;
    void ReleaseHeld();

    // A good check: user page with all five fields, a listing of three connections.
    static TTestPortalConfig DefaultConfig();
    static std::string LoginFormPage();
    static std::string UserPage(const std::string& UserName = "ivan.horvat");
    static std::string DefaultListing(); // totals: down 6000.5, up 900.25, 3 lines, 3660 s
    static constexpr double DefaultListingBytes = 6000.5 + 900.25; // its traffic, both ways

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

/*
 * Runs the worker's portal conversation synchronously on the test thread against a local HTTPS
 * test portal and checks the result fields, the progress steps, the recorded requests and the
 * Croatian error texts. NewWorker points each worker at the portal and its CA file. Run() records
 * progress steps and asserts that Success matches an empty ErrorText and that no error text
 * contains the password. Tests cover the good sign-in, parameterised login pages, listing
 * failures, redirects, certificates, time limits, body size, a refused port and the mapping of
 * transfer errors to text.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <memory>

#include "Cp1250.h"
#include "PortalSession.h"
#include "TestPortal.h"
#include "UnitThreadKavrilo.h"
#include "WorkerTestSupport.h"

namespace {

// Not ASCII and not Latin-1: shows the form value goes out as Windows-1250 bytes.
const QString Password = QStringLiteral("tajna-čšž");

// Steps keeps every progress report in the order it arrived.
struct CheckRun {
    bool Success = false;
    TThreadResult Result;
    std::vector<int> Steps;
};

class ConversationTest : public testing::Test {
protected:
    TTestPortal Portal;

    // A fresh worker per check, so nothing from an earlier conversation is reused.
    std::unique_ptr<TThreadKavrilo> NewWorker() {
        auto Worker = std::make_unique<TThreadKavrilo>();
        Worker->PortalAddress = QString::fromStdString(Portal.BaseAddress());
        Worker->CAFile = QString::fromStdString(Portal.CAFile());
        return Worker;
    }

    // Runs the conversation on this (the main) thread; progress reports arrive directly.
    CheckRun Run(TThreadKavrilo& Worker) {
        CheckRun Out;
        // OnProgress is called on this thread during CheckTraffic, so the steps are complete when
        // it returns.
        Worker.OnProgress = [&](int Step) { Out.Steps.push_back(Step); };
        Out.Success = Worker.CheckTraffic(QStringLiteral("ivan.horvat"), Password);
        Out.Result = Worker.ThreadResult;
        // The invariant every test relies on: success exactly when there is no error text.
        EXPECT_EQ(Out.Success, Out.Result.ErrorText.isEmpty());
        EXPECT_FALSE(Out.Result.ErrorText.contains(QStringLiteral("tajna")));
        return Out;
    }

    CheckRun Run() { return Run(*NewWorker()); }

    void Configure(const std::function<void(TTestPortalConfig&)>& Change) {
        auto Config = Portal.Config();
        Change(Config);
        Portal.SetConfig(Config);
    }

    // Each bool comparison adds 0 or 1.
    int Posts() const {
        int Count = 0;
        for (const auto& Request : Portal.Requests())
            Count += Request.Method == "POST";
        return Count;
    }
};

// Used as the key for the portal's redirect and delay maps as well as the expected path.
const std::string ListingPath = "/adsl_ispis_spajanja.php?textdump=true";

// A good check reports steps 0 to 4 and makes three requests. The session cookie set by the first
// GET goes back on the POST and on the listing request. The password field is compared as
// Windows-1250 bytes.
TEST_F(ConversationTest, GoodCheckSignsInWithTheCookieAndSumsTheListing) {
    const auto Run = this->Run();
    ASSERT_TRUE(Run.Success) << Run.Result.ErrorText.toStdString();
    EXPECT_EQ(Run.Steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Run.Result.UserName, "ivan.horvat");
    EXPECT_EQ(Run.Result.UserType, "ADSL Flat");
    EXPECT_EQ(Run.Result.EMail, "ivan@example.hr");
    EXPECT_EQ(Run.Result.IPAddress, "10.1.2.3");
    EXPECT_EQ(Run.Result.ConnectionStart, "01.05.2026 08:15:00");
    EXPECT_EQ(Run.Result.ConnectionCount, 3);
    EXPECT_DOUBLE_EQ(Run.Result.DownloadBytes, 6000.5);
    EXPECT_DOUBLE_EQ(Run.Result.UploadBytes, 900.25);
    EXPECT_DOUBLE_EQ(Run.Result.OnlineSeconds, 3660);
    // The dump starts with the header, and the count of 4 line ends shows line ends are turned
    // into CRLF.
    EXPECT_TRUE(Run.Result.TextDump.startsWith(QStringLiteral("Početak\tKraj")));
    EXPECT_EQ(Run.Result.TextDump.count(QStringLiteral("\r\n")), 4);

    const auto Requests = Portal.Requests();
    ASSERT_EQ(Requests.size(), 3U);
    EXPECT_EQ(Requests[0].Method + " " + Requests[0].Path, "GET /index.php");
    EXPECT_EQ(Requests[1].Method + " " + Requests[1].Path, "POST /index.php");
    EXPECT_EQ(Requests[2].Method + " " + Requests[2].Path, "GET " + ListingPath);
    EXPECT_TRUE(Requests[0].Cookie.empty());
    EXPECT_EQ(Requests[1].Cookie, "PORTALSESSION=s1");
    EXPECT_EQ(Requests[2].Cookie, "PORTALSESSION=s1");
    EXPECT_EQ(Requests[1].ContentType.rfind("multipart/form-data; boundary=", 0), 0U);
    const auto& Fields = Requests[1].FormFields;
    ASSERT_EQ(Fields.size(), 3U);
    EXPECT_EQ(Fields[0], (std::pair<std::string, std::string>{"username", "ivan.horvat"}));
    EXPECT_EQ(Fields[1].first, "passwd");
    // Compared without printing: a password never shows in test output.
    EXPECT_TRUE(Fields[1].second == ToCp1250(Password).toStdString());
    EXPECT_EQ(Fields[2], (std::pair<std::string, std::string>{"Submit", "Ulaz"}));
    // Every request, not only the first, carries the same user agent prefix.
    for (const auto& Request : Requests)
        EXPECT_EQ(
            Request.UserAgent.rfind("Mozilla/3.0 (compatible; Kavrilo - Provjera prometa; ", 0),
            0U);
}

// The portal numbers its sessions, so the second check receives s2; its first GET sends no cookie
// and its POST carries the new one.
TEST_F(ConversationTest, EachCheckStartsWithoutCookies) {
    ASSERT_TRUE(Run().Success);
    ASSERT_TRUE(Run().Success);
    const auto Requests = Portal.Requests();
    ASSERT_EQ(Requests.size(), 6U);
    EXPECT_TRUE(Requests[3].Cookie.empty());
    EXPECT_EQ(Requests[4].Cookie, "PORTALSESSION=s2");
}

struct LoginCase {
    const char* Name;
    QString Page;
    QString ErrorText;
    bool UnknownPage = false; // neither the user page nor a known refusal: the portal changed
};

class LoginPageTest : public ConversationTest, public testing::WithParamInterface<LoginCase> {};

// The page is served as Windows-1250 bytes. Every case stops after step 2 and two requests with
// all user fields empty.
TEST_P(LoginPageTest, StopsWithTheFirstMatchingMessage) {
    Configure([](auto& C) { C.LoginPage = ToCp1250(GetParam().Page).toStdString(); });
    const auto Run = this->Run();
    EXPECT_FALSE(Run.Result.Success);
    EXPECT_EQ(Run.Result.ErrorText, GetParam().ErrorText);
    EXPECT_EQ(Run.Result.UnknownPage, GetParam().UnknownPage);
    EXPECT_EQ(Run.Steps, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Run.Result.UserName.isEmpty());
    EXPECT_TRUE(Run.Result.UserType.isEmpty());
    EXPECT_EQ(Run.Result.ConnectionCount, 0);
    EXPECT_EQ(Portal.Requests().size(), 2U); // no listing request
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LoginPageTest,
    testing::Values(
        LoginCase{"WrongPasswordBeforeLoginForm",
                  QStringLiteral("<b>Lozinka je pogrešna!</b><form name=loginform>Tip korisnika:"),
                  QStringLiteral("Pogrešna lozinka.")},
        // The page's order does not matter, only the order of the tests.
        LoginCase{"UnknownUserSentenceBeforeWrongPassword",
                  QStringLiteral("Stranice namijenjene su registriranim Norvel korisnicima. "
                                 "<b>Lozinka je pogrešna!</b>"),
                  QStringLiteral("Pogrešna lozinka.")},
        LoginCase{"UnknownUser",
                  QStringLiteral("Stranice namijenjene su registriranim Norvel korisnicima. "
                                 "<form name=loginform>"),
                  QStringLiteral("Pogrešno korisničko ime ili neodgovarajuća lozinka.")},
        LoginCase{"LoginFormReturned", QStringLiteral("<form name=loginform><i>Tip korisnika:</i>"),
                  QStringLiteral("Nije uspjela prijava na \"http://127.0.0.1\".")},
        LoginCase{"NoUserType", QStringLiteral("<p>Dobro došli</p>"),
                  QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika."), true}),
    [](const testing::TestParamInfo<LoginCase>& Info) { return Info.param.Name; });

// A failed listing keeps the fields read from the login page but leaves the totals and the dump
// empty, and the steps end at 3.
TEST_F(ConversationTest, FailedListingKeepsTheUserFields) {
    Configure([](auto& C) { C.ListingStatus = 500; });
    const auto Run = this->Run();
    EXPECT_EQ(Run.Result.ErrorText, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(Run.Result.UserName, "ivan.horvat");
    EXPECT_EQ(Run.Result.ConnectionCount, 0);
    EXPECT_DOUBLE_EQ(Run.Result.DownloadBytes, 0);
    EXPECT_TRUE(Run.Result.TextDump.isEmpty());
    EXPECT_EQ(Run.Steps, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ConversationTest, UnparsableListingFailsTheCheck) {
    Configure([](auto& C) { C.Listing = "h\nx\ty\t1\t2\t3\t\n<html>Gre\x9Aka</html>\n"; });
    const auto Run = this->Run();
    EXPECT_FALSE(Run.Success);
    EXPECT_EQ(Run.Result.ErrorText, "Ispis spajanja nije ispravan (redak 3).");
    EXPECT_EQ(Run.Result.ConnectionCount, 0);
}

// A header with no data lines still succeeds, reaches step 4 and reports zero connections.
TEST_F(ConversationTest, HeaderOnlyListingIsAGoodCheckWithZeroTotals) {
    Configure([](auto& C) { C.Listing = "h\r\n"; });
    const auto Run = this->Run();
    EXPECT_TRUE(Run.Success);
    EXPECT_EQ(Run.Result.ConnectionCount, 0);
    EXPECT_EQ(Run.Steps.back(), 4);
}

// A redirect that stays on HTTPS is followed and the moved listing is summed as usual.
TEST_F(ConversationTest, HttpsRedirectIsFollowed) {
    Configure([](auto& C) { C.Redirects[ListingPath] = ListingPath + "&moved=1"; });
    const auto Run = this->Run();
    EXPECT_TRUE(Run.Success) << Run.Result.ErrorText.toStdString();
    EXPECT_EQ(Run.Result.ConnectionCount, 3);
}

// The redirect to plain HTTP is not followed. The error shows only the scheme, host and port, then
// ends with libcurl's text in parentheses. Only the first GET was made, so no password was sent.
TEST_F(ConversationTest, RedirectToHttpFailsWithoutFollowingIt) {
    const std::string Target = "http://127.0.0.1:" + std::to_string(Portal.Port()) + "/plain";
    Configure([&](auto& C) { C.Redirects["/index.php"] = Target; });
    const auto Run = this->Run();
    EXPECT_FALSE(Run.Success);
    EXPECT_TRUE(Run.Result.ErrorText.startsWith(
        QStringLiteral("Portal je program preusmjerio na nesigurnu adresu \"http://127.0.0.1:%1\";")
            .arg(Portal.Port())))
        << Run.Result.ErrorText.toStdString();
    EXPECT_TRUE(Run.Result.ErrorText.endsWith(QStringLiteral("libcurl)")));
    EXPECT_EQ(Portal.Requests().size(), 1U);
    EXPECT_EQ(Posts(), 0);
}

// The address is refused before any connection is made.
TEST_F(ConversationTest, PlainHttpPortalAddressIsRefused) {
    auto Worker = NewWorker();
    Worker->PortalAddress = QStringLiteral("http://127.0.0.1:%1").arg(Portal.Port());
    const auto Run = this->Run(*Worker);
    EXPECT_TRUE(Run.Result.ErrorText.startsWith(QStringLiteral("Adresa portala mora počinjati s")));
    EXPECT_TRUE(Portal.Requests().empty());
}

// Without the CA file verification fails during the first connection, so only steps 0 and 1 are
// reported and the portal records nothing.
TEST_F(ConversationTest, UntrustedCertificateStopsBeforeAnyRequest) {
    auto Worker = NewWorker();
    Worker->CAFile.clear();
    const auto Run = this->Run(*Worker);
    EXPECT_FALSE(Run.Success);
    EXPECT_TRUE(Run.Result.ErrorText.startsWith(QStringLiteral(
        "Certifikat portala nije od povjerenja; veza nije sigurna i prekinuta je. (")))
        << Run.Result.ErrorText.toStdString();
    EXPECT_TRUE(Run.Result.ErrorText.contains(QStringLiteral("certificate")));
    EXPECT_TRUE(Portal.Requests().empty());
    EXPECT_EQ(Run.Steps, (std::vector<int>{0, 1}));
}

// A missing file and a directory path both produce the same message naming the path.
TEST_F(ConversationTest, UnreadableCAFileIsNamedBeforeAnyRequest) {
    const QTemporaryDir Dir;
    for (const QString& Path : {Dir.filePath(QStringLiteral("missing.pem")), Dir.path()}) {
        auto Worker = NewWorker();
        Worker->CAFile = Path;
        const auto Run = this->Run(*Worker);
        EXPECT_EQ(Run.Result.ErrorText,
                  QStringLiteral("Datoteka s certifikatima za portal ne može se pročitati: ") +
                      Path);
    }
    EXPECT_TRUE(Portal.Requests().empty());
}

// The portal's certificate covers only the name passed in, so connecting by IP fails verification.
// The error text includes the address actually used.
TEST(ConversationHostTest, CertificateForAnotherHostIsRefused) {
    TTestPortal Portal(TTestPortal::DefaultConfig(), {"portal.example"});
    TThreadKavrilo Worker;
    Worker.PortalAddress = QString::fromStdString(Portal.BaseAddress());
    Worker.CAFile = QString::fromStdString(Portal.CAFile());
    EXPECT_FALSE(Worker.CheckTraffic(QStringLiteral("ivan.horvat"), Password));
    EXPECT_TRUE(Worker.ThreadResult.ErrorText.startsWith(
        QStringLiteral("Certifikat portala izdan je za drugu adresu;")))
        << Worker.ThreadResult.ErrorText.toStdString();
    EXPECT_TRUE(Worker.ThreadResult.ErrorText.contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(Portal.Requests().empty());
}

// StallTimeout limits waiting on a silent response: one second against a 60 second delay. The
// login had already succeeded, so the user name is kept.
TEST_F(ConversationTest, StalledListingIsAbandoned) {
    Configure([](auto& C) { C.Delays[ListingPath] = std::chrono::milliseconds(60000); });
    auto Worker = NewWorker();
    Worker->StallTimeout = std::chrono::seconds(1);
    const auto Run = this->Run(*Worker);
    EXPECT_FALSE(Run.Success);
    EXPECT_TRUE(
        Run.Result.ErrorText.startsWith(QStringLiteral("Portal nije odgovorio na vrijeme.")))
        << Run.Result.ErrorText.toStdString();
    EXPECT_TRUE(Run.Result.ErrorText.contains(QStringLiteral("too slow")));
    EXPECT_EQ(Run.Result.UserName, "ivan.horvat");
}

// CheckTimeout limits the whole check; here it expires during the first request.
TEST_F(ConversationTest, WholeCheckHasATimeLimit) {
    Configure([](auto& C) { C.Delays["/index.php"] = std::chrono::milliseconds(60000); });
    auto Worker = NewWorker();
    Worker->CheckTimeout = std::chrono::milliseconds(1500);
    const auto Run = this->Run(*Worker);
    EXPECT_FALSE(Run.Success);
    EXPECT_TRUE(
        Run.Result.ErrorText.startsWith(QStringLiteral("Portal nije odgovorio na vrijeme.")))
        << Run.Result.ErrorText.toStdString();
    EXPECT_TRUE(Run.Result.ErrorText.contains(QStringLiteral("timed out")));
}

// The listing is 5002 bytes against a 4096-byte limit; the error text states the limit.
TEST_F(ConversationTest, OversizedBodyFailsTheCheck) {
    Configure([](auto& C) { C.Listing = "h\n" + std::string(5000, 'x'); });
    auto Worker = NewWorker();
    Worker->MaxBodyBytes = 4096;
    const auto Run = this->Run(*Worker);
    EXPECT_EQ(Run.Result.ErrorText, "Odgovor portala je prevelik (više od 4096 bajtova).");
    EXPECT_EQ(Run.Result.UserName, "ivan.horvat"); // the pages before the listing were small
}

TEST(ConversationRefusedTest, ClosedPortSaysThePortalRefusesTheConnection) {
    // A port that was free a moment ago: bound, read back and closed without listening.
    const int Socket = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    // Binding to port 0 lets the system pick a free port, and getsockname reads back which one was
    // chosen.
    ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
    const int Port = ntohs(Address.sin_port);
    close(Socket);
    TThreadKavrilo Worker;
    Worker.PortalAddress = QStringLiteral("https://127.0.0.1:%1").arg(Port);
    EXPECT_FALSE(Worker.CheckTraffic(QStringLiteral("ivan.horvat"), Password));
    EXPECT_TRUE(Worker.ThreadResult.ErrorText.startsWith(
        QStringLiteral("Veza s portalom nije uspostavljena: mreža nije dostupna ili portal odbija "
                       "vezu. (")))
        << Worker.ThreadResult.ErrorText.toStdString();
}

// The target is cut to scheme, host and port, so user, password, path and query never show; an
// empty target leaves the quoted address out. A code with no sentence of its own, as in the last
// case, returns the library's text alone.
TEST(TransferErrorText, CroatianSentenceThenTheLibrarysOwnText) {
    struct Case {
        int Code;
        const char* CurlText;
        const char* Target;
        const char* Expected;
    };
    const Case Cases[] = {
        {CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"http\" not supported or disabled in libcurl",
         "http://user:pw@portal.example:8080/prijava?x=1",
         "Portal je program preusmjerio na nesigurnu adresu \"http://portal.example:8080\"; "
         "provjera je prekinuta da lozinka ne bi otišla nezaštićena. (Protocol \"http\" not "
         "supported or disabled in libcurl)"},
        {CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"ftp\" not supported", "",
         "Portal je program preusmjerio na nesigurnu adresu; provjera je prekinuta da lozinka ne "
         "bi otišla nezaštićena. (Protocol \"ftp\" not supported)"},
        {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: portal.example", "",
         "Adresa portala nije pronađena. Provjerite vezu s internetom i adresu portala. (Could "
         "not resolve host: portal.example)"},
        {CURLE_COULDNT_CONNECT,
         "Failed to connect to portal.example port 443: Network is unreachable", "",
         "Veza s portalom nije uspostavljena: mreža nije dostupna ili portal odbija vezu. (Failed "
         "to connect to portal.example port 443: Network is unreachable)"},
        {CURLE_PEER_FAILED_VERIFICATION,
         "SSL: no alternative certificate subject name matches target host name 'portal.example'",
         "",
         "Certifikat portala izdan je za drugu adresu; veza nije sigurna i prekinuta je. (SSL: no "
         "alternative certificate subject name matches target host name 'portal.example')"},
        {CURLE_TOO_MANY_REDIRECTS, "Maximum (10) redirects followed", "",
         "Maximum (10) redirects followed"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(
            TransferErrorText(C.Code, QString::fromUtf8(C.CurlText), QString::fromUtf8(C.Target)),
            QString::fromUtf8(C.Expected));
}

} // namespace

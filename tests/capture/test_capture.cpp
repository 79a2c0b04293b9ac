/*
 * Tests Capture::TCaptureThread, which runs one check against a local TTestPortal and writes a
 * report folder holding a file per request, a file per response body and summary.txt. NewCapture
 * points a worker at the portal with the person's credentials and a folder. Capture() then runs
 * before the test goes on. Files reads the folder back and checks its modes. ExpectNoSecret makes
 * sure no personal value appears in any encoded form and that cookie values are masked. The tests
 * cover each scenario in PortalScenarios, the masked page and listing, a refused login,
 * ListingOutcome's messages, and folders that are refused before any request is made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <iostream>
#include <map>
#include <memory>

#include "CaptureFolder.h"
#include "Cp1250.h"
#include "PortalCapture.h"
#include "PortalScenarios.h"
#include "WorkerTestSupport.h"

namespace {

using TFiles = std::map<QString, QByteArray>;

// lstat reports a symlink's own mode, not its target's. Masking with 07777 keeps the special bits
// too, so a check for 0700 also rules out setuid, setgid and sticky bits.
int ModeOf(const QString& Path) {
    struct stat Info {};
    EXPECT_EQ(lstat(QFile::encodeName(Path).constData(), &Info), 0) << Path.toStdString();
    return static_cast<int>(Info.st_mode & 07777);
}

class CaptureTest : public testing::Test {
protected:
    TTestPortal Portal;
    TPortalPerson Person;
    QTemporaryDir Work;
    // Not created here; the capture is expected to make it.
    QString Folder = Work.filePath(QStringLiteral("report"));

    // With KAVRILO_KEEP_CAPTURES set the reports stay, to be looked at.
    void SetUp() override {
        if (qEnvironmentVariableIsSet("KAVRILO_KEEP_CAPTURES")) {
            // Keeps the temporary directory on disk after the test, and its path is printed to
            // stderr.
            Work.setAutoRemove(false);
            std::cerr << "captures in " << Work.path().toStdString() << '\n';
        }
    }

    std::unique_ptr<Capture::TCaptureThread> NewCapture(const QString& Where) {
        auto Worker = std::make_unique<Capture::TCaptureThread>();
        Worker->PortalAddress = QString::fromStdString(Portal.BaseAddress());
        Worker->CAFile = QString::fromStdString(Portal.CAFile());
        Worker->Username = Person.Account;
        Worker->Password = Person.Password;
        Worker->Folder = Where;
        // These three strings appear in summary.txt as the Program, Line speed and Package lines.
        Worker->Context = {QStringLiteral("1.2.3.4"), QStringLiteral("ADSL 4096/512"),
                           QStringLiteral("Paket 10 GB")};
        return Worker;
    }

    // The capture's files, each checked to be private.
    TFiles Files(const QString& Where) {
        EXPECT_EQ(ModeOf(Where), 0700);
        TFiles Out;
        // Hidden and System are included so that dot files and special files are also checked for
        // mode and secrets.
        for (const QFileInfo& Info : QDir(Where).entryInfoList(QDir::Files | QDir::NoDotAndDotDot |
                                                               QDir::Hidden | QDir::System)) {
            EXPECT_EQ(ModeOf(Info.filePath()), 0600) << Info.fileName().toStdString();
            QFile File(Info.filePath());
            EXPECT_TRUE(File.open(QIODevice::ReadOnly));
            Out[Info.fileName()] = File.readAll();
        }
        return Out;
    }

    QStringList Secrets() const {
        QStringList Out{Person.Account,         Person.Password, Person.EMail, Person.IPAddress,
                        Person.ConnectionStart, Person.FullName, Person.Token, Person.SessionId};
        // Each part of the full name, split on spaces and hyphens, counts as a secret, so a lone
        // first or last name is caught too.
        for (const QString& Part :
             Person.FullName.split(QRegularExpression(QStringLiteral("[ -]"))))
            Out << Part;
        return Out;
    }

    // No secret in any file in any form; letter case aside.
    void ExpectNoSecret(const TFiles& Capture, const std::string& Scenario) {
        for (const auto& [Name, Bytes] : Capture) {
            // Both sides are lowercased, so a secret written in another letter case still matches.
            const QByteArray Lower = Bytes.toLower();
            for (const QString& Secret : Secrets())
                for (const QByteArray& Form : EncodedForms(Secret))
                    EXPECT_FALSE(Lower.contains(Form.toLower()))
                        << Scenario << ": " << Name.toStdString() << " holds a form of "
                        << Secret.toStdString();
            // The session cookie's value, whatever its length.
            for (const QByteArray& Line : Bytes.split('\n')) {
                // Any line mentioning a cookie, request or response, must carry only the <COOKIE>
                // placeholder as the session value.
                if (Line.toLower().contains("cookie:")) {
                    EXPECT_TRUE(Line.contains("PORTALSESSION=<COOKIE>"))
                        << Scenario << ": " << Line.toStdString();
                }
            }
        }
    }

    // Returns the first file whose name starts with Start, in the map's sorted order. A missing
    // file gives empty bytes, so the checks fail instead of throwing.
    static QByteArray Named(const TFiles& Capture, const QString& Start) {
        for (const auto& [Name, Bytes] : Capture)
            if (Name.startsWith(Start))
                return Bytes;
        return {};
    }
};

TEST_F(CaptureTest, EveryScenarioLeavesNoSecretAndKeepsThePagesShape) {
    for (const TPortalScenario& Scenario : PortalScenarios(Person)) {
        SCOPED_TRACE(Scenario.Name);
        Portal.SetConfig(Scenario.Config);
        const QString Where = Work.filePath(QString::fromStdString(Scenario.Name));
        const auto Worker = NewCapture(Where);
        if (Scenario.Stalls) {
            // Stalling scenarios get short limits so each one ends within seconds: 1 s without
            // progress, 3 s for the whole check.
            Worker->StallTimeout = std::chrono::seconds(1);
            Worker->CheckTimeout = std::chrono::milliseconds(3000);
        }
        Worker->Capture();
        // ReportError is about writing the report; it stays empty even for scenarios whose check
        // fails.
        ASSERT_TRUE(Worker->ReportError.isEmpty()) << Worker->ReportError.toStdString();
        EXPECT_EQ(Worker->ThreadResult.Success, Scenario.Succeeds)
            << Worker->ThreadResult.ErrorText.toStdString();
        const TFiles Capture = Files(Where);
        ExpectNoSecret(Capture, Scenario.Name);

        const QByteArray Summary = Capture.at(QStringLiteral("summary.txt"));
        // Only the prefix is matched for library versions that differ between machines; SQLite is
        // matched up to its major version.
        for (const QByteArray& Line :
             {QByteArray("Program:      1.2.3.4\n"), QByteArray("Qt:           ") + qVersion(),
              QByteArray("libcurl:      "), QByteArray("OpenSSL:      "),
              QByteArray("SQLite:       3."), QByteArray("Line speed:   ADSL 4096/512\n"),
              QByteArray("Package:      Paket 10 GB\n")})
            EXPECT_TRUE(Summary.contains(Line)) << Line.data() << "\n" << Summary.data();
        EXPECT_TRUE(Summary.contains(Scenario.Succeeds ? "Check:        succeeded"
                                                       : "Check:        failed: "))
            << Summary.data();
        // The first request is the login form; every request has its own file.
        EXPECT_TRUE(
            Named(Capture, QStringLiteral("01-GET-index.php.txt")).startsWith("GET /index.php\n"));
        // Scenarios that never reach the login form have only their first request checked.
        if (!Scenario.ReachesLogin)
            continue;
        const QByteArray Post = Named(Capture, QStringLiteral("02-POST-index.php.txt"));
        // The form keeps its field names but shows its values as placeholders.
        EXPECT_TRUE(Post.contains("Form:\n  username=<ACCOUNT>\n  passwd=<PASSWORD>\n  "
                                  "Submit=Ulaz\n"))
            << Post.data();
        EXPECT_TRUE(Post.contains("> POST /index.php HTTP/1.1\n")) << Post.data();
        EXPECT_TRUE(Post.contains("< HTTP/1.1 200 OK\n")) << Post.data();
        EXPECT_TRUE(Named(Capture, QStringLiteral("02-POST-index.php-body.html"))
                        .contains("</body></html>"));
    }
}

TEST_F(CaptureTest, AGoodCheckShowsTheUserPageAndTheListingWithTheirStructure) {
    Portal.SetConfig(PortalScenarios(Person).front().Config);
    const auto Worker = NewCapture(Folder);
    Worker->Capture();
    ASSERT_TRUE(Worker->ThreadResult.Success) << Worker->ThreadResult.ErrorText.toStdString();
    const TFiles Capture = Files(Folder);
    // 7 files = summary.txt plus a request file and a body file for each of the three requests.
    EXPECT_EQ(Capture.size(), 7U); // the summary, and three requests with a body each

    const QByteArray Page = Named(Capture, QStringLiteral("02-POST-index.php-body.html"));
    // The page's bytes are compared raw, in the page's own encoding, not converted to QString.
    for (const QByteArray& Piece :
         {QByteArray("<tr><td>Korisni\xE8ko ime:</td><td><b> <ACCOUNT> </b></td></tr>"),
          QByteArray("<tr><td>Ime i prezime:</td><td><NAME></td></tr>"),
          QByteArray("<tr><td>Tip korisnika:</td><td>ADSL Flat</td></tr>"),
          QByteArray("<tr><td>Primarna e-mail adresa:</td><td><EMAIL> :: <a href=\"m.php?mail="
                     "<EMAIL>&ime=<NAME>&ime1250=<NAME>\">promijeni</a></td></tr>"),
          QByteArray("<tr><td>IP adresa:</td><td><IP></td></tr>"),
          QByteArray("<tr><td>Po\xE8"
                     "etak veze:</td><td><CONNECTION-START></td></tr>"),
          QByteArray("<input type=hidden name=token value=\"<SESSION>\">"),
          QByteArray("action=\"odjava.php?korisnik=<ACCOUNT>&amp;sid=<SESSION>\"")})
        EXPECT_TRUE(Page.contains(Piece)) << Piece.data() << "\n" << Page.data();

    const QByteArray Listing =
        Named(Capture, QStringLiteral("03-GET-adsl_ispis_spajanja.php-body.txt"));
    const QList<QByteArray> Lines = Listing.trimmed().split('\n');
    ASSERT_EQ(Lines.size(), 4);
    EXPECT_EQ(Lines[0], "Po\xE8"
                        "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena");
    for (const QByteArray& Line : Lines)
        EXPECT_EQ(Line.count('\t'), 5) << Line.data();
    EXPECT_EQ(Lines[1], "01.12.2026 08:00\t01.12.2026 08:20\t1000.5\t100.25\t1200\t");
    // Values holding the IP address or the account name are masked inside the listing as well.
    EXPECT_TRUE(Lines[2].endsWith("\tIP <IP>"));
    EXPECT_TRUE(Lines[3].endsWith("\t<ACCOUNT>"));
    EXPECT_TRUE(Capture.at(QStringLiteral("summary.txt"))
                    .contains("Listing:      3 line(s) read after the header\n"));
    const QByteArray Get = Named(Capture, QStringLiteral("01-GET-index.php.txt"));
    EXPECT_TRUE(Get.contains("< Set-Cookie: PORTALSESSION=<COOKIE>; Path=/; Secure; HttpOnly"))
        << Get.data();
}

TEST_F(CaptureTest, ACheckFailingAtTheLoginStillWritesWhatWasSeen) {
    TTestPortalConfig Config = PortalScenarios(Person).front().Config;
    Config.RefusedUsers = {Person.Account.toStdString()};
    Portal.SetConfig(Config);
    const auto Worker = NewCapture(Folder);
    Worker->Capture();
    EXPECT_FALSE(Worker->ThreadResult.Success);
    const TFiles Capture = Files(Folder);
    // 5 files = summary.txt plus request and body for the two requests made; the listing was never
    // fetched.
    EXPECT_EQ(Capture.size(), 5U);
    EXPECT_TRUE(Capture.count(QStringLiteral("02-POST-index.php-body.html")));
    EXPECT_TRUE(
        Named(Capture, QStringLiteral("02-POST-index.php-body.html")).contains("name=loginform>"));
    const QByteArray Summary = Capture.at(QStringLiteral("summary.txt"));
    EXPECT_TRUE(Summary.contains("failed: Nije uspjela prijava")) << Summary.data();
    EXPECT_TRUE(Summary.contains("Listing:      not fetched\n"));
    EXPECT_EQ(Portal.Requests().size(), 2U);
}

TEST_F(CaptureTest, TheListingsRefusedLineIsNamedWithoutItsValues) {
    for (const TPortalScenario& Scenario : PortalScenarios(Person))
        if (Scenario.Name == "unparsable-listing")
            Portal.SetConfig(Scenario.Config);
    const auto Worker = NewCapture(Folder);
    Worker->Capture();
    const QByteArray Summary = Files(Folder).at(QStringLiteral("summary.txt"));
    EXPECT_TRUE(Summary.contains("Listing:      3 line(s) read, line 5 refused: column 3 "
                                 "(download bytes) is not a byte count from 0 to 2^53\n"))
        << Summary.data();
    // The refused line's content must not be copied into the summary, only its position and the
    // reason.
    EXPECT_FALSE(Summary.contains("mnogo"));
    EXPECT_EQ(Capture::ListingOutcome("h\n1\t2\t3\t4\n"),
              "0 line(s) read, line 2 refused: 3 tab(s), 5 needed");
    EXPECT_EQ(Capture::ListingOutcome("h\n\n1\t2\t3\t4\t-5\t\n"),
              "0 line(s) read, line 3 refused: column 5 (duration) is not a whole number of "
              "seconds from 0 to 2^31-1");
    EXPECT_EQ(Capture::ListingOutcome(""), "empty");
}

TEST_F(CaptureTest, AFolderThatIsNotNewAndEmptyIsRefusedBeforeAnyRequest) {
    const QString Full = Work.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkdir(Full));
    QFile Other(Full + QStringLiteral("/note.txt"));
    ASSERT_TRUE(Other.open(QIODevice::WriteOnly));
    Other.close();
    const QString Empty = Work.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkdir(Empty));
    const QString Link = Work.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(Empty, Link));
    const QString Dangling = Work.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(Work.filePath(QStringLiteral("nowhere")), Dangling));
    // Refused: a folder with a file in it, a symlink to an empty folder, a dangling symlink, a
    // plain file and a path whose parent is missing.
    for (const QString& Refused : {Full, Link, Dangling, Full + QStringLiteral("/note.txt"),
                                   Work.filePath(QStringLiteral("no/parent"))}) {
        const auto Worker = NewCapture(Refused);
        Worker->Capture();
        EXPECT_FALSE(Worker->ReportError.isEmpty()) << Refused.toStdString();
        EXPECT_FALSE(Worker->ThreadResult.Success);
    }
    // Every refusal came before any network request, no dangling link was followed to create its
    // target, and the empty folder behind the link is still empty.
    EXPECT_TRUE(Portal.Requests().empty());
    EXPECT_FALSE(QFileInfo::exists(Work.filePath(QStringLiteral("nowhere"))));
    EXPECT_EQ(QDir(Empty).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);

    // An empty folder of the user's is taken, and made private.
    ASSERT_EQ(chmod(QFile::encodeName(Empty).constData(), 0755), 0);
    // The folder was first opened up to 0755, so the 0700 check in Files proves the capture made
    // it private.
    const auto Worker = NewCapture(Empty);
    Worker->Capture();
    EXPECT_TRUE(Worker->ReportError.isEmpty()) << Worker->ReportError.toStdString();
    EXPECT_FALSE(Files(Empty).empty());
}

} // namespace

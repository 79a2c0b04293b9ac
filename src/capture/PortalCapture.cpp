/*
 * Turns one recorded check into the files of a support report. TCaptureThread::Capture opens the
 * folder first, points the thread's recorder at a local TCaptureRecorder only while CheckTraffic
 * runs, then writes whatever CaptureFiles returns. CaptureFiles builds one TRedactor before any
 * file exists, learning the credentials, the result's fields and values found in every recorded
 * exchange. Every text goes through that redactor: the summary's error, each exchange's request
 * line, form and heads, and each body. The summary also gives library versions and ListingOutcome,
 * which replays the listing's lines through ParseTextDump to say how far it got.
 */
#include "PortalCapture.h"

#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>
#include <sqlite3.h>

#include <array>
#include <optional>

#include "CaptureFolder.h"
#include "Cp1250.h"
#include "Redaction.h"

namespace Capture {

namespace {

// Matched as a substring of each exchange's URL to pick out the listing for the summary.
constexpr auto ListingName = QLatin1StringView("adsl_ispis_spajanja.php");

// The labels of the user page whose values belong to the account, and their marks.
struct TLabel {
    const char16_t* Text;
    const char* Mark;
};
// For each page, the value ExtractField finds after each label is learned under that label's mark,
// so these fields are hidden wherever they recur, in any request.
constexpr std::array<TLabel, 4> AccountLabels{{{u"Korisničko ime:", AccountMark},
                                               {u"Primarna e-mail adresa:", EMailMark},
                                               {u"IP adresa:", IPMark},
                                               {u"Početak veze", ConnectionStartMark}}};

// The labels are looked for in Windows-1250; a page in UTF-8 (a portal that changed) is read
// as it would be in Windows-1250.
QByteArray AsCp1250Page(const QByteArray& Body) {
    // A body that decodes as UTF-8 without error is re-encoded to Windows-1250. One that fails,
    // for example through a byte from 0x80 up that starts no valid UTF-8 sequence, is taken to be
    // Windows-1250 already and returned as it is.
    QStringDecoder Decoder(QStringDecoder::Utf8);
    const QString Text = Decoder(Body);
    return Decoder.hasError() ? Body : ToCp1250(Text);
}

TRedactor RedactorFor(const std::vector<TPortalExchange>& Exchanges, const TThreadResult& Result,
                      const QString& Username, const QString& Password) {
    TRedactor Redactor;
    // The password is added first. LongestMatch takes a later value only when it ends strictly
    // further on, so where two learned values match the same span, the password's mark is kept.
    Redactor.Add(Password, PasswordMark);
    Redactor.Add(Username, AccountMark);
    Redactor.Add(Result.UserName, AccountMark);
    Redactor.Add(Result.EMail, EMailMark);
    Redactor.Add(Result.IPAddress, IPMark);
    Redactor.Add(Result.ConnectionStart, ConnectionStartMark);
    // Every page is read as a user page too: one the check refused may still name the account.
    for (const TPortalExchange& Exchange : Exchanges) {
        // Labels are searched in the Windows-1250 form of the page, while hidden fields and
        // session parameters below are read from the raw body.
        const QByteArray Page = AsCp1250Page(Exchange.Body);
        for (const TLabel& Label : AccountLabels)
            Redactor.Add(TThreadKavrilo::ExtractField(Page, Label.Text), Label.Mark);
        for (const QString& Name : PersonNames(Page))
            Redactor.Add(Name, NameMark);
        for (const QString& Value : HiddenFieldValues(Exchange.Body))
            Redactor.Add(Value, SessionMark);
        // The URL is appended so that session parameters in its query string are learned along
        // with those in the page.
        for (const QString& Value : SessionParameterValues(Exchange.Body + Exchange.Url))
            Redactor.Add(Value, SessionMark);
        for (const TPortalExchange::THop& Hop : Exchange.Hops) {
            // Every hop of a redirect chain is read, request and response heads both, so a cookie
            // set on one hop and sent on the next is learned either way.
            for (const QString& Value : CookieValues(Hop.RequestHead + Hop.ResponseHead))
                Redactor.Add(Value, CookieMark);
            for (const QString& Value : SessionParameterValues(Hop.RequestHead + Hop.ResponseHead))
                Redactor.Add(Value, SessionMark);
        }
    }
    return Redactor;
}

// What a file of the request is named after: the last piece of its path, in safe letters.
QString FileStem(int Number, const TPortalExchange& Exchange) {
    // Example: exchange 3, a POST to a URL whose path ends in login.php, gives
    // "03-POST-login.php". The query is not part of fileName, non-ASCII letters become '_', and a
    // path ending in '/' gives "root". The number is padded to two digits so names sort in request
    // order up to 99, and the segment is cut to 40 characters.
    QString Name = QUrl(QString::fromUtf8(Exchange.Url)).fileName();
    for (QChar& C : Name)
        if (!(C.isLetterOrNumber() && C.unicode() < 0x80) && C != u'.' && C != u'_' && C != u'-')
            C = u'_';
    if (Name.isEmpty())
        Name = QStringLiteral("root");
    return QStringLiteral("%1-%2-%3")
        .arg(Number, 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(Exchange.Method), Name.left(40));
}

// Only the last hop's response head is read, the answer the redirects ended at. The first
// Content-Type line wins, its name matched in any case. sliced(13) drops the 13 characters of
// "content-type:", and the rest is trimmed and lowercased with any parameters kept.
QByteArray ContentType(const TPortalExchange& Exchange) {
    if (Exchange.Hops.empty())
        return {};
    for (const QByteArray& Line : Exchange.Hops.back().ResponseHead.split('\n'))
        if (Line.toLower().startsWith("content-type:"))
            return Line.sliced(13).trimmed().toLower();
    return {};
}

QString BodyExtension(const TPortalExchange& Exchange) {
    // "text/html; charset=..." contains "html" and gives .html. No type, or any other text/ type,
    // gives .txt; everything else gives .bin.
    const QByteArray Type = ContentType(Exchange);
    if (Type.contains("html"))
        return QStringLiteral(".html");
    return Type.isEmpty() || Type.startsWith("text/") ? QStringLiteral(".txt")
                                                      : QStringLiteral(".bin");
}

// Each line of a head with a mark before it: "> " sent, "< " received.
QByteArray Marked(const QByteArray& Head, const char* Mark) {
    QByteArray Out;
    for (QByteArray Line : Head.split('\n')) {
        // CR is dropped so the file has plain LF lines; empty lines, such as the one closing each
        // head, are left out.
        if (Line.endsWith('\r'))
            Line.chop(1);
        if (!Line.isEmpty())
            Out += Mark + Line + '\n';
    }
    return Out;
}

QByteArray ExchangeText(const TPortalExchange& Exchange, const TRedactor& Redactor) {
    const QUrl Url(QString::fromUtf8(Exchange.Url));
    // Scheme and authority are removed, so only the path and query are written; the host and any
    // user info in the URL are left out.
    QByteArray Text = Exchange.Method + ' ' +
                      Url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8() + '\n';
    if (!Exchange.Error.isEmpty())
        Text += "Error: " + Exchange.Error.toUtf8() + '\n';
    if (!Exchange.Form.empty()) {
        Text += "Form:\n";
        for (const auto& [Name, Value] : Exchange.Form)
            Text += "  " + Name + '=' + Value + '\n';
    }
    // Only the body's size is written here; the body goes to its own file.
    Text += "Body: " + QByteArray::number(Exchange.Body.size()) + " bytes\n";
    for (const TPortalExchange::THop& Hop : Exchange.Hops)
        Text += '\n' + Marked(Hop.RequestHead, "> ") + Marked(Hop.ResponseHead, "< ");
    // Redacting the assembled text once means the query, the form values and every header pass
    // through both the learned values and the patterns.
    return Redactor.Redact(Text);
}

// The listing's own lines, split as the parser splits them: CR LF, LF or CR ends one.
std::vector<QByteArrayView> ListingLines(QByteArrayView Text) {
    // Example: "a\r\nb\rc\n" gives "a", "b", "c", and "a\n\nb" gives "a", "", "b". A final
    // terminator adds no empty line, as the loop stops once Text is empty. std::min keeps the
    // slice inside the text when the last line has no terminator.
    std::vector<QByteArrayView> Lines;
    while (!Text.isEmpty()) {
        qsizetype End = 0;
        while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n')
            ++End;
        Lines.push_back(Text.first(End));
        const bool CrLf = End + 1 < Text.size() && Text[End] == '\r' && Text[End + 1] == '\n';
        Text = Text.sliced(std::min(Text.size(), End + (CrLf ? 2 : 1)));
    }
    return Lines;
}

bool LineParses(const QByteArray& Line) {
    try {
        // The dummy header line "h" makes Line the first data line. Any ETextDumpError counts as
        // refused, while other exceptions pass on.
        ParseTextDump(QByteArray("h\r\n") + Line);
        return true;
    } catch (const ETextDumpError&) {
        return false;
    }
}

// Why the parser refuses Line, told by the column that fails when the others are zeros.
QString RefusalReason(QByteArrayView Line) {
    // Example: "x\ty\t5" splits into 3 columns and gives "2 tab(s), 5 needed". With enough
    // columns, each of the third to fifth is tried alone, the first two written as "a" and "b" and
    // the others as 0. The first that fails names the reason. When none fails alone, the plain
    // "refused" is returned.
    const QList<QByteArray> Columns = Line.toByteArray().split('\t');
    if (Columns.size() < 6)
        return QStringLiteral("%1 tab(s), 5 needed").arg(Columns.size() - 1);
    static const std::array<const char*, 3> Names{
        "column 3 (download bytes) is not a byte count from 0 to 2^53",
        "column 4 (upload bytes) is not a byte count from 0 to 2^53",
        "column 5 (duration) is not a whole number of seconds from 0 to 2^31-1"};
    for (int Column = 2; Column <= 4; ++Column) {
        QByteArray Probe = "a\tb\t";
        for (int Other = 2; Other <= 4; ++Other)
            Probe += (Other == Column ? Columns[Other] : QByteArray("0")) + '\t';
        if (!LineParses(Probe))
            return QString::fromLatin1(Names[static_cast<std::size_t>(Column - 2)]);
    }
    return QStringLiteral("refused");
}

QString VersionOf(const QByteArray& Versions, const QByteArray& Library) {
    // curl_version() gives space-separated name/version parts. This returns the text after
    // "Library/" in the first part starting with it, or "unknown" when there is none.
    for (const QByteArray& Part : Versions.split(' '))
        if (Part.startsWith(Library + '/'))
            return QString::fromLatin1(Part.sliced(Library.size() + 1));
    return QStringLiteral("unknown");
}

// The program's own facts as they are (a version such as 1.2.3.4 is no IP address); only the
// error, which may quote the portal, is redacted.
QByteArray Summary(const std::vector<TPortalExchange>& Exchanges, const TThreadResult& Result,
                   const TCaptureContext& Context, const TRedactor& Redactor) {
    const QByteArray Curl = curl_version();
    QString Text = QStringLiteral("Kavrilo - Provjera prometa: a report for support\n\n");
    // Labels are padded, colon included, to 14 characters so the values line up: "Line speed:" has
    // 11 and gets 3 spaces.
    const auto Line = [&Text](const QString& Label, const QString& Value) {
        Text += (Label + QLatin1Char(':')).leftJustified(14) + Value + QLatin1Char('\n');
    };
    Line(QStringLiteral("Program"), Context.ProgramVersion.isEmpty()
                                        ? QStringLiteral("(no version stamp)")
                                        : Context.ProgramVersion);
    Line(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
    Line(QStringLiteral("libcurl"), VersionOf(Curl, "libcurl"));
    Line(QStringLiteral("OpenSSL"), VersionOf(Curl, "OpenSSL"));
    Line(QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()));
    // Only the check's error text is redacted; the context's values are written as given.
    Line(QStringLiteral("Check"),
         Result.Success ? QStringLiteral("succeeded")
                        : QStringLiteral("failed: ") +
                              QString::fromUtf8(Redactor.Redact(Result.ErrorText.toUtf8())));
    Line(QStringLiteral("Requests"), QString::number(Exchanges.size()));
    std::optional<QString> Listing;
    // Every error-free exchange whose URL names the listing is summarised in turn, so the last
    // such one is the outcome shown; with none, the summary says "not fetched".
    for (const TPortalExchange& Exchange : Exchanges)
        if (Exchange.Error.isEmpty() && Exchange.Url.contains(ListingName.data()))
            Listing = ListingOutcome(Exchange.Body);
    Line(QStringLiteral("Listing"), Listing.value_or(QStringLiteral("not fetched")));
    Line(QStringLiteral("Line speed"), Context.Bandwidth);
    Line(QStringLiteral("Package"), Context.Package);
    return Text.toUtf8();
}

} // namespace

// Exchanges are kept in arrival order, which CaptureFiles uses to number the files.
void TCaptureRecorder::Record(TPortalExchange Exchange) {
    Exchanges.push_back(std::move(Exchange));
}

QString ListingOutcome(QByteArrayView Listing) {
    // The listing is normalised first and cut at the first NUL, where ParseTextDump stops too, so
    // the lines counted are the ones the parser would see.
    const QByteArray Normalised = NormaliseTextDump(Listing.toByteArray());
    QByteArrayView Text = Normalised;
    if (const qsizetype Nul = Text.indexOf('\0'); Nul >= 0) // where the parser stops
        Text = Text.first(Nul);
    if (Text.isEmpty())
        return QStringLiteral("empty");
    const auto Lines = ListingLines(Text);
    int Read = 0;
    for (std::size_t I = 1; I < Lines.size(); ++I) {
        if (Lines[I].isEmpty())
            continue;
        if (!LineParses(Lines[I].toByteArray()))
            return QStringLiteral("%1 line(s) read, line %2 refused: %3")
                .arg(Read)
                .arg(I + 1)
                .arg(RefusalReason(Lines[I]));
        ++Read;
    }
    return QStringLiteral("%1 line(s) read after the header").arg(Read);
}

std::vector<TCaptureFile> CaptureFiles(const std::vector<TPortalExchange>& Exchanges,
                                       const TThreadResult& Result, const QString& Username,
                                       const QString& Password, const TCaptureContext& Context) {
    // All exchanges are learned from before any file is built, so a value that first shows up in a
    // late page is hidden in the earlier files too.
    const TRedactor Redactor = RedactorFor(Exchanges, Result, Username, Password);
    std::vector<TCaptureFile> Files;
    Files.push_back({QStringLiteral("summary.txt"), Summary(Exchanges, Result, Context, Redactor)});
    int Number = 0;
    for (const TPortalExchange& Exchange : Exchanges) {
        const QString Stem = FileStem(++Number, Exchange);
        Files.push_back({Stem + QStringLiteral(".txt"), ExchangeText(Exchange, Redactor)});
        // An empty body gets no file. The stem is shared, so "03-POST-login.php.txt" pairs with
        // "03-POST-login.php-body.html".
        if (!Exchange.Body.isEmpty())
            Files.push_back({Stem + QStringLiteral("-body") + BodyExtension(Exchange),
                             Redactor.Redact(Exchange.Body)});
    }
    return Files;
}

void TCaptureThread::Capture() {
    // Cleared first so that a second run does not keep an earlier error.
    ReportError.clear();
    std::optional<TCaptureFolder> Out;
    // The folder is opened before the check, so an unusable folder stops it. Its error also
    // becomes the check's error text, with Success not set.
    try {
        Out.emplace(Folder);
    } catch (const EFolderError& Error) {
        // No check without a place for its report: the user asked for the report.
        ReportError = QString::fromUtf8(Error.what());
        ThreadResult.ErrorText = ReportError;
        return;
    }
    TCaptureRecorder Recorder;
    // The recorder lives on this stack frame. The member points at it only for CheckTraffic and is
    // reset before any file is built, so nothing is recorded into the list while it is read.
    this->Recorder = &Recorder;
    SetStart(ThreadResult, Clock());
    ThreadResult.Success = CheckTraffic(Username, Password);
    SetEnd(ThreadResult, Clock());
    this->Recorder = nullptr;
    // A failing write stops at that file: files written before it stay in the folder, ReportError
    // tells why, and the check's result is not changed.
    try {
        for (const TCaptureFile& File :
             CaptureFiles(Recorder.Exchanges, ThreadResult, Username, Password, Context))
            Out->Write(File.Name, File.Bytes);
    } catch (const EFolderError& Error) {
        ReportError = QString::fromUtf8(Error.what());
    }
}

void TCaptureThread::Execute() {
    // Execute is what the worker thread runs; Capture does the same work on whichever thread calls
    // it.
    Capture();
}

std::unique_ptr<TCaptureThread> CaptureThreadFor(const TCaptureRequest& Request,
                                                 const QString& Version) {
    // Each field of Request is copied onto a new, unstarted worker. Version becomes the summary's
    // program version, and an empty one is shown as "(no version stamp)".
    auto Worker = std::make_unique<TCaptureThread>();
    Worker->Username = Request.Username;
    Worker->Password = Request.Password;
    Worker->PortalAddress = Request.PortalAddress;
    Worker->CAFile = Request.CAFile;
    Worker->Folder = Request.Folder;
    Worker->Context = {Version, Request.Bandwidth, Request.Package};
    return Worker;
}

} // namespace Capture

/*
 * Builds the fake portal's pages and configurations for tests from one TPortalPerson.
 * ScenarioUserPage writes the person's fields into a user page in many encodings at once:
 * Windows-1250 or UTF-8 text, percent-encoding, named and numeric HTML entities and JavaScript
 * escapes. PortalScenarios starts from one good configuration and derives each scenario by
 * changing a single part of a copy. EncodedForms returns the same encodings of a value as a list,
 * so output can be searched for any form in which these pages write it.
 */
#include "PortalScenarios.h"

#include <QUrl>

#include "Cp1250.h"

namespace {

// Used as the key into Redirects and Delays for the listing request, and as the start of its
// redirect target, so it must be the path and query exactly as requested.
const std::string ListingPath = "/adsl_ispis_spajanja.php?textdump=true";

// W gives the ToCp1250 bytes of the text; U gives its UTF-8 bytes.
std::string W(const QString& Text) {
    return ToCp1250(Text).toStdString();
}
std::string U(const QString& Text) {
    return Text.toUtf8().toStdString();
}

// Every byte but the unreserved ones as %XX, upper-case hex unless asked otherwise.
std::string Percent(const QByteArray& Bytes, bool Lower = false) {
    // Only the unreserved characters pass through. A UTF-8 "š" (bytes C5 A1) becomes "%C5%A1", or
    // "%c5%a1" with Lower, and a space becomes "%20".
    QByteArray Out;
    const char* Hex = Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    for (const char C : Bytes) {
        // The cast to unsigned char keeps bytes of 0x80 and above from going negative, so both
        // nibble indexes stay within 0..15.
        const auto B = static_cast<unsigned char>(C);
        if ((B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9') ||
            B == '-' || B == '.' || B == '_' || B == '~') {
            Out += C;
        } else {
            Out += '%';
            Out += Hex[B >> 4];
            Out += Hex[B & 15];
        }
    }
    return Out.toStdString();
}

// Named entities where HTML has one for the character, else decimal ones.
std::string NamedEntities(const QString& Text) {
    // Only the four markup characters and the listed caron, acute and stroke letters are turned
    // into named entities. Every other character, the apostrophe included, is copied as its UTF-8
    // bytes.
    std::string Out;
    for (const QChar C : Text) {
        switch (C.unicode()) {
        case u'<':
            Out += "&lt;";
            break;
        case u'>':
            Out += "&gt;";
            break;
        case u'&':
            Out += "&amp;";
            break;
        case u'"':
            Out += "&quot;";
            break;
        case 0x160:
            Out += "&Scaron;";
            break;
        case 0x161:
            Out += "&scaron;";
            break;
        case 0x10C:
            Out += "&Ccaron;";
            break;
        case 0x10D:
            Out += "&ccaron;";
            break;
        case 0x106:
            Out += "&Cacute;";
            break;
        case 0x107:
            Out += "&cacute;";
            break;
        case 0x110:
            Out += "&Dstrok;";
            break;
        case 0x111:
            Out += "&dstrok;";
            break;
        case 0x17D:
            Out += "&Zcaron;";
            break;
        case 0x17E:
            Out += "&zcaron;";
            break;
        default:
            Out += U(QString(C));
        }
    }
    return Out;
}

// Every character as a numeric entity, decimal or hexadecimal.
std::string NumericEntities(const QString& Text, bool Hex) {
    // ASCII characters are converted too. 'Š' (0x160) becomes "&#352;", or "&#x160;" with Hex,
    // which is lower-case and unpadded.
    std::string Out;
    for (const QChar C : Text)
        Out +=
            (Hex ? "&#x" + QString::number(C.unicode(), 16) : "&#" + QString::number(C.unicode()))
                .toStdString() +
            ";";
    return Out;
}

// Every character as a JavaScript \uXXXX escape.
std::string JsEscapes(const QString& Text) {
    std::string Out;
    for (const QChar C : Text)
        Out += QStringLiteral("\\u%1").arg(C.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    return Out;
}

// The header is in Windows-1250 and is followed by three rows. The third row takes the first 16
// characters of ConnectionStart as its start, the length of "01.12.2026 08:00", and has an empty
// end. The IP goes in the second row's note and the account in the third's.
std::string Listing(const TPortalPerson& P) {
    return W(QStringLiteral("Početak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n")) +
           "01.12.2026 08:00\t01.12.2026 08:20\t1000.5\t100.25\t1200\t\n"
           "02.12.2026 10:00\t02.12.2026 10:21\t2000\t300\t1260\tIP " +
           U(P.IPAddress) + "\n" + U(P.ConnectionStart.left(16)) + "\t\t3000\t500\t1200\t" +
           W(P.Account) + "\n";
}

// Before is placed ahead of the form, and Fields goes inside it ahead of the submit button.
std::string LoginForm(const std::string& Before, const std::string& Fields) {
    return "<html><body>" + Before + "<form method=post action=index.php name=loginform>" + Fields +
           "<input type=submit name=Submit value=Ulaz></form></body></html>";
}

} // namespace

// Utf8 changes only the text written through E. SessionId and Token are always UTF-8. The
// signature, mail link and script use fixed encodings: named entities, upper-case UTF-8 and
// lower-case Windows-1250 percent forms, JavaScript escapes and decimal entities. Each line ends
// in CRLF.
std::string ScenarioUserPage(const TPortalPerson& P, bool Utf8) {
    const auto E = [Utf8](const QString& Text) { return Utf8 ? U(Text) : W(Text); };
    return "<html><head><title>Korisnik " + E(P.Account) + "</title></head><body>\r\n" +
           E(QStringLiteral("<p class=pozdrav>Dobro došli, ")) + E(P.FullName) + "!</p>\r\n" +
           "<p class=potpis>" + NamedEntities(P.FullName) + "</p>\r\n" +
           "<form name=odjava method=post action=\"odjava.php?korisnik=" + E(P.Account) +
           "&amp;sid=" + U(P.SessionId) + "\">" + "<input type=hidden name=token value=\"" +
           U(P.Token) + "\"><input type='hidden' name='korisnik' value='" + E(P.Account) +
           "'><input type=submit value=Odjava></form>\r\n" + "<table>\r\n" +
           E(QStringLiteral("<tr><td>Korisničko ime:</td><td><b> ")) + E(P.Account) +
           " </b></td></tr>\r\n" + "<tr><td>Ime i prezime:</td><td>" + E(P.FullName) +
           "</td></tr>\r\n" + "<tr><td>Tip korisnika:</td><td>ADSL Flat</td></tr>\r\n" +
           "<tr><td>Primarna e-mail adresa:</td><td>" + E(P.EMail) +
           " :: <a href=\"m.php?mail=" + Percent(P.EMail.toUtf8()) +
           "&ime=" + Percent(P.FullName.toUtf8()) +
           "&ime1250=" + Percent(ToCp1250(P.FullName), true) + "\">promijeni</a></td></tr>\r\n" +
           "<tr><td>IP adresa:</td><td>" + E(P.IPAddress) + "</td></tr>\r\n" +
           E(QStringLiteral("<tr><td>Početak veze:</td><td>")) + E(P.ConnectionStart) +
           "</td></tr>\r\n</table>\r\n" + "<script>var korisnik = {\"ime\": \"" +
           JsEscapes(P.FullName) + "\", \"mail\": \"" + NumericEntities(P.EMail, false) +
           "\"};</script>\r\n</body></html>\r\n";
}

std::vector<TPortalScenario> PortalScenarios(const TPortalPerson& P) {
    TTestPortalConfig Good;
    Good.EntryPage = TTestPortal::LoginFormPage();
    Good.LoginPage = ScenarioUserPage(P);
    Good.Listing = Listing(P);
    // Each call copies Good before Change runs, so an edit made for one scenario never reaches
    // another.
    const auto With = [&Good](auto Change) {
        TTestPortalConfig Config = Good;
        Change(Config);
        return Config;
    };
    // The account is written in Windows-1250 bytes. That is the form RefusedUsers holds and the
    // form the login fields echo.
    const std::string Account = W(P.Account);
    std::vector<TPortalScenario> Out;
    Out.push_back({"good-windows-1250", Good, true});
    Out.push_back(
        {"good-utf-8", With([&](auto& C) { C.LoginPage = ScenarioUserPage(P, true); }), true});
    Out.push_back({"refused-login", With([&](auto& C) { C.RefusedUsers = {Account}; }), false});
    // A password error echoes the password both raw in Windows-1250 and as named entities inside
    // the field.
    Out.push_back({"wrong-password", With([&](auto& C) {
                       C.LoginPage =
                           LoginForm(W(QStringLiteral("<b>Lozinka je pogrešna!</b> Upisano: ")) +
                                         W(P.Password),
                                     "<input name=username value=\"" + Account +
                                         "\"><input type=password name=passwd value=\"" +
                                         NamedEntities(P.Password) + "\">");
                   }),
                   false});
    Out.push_back(
        {"unknown-user", With([&](auto& C) {
             // Here the account and the password appear only as decimal entities, so a plain-text
             // search finds neither.
             C.LoginPage = LoginForm(
                 "Stranice namijenjene su registriranim Norvel korisnicima. Korisnik &quot;" +
                     NumericEntities(P.Account, false) + "&quot; nije prona\xF0" + "en.",
                 "<input name=username value=\"" + Account +
                     "\"><input type=password name=passwd value=\"" +
                     NumericEntities(P.Password, false) + "\">");
         }),
         false});
    Out.push_back({"login-form-returned", With([&](auto& C) {
                       // The username value is unquoted, the password is given as hex entities,
                       // and the link percent-encodes the Windows-1250 bytes in upper then lower
                       // case.
                       C.LoginPage = LoginForm(
                           "<a href=\"zaboravljena.php?u=" + Percent(ToCp1250(P.Account)) +
                               "&p=" + Percent(ToCp1250(P.Password), true) + "\">?</a>",
                           "<input name=username value=" + Account +
                               "><input type=password name=passwd value=\"" +
                               NumericEntities(P.Password, true) + "\">");
                   }),
                   false});
    Out.push_back({"changed-page", With([&](auto& C) {
                       // Returns a page without the user table or form, yet it still carries the
                       // name, e-mail, IP and password, the password appearing both
                       // percent-encoded and inside an HTML comment.
                       C.LoginPage =
                           "<html><body><h1>Novi portal</h1><div>Ime i prezime: " + W(P.FullName) +
                           "</div><div class=m>" + U(P.EMail) + "</div><div>Adresa " +
                           U(P.IPAddress) +
                           "</div><a href='x.php?k=" + Percent(P.Password.toUtf8()) +
                           "'>dalje</a><!-- " + U(P.Password) + " --></body></html>";
                   }),
                   false});
    Out.push_back({"listing-error", With([&](auto& C) {
                       // A 500 status whose body still names the account and the IP.
                       C.ListingStatus = 500;
                       C.Listing = "<html>Gre\x9Aka za korisnika " + Account + ", adresa " +
                                   U(P.IPAddress) + "</html>";
                   }),
                   false});
    Out.push_back({"unparsable-listing", With([&](auto& C) {
                       // Appends a row to the good listing whose incoming column is the word
                       // "mnogo" and not a number.
                       C.Listing = Listing(P) +
                                   "04.12.2026 09:00\t04.12.2026 09:10\tmnogo\t1\t60\t" + Account +
                                   "\n";
                   }),
                   false});
    Out.push_back({"header-only-listing", With([&](auto& C) {
                       // The literal is split because "e" is a hex digit and would otherwise
                       // continue the \x escape.
                       C.Listing = "Po\xE8"
                                   "etak\tKraj\n";
                   }),
                   true});
    Out.push_back({"redirected-listing", With([&](auto& C) {
                       // The target keeps the original path and query and appends the account and
                       // the session id to it.
                       C.Redirects[ListingPath] =
                           ListingPath + "&moved=1&u=" + Account + "&sid=" + U(P.SessionId);
                   }),
                   true});
    TPortalScenario ToHttp{"redirect-to-http", With([&](auto& C) {
                               C.Redirects["/index.php"] =
                                   "http://127.0.0.1:1/index.php?u=" + Account;
                           }),
                           false};
    ToHttp.ReachesLogin = false;
    Out.push_back(ToHttp);
    TPortalScenario Stalled{
        "stalled-listing",
        With([&](auto& C) { C.Delays[ListingPath] = std::chrono::milliseconds(60000); }), false};
    Stalled.Stalls = true;
    Out.push_back(Stalled);
    return Out;
}

std::vector<QByteArray> EncodedForms(const QString& Value) {
    // The first nine forms are always present. For a value of only letters and digits the first
    // five are identical, so entries may repeat.
    std::vector<QByteArray> Out{Value.toUtf8(),
                                QByteArray::fromStdString(Percent(Value.toUtf8())),
                                QByteArray::fromStdString(Percent(Value.toUtf8(), true)),
                                QUrl::toPercentEncoding(Value),
                                Value.toHtmlEscaped().toUtf8(),
                                QByteArray::fromStdString(NamedEntities(Value)),
                                QByteArray::fromStdString(NumericEntities(Value, false)),
                                QByteArray::fromStdString(NumericEntities(Value, true)),
                                QByteArray::fromStdString(JsEscapes(Value))};
    // The three Windows-1250 forms are added only when IsCp1250Text accepts the value.
    if (IsCp1250Text(Value)) {
        Out.push_back(ToCp1250(Value));
        Out.push_back(QByteArray::fromStdString(Percent(ToCp1250(Value))));
        Out.push_back(QByteArray::fromStdString(Percent(ToCp1250(Value), true)));
    }
    return Out;
}

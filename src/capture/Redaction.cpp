/*
 * Hides secrets in captured bytes in two passes. TRedactor holds learned values, each stored per
 * character as the byte forms and code points it may appear as: UTF-8, Windows-1250, other case,
 * percent escapes, entities and backslash escapes. Redact walks the bytes, and at each byte that
 * may start a value, it replaces the longest match with that value's mark. The result then goes
 * through RedactPatterns, whose regexes replace cookie values, hidden input values, session-like
 * parameters, e-mail and IPv4 addresses whether learned or not. PersonNames, CookieValues,
 * HiddenFieldValues and SessionParameterValues pull values out of pages and heads for a caller to
 * Add before redacting.
 */
#include "Redaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "Cp1250.h"

namespace Capture {

namespace {

// Learned values shorter than this would take ordinary words and numbers with them.
constexpr qsizetype MinLearnedLength = 8;

// Name is the entity without '&' and ';'. EscapeAt tries the table in order and takes the first
// name the text starts with, and what follows the name is not checked: "&ampx" reads as '&'
// followed by "x".
struct TNamedEntity {
    const char* Name;
    char32_t CodePoint;
};

// The entities a page may write a name, an address or a password with.
constexpr std::array<TNamedEntity, 30> NamedEntities{{
    {"amp", U'&'},     {"lt", U'<'},      {"gt", U'>'},      {"quot", U'"'},    {"apos", U'\''},
    {"nbsp", 0xA0},    {"commat", U'@'},  {"period", U'.'},  {"excl", U'!'},    {"num", U'#'},
    {"percnt", U'%'},  {"plus", U'+'},    {"equals", U'='},  {"quest", U'?'},   {"sol", U'/'},
    {"colon", U':'},   {"semi", U';'},    {"lowbar", U'_'},  {"hyphen", U'-'},  {"dash", U'-'},
    {"Scaron", 0x160}, {"scaron", 0x161}, {"Zcaron", 0x17D}, {"zcaron", 0x17E}, {"Ccaron", 0x10C},
    {"ccaron", 0x10D}, {"Cacute", 0x106}, {"cacute", 0x107}, {"Dstrok", 0x110}, {"dstrok", 0x111},
}};

// Gives -1 for any non-hex byte. NumberAt also rejects digits at or above its base, so the same
// helper serves decimal.
int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

bool IsAsciiPunctuation(char C) {
    // Printable ASCII other than space, digits and letters. Bytes from 0x80 up fail one bound or
    // the other, whether char is signed or not.
    return C > ' ' && C < 0x7F && !(C >= '0' && C <= '9') && !(C >= 'a' && C <= 'z') &&
           !(C >= 'A' && C <= 'Z');
}

// Up to Max digits in Base from At; the number and where it ended, or nothing.
std::optional<std::pair<char32_t, qsizetype>> NumberAt(QByteArrayView Text, qsizetype At, int Base,
                                                       int Max) {
    // Max keeps Value inside char32_t: eight hex digits reach at most 0xFFFFFFFF. Example: "233;"
    // in base 10 gives 233, ending at the ';'. No digit at At, or a value past 0x10FFFF, gives
    // nothing.
    char32_t Value = 0;
    qsizetype End = At;
    while (End < Text.size() && End - At < Max) {
        const int Digit = HexDigit(Text[End]);
        if (Digit < 0 || Digit >= Base)
            break;
        Value = Value * static_cast<char32_t>(Base) + static_cast<char32_t>(Digit);
        ++End;
    }
    if (End == At || Value > 0x10FFFF)
        return std::nullopt;
    return std::pair{Value, End};
}

// A character written as an HTML entity (the ';' may be missing), a \uXXXX escape or a
// backslash before punctuation: its code point and where it ends.
std::optional<std::pair<char32_t, qsizetype>> EscapeAt(QByteArrayView Text, qsizetype At) {
    if (At + 1 >= Text.size())
        return std::nullopt;
    if (Text[At] == '\\') {
        if (Text[At + 1] == 'u' || Text[At + 1] == 'U')
            if (const auto Number = NumberAt(Text, At + 2, 16, 4);
                Number && Number->second == At + 6)
                return Number;
        if (IsAsciiPunctuation(Text[At + 1]))
            return std::pair{static_cast<char32_t>(Text[At + 1]), At + 2};
        return std::nullopt;
    }
    if (Text[At] != '&')
        return std::nullopt;
    std::optional<std::pair<char32_t, qsizetype>> Found;
    if (Text[At + 1] == '#') {
        const bool Hex = At + 2 < Text.size() && (Text[At + 2] == 'x' || Text[At + 2] == 'X');
        Found = NumberAt(Text, At + (Hex ? 3 : 2), Hex ? 16 : 10, 8);
    } else {
        for (const auto& Entity : NamedEntities) {
            const QByteArrayView Name(Entity.Name);
            if (Text.sliced(At + 1).startsWith(Name)) {
                Found = std::pair{Entity.CodePoint, At + 1 + Name.size()};
                break;
            }
        }
    }
    if (Found && Found->second < Text.size() && Text[Found->second] == ';')
        ++Found->second;
    return Found;
}

// Every end of Seq matched from At, each byte as itself or as %XX in either case.
void MatchBytes(QByteArrayView Text, qsizetype At, QByteArrayView Seq,
                std::vector<qsizetype>& Ends) {
    // Each byte of Seq may match literally or as a %XX escape, and both branches are tried, so one
    // start can give several ends, duplicates included. Example: Seq "@" on "%40" ends three bytes
    // on. The recursion is as deep as Seq is long, which is one character's byte form.
    if (Seq.isEmpty()) {
        Ends.push_back(At);
        return;
    }
    if (At >= Text.size())
        return;
    if (Text[At] == Seq[0])
        MatchBytes(Text, At + 1, Seq.sliced(1), Ends);
    if (Text[At] == '%' && At + 2 < Text.size()) {
        const int High = HexDigit(Text[At + 1]);
        const int Low = HexDigit(Text[At + 2]);
        if (High >= 0 && Low >= 0 && (High * 16 + Low) == static_cast<unsigned char>(Seq[0]))
            MatchBytes(Text, At + 3, Seq.sliced(1), Ends);
    }
}

TRedactor::TCharForms FormsOf(char32_t CodePoint) {
    TRedactor::TCharForms Forms;
    // Example: U+0161 gives itself and U+0160, each as UTF-8 and, both being Windows-1250 text,
    // also as their Windows-1250 form. A space also matches U+00A0 and "+", the way form encoding
    // writes it. CodePoints keeps the variants so that an escape of any of them counts.
    std::vector<char32_t> Variants{CodePoint, QChar::toLower(CodePoint), QChar::toUpper(CodePoint)};
    if (CodePoint == U' ')
        Variants.push_back(0xA0);
    std::sort(Variants.begin(), Variants.end());
    Variants.erase(std::unique(Variants.begin(), Variants.end()), Variants.end());
    for (const char32_t Variant : Variants) {
        const QString Text = QString::fromUcs4(&Variant, 1);
        Forms.Bytes.push_back(Text.toUtf8());
        if (IsCp1250Text(Text))
            Forms.Bytes.push_back(ToCp1250(Text));
        Forms.CodePoints.push_back(Variant);
    }
    if (CodePoint == U' ')
        Forms.Bytes.emplace_back("+");
    std::sort(Forms.Bytes.begin(), Forms.Bytes.end());
    Forms.Bytes.erase(std::unique(Forms.Bytes.begin(), Forms.Bytes.end()), Forms.Bytes.end());
    return Forms;
}

// The furthest end of Value matched from At, or -1.
qsizetype MatchValue(const TRedactor::TValue& Value, QByteArrayView Text, qsizetype At) {
    // Current holds every position reachable after the characters matched so far. Each character
    // advances each position by any of its byte forms, or by one escape of any of its code points.
    // Example: value "ab" on "A%62" goes {0} → {1} → {4} and returns 4. A character with no way
    // forward gives -1; otherwise the largest end is returned, as Current is sorted.
    std::vector<qsizetype> Current{At};
    std::vector<qsizetype> Next;
    for (const auto& Char : Value.Chars) {
        Next.clear();
        for (const qsizetype From : Current) {
            for (const QByteArray& Bytes : Char.Bytes)
                MatchBytes(Text, From, Bytes, Next);
            if (const auto Escape = EscapeAt(Text, From);
                Escape && std::find(Char.CodePoints.begin(), Char.CodePoints.end(),
                                    Escape->first) != Char.CodePoints.end())
                Next.push_back(Escape->second);
        }
        if (Next.empty())
            return -1;
        std::sort(Next.begin(), Next.end());
        Next.erase(std::unique(Next.begin(), Next.end()), Next.end());
        std::swap(Current, Next);
    }
    return Current.back();
}

// Bytes as one character each, so that the patterns work on pages of either encoding and the
// bytes come back unchanged.
QString Chars(QByteArrayView Bytes) {
    // Latin-1 maps each byte to one code unit and back, so toLatin1 in RedactPatterns returns the
    // untouched bytes unchanged. The replacements are built from captured text and Latin-1 marks.
    return QString::fromLatin1(Bytes);
}

QString ReplaceEach(const QString& Text, const QRegularExpression& Pattern,
                    const std::function<QString(const QRegularExpressionMatch&)>& With) {
    // Text between matches is copied as it is, and each match is replaced by With's result. With
    // may itself call ReplaceEach on the match, as the Cookie line replacement does.
    QString Out;
    qsizetype Done = 0;
    auto Matches = Pattern.globalMatch(Text);
    while (Matches.hasNext()) {
        const auto Match = Matches.next();
        Out += QStringView(Text).sliced(Done, Match.capturedStart() - Done);
        Out += With(Match);
        Done = Match.capturedEnd();
    }
    Out += QStringView(Text).sliced(Done);
    return Out;
}

const QRegularExpression& SetCookiePattern() {
    // The optional "> " or "< " lets this match Marked head lines as well as raw ones. Group 1
    // keeps everything up to the name and '='; group 2 is the value up to ';', so attributes after
    // it stay.
    static const QRegularExpression Pattern(
        QStringLiteral(R"((?im)^((?:[<>] )?set-cookie2?[ \t]*:[ \t]*[^=;\r\n]*=)([^;\r\n]*))"));
    return Pattern;
}
const QRegularExpression& CookieLinePattern() {
    // Group 2 is the whole Cookie header value, whose name=value pairs CookiePairPattern then
    // splits.
    static const QRegularExpression Pattern(
        QStringLiteral(R"((?im)^((?:[<>] )?cookie[ \t]*:)([^\r\n]*))"));
    return Pattern;
}
const QRegularExpression& CookiePairPattern() {
    static const QRegularExpression Pattern(QStringLiteral(R"(([^=;\s]+)=([^;]*))"));
    return Pattern;
}
const QRegularExpression& InputPattern() {
    static const QRegularExpression Pattern(QStringLiteral(R"((?i)<input\b[^>]*>)"));
    return Pattern;
}
const QRegularExpression& HiddenPattern() {
    static const QRegularExpression Pattern(QStringLiteral(R"((?i)\btype\s*=\s*["']?hidden\b)"));
    return Pattern;
}
const QRegularExpression& ValuePattern() {
    // Group 2 keeps the quotes of a quoted value; HideValue and HiddenFieldValues deal with them.
    static const QRegularExpression Pattern(
        QStringLiteral(R"((?i)(\bvalue\s*=\s*)("[^"]*"|'[^']*'|[^\s>"']+))"));
    return Pattern;
}
const QRegularExpression& SessionPattern() {
    static const QRegularExpression Pattern(QStringLiteral(
        R"((?i)\b([a-z0-9_.-]*(?:sess|sid|token|csrf|xsrf)[a-z0-9_.-]*)=(?!<)([^&\s"'<>;#]+))"));
    return Pattern;
}
const QRegularExpression& EMailPattern() {
    static const QRegularExpression Pattern(QStringLiteral(
        R"((?:[A-Za-z0-9._%+-]|<(?:ACCOUNT|NAME|PASSWORD|SESSION|COOKIE)>)+)"
        R"((?:@|%40|&#0*64;?|&#[xX]0*40;?|&commat;)(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,})"));
    return Pattern;
}
const QRegularExpression& IPv4Pattern() {
    static const QRegularExpression Pattern(
        QStringLiteral(R"((?<![0-9.])(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\.){3})"
                       R"((?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(?![0-9]|\.[0-9]))"));
    return Pattern;
}

QString Mark(const char* Text) {
    return QString::fromLatin1(Text);
}

QString HideValue(const QRegularExpressionMatch& Match) {
    const QString Value = Match.captured(2);
    // The opening quote is kept and repeated after the mark, so value="x" and value='x' keep their
    // quote style and an unquoted value gets none.
    const QString Quote =
        Value.startsWith(u'"') || Value.startsWith(u'\'') ? Value.left(1) : QString();
    return Match.captured(1) + Quote + Mark(SessionMark) + Quote;
}

QString DecodeEntities(const QString& Text) {
    // Only entities starting with '&' are decoded here; a backslash escape is left as written.
    const QByteArray Bytes = Text.toUtf8();
    QByteArray Out;
    for (qsizetype At = 0; At < Bytes.size();) {
        if (const auto Escape = Bytes[At] == '&' ? EscapeAt(Bytes, At) : std::nullopt) {
            Out += QString::fromUcs4(&Escape->first, 1).toUtf8();
            At = Escape->second;
        } else {
            Out += Bytes[At++];
        }
    }
    return QString::fromUtf8(Out);
}

// The first text after Label, past any tags: the value of a table's next cell, or the rest of
// an element's text. Decoded from Windows-1250.
QString FirstTextAfter(QByteArrayView Page, QStringView Label) {
    // The label is looked for as Windows-1250 bytes, and only its first occurrence is used.
    // Example: "Ime:</td>\n<td><b>Xyz</b>" gives "Xyz". A tag with no closing '>' gives an empty
    // result; the text stops at '<' or a line end.
    const QByteArray Needle = ToCp1250(Label);
    const qsizetype Found = Page.indexOf(Needle);
    if (Found < 0)
        return {};
    qsizetype At = Found + Needle.size();
    for (;;) {
        while (At < Page.size() &&
               (Page[At] == ' ' || Page[At] == '\t' || Page[At] == '\r' || Page[At] == '\n'))
            ++At;
        if (At >= Page.size() || Page[At] != '<')
            break;
        const qsizetype Close = Page.indexOf('>', At);
        if (Close < 0)
            return {};
        At = Close + 1;
    }
    qsizetype End = At;
    while (End < Page.size() && Page[End] != '<' && Page[End] != '\r' && Page[End] != '\n')
        ++End;
    return FromCp1250(Page.sliced(At, End - At));
}

void AddLong(QStringList& Out, const QString& Value) {
    // Used by the extractors, which drop shorter values and duplicates; Add itself has no length
    // limit.
    if (Value.size() >= MinLearnedLength && !Out.contains(Value))
        Out << Value;
}

} // namespace

void TRedactor::Add(const QString& Value, const char* Mark) {
    // A value of only whitespace is ignored, so a field that was not found adds nothing; any other
    // value is kept untrimmed.
    if (Value.trimmed().isEmpty())
        return;
    TValue Known;
    Known.Mark = Mark;
    for (const char32_t CodePoint : Value.toUcs4())
        Known.Chars.push_back(FormsOf(CodePoint));
    // Only the first character's byte forms open a match, plus '%', '&' and '\\', since any value
    // may begin with an escape. Redact passes over every other byte without trying the values.
    for (const QByteArray& Bytes : Known.Chars.front().Bytes)
        MayStart[static_cast<unsigned char>(Bytes.front())] = true;
    MayStart[static_cast<unsigned char>('%')] = true;
    MayStart[static_cast<unsigned char>('&')] = true;
    MayStart[static_cast<unsigned char>('\\')] = true;
    Values.push_back(std::move(Known));
}

qsizetype TRedactor::LongestMatch(QByteArrayView Text, qsizetype At,
                                  const QByteArray*& Mark) const {
    // Mark is set only when a value ends further on than the best so far, so on equal ends the
    // earliest added value's mark stands. When none matches, Mark is left untouched.
    qsizetype Best = -1;
    for (const TValue& Value : Values) {
        const qsizetype End = MatchValue(Value, Text, At);
        if (End > Best) {
            Best = End;
            Mark = &Value.Mark;
        }
    }
    return Best;
}

QByteArray TRedactor::Redact(QByteArrayView Bytes) const {
    QByteArray Out;
    Out.reserve(Bytes.size());
    for (qsizetype At = 0; At < Bytes.size();) {
        const QByteArray* Mark = nullptr;
        if (MayStart[static_cast<unsigned char>(Bytes[At])]) {
            // End > At makes sure the walk moves on. The whole matched span, escapes and all,
            // becomes one mark.
            if (const qsizetype End = LongestMatch(Bytes, At, Mark); End > At) {
                Out += *Mark;
                At = End;
                continue;
            }
        }
        Out += Bytes[At++];
    }
    // The patterns run over the output with the learned values already marked.
    return RedactPatterns(Out);
}

QByteArray RedactPatterns(QByteArrayView Bytes) {
    // The replacements run in order: Set-Cookie values, Cookie pairs, hidden input values, session
    // parameters, e-mail addresses, then IPv4 addresses.
    QString Text = Chars(Bytes);
    Text = ReplaceEach(Text, SetCookiePattern(), [](const QRegularExpressionMatch& M) {
        return M.captured(1) + Mark(CookieMark);
    });
    Text = ReplaceEach(Text, CookieLinePattern(), [](const QRegularExpressionMatch& M) {
        return M.captured(1) +
               ReplaceEach(M.captured(2), CookiePairPattern(), [](const auto& Pair) {
                   return Pair.captured(1) + QLatin1Char('=') + Mark(CookieMark);
               });
    });
    Text = ReplaceEach(Text, InputPattern(), [](const QRegularExpressionMatch& M) {
        const QString Tag = M.captured(0);
        return HiddenPattern().match(Tag).hasMatch() ? ReplaceEach(Tag, ValuePattern(), HideValue)
                                                     : Tag;
    });
    Text = ReplaceEach(Text, SessionPattern(), [](const QRegularExpressionMatch& M) {
        return M.captured(1) + QLatin1Char('=') + Mark(SessionMark);
    });
    Text.replace(EMailPattern(), Mark(EMailMark));
    Text.replace(IPv4Pattern(), Mark(IPMark));
    return Text.toLatin1();
}

QStringList PersonNames(QByteArrayView Page) {
    static const std::array Labels{u"Ime i prezime:", u"Ime:",     u"Prezime:",
                                   u"Pretplatnik:",   u"Vlasnik:", u"Kontakt osoba:"};
    QStringList Out;
    for (const char16_t* Label : Labels) {
        // Example: the text "Xxx Yy-Zzzz" after a label gives the full name plus "Xxx" and "Zzzz";
        // "Yy" is under three characters. First, anything from "::" on is cut, entities are
        // decoded and whitespace is collapsed. The full name is kept whatever its length.
        const QString Name = DecodeEntities(FirstTextAfter(Page, Label))
                                 .section(QStringLiteral("::"), 0, 0)
                                 .simplified();
        if (Name.isEmpty())
            continue;
        Out << Name;
        // A part alone (the surname in a greeting) is found too; short ones would take words.
        for (const QString& Part :
             Name.split(QRegularExpression(QStringLiteral(R"([\s-]+)")), Qt::SkipEmptyParts))
            if (Part.size() >= 3 && !Out.contains(Part))
                Out << Part;
    }
    return Out;
}

QStringList CookieValues(QByteArrayView Head) {
    QStringList Out;
    const QString Text = Chars(Head);
    // Values are trimmed and kept only from eight characters. The regexes are the ones
    // RedactPatterns uses, so what is learned lines up with what is replaced there.
    for (const auto& M : SetCookiePattern().globalMatch(Text))
        AddLong(Out, M.captured(2).trimmed());
    for (const auto& Line : CookieLinePattern().globalMatch(Text))
        for (const auto& Pair : CookiePairPattern().globalMatch(Line.captured(2)))
            AddLong(Out, Pair.captured(2).trimmed());
    return Out;
}

QStringList HiddenFieldValues(QByteArrayView Page) {
    QStringList Out;
    for (const auto& Input : InputPattern().globalMatch(Chars(Page))) {
        const QString Tag = Input.captured(0);
        if (!HiddenPattern().match(Tag).hasMatch())
            continue;
        if (const auto Value = ValuePattern().match(Tag); Value.hasMatch()) {
            // The quotes ValuePattern keeps are stripped. The bytes are read as Windows-1250 and
            // entities decoded, so the value's plain text is learned, and Add then matches its
            // other encodings.
            QString Text = Value.captured(2);
            if (Text.startsWith(u'"') || Text.startsWith(u'\''))
                Text = Text.mid(1, Text.size() - 2);
            AddLong(Out, DecodeEntities(FromCp1250(Text.toLatin1())));
        }
    }
    return Out;
}

QStringList SessionParameterValues(QByteArrayView Text) {
    QStringList Out;
    // The value is learned as written, percent escapes included.
    for (const auto& M : SessionPattern().globalMatch(Chars(Text)))
        AddLong(Out, M.captured(2));
    return Out;
}

} // namespace Capture

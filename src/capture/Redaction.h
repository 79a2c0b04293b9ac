#pragma once
// What a report for support must not carry: the account's own values (known from the check)
// in whatever form a page or an address may hold them, and what patterns give away (e-mail
// and IPv4 addresses, cookie values, hidden form fields, session parameters). Pure: bytes in,
// bytes out; the bytes may be Windows-1250 or UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace Capture {

inline constexpr char AccountMark[] = "<ACCOUNT>";
inline constexpr char PasswordMark[] = "<PASSWORD>";
inline constexpr char EMailMark[] = "<EMAIL>";
inline constexpr char IPMark[] = "<IP>";
inline constexpr char ConnectionStartMark[] = "<CONNECTION-START>";
inline constexpr char NameMark[] = "<NAME>";
inline constexpr char CookieMark[] = "<COOKIE>";
inline constexpr char SessionMark[] = "<SESSION>";

class TRedactor {
public:
    // Value is found as UTF-8 or Windows-1250, in any letter case, each character possibly
    // percent-encoded (byte by byte), an HTML entity (named or numeric), a \uXXXX escape, or
    // for a blank a '+' or a no-break space. Blank values are ignored.
    void Add(const QString& Value, const char* Mark);
    // The known values (the longest match first), then the patterns.
    QByteArray Redact(QByteArrayView Bytes) const;

    struct TCharForms {
        std::vector<QByteArray> Bytes; // each byte may also come as %XX
        std::vector<char32_t> CodePoints;
    };
    struct TValue {
        std::vector<TCharForms> Chars;
        QByteArray Mark;
    };

private:
    qsizetype LongestMatch(QByteArrayView Text, qsizetype At, const QByteArray*& Mark) const;

    std::vector<TValue> Values;
    bool MayStart[256] = {};
};

// The patterns alone: Set-Cookie and Cookie values, hidden fields' values, session-like
// parameters, e-mail and IPv4 addresses.
QByteArray RedactPatterns(QByteArrayView Bytes);

// Values worth redacting everywhere that a page or header gives away: a person's name after
// the labels a user page names one with, cookie values, hidden fields' values and session
// parameters' values (the last three only when long enough to be unmistakable).
QStringList PersonNames(QByteArrayView Page);
QStringList CookieValues(QByteArrayView Head);
QStringList HiddenFieldValues(QByteArrayView Page);
QStringList SessionParameterValues(QByteArrayView Text);

} // namespace Capture

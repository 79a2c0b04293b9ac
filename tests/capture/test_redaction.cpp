/*
 * Tests the capture redaction. A TRedactor built from known values swaps each value for a fixed
 * mark in every written form of it, longest value first, and never searches its own marks again.
 * RedactPatterns catches cookies, hidden form values, session parameters, mail and IPv4 addresses
 * that no known value named. The page helpers pull names, hidden values, session parameters and
 * cookies out of captured bytes so they can be added as known values. Known values are matched
 * before patterns, so a value that holds a pattern disappears whole.
 */
#include <gtest/gtest.h>

#include "Cp1250.h"
#include "PortalScenarios.h"
#include "Redaction.h"

namespace {

using namespace Capture;

const QString Password = QStringLiteral("pw!Šđ<&>\"x");

// The e-mail value contains the account value, so the two together show which match wins when one
// value lies inside another.
TRedactor Known() {
    TRedactor R;
    R.Add(Password, PasswordMark);
    R.Add(QStringLiteral("zzacctqq"), AccountMark);
    R.Add(QStringLiteral("zzacctqq@example.org"), EMailMark);
    R.Add(QStringLiteral("Čqqđević Šqq"), NameMark);
    return R;
}

TEST(Redaction, AKnownValueGoesInEveryFormItIsWrittenIn) {
    const TRedactor R = Known();
    // The password mixes characters that HTML escapes with non-ASCII letters, so EncodedForms
    // gives escaped and percent-encoded variants of it worth checking.
    for (const QString& Value : {Password, QStringLiteral("Čqqđević Šqq")}) {
        const QByteArray Mark = Value == Password ? PasswordMark : NameMark;
        // Each form sits between table cells to show that only the value is replaced and the bytes
        // around it stay as they were.
        for (const QByteArray& Form : EncodedForms(Value))
            EXPECT_EQ(R.Redact("<td>" + Form + "</td>"), "<td>" + Mark + "</td>") << Form.data();
    }
    // Another letter case, a '+' or a no-break space for the blank, bytes encoded one by one
    // in a mix of ways.
    EXPECT_EQ(R.Redact("u=ZZACCTQQ&n=%C4%8Cqq%C4%91evi%C4%87+%C5%A0QQ"), "u=<ACCOUNT>&n=<NAME>");
    EXPECT_EQ(R.Redact("\xC8qq\xF0"
                       "evi&#263;&nbsp;&Scaron;qq"),
              "<NAME>");
    // The name in upper case and in single-byte windows-1250 must still match the value added in
    // mixed case.
    EXPECT_EQ(R.Redact(ToCp1250(QStringLiteral("ČQQĐEVIĆ ŠQQ"))), "<NAME>");
}

TEST(Redaction, TheLongestKnownValueWinsAndMarksAreNotSearchedAgain) {
    // Matching the shorter account first would leave a mark followed by the rest of the address;
    // taking the longest value first gives one EMAIL mark.
    EXPECT_EQ(Known().Redact("mail zzacctqq@example.org, user zzacctqq"),
              "mail <EMAIL>, user <ACCOUNT>");
    TRedactor R;
    R.Add(QStringLiteral("ACC"), AccountMark);
    R.Add(QStringLiteral("x"), PasswordMark);
    // The mark <ACCOUNT> itself contains "ACC", which matches whatever the letter case. Searching
    // the output again would nest a second mark inside the first.
    EXPECT_EQ(R.Redact("acc x"), "<ACCOUNT> <PASSWORD>");
}

TEST(Redaction, PatternsTakeWhatNoValueNamed) {
    struct Case {
        const char* In;
        const char* Out;
    };
    // The last three cases must come out unchanged: five-part numbers, version strings, an octet
    // above 255, dates, times and a tab-separated listing are not addresses.
    const Case Cases[] = {
        {"Set-Cookie: PHPSESSID=abc123; path=/; HttpOnly\r\n",
         "Set-Cookie: PHPSESSID=<COOKIE>; path=/; HttpOnly\r\n"},
        {"> Cookie: a=1; b=two\n", "> Cookie: a=<COOKIE>; b=<COOKIE>\n"},
        {"Cookie: a=1; b=two\n", "Cookie: a=<COOKIE>; b=<COOKIE>\n"},
        {"<input type=hidden name=t value=\"x y\">",
         "<input type=hidden name=t value=\"<SESSION>\">"},
        {"<INPUT value=abc TYPE='hidden'>", "<INPUT value=<SESSION> TYPE='hidden'>"},
        {"<input name=q value=\"keep\">", "<input name=q value=\"keep\">"},
        {"a.php?PHPSESSID=abcdef&y=1;jsessionid=Q1",
         "a.php?PHPSESSID=<SESSION>&y=1;jsessionid=<SESSION>"},
        {"csrf_token=9f8e7d", "csrf_token=<SESSION>"},
        {"pi\x9Aite na a.b-c@mail.example.hr.", "pi\x9Aite na <EMAIL>."},
        {"m.php?mail=a.b%40c.hr&x=1", "m.php?mail=<EMAIL>&x=1"},
        {"in 192.168.1.20. and 10.0.0.1:80", "in <IP>. and <IP>:80"},
        {"1.2.3.4.5 v1.2.3 256.1.1.1 01.05.2026 08:15",
         "1.2.3.4.5 v1.2.3 256.1.1.1 01.05.2026 08:15"},
        {"Po\xE8"
         "etak\tKraj\tDolazno\r\n1\t2\t3.5\r\n",
         "Po\xE8"
         "etak\tKraj\tDolazno\r\n1\t2\t3.5\r\n"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RedactPatterns(C.In), QByteArray(C.Out)) << C.In;
}

TEST(Redaction, AValueInsideAPatternIsGoneWhole) {
    // The known password first: an address pattern inside it must not leave pieces behind.
    TRedactor R;
    R.Add(QStringLiteral("pw1.2.3.4x"), PasswordMark);
    // The password contains an address-shaped run, so it is replaced whole before the IP pattern
    // runs. The free-standing address is then left to the pattern.
    EXPECT_EQ(R.Redact("p=pw1.2.3.4x ip 1.2.3.4"), "p=<PASSWORD> ip <IP>");
    // An unknown address of the known account: all of it is an address.
    EXPECT_EQ(Known().Redact("zzacctqq@drugi.hr"), "<EMAIL>");
}

TEST(Redaction, WhatThePagesGiveAwayIsLearned) {
    const QByteArray Page = "<table><tr><td>Ime i prezime:</td><td>&#381;ana "
                            "Kova\xE8i\xE6-Horvat</td></tr></table>"
                            "<input type=hidden name=s value=\"tok-1234567890\">"
                            "<input type=hidden name=k value=\"1\">"
                            "<a href=\"x.php?sid=abcdefghij&amp;n=1\">";
    // The name is read from the cell after its label, with the character reference and single-byte
    // letters decoded. It is returned whole and then split at the blank and the hyphen.
    EXPECT_EQ(PersonNames(Page),
              (QStringList{QStringLiteral("Žana Kovačić-Horvat"), QStringLiteral("Žana"),
                           QStringLiteral("Kovačić"), QStringLiteral("Horvat")}));
    // Only the long hidden value is learned; the one-character value "1" is left out.
    EXPECT_EQ(HiddenFieldValues(Page), QStringList{QStringLiteral("tok-1234567890")});
    // The session value is taken from the link even though the query is written with "&amp;".
    EXPECT_EQ(SessionParameterValues(Page), QStringList{QStringLiteral("abcdefghij")});
    // Only the two long cookie values are learned; the short values "s1" and "2" are not.
    EXPECT_EQ(
        CookieValues("Set-Cookie: S=0123456789abcdef; Path=/\r\nSet-Cookie: t=s1\r\n"
                     "Cookie: A=fedcba9876543210; B=2\r\n"),
        (QStringList{QStringLiteral("0123456789abcdef"), QStringLiteral("fedcba9876543210")}));
    // A cell under another label gives no name.
    EXPECT_TRUE(PersonNames("<tr><td>Tip korisnika:</td><td>ADSL</td></tr>").isEmpty());
}

} // namespace

// The tray of several accounts: which account the gauge shows, a shared tooltip that keeps a
// line and a share for every account within the tray's length, and an account's own icon
// whose tooltip keeps the time of its check whole.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AccountsTray.h"

namespace {

using Views::TTipLine;

constexpr qsizetype TipLength = 63;
constexpr qsizetype DemoTipLength = TipLength - 7; // after "[Demo] "

TEST(AccountsTray, TheGaugeShowsTheAccountNearestItsLimit) {
    const auto None = std::optional<double>{};
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<std::optional<double>> Shares;
        std::size_t Expected;
    };
    for (const Case& C : {Case{{40.0, 93.0, 12.0}, 1}, Case{{None, 20.0}, 1}, Case{{None, None}, 0},
                          Case{{130.0, 129.9}, 0}, Case{{NaN, 5.0}, 1}, Case{{5.0, NaN}, 0},
                          // A tie goes to the first, as kavrilo-check --status --all --waybar.
                          Case{{72.6, 72.6}, 0}, Case{{10.0, 72.6, 72.6}, 1}})
        EXPECT_EQ(Views::NearestLimit(C.Shares), C.Expected);
}

TEST(AccountsTray, AnAccountsLineSaysItsShareItsErrorOrItsMessage) {
    TThreadResult Result;
    Result.DownloadBytes = 3713.0 * 1048576;
    Figures::TMonthFigures Month;
    Month.SharePercent = 72.6;
    const QLocale Croatian(QLocale::Croatian, QLocale::Croatia);
    const auto Text = [&](const QString& Name, const QString& Message, bool Stopped) {
        const TTipLine L = Views::AccountTipLine(Name, Result, Message, Month, Stopped, Croatian);
        return L.Account + "|" + L.State + "|" + L.Detail + (L.Failed ? "|!" : "");
    };
    EXPECT_EQ(Text("demo.korisnik", {}, false), QString::fromUtf8("demo.korisnik|72 %|3.713 MB"));
    EXPECT_EQ(Text("ana", "Nema podataka.", true), "ana|Nema podataka.|");
    Month.SharePercent.reset();
    EXPECT_EQ(Text("ana", {}, false), QString::fromUtf8("ana|3.713 MB|"));
    Result.ErrorText = QStringLiteral("Pogrešna lozinka.");
    EXPECT_EQ(Text("ana", {}, false), QString::fromUtf8("ana|greška|Pogrešna lozinka.|!"));
    EXPECT_EQ(Text("ana", {}, true),
              QString::fromUtf8("ana|provjere zaustavljene|Pogrešna lozinka.|!"));
}

// What goes first is an error's text, then every line's traffic, then the names are
// shortened alike, and the shares stay: three and four accounts, short and e-mail names, the
// program's length and the demonstration's shorter one.
TEST(AccountsTray, EveryAccountKeepsItsShareWithinTheLength) {
    const TTipLine Ivan{"ivan.horvat@example.com", "93 %", "960 MB"};
    const TTipLine Ana{"ana.horvat@example.com", "12 %", "120 MB"};
    const TTipLine Marko{"marko.horvat@example.com", "100 %", "1.234 MB"};
    const TTipLine Pero{"pero", "40 %", "410 MB"};
    const TTipLine Refused{"ana", QString::fromUtf8("provjere zaustavljene"),
                           QStringLiteral("Pogrešna lozinka."), true};
    const TTipLine Korisnik{"demo.korisnik", "72 %", "3.713 MB"};
    const TTipLine Vikendica{"demo.vikendica", "25 %", "257 MB"};
    const TTipLine Running{"demo.vikendica", QStringLiteral("Prijavljujem se na portal..."), {}};
    struct Case {
        const char* Name;
        std::vector<TTipLine> Lines;
        qsizetype Length;
        const char* Expected; // lines joined by '|'
    };
    const Case Cases[] = {
        {"two whole",
         {Korisnik, Vikendica},
         TipLength,
         "demo.korisnik: 72 % · 3.713 MB|demo.vikendica: 25 % · 257 MB"},
        {"every line's traffic goes together",
         {Korisnik, Vikendica},
         DemoTipLength,
         "demo.korisnik: 72 %|demo.vikendica: 25 %"},
        {"an error's text before a share's traffic",
         {Korisnik, Refused},
         TipLength,
         "demo.korisnik: 72 % · 3.713 MB|ana: provjere zaustavljene"},
        {"three e-mail names",
         {Ivan, Ana, Marko},
         TipLength,
         "ivan.horvat@…: 93 %|ana.horvat@e…: 12 %|marko.horvat@…: 100 %"},
        {"three e-mail names, demonstration",
         {Ivan, Ana, Marko},
         DemoTipLength,
         "ivan.horva…: 93 %|ana.horvat…: 12 %|marko.horv…: 100 %"},
        {"four, a short name whole",
         {Ivan, Ana, Marko, Pero},
         TipLength,
         "ivan.hor…: 93 %|ana.horv…: 12 %|marko.hor…: 100 %|pero: 40 %"},
        {"four, demonstration",
         {Ivan, Ana, Marko, Pero},
         DemoTipLength,
         "ivan.h…: 93 %|ana.ho…: 12 %|marko.…: 100 %|pero: 40 %"},
        {"four with a stopped one",
         {Ivan, Marko, Refused, Pero},
         TipLength,
         "iva…: 93 %|mar…: 100 %|ana: provjere zaustavljene|pero: 40 %"},
        {"a message gives way once the names are short",
         {Ivan, Marko, Running, Pero},
         DemoTipLength,
         "iva…: 93 %|mar…: 100 %|dem…: Prijavljujem…|pero: 40 %"},
    };
    for (const Case& C : Cases) {
        const QString Tip = Views::AccountsTooltip(C.Lines, C.Length);
        EXPECT_EQ(Tip, QString::fromUtf8(C.Expected).replace('|', "\r\n"))
            << C.Name << ": " << QString(Tip).replace("\r\n", "|").toStdString();
        EXPECT_LE(Tip.size(), C.Length) << C.Name;
    }
    EXPECT_EQ(Views::AccountsTooltip({}, TipLength), "");
}

// Names that begin alike keep their ends too, so that the lines still tell them apart.
TEST(AccountsTray, NamesThatWouldReadAlikeKeepTheirEnds) {
    const std::vector<TTipLine> Lines{{"ivan.horvat@t-com.hr", "93 %", {}},
                                      {"ivan.horvat@gmail.com", "12 %", {}},
                                      {"ivan.horvat@iskon.hr", "40 %", {}},
                                      {"ana", "1 %", {}}};
    EXPECT_EQ(Views::AccountsTooltip(Lines, TipLength).toStdString(),
              QString::fromUtf8("ivan.…m.hr: 93 %\r\nivan.horva…: 12 %\r\nivan.…n.hr: 40 %\r\n"
                                "ana: 1 %")
                  .toStdString());
}

// A text of exactly the allowed length fits: the whole lines, or the shares alone, are kept
// as they are rather than shortened a step further.
TEST(AccountsTray, ATooltipOfExactlyTheLengthIsKeptWhole) {
    const std::vector<TTipLine> Three{{"ivan", "93 %", "960 MB"},
                                      {"ana", "12 %", "120 MB"},
                                      {"ana.2", QString::fromUtf8("greška"), {}}};
    const QString Whole =
        QString::fromUtf8("ivan: 93 % · 960 MB\r\nana: 12 % · 120 MB\r\nana.2: greška");
    const QString Shares = QString::fromUtf8("ivan: 93 %\r\nana: 12 %\r\nana.2: greška");
    struct Case {
        qsizetype Length;
        QString Expected;
    };
    for (const Case& C :
         {Case{Whole.size(), Whole}, Case{Whole.size() - 1, Shares}, Case{Shares.size(), Shares}})
        EXPECT_EQ(Views::AccountsTooltip(Three, C.Length), C.Expected) << C.Length;
    EXPECT_LT(Views::AccountsTooltip(Three, Shares.size() - 1).size(), Shares.size());
}

// An icon of the account's own: the prefix, the name and the line breaks are counted, and
// the time of the check stays whole; a line that fits exactly is kept as it is.
TEST(AccountsTray, AnOwnIconKeepsTheTimeOfItsCheckWhole) {
    const QString Checked = QStringLiteral("Provjera: 18.12.2026 03:00:00");
    const QString Usual = QString::fromUtf8("Iskorišteno: 3.713,00 MB\r\n") + Checked;
    const TTipLine Mail{"ivan.horvat@example.com", "72 %", "3.713 MB"};
    const TTipLine Exact{"ivan.horvat@exa", "72 %", "3.713 MB"}; // 63 with the time
    const TTipLine Over{"ivan.horvat@exam", "72 %", "3.713 MB"};
    struct Case {
        TTipLine Line;
        QString Usual;
        qsizetype Length;
        QString Expected;
    };
    for (const Case& C : {
             Case{Mail, Usual, TipLength,
                  QString::fromUtf8("ivan.horvat@example.com: 72 %\r\n") + Checked},
             Case{Mail, Usual, DemoTipLength,
                  QString::fromUtf8("ivan.horvat@exampl…: 72 %\r\n") + Checked},
             Case{Exact, Usual, TipLength,
                  QString::fromUtf8("ivan.horvat@exa: 72 % · 3.713 MB\r\n") + Checked},
             Case{Over, Usual, TipLength,
                  QString::fromUtf8("ivan.horvat@exam: 72 %\r\n") + Checked},
             Case{{"ana", QString::fromUtf8("greška"), "Pogrešna lozinka.", true},
                  Views::StoppedTooltip(QString::fromUtf8("Greška: Pogrešna lozinka.\r\n") +
                                        Checked),
                  DemoTipLength,
                  QString::fromUtf8("ana: greška · Pogrešna lozinka.\r\nProvjere zaustavljene.")},
             Case{{"ana", QStringLiteral("Nema podataka."), {}},
                  QStringLiteral("Nema podataka."),
                  TipLength,
                  QStringLiteral("ana: Nema podataka.")},
         }) {
        const QString Tip = Views::OwnIconTooltip(C.Line, C.Usual, C.Length);
        EXPECT_EQ(Tip, C.Expected) << C.Length << ": " << Tip.toStdString();
        EXPECT_LE(Tip.size(), C.Length);
    }
    EXPECT_EQ(Views::StoppedTooltip(Usual),
              QString::fromUtf8("Iskorišteno: 3.713,00 MB\r\nProvjere zaustavljene."));
}

} // namespace

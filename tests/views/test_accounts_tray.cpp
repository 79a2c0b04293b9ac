// The one tray icon of several accounts: which account the gauge shows, and a tooltip that
// keeps a line for every account within the tray's length.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AccountsTray.h"

namespace {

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

TEST(AccountsTray, EveryAccountKeepsALineWithinTheLength) {
    TThreadResult Result;
    Result.DownloadBytes = 3713.0 * 1048576;
    Figures::TMonthFigures Month;
    Month.SharePercent = 72.6;
    const QLocale Croatian(QLocale::Croatian, QLocale::Croatia);
    const QString Line =
        Views::AccountTipLine(QStringLiteral("demo.korisnik"), Result, {}, Month, Croatian);
    EXPECT_EQ(Line, QString::fromUtf8("demo.korisnik: 72 % · 3.713 MB"));
    Result.ErrorText = QStringLiteral("Pogrešna lozinka.");
    EXPECT_EQ(Views::AccountTipLine(QStringLiteral("ana"), Result, {}, Month), "ana: greška");
    EXPECT_EQ(Views::AccountTipLine(QStringLiteral("ana"), Result, QStringLiteral("Nema podataka."),
                                    Month),
              "ana: Nema podataka.");

    const QStringList Two{Line, QString::fromUtf8("demo.vikendica: 25 % · 257 MB")};
    struct Case {
        qsizetype Length;
        QString Expected;
    };
    for (const Case& C :
         {Case{63, Two.join("\r\n")},
          Case{56, QString::fromUtf8("demo.korisnik: 72 %\r\ndemo.vikendica: 25 %")},
          Case{30, QString::fromUtf8("demo.korisnik…\r\ndemo.vikendic…")}}) {
        const QString Tip = Views::AccountsTooltip(Two, C.Length);
        EXPECT_EQ(Tip, C.Expected) << C.Length;
        EXPECT_LE(Tip.size(), C.Length);
    }
    EXPECT_EQ(Views::AccountsTooltip({}, 63), "");
}

// A text of exactly the allowed length fits: the whole lines, or the shares alone, are kept
// as they are rather than shortened a step further.
TEST(AccountsTray, ATooltipOfExactlyTheLengthIsKeptWhole) {
    const QStringList Three{QString::fromUtf8("ivan: 93 % · 960 MB"),
                            QString::fromUtf8("ana: 12 % · 120 MB"),
                            QStringLiteral("ana.2: greška")};
    const QString Whole = Three.join("\r\n");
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

} // namespace

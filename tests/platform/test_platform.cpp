/*
 * Tests the locale and encoding helpers: CP1250 conversion in both directions, FormatFloat
 * patterns, and the day-count TDateTime with its conversion, formatting and current time. Both
 * locales are built once and passed in explicitly, so no result depends on the machine's default
 * locale.
 */
#include <gtest/gtest.h>

#include "Cp1250.h"
#include "DateTime.h"
#include "NumberFormat.h"

namespace {

// Croatian writes '.' between thousands and ',' before decimals, and English the reverse, so each
// pattern case checks both separators.
const QLocale Croatian(QLocale::Croatian, QLocale::Croatia);
const QLocale English(QLocale::English, QLocale::UnitedStates);

TEST(Cp1250, CroatianLettersRoundTrip) {
    const QString Text = QString::fromUtf8("Korisničko ime: ČĆŽŠĐ čćžšđ €");
    const QByteArray Bytes = ToCp1250(Text);
    EXPECT_EQ(Bytes,
              QByteArray("Korisni\xe8ko ime: \xc8\xc6\x8e\x8a\xd0 \xe8\xe6\x9e\x9a\xf0 \x80"));
    EXPECT_EQ(FromCp1250(Bytes), Text);
}

TEST(Cp1250, EveryByteSurvivesRoundTrip) {
    QByteArray All;
    for (int b = 0; b < 256; ++b)
        All.append(static_cast<char>(b));
    // Whatever each of the 256 byte values decodes to must encode back to that same byte.
    EXPECT_EQ(ToCp1250(FromCp1250(All)), All);
}

TEST(Cp1250, UnmappableBecomesQuestionMark) {
    // A character outside the code page becomes a single '?', and its neighbours are kept.
    EXPECT_EQ(ToCp1250(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
}

struct FloatCase {
    const char* Pattern;
    double Value;
    const char* Croatian;
    const char* English;
};

TEST(FormatFloat, PatternsUnderBothLocales) {
    // Rounding goes half away from zero ("0" turns 2.5 into 3, "0.00" turns 1234.005 into
    // 1234,01). A negative value that rounds to zero shows no minus sign. With "0.##" trailing
    // zeros are dropped, while "0.0#" keeps one decimal.
    const FloatCase Cases[] = {
        {"#,###,##0.00", 0, "0,00", "0.00"},
        {"#,###,##0.00", 742.5, "742,50", "742.50"},
        {"#,###,##0.00", 1234567.891, "1.234.567,89", "1,234,567.89"},
        {"#,##0.00", 1536, "1.536,00", "1,536.00"},
        {"0.00", 1234.005, "1234,01", "1234.01"},
        {"0.00", 25, "25,00", "25.00"},
        {"0.00", -0.001, "0,00", "0.00"},
        {"0", 1610612736, "1610612736", "1610612736"},
        {"0", 2.5, "3", "3"},
        // Optional decimals: an axis's round figures without trailing zeros.
        {"#,##0.##", 11.25, "11,25", "11.25"},
        {"#,##0.##", 6.75, "6,75", "6.75"},
        {"#,##0.##", 2.5, "2,5", "2.5"},
        {"#,##0.##", 1024, "1.024", "1,024"},
        {"#,##0.##", 0.125, "0,13", "0.13"},
        {"#,##0.##", -0.001, "0", "0"},
        {"0.0#", 3, "3,0", "3.0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Pattern) + " " + std::to_string(C.Value));
        EXPECT_EQ(FormatFloat(C.Pattern, C.Value, Croatian).toStdString(), C.Croatian);
        EXPECT_EQ(FormatFloat(C.Pattern, C.Value, English).toStdString(), C.English);
    }
}

TEST(DateTime, EpochAndFractionOfDay) {
    // Day 0.0 is 30 December 1899 at midnight, and the time of day is the fraction: 1 January 1900
    // is 2 days on, and 18:00 adds 0.75, giving 2.75.
    EXPECT_DOUBLE_EQ(ToTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(ToTDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    const QDateTime Moment(QDate(2006, 3, 7), QTime(9, 5, 3));
    EXPECT_EQ(ToQDateTime(ToTDateTime(Moment)), Moment);
}

TEST(DateTime, Patterns) {
    const TDateTime Moment = ToTDateTime(QDateTime(QDate(2006, 3, 7), QTime(19, 5, 3)));
    // In these patterns "mm" is the month and "nn" the minutes. English gives the same digits,
    // because the pattern fixes the separators.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", Moment, Croatian), "07.03.2006 19:05:03");
    EXPECT_EQ(FormatDateTime("yyyymm", Moment, Croatian), "200603");
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", Moment, English), "07.03.2006");
}

TEST(DateTime, NowIsCloseToTheClock) {
    const TDateTime Before = ToTDateTime(QDateTime::currentDateTime());
    const TDateTime Value = Now();
    EXPECT_GE(Value, Before);
    // 1.0 / 86400 of a day is one second, the most Now may lead the reading taken just before it.
    EXPECT_LT(Value - Before, 1.0 / 86400);
}

} // namespace

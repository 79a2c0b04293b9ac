/*
 * Pins down the stored form of a pair of texts that EncodeDataPair writes and DecodeDataPair
 * reads. The tests rebuild every digit independently and check the lengths and the hex alphabet.
 * They round-trip over the key bytes and show that the random key and filler digits vary between
 * encodings. They also require any damaged form to decode to an empty pair.
 */
#include <gtest/gtest.h>

#include "DataPair.h"

#include <QRegularExpression>

#include <set>

namespace {

bool AllHex(const QString& Text) {
    static const QRegularExpression Hex(QStringLiteral("^[0-9A-F]*$"));
    return Hex.match(Text).hasMatch();
}

// e(i) as the stored form defines it, computed here independently of the encoder.
QString Group(int PlainCode, int i, int Key) {
    // Key characters repeat every ScrambleKey.size() positions; positions count from 1, hence i -
    // 1.
    const int KeyChar = static_cast<uchar>(ScrambleKey[(i - 1) % ScrambleKey.size()]);
    return QStringLiteral("%1")
        .arg(PlainCode ^ KeyChar ^ ScrambleMask ^ i ^ Key, 2, 16, QLatin1Char('0'))
        .toUpper();
}

TEST(DataPair, StoredFormBitForBit) {
    // "ab" / "c": L = 2, T = "a c b " with the password filled by a blank.
    const TDataPair Stored = EncodeDataPair({"ab", "c"}, 0x3C, 7, 14);
    // Key 0x3C is split: its high digit 3 opens First and its low digit C stands before Second's
    // last digit. The fillers 7 and 14 close First and Second as 7 and E. Groups 1 and 2 go into
    // First, groups 3 and 4 into Second.
    const QString Expected1 = QStringLiteral("3") + Group('a', 1, 0x3C) + Group('c', 2, 0x3C) + "7";
    const QString Expected2 = Group('b', 3, 0x3C) + Group(' ', 4, 0x3C) + "C" + "E";
    EXPECT_EQ(Stored.First, Expected1);
    EXPECT_EQ(Stored.Second, Expected2);
    EXPECT_EQ(DecodeDataPair(Stored), (TDataPair{"ab", "c"}));
}

TEST(DataPair, LengthsAndDigitsOfTheStoredForm) {
    const struct {
        TDataPair Plain;
        qsizetype StoredLength; // 2L + 2, or 0 for the empty pair
    } Cases[] = {
        {{"", ""}, 0},
        {{"abc", ""}, 8},
        {{"", "tajna"}, 12},
        {{"korisnik", "lozinka"}, 18},
        {{QString(127, 'x'), QString(127, 'y')}, 256},
    };
    // With L the length of the longer text, the halves hold 4L + 4 digits between them: 2L
    // two-digit groups, two key digits and two fillers. So korisnik (L = 8) gives 18 digits in
    // each half.
    for (const auto& C : Cases) {
        const TDataPair Stored = EncodeDataPair(C.Plain);
        EXPECT_EQ(Stored.First.size(), C.StoredLength) << C.Plain.First.toStdString();
        EXPECT_EQ(Stored.Second.size(), C.StoredLength) << C.Plain.First.toStdString();
        EXPECT_TRUE(AllHex(Stored.First) && AllHex(Stored.Second));
        EXPECT_EQ(DecodeDataPair(Stored), C.Plain);
    }
}

TEST(DataPair, RoundTripOverEveryKeyByteAndCroatianLetters) {
    const TDataPair Plain{QString::fromUtf8("Đurđa Čavić"), QString::fromUtf8("šifra€ž\"\\%")};
    // Each key byte from 1 to 254 is passed explicitly with the fillers fixed at 0 and 14, so only
    // the key varies between runs.
    for (int Key = 1; Key <= 254; ++Key)
        ASSERT_EQ(DecodeDataPair(EncodeDataPair(Plain, static_cast<std::uint8_t>(Key), 0, 14)),
                  Plain)
            << Key;
}

TEST(DataPair, RandomPartsChangeTheStoredTextsOnly) {
    const TDataPair Plain{"korisnik", "lozinka"};
    std::set<QString> Firsts;
    std::set<QChar> Fillers;
    for (int i = 0; i < 200; ++i) {
        const TDataPair Stored = EncodeDataPair(Plain);
        Firsts.insert(Stored.First);
        // Each half ends in a filler digit. Over 200 default encodings there must be more than 50
        // different Firsts and more than 10 different fillers, all decoding to the same pair.
        Fillers.insert(Stored.First.back());
        Fillers.insert(Stored.Second.back());
        ASSERT_EQ(DecodeDataPair(Stored), Plain);
    }
    EXPECT_GT(Firsts.size(), 50u);
    EXPECT_FALSE(Fillers.contains(QLatin1Char('F'))); // filler digits run 0 to E
    EXPECT_GT(Fillers.size(), 10u);
}

TEST(DataPair, EdgeBlanksAndControlCharactersAreTrimmed) {
    const TDataPair Stored = EncodeDataPair({"  ime\t", QStringLiteral("\x01lo zinka ")});
    EXPECT_EQ(DecodeDataPair(Stored), (TDataPair{"ime", "lo zinka"}));
}

TEST(DataPair, DamagedStoredFormsGiveTwoEmptyTexts) {
    const TDataPair Good = EncodeDataPair({"korisnik", "lozinka"}, 0x5A, 1, 2);
    // Copies Good with a single digit of either half replaced, so each case damages exactly one
    // place.
    auto Changed = [&](bool InFirst, qsizetype At, QChar C) {
        TDataPair P = Good;
        (InFirst ? P.First : P.Second)[At] = C;
        return P;
    };
    const struct {
        const char* Name;
        TDataPair Stored;
    } Cases[] = {
        {"non-hex in a group", Changed(true, 3, QLatin1Char('G'))},
        {"non-hex in the key's first digit", Changed(true, 0, QLatin1Char('x'))},
        {"non-hex in the key's second digit",
         Changed(false, Good.Second.size() - 2, QLatin1Char(' '))},
        {"non-ASCII digit", Changed(false, 4, QChar(0x0661))},
        {"halves too short to hold a character", {"ABC", ""}},
        {"filler digits only", {"A", "B"}},
    };
    // A non-hex or non-ASCII digit in a group or in the key, or halves too short for one group,
    // make the whole pair decode empty rather than partly.
    for (const auto& C : Cases)
        EXPECT_EQ(DecodeDataPair(C.Stored), TDataPair{}) << C.Name;

    // Lower-case digits are read, and the filler digits carry nothing.
    EXPECT_EQ(DecodeDataPair({Good.First.toLower(), Good.Second.toLower()}), DecodeDataPair(Good));
    EXPECT_EQ(DecodeDataPair(Changed(true, Good.First.size() - 1, QLatin1Char('z'))),
              (TDataPair{"korisnik", "lozinka"}));
}

TEST(DataPair, TextsTooLongForTheFormatAreNotEncoded) {
    // 127 characters is the longest text that encodes; one more on either side gives an empty
    // pair.
    EXPECT_EQ(EncodeDataPair({QString(128, 'x'), "a"}), TDataPair{});
    EXPECT_EQ(EncodeDataPair({"a", QString(128, 'x')}), TDataPair{});
}

} // namespace

/*
 * Tests the tariff file loader through LoadIniBytes and LoadIniFile and the lookups FindIniPackage
 * and FindIniBandwidth, all of which fill or read two tables the caller owns. Load runs the byte
 * parser into a fresh pair of tables, and the byte tests check integer parsing, which section
 * names pick a table, per-key defaults, INI syntax, encoding detection and lookups by name. The
 * file tests go through the disk: loading adds to what the tables already hold, a refused file
 * leaves them untouched and names its path in ErrorText, and special or oversized files are
 * rejected.
 */
#include <gtest/gtest.h>

#include "IniReader.h"
#include "UnitIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

namespace {

// Holds both output tables so each test gets them from one call; both start empty, so anything
// found in them came from the bytes given to Load.
struct TTables {
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
};

// Parses Bytes into fresh tables and returns them; this path has no error text, so the byte tests
// check only what lands in the tables.
TTables Load(QByteArrayView Bytes) {
    TTables Tables;
    LoadIniBytes(Bytes, Tables.Bandwidths, Tables.Packages);
    return Tables;
}

// Collects the Name of every entry in table order, so one comparison checks both which sections
// were kept and in what order; it works for either table because it needs only size and a Name
// field.
std::vector<QString> NamesOf(const auto& Table) {
    std::vector<QString> Names;
    Names.reserve(Table.size());
    for (const auto& Entry : Table)
        Names.push_back(Entry.Name);
    return Names;
}

// --- integers -------------------------------------------------------------------------------

// The settings file reads "$FFFFFFFF" as -1 (the 32 bits written); the tariff file must agree.
TEST(IniLoad, IntegersReadAsTheSettingsFileReadsThem) {
    // Each section tests one Cijena case: $FFFFFFFF and 0x80000000 read as 32-bit signed values,
    // giving -1 and INT32_MIN; a minus before a hex value, after the leading blank is trimmed,
    // gives -16; and the decimal 2147483648, one past INT32_MAX, gives the default 0 rather than
    // wrapping.
    const TTables Tables = Load("[Brzina A]\nCijena=$FFFFFFFF\n[Brzina B]\nCijena=0x80000000\n"
                                "[Brzina C]\nCijena= -0x10\n[Brzina D]\nCijena=2147483648\n");
    ASSERT_EQ(Tables.Bandwidths.size(), 4u);
    EXPECT_EQ(Tables.Bandwidths[0].Price, -1);
    EXPECT_EQ(Tables.Bandwidths[1].Price, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Tables.Bandwidths[2].Price, -16);
    EXPECT_EQ(Tables.Bandwidths[3].Price, 0);
}

// --- section kinds, order and defaults --------------------------------------------------------

TEST(IniLoad, SectionKindsByExactPrefixInFileOrder) {
    // Only names starting with Brzina or Paket in exactly that case count, so brzina1, Brz,
    // Postavke, paket and Pake reach neither table, while Paketi still counts as a package because
    // only the prefix is compared. Each table keeps file order, so Paket B stays ahead of Paket A.
    const TTables Tables = Load("[Paket B]\n"
                                "[brzina1]\nOpis=lower case\n"
                                "[Brzina]\n"
                                "[Brz]\n"
                                "[Postavke]\nOpis=other\n"
                                "[Paketi]\n"
                                "[Brzina 4 Mbit]\n"
                                "[paket]\n"
                                "[Pake]\n"
                                "[Paket A]\n");
    EXPECT_EQ(NamesOf(Tables.Bandwidths), (std::vector<QString>{"Brzina", "Brzina 4 Mbit"}));
    EXPECT_EQ(NamesOf(Tables.Packages), (std::vector<QString>{"Paket B", "Paketi", "Paket A"}));
}

// An empty section still becomes an entry: Name falls back to the section name, prices to 0, both
// block sizes to -1, fair play to false and the icon line to 512 MB, and Valid is set on the
// loaded entry.
TEST(IniLoad, MissingKeysGiveDefaultsAndEveryEntryIsValid) {
    const TTables Tables = Load("[Brzina1]\n[Paket2]\n");
    ASSERT_EQ(Tables.Bandwidths.size(), 1u);
    EXPECT_EQ(Tables.Bandwidths[0].Name, "Brzina1");
    EXPECT_EQ(Tables.Bandwidths[0].Price, 0);
    EXPECT_TRUE(Tables.Bandwidths[0].Valid);
    ASSERT_EQ(Tables.Packages.size(), 1u);
    const TIniPackage& P = Tables.Packages[0];
    EXPECT_EQ(P.Name, "Paket2");
    EXPECT_EQ(P.LimitBlock, -1);
    EXPECT_EQ(P.LimitPrice, 0);
    EXPECT_EQ(P.ExtraBlock, -1);
    EXPECT_EQ(P.ExtraPrice, 0);
    EXPECT_FALSE(P.ExtraFairPlay);
    EXPECT_EQ(P.IconLineMB, 512);
    EXPECT_TRUE(P.Valid);
}

// Keys match in any case, and blanks or tabs around the key and the value are dropped. OPIS
// therefore gives the name without its outer spaces, cijena reads 0x95 as 149, and $800 reads as
// 2048. A semicolon, a hash or quotes inside a value are kept, and the unknown key Nepoznato
// changes nothing.
TEST(IniLoad, EveryKeyReadWhateverItsCaseAndBlanks) {
    const TTables Tables = Load("[Brzina X]\n"
                                "  OPIS  =  ADSL 4096/512  \n"
                                "cijena\t=\t0x95\n"
                                "[Paket X]\n"
                                "opis=Paket; s \"točkom\" # i znakom\n"
                                "LIMITBLOK=$800\n"
                                "LimitCijena = 89\n"
                                "iznadblok=1024\n"
                                "IznadCijena=29\n"
                                "IZNADFAIRPLAY=1\n"
                                "ikonalinija=2048\n"
                                "Nepoznato=ignored\n");
    ASSERT_EQ(Tables.Bandwidths.size(), 1u);
    EXPECT_EQ(Tables.Bandwidths[0].Name, "ADSL 4096/512");
    EXPECT_EQ(Tables.Bandwidths[0].Price, 149);
    ASSERT_EQ(Tables.Packages.size(), 1u);
    const TIniPackage& P = Tables.Packages[0];
    EXPECT_EQ(P.Name, QString::fromUtf8("Paket; s \"točkom\" # i znakom"));
    EXPECT_EQ(P.LimitBlock, 2048);
    EXPECT_EQ(P.LimitPrice, 89);
    EXPECT_EQ(P.ExtraBlock, 1024);
    EXPECT_EQ(P.ExtraPrice, 29);
    EXPECT_TRUE(P.ExtraFairPlay);
    EXPECT_EQ(P.IconLineMB, 2048);
}

// A value that is not wholly a number leaves its key at the default rather than taking a partial
// parse: trailing text, an empty value, a decimal comma, a word and a bare 0x all fail. True is
// not a number, so fair play stays false.
TEST(IniLoad, UnparsableNumbersGiveTheKeysDefaults) {
    const TTables Tables = Load("[Brzina]\nCijena=99 kn\n"
                                "[Paket]\nLimitBlok=2 GB\nLimitCijena=\nIznadBlok=1,5\n"
                                "IznadCijena=abc\nIznadFairPlay=True\nIkonaLinija=0x\n");
    EXPECT_EQ(Tables.Bandwidths.at(0).Price, 0);
    const TIniPackage& P = Tables.Packages.at(0);
    EXPECT_EQ(P.LimitBlock, -1);
    EXPECT_EQ(P.LimitPrice, 0);
    EXPECT_EQ(P.ExtraBlock, -1);
    EXPECT_EQ(P.ExtraPrice, 0);
    EXPECT_FALSE(P.ExtraFairPlay);
    EXPECT_EQ(P.IconLineMB, 512);
}

// Fair play is read as an integer and any non-zero result counts, including -1 and $10 (16); the
// last package has no key at all and gets false.
TEST(IniLoad, FairPlayIsAnyNonZeroNumber) {
    const TTables Tables = Load("[Paket 1]\nIznadFairPlay=1\n[Paket 2]\nIznadFairPlay=2\n"
                                "[Paket -1]\nIznadFairPlay=-1\n[Paket 0]\nIznadFairPlay=0\n"
                                "[Paket hex]\nIznadFairPlay=$10\n[Paket none]\n");
    std::vector<bool> FairPlay;
    for (const TIniPackage& P : Tables.Packages)
        FairPlay.push_back(P.ExtraFairPlay);
    EXPECT_EQ(FairPlay, (std::vector<bool>{true, true, true, false, true, false}));
}

// An Opis key that is present replaces the section name even when its value is empty, only blanks,
// or a pair of quotes that strips to nothing; only a missing key falls back to the section name.
TEST(IniLoad, EmptyOpisIsAnEmptyNameNotTheDefault) {
    const TTables Tables = Load("[Paket A]\nOpis=\n[Brzina A]\nOpis =   \n[Paket B]\nOpis=\"\"\n");
    EXPECT_EQ(NamesOf(Tables.Packages), (std::vector<QString>{"", ""}));
    EXPECT_EQ(NamesOf(Tables.Bandwidths), (std::vector<QString>{""}));
}

// --- INI syntax -----------------------------------------------------------------------------

TEST(IniSyntax, CommentsJunkAndLinesBeforeAnySectionAreSkipped) {
    // Every line before the first section is skipped, as are lines starting with a semicolon or
    // hash after optional blanks, lines without an equals sign, a line with an empty key, and a
    // section line missing its closing bracket. That last line does not end the current section,
    // so LimitBlok=300 still belongs to [Paket]. An indented line has its leading blanks trimmed
    // and is read as its own key.
    const TTables Tables = Load("Opis=before any section\n"
                                "[Paket]\n"
                                "; Opis=commented out\n"
                                "# LimitBlok=1\n"
                                "   ;LimitCijena=2\n"
                                "a line without an equals sign\n"
                                "=no key\n"
                                "[no closing bracket\n"
                                "LimitBlok=300\n"
                                "  Opis=indented, not a continuation\n");
    ASSERT_EQ(Tables.Packages.size(), 1u);
    EXPECT_EQ(Tables.Packages[0].Name, "indented, not a continuation");
    EXPECT_EQ(Tables.Packages[0].LimitBlock, 300);
    EXPECT_EQ(Tables.Packages[0].LimitPrice, 0);
}

TEST(IniSyntax, FirstOfRepeatedKeysWinsAndRepeatedSectionsStaySeparate) {
    // Within a section the first of repeated keys holds whatever the case of the later one, so
    // Name stays A. A second section with the same name becomes a separate entry with its own
    // values and its section name as the default Name.
    const TTables Tables = Load("[Paket]\nOpis=A\nopis=B\nLimitBlok=1\n"
                                "[Paket]\nLimitBlok=2\n");
    ASSERT_EQ(Tables.Packages.size(), 2u);
    EXPECT_EQ(Tables.Packages[0].Name, "A");
    EXPECT_EQ(Tables.Packages[0].LimitBlock, 1);
    EXPECT_EQ(Tables.Packages[1].Name, "Paket");
    EXPECT_EQ(Tables.Packages[1].LimitBlock, 2);
}

TEST(IniSyntax, OnePairOfMatchingQuotesIsDropped) {
    // Exactly one pair of matching outer quotes, double or single, is removed and the spaces
    // inside are kept. Mismatched quotes, quotes that are not at both ends, and a lone quote stay
    // as written. Numbers are unquoted too, so LimitBlok reads 512.
    const TTables Tables = Load("[Paket 1]\nOpis=\" Mali \"\n[Paket 2]\nOpis='Mali'\n"
                                "[Paket 3]\nOpis=\"Mali'\n[Paket 4]\nOpis=Paket \"Mali\"\n"
                                "[Paket 5]\nOpis=\"\n[Paket 6]\nLimitBlok=\"512\"\n");
    EXPECT_EQ(NamesOf(Tables.Packages), (std::vector<QString>{" Mali ", "Mali", "\"Mali'",
                                                              "Paket \"Mali\"", "\"", "Paket 6"}));
    EXPECT_EQ(Tables.Packages[5].LimitBlock, 512);
}

TEST(IniSyntax, SectionNameIsTrimmedWithinBracketsUpToTheLastBracket) {
    // Blanks outside the brackets are skipped and the name runs to the last closing bracket and is
    // then trimmed, so inner brackets survive. A tab counts as a blank, so the trimmed name still
    // matches the Brzina prefix.
    const TTables Tables = Load("  [ Paket [A] ]  \n[\tBrzina ]\n");
    EXPECT_EQ(NamesOf(Tables.Packages), (std::vector<QString>{"Paket [A]"}));
    EXPECT_EQ(NamesOf(Tables.Bandwidths), (std::vector<QString>{"Brzina"}));
}

TEST(IniSyntax, AnyLineEndSeparatesLines) {
    // CRLF, a bare CR, and a mix of endings with an empty line all split lines the same way; the
    // second case has no final line end, and its last line is still read.
    for (const char* Bytes :
         {"[Paket]\r\nOpis=X\r\nLimitBlok=7\r\n", "[Paket]\rOpis=X\rLimitBlok=7",
          "[Paket]\nOpis=X\r\n\rLimitBlok=7\n"}) {
        const TTables Tables = Load(Bytes);
        ASSERT_EQ(Tables.Packages.size(), 1u) << Bytes;
        EXPECT_EQ(Tables.Packages[0].Name, "X") << Bytes;
        EXPECT_EQ(Tables.Packages[0].LimitBlock, 7) << Bytes;
    }
}

// --- encodings ------------------------------------------------------------------------------

TEST(IniEncoding, EachFileIsDecodedAsItsOwnEncoding) {
    // Every case must decode to this same text, so the comparison tests which encoding was chosen,
    // not the bytes themselves.
    const QString Name = QString::fromUtf8("Neograničeni – Đurđevac ŠŽ");
    struct Case {
        const char* What;
        QByteArray Bytes;
    };
    const Case Cases[] = {
        {"Windows-1250", "[Paket]\r\nOpis=Neograni\xe8"
                         "eni \x96 \xd0ur\xf0"
                         "evac \x8a\x8e\r\n"},
        {"UTF-8", "[Paket]\nOpis=" + Name.toUtf8() + "\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Paket]\nOpis=" + Name.toUtf8() + "\n"},
        // A byte-order mark decides even when a stray byte follows: no Windows-1250 "ď»ż".
        {"BOM, bad byte", "\xEF\xBB\xBF[Paket]\nOpis=" + Name.toUtf8() + "\xff\n"},
    };
    // startsWith is used because the last case has an extra byte after the name that the
    // comparison leaves out.
    for (const Case& C : Cases) {
        const TTables Tables = Load(C.Bytes);
        ASSERT_EQ(Tables.Packages.size(), 1u) << C.What;
        EXPECT_TRUE(Tables.Packages[0].Name.startsWith(Name)) << C.What;
    }
}

TEST(IniEncoding, OneInvalidUtf8SequenceMakesTheWholeFileWindows1250) {
    // The UTF-8 for "č" (C4 8D) is also valid Windows-1250 ("Ä" and "Ť"), so a lone
    // Windows-1250 byte later in the file must switch the whole file, not only its own line.
    const TTables Tables = Load("[Paket]\nOpis=\xc4\x8d\n[Brzina]\nOpis=\xe8\n");
    EXPECT_EQ(Tables.Packages.at(0).Name, QString::fromUtf8("ÄŤ"));
    EXPECT_EQ(Tables.Bandwidths.at(0).Name, QString::fromUtf8("č"));
}

// --- lookups --------------------------------------------------------------------------------

TEST(IniLookup, ExactNameAndLastOfEqualNamesWins) {
    const TTables Tables = Load("[Paket 1]\nOpis=Mali\nLimitBlok=100\n"
                                "[Paket 2]\nOpis=\n"
                                "[Paket 3]\nOpis=Mali\nLimitBlok=300\nIkonaLinija=128\n"
                                "[Brzina 1]\nOpis=Spora\nCijena=1\n"
                                "[Brzina 2]\nOpis=Spora\nCijena=2\n");
    EXPECT_EQ(Tables.Packages.size(), 3u) << "equal names are both listed";

    TIniPackage Package;
    FindIniPackage("Mali", Tables.Packages, Package);
    EXPECT_TRUE(Package.Valid);
    EXPECT_EQ(Package.LimitBlock, 300);
    EXPECT_EQ(Package.IconLineMB, 128);

    // An empty name matches the package whose Opis is empty rather than matching nothing, so the
    // result is Valid with the default block of -1.
    TIniPackage Empty;
    FindIniPackage("", Tables.Packages, Empty);
    EXPECT_TRUE(Empty.Valid);
    EXPECT_EQ(Empty.LimitBlock, -1);

    TIniBandwidth Bandwidth;
    FindIniBandwidth("Spora", Tables.Bandwidths, Bandwidth);
    EXPECT_TRUE(Bandwidth.Valid);
    EXPECT_EQ(Bandwidth.Price, 2);
}

TEST(IniLookup, NearMissesFindNothingAndLeaveTheCallersFields) {
    const TTables Tables = Load("[Paket]\nOpis=Mali\nLimitBlok=100\n[Brzina]\nOpis=Spora\n");
    // Lookup is exact, so a difference in case, a leading or trailing blank, a prefix, or a
    // section name that Opis replaced each misses. A miss clears Valid but keeps every other field
    // the caller set, as the preset 42 shows.
    for (const char* Name : {"mali", "Mali ", " Mali", "Mal", "[unknown]", "Paket"}) {
        TIniPackage Package;
        Package.Valid = true;
        Package.LimitBlock = 42;
        FindIniPackage(Name, Tables.Packages, Package);
        EXPECT_FALSE(Package.Valid) << Name;
        EXPECT_EQ(Package.LimitBlock, 42) << Name;

        TIniBandwidth Bandwidth;
        Bandwidth.Valid = true;
        Bandwidth.Price = 42;
        // The same near misses are tried on the bandwidth table by swapping in its name.
        FindIniBandwidth(QString(Name).replace("Mali", "Spora"), Tables.Bandwidths, Bandwidth);
        EXPECT_FALSE(Bandwidth.Valid) << Name;
        EXPECT_EQ(Bandwidth.Price, 42) << Name;
    }
}

// With no package sections the package table is empty, and looking up a line speed's name finds no
// package. The fields keep their values from construction, here a LimitBlock of 0 rather than the
// loader's -1.
TEST(IniLookup, FileWithOnlyLineSpeedsHasNoPackages) {
    const TTables Tables = Load("[Brzina 1]\n[Brzina 2]\n");
    EXPECT_EQ(Tables.Bandwidths.size(), 2u);
    EXPECT_TRUE(Tables.Packages.empty());
    TIniPackage Package;
    FindIniPackage("Brzina 1", Tables.Packages, Package);
    EXPECT_FALSE(Package.Valid);
    EXPECT_EQ(Package.LimitBlock, 0);
}

// --- the file -------------------------------------------------------------------------------

TEST(IniFile, SampleTariffFileLoadsAsShipped) {
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    // ErrorText starts non-empty so that the check below also shows a successful load clears it.
    QString ErrorText = "stale";
    LoadIniFile(KAVRILO_SAMPLE_INI, Bandwidths, Packages, ErrorText);
    EXPECT_EQ(ErrorText, "");
    EXPECT_EQ(Bandwidths.size(), 3u);
    ASSERT_EQ(Packages.size(), 4u);
    // The sample must cover both limited and unlimited packages and both fair play settings; each
    // package sets one flag of each pair.
    bool Unlimited = false, Limited = false, FairPlay = false, NoFairPlay = false;
    for (const TIniPackage& P : Packages) {
        (P.LimitBlock > 0 ? Limited : Unlimited) = true;
        (P.ExtraFairPlay ? FairPlay : NoFairPlay) = true;
        EXPECT_TRUE(P.IconLineMB == 128 || P.IconLineMB == 256 || P.IconLineMB == 512 ||
                    P.IconLineMB == 1024 || P.IconLineMB == 2048)
            << P.IconLineMB;
    }
    EXPECT_TRUE(Unlimited && Limited && FairPlay && NoFairPlay);
    TIniPackage Found;
    FindIniPackage(QString::fromUtf8("Neograničeni promet"), Packages, Found);
    EXPECT_TRUE(Found.Valid) << "the Croatian name must survive the Windows-1250 bytes";
}

TEST(IniFile, AppendsToTheTablesAsTheyAre) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath("kavrilo.ini");
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("[Paket]\nOpis=Novi\n");
    File.close();

    // The tables already hold Stari before the file is read, and loading adds Novi after it
    // instead of replacing the table.
    TTables Tables = Load("[Paket]\nOpis=Stari\n");
    QString ErrorText;
    LoadIniFile(Path, Tables.Bandwidths, Tables.Packages, ErrorText);
    EXPECT_EQ(ErrorText, "");
    EXPECT_EQ(NamesOf(Tables.Packages), (std::vector<QString>{"Stari", "Novi"}));
}

TEST(IniFile, UnreadableFileGivesAnErrorNamingItAndKeepsTheTables) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Both a missing file and a directory must fail with the path in the message and leave the one
    // package and one bandwidth already loaded in place.
    for (const QString& Path : {Dir.filePath("missing.ini"), Dir.path()}) {
        TTables Tables = Load("[Paket]\n[Brzina]\n");
        QString ErrorText;
        LoadIniFile(Path, Tables.Bandwidths, Tables.Packages, ErrorText);
        EXPECT_TRUE(ErrorText.contains(Path)) << ErrorText.toStdString();
        EXPECT_EQ(Tables.Packages.size(), 1u);
        EXPECT_EQ(Tables.Bandwidths.size(), 1u);
    }
}

// A FIFO with no writer or a link to a device passes for a file of no size: it must be refused,
// not read until memory runs out or forever.
TEST(IniFile, AFifoOrADeviceIsRefused) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Fifo = Dir.filePath("fifo.ini");
    // The named pipe has no writer, and the link points at a device that never ends; both must be
    // refused because of their file type.
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Zero = Dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", Zero));
    for (const QString& Path : {Fifo, Zero}) {
        TTables Tables;
        QString ErrorText;
        LoadIniFile(Path, Tables.Bandwidths, Tables.Packages, ErrorText);
        EXPECT_TRUE(ErrorText.contains(Path) && ErrorText.contains("not a regular file"))
            << ErrorText.toStdString();
    }
}

TEST(IniFile, OversizedFileIsRefused) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath("huge.ini");
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("[Paket]\n");
    ASSERT_TRUE(File.resize(qint64{17} * 1024 * 1024)); // sparse: no real 17 MB written
    File.close();

    TTables Tables;
    QString ErrorText;
    // Even though the first line is a valid section, the file is refused by its size: the message
    // names the path and says larger, and nothing is loaded.
    LoadIniFile(Path, Tables.Bandwidths, Tables.Packages, ErrorText);
    EXPECT_TRUE(ErrorText.contains(Path) && ErrorText.contains("larger"))
        << ErrorText.toStdString();
    EXPECT_TRUE(Tables.Packages.empty());
}

} // namespace

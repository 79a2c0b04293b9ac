/*
 * Pins down, through table-driven Google Test cases, how the worker pulls one value out of a
 * portal page and how it reads and totals the tab-separated connection listing. ExtractField takes
 * raw page bytes and a Unicode label and returns the decoded value. NormaliseTextDump,
 * ParseTextDump and SumTextDump run in that order, turning a listing into per-line records and
 * then into totals in a TThreadResult. Bad input makes them throw ETextDumpError, whose message
 * names the offending line. A last case fixes the user agent text built from a file version.
 */
#include <gtest/gtest.h>

#include "Cp1250.h"
#include "Locale.h"
#include "UnitThreadKavrilo.h"
#include "WorkerTestSupport.h"

namespace {

// One ExtractField case. Name becomes the gtest case suffix through the generator lambda, so it
// must be a unique identifier. Page stays raw bytes, while Label and Expected are Unicode text.
struct FieldCase {
    const char* Name;
    QByteArray Page; // Windows-1250 bytes as the portal sends them
    QString Label;
    QString Expected;
};

class ExtractFieldTest : public testing::TestWithParam<FieldCase> {};

// The whole returned string is compared, so any blank or tag left around the value fails the case.
TEST_P(ExtractFieldTest, FindsTheValue) {
    const auto& Case = GetParam();
    EXPECT_EQ(TThreadKavrilo::ExtractField(Case.Page, Case.Label), Case.Expected);
}

// Labels are Unicode while the pages carry encoded bytes, so a label that is not plain ASCII
// matches only once page and label share one encoding.
const QString IpLabel = QStringLiteral("IP adresa:");
// No colon follows this label in its pages, which is what the two StartLabel cases probe.
const QString StartLabel = QStringLiteral("Početak veze");
const QString NameLabel = QStringLiteral("Korisničko ime:");

// The cases fix the rule. The value starts after the first colon that follows the first label
// match and runs to the row end, or to the page end if there is none. It loses tags, line breaks
// and outer blanks, is cut before a double colon, and keeps entities as written. A label split by
// a line break is not found. In StrayGreaterThanEndsStripping the lone '>' stops tag removal, so
// even the closing cell tag survives. In LabelWithoutColonTakesTheFirstColonInside the first colon
// after the label sits inside the time, leaving 15:00.
INSTANTIATE_TEST_SUITE_P(
    Pages, ExtractFieldTest,
    testing::Values(
        FieldCase{"TagsAndBlanksAroundTheValue",
                  "<tr><td>IP adresa:</td><td><b> 10.0.0.1 </b></td></tr><tr><td>x:y</td></tr>",
                  IpLabel, "10.0.0.1"},
        FieldCase{"DoubleColonAndLinkCut",
                  "<tr><td>IP adresa:</td><td>10.0.0.1 :: <a href=x>promijeni</a></td></tr>",
                  IpLabel, "10.0.0.1"},
        FieldCase{"ValueOverTwoSourceLines",
                  "<tr><td>Korisni\xE8ko ime:</td><td>ivan\r\n.horvat</td></tr>", NameLabel,
                  "ivan.horvat"},
        FieldCase{"LabelSplitByALineBreakIsNotFound",
                  "<tr><td>IP adr\nesa:</td><td>1.1.1.1</td></tr>", IpLabel, ""},
        FieldCase{"NoRowEndRunsToThePageEnd", "<p>IP adresa:<i>1.2.3.4</i><p>x", IpLabel,
                  "1.2.3.4x"},
        FieldCase{"StrayGreaterThanEndsStripping",
                  "<tr><td>IP adresa:</td><td>a > b <i>c</i></td></tr>", IpLabel,
                  "a > b <i>c</i></td>"},
        FieldCase{"LabelWithoutColonAfterIt",
                  "<tr><td>Po\xE8"
                  "etak veze</td><td>danas</td></tr>",
                  StartLabel, ""},
        FieldCase{"LabelWithoutColonTakesTheFirstColonInside",
                  "<tr><td>Po\xE8"
                  "etak veze</td><td>01.05.2026 08:15:00</td></tr>",
                  StartLabel, "15:00"},
        FieldCase{"EntitiesStayAsWritten", "<tr><td>IP adresa:&nbsp;1.2.3.4</td></tr>", IpLabel,
                  "&nbsp;1.2.3.4"},
        FieldCase{"MissingLabel", "<tr><td>Tip korisnika:</td><td>ADSL</td></tr>", IpLabel, ""},
        FieldCase{"OnlyBlanksGiveEmpty", "<tr><td>IP adresa:</td><td> \t </td></tr>", IpLabel, ""},
        FieldCase{"Windows1250ValueIsDecoded",
                  "<tr><td>Korisni\xE8ko ime:</td><td>\x9Aime \xE8"
                  "a\x9E</td></tr>",
                  NameLabel, QStringLiteral("šime čaž")},
        FieldCase{"FirstOccurrenceWins",
                  "<tr><td>IP adresa:</td><td>1.1.1.1</td></tr><tr><td>IP "
                  "adresa:</td><td>2.2.2.2</td></tr>",
                  IpLabel, "1.1.1.1"}),
    [](const testing::TestParamInfo<FieldCase>& Info) { return Info.param.Name; });

// Puts 200000 unclosed tags between label and value with no row end. The test name states the
// expectation that the work stays linear in page size, and the result shows every tag removed,
// leaving only the digit.
TEST(ExtractFieldTest, ManyTagsWithoutRowEndStayLinear) {
    QByteArray Page = "IP adresa:";
    for (int I = 0; I < 200000; ++I)
        Page += "<b>";
    Page += "9";
    EXPECT_EQ(TThreadKavrilo::ExtractField(Page, IpLabel), "9");
}

// Expected totals of one listing: Count data lines and three column sums. These are compared with
// EXPECT_DOUBLE_EQ, so values a few ULPs apart still pass.
struct ListingCase {
    const char* Name;
    QByteArray Text;
    int Count;
    double Download, Upload, Seconds;
};

class ParseTextDumpTest : public testing::TestWithParam<ListingCase> {};

// Machine data must read the same whatever the user's locale is, and a summed record holds
// the listing's totals whatever it held before.
TEST_P(ParseTextDumpTest, SumsUnderEveryLocale) {
    const auto& Case = GetParam();
    // A comma-decimal and a point-decimal locale are each set through the program's hook and as
    // Qt's default, and both rounds must give the same totals.
    for (const char* Name : {"hr_HR", "en_US"}) {
        SetKavriloLocale(QLocale(QString::fromLatin1(Name)));
        QLocale::setDefault(QLocale(QString::fromLatin1(Name)));
        TThreadResult Result;
        // Seeding 99 and 7e9 shows that summing replaces the totals instead of adding to them, so
        // HeaderOnly must bring all four back to zero.
        Result.ConnectionCount = 99;
        Result.DownloadBytes = Result.UploadBytes = Result.OnlineSeconds = 7e9;
        SumTextDump(ParseTextDump(NormaliseTextDump(Case.Text)), Result);
        EXPECT_EQ(Result.ConnectionCount, Case.Count) << Name;
        EXPECT_DOUBLE_EQ(Result.DownloadBytes, Case.Download) << Name;
        EXPECT_DOUBLE_EQ(Result.UploadBytes, Case.Upload) << Name;
        EXPECT_DOUBLE_EQ(Result.OnlineSeconds, Case.Seconds) << Name;
    }
    // Restores Qt's default locale so later tests do not inherit en_US.
    QLocale::setDefault(QLocale::c());
}

// Each listing is a header line followed by rows of five tab-ended fields: two text columns, then
// download bytes, upload bytes and duration seconds. In CrLf, downloads are 10+20=30, uploads
// 1+2=3 and seconds 60+5=65. Blank lines are skipped and a NUL byte ends the text. Numbers may
// carry blanks, a sign, an exponent or a comma decimal, so 1.5+1e3 gives 1001.5. Both 2^53 and -0
// are accepted as byte counts.
INSTANTIATE_TEST_SUITE_P(
    Listings, ParseTextDumpTest,
    testing::Values(
        ListingCase{"HeaderOnly", "a\tb\tc\td\te\n", 0, 0, 0, 0},
        ListingCase{"HeaderOnlyNoLineEnd", "header", 0, 0, 0, 0},
        ListingCase{"CrLf", "h\r\nx\ty\t10\t1\t60\t\r\nx\ty\t20\t2\t5\t\r\n", 2, 30, 3, 65},
        ListingCase{"LfOnly", "h\nx\ty\t10\t1\t60\t\nx\ty\t20\t2\t5\t\n", 2, 30, 3, 65},
        ListingCase{"CrOnly", "h\rx\ty\t10\t1\t60\t\rx\ty\t20\t2\t5\t", 2, 30, 3, 65},
        ListingCase{"TrailingAndInnerBlankLines", "h\n\nx\ty\t10\t1\t60\t\n\n", 1, 10, 1, 60},
        ListingCase{"DecimalPointCommaExponentBlanks",
                    "h\nx\ty\t 1.5 \t2,25\t+7\t\nx\ty\t1e3\t0.5\t 3\t\n", 2, 1001.5, 2.75, 10},
        ListingCase{"NulEndsTheText",
                    QByteArray("h\nx\ty\t1\t1\t1\t\n") + QByteArray(1, '\0') + "x\tgarbage", 1, 1,
                    1, 1},
        ListingCase{"LargeByteCountsKeepPrecision", "h\nx\ty\t8589934592\t4294967296.5\t86400\t\n",
                    1, 8589934592.0, 4294967296.5, 86400},
        ListingCase{"ZeroAndTwoToThe53AreTheBounds",
                    "h\nx\ty\t9007199254740992\t0\t0\t\nx\ty\t-0\t9.007199254740992e15\t0\t\n", 2,
                    9007199254740992.0, 9007199254740992.0, 0}),
    [](const testing::TestParamInfo<ListingCase>& Info) { return Info.param.Name; });

// Lines handed in by another caller than the parser: a total that overflows is refused,
// naming the line where it did.
TEST(ParseTextDumpTest, TotalThatIsNoFiniteNumberFailsNamingTheLine) {
    TTextDumpLines Lines(3);
    for (int I = 0; I < 3; ++I) {
        Lines[I].LineNumber = I + 2;
        Lines[I].UploadBytes = 1e308;
    }
    TThreadResult Result;
    try {
        SumTextDump(Lines, Result);
        // Reaching this line means nothing was thrown; the partial total is printed to show how
        // far summing got.
        FAIL() << "summed to " << Result.UploadBytes;
    } catch (const ETextDumpError& Error) {
        EXPECT_STREQ(Error.what(), "Ispis spajanja nije ispravan (redak 3).");
    }
}

// Record text fields keep the raw bytes, so Column1Text needs FromCp1250 to read. RestText holds
// everything after the fifth tab, inner tabs included.
TEST(ParseTextDumpTest, KeepsTextColumnsAndEverythingAfterTheFifthTab) {
    const auto Lines = ParseTextDump("h\r\n01.05.\xE8"
                                     "as\t02.05.\t1\t2\t3\tnapomena\tjo\x9A\tvi\x9A"
                                     "e\r\n");
    ASSERT_EQ(Lines.size(), 1U);
    EXPECT_EQ(FromCp1250(Lines[0].Column1Text), QStringLiteral("01.05.čas"));
    EXPECT_EQ(Lines[0].Column2Text, "02.05.");
    EXPECT_EQ(Lines[0].DurationSeconds, 3);
    EXPECT_EQ(FromCp1250(Lines[0].RestText), QStringLiteral("napomena\tjoš\tviše"));
}

// Only the LF-only text gains CRs; the second text already holds a CR LF, and its bare LF is left
// as it is.
TEST(ParseTextDumpTest, NormalisesLfOnlyButLeavesMixedCrLfAlone) {
    EXPECT_EQ(NormaliseTextDump("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(NormaliseTextDump("a\r\nb\n"), "a\r\nb\n");
}

// Message is compared with what() as UTF-8, so the thrown text must be UTF-8 encoded.
struct BadListing {
    const char* Name;
    QByteArray Text;
    const char* Message;
};

class BadTextDumpTest : public testing::TestWithParam<BadListing> {};

TEST_P(BadTextDumpTest, FailsNamingTheLine) {
    const auto& Case = GetParam();
    try {
        ParseTextDump(Case.Text);
        FAIL() << "parsed";
    } catch (const ETextDumpError& Error) {
        EXPECT_EQ(QString::fromUtf8(Error.what()), QString::fromUtf8(Case.Message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, BadTextDumpTest,
    testing::Values(
        BadListing{"Empty", "", "Ispis spajanja je prazan."},
        BadListing{"OnlyNul", QByteArray("\0h\nx", 4), "Ispis spajanja je prazan."},
        BadListing{"TooFewTabs", "h\nx\ty\t1\t2\t3\t\nx\ty\t1\t2\n",
                   "Ispis spajanja nije ispravan (redak 3)."},
        BadListing{"FourTabsLeaveTheDurationEmpty", "h\nx\ty\t1\t2\t3\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"EmptyNumber", "h\nx\ty\t\t2\t3\t\n", "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"Grouping", "h\nx\ty\t1,000.5\t2\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"Text", "h\nx\ty\tabc\t2\t3\t\n", "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"Infinity", "h\nx\ty\tinf\t2\t3\t\n", "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"NegativeDownload", "h\nx\ty\t-1\t2\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"NegativeUpload", "h\nx\ty\t1\t-0.5\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"NegativeDuration", "h\nx\ty\t1\t2\t3\t\nx\ty\t1\t2\t-5\t\n",
                   "Ispis spajanja nije ispravan (redak 3)."},
        BadListing{"BytesAboveTwoToThe53", "h\nx\ty\t9007199254740994\t2\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"HugeDownload", "h\nx\ty\t1e25\t2\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"NearTheLargestDouble", "h\nx\ty\t1\t1e308\t3\t\nx\ty\t1\t1e308\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"DurationWithTrailingBlank", "h\nx\ty\t1\t2\t3 \t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"DurationFraction", "h\nx\ty\t1\t2\t3.5\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"DurationOver32Bits", "h\nx\ty\t1\t2\t2147483648\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"DoubleSign", "h\nx\ty\t+-1\t2\t3\t\n",
                   "Ispis spajanja nije ispravan (redak 2)."},
        BadListing{"BlankLinesStillCount", "h\r\n\r\n\r\nbad\r\n",
                   "Ispis spajanja nije ispravan (redak 4)."}),
    [](const testing::TestParamInfo<BadListing>& Info) { return Info.param.Name; });

// Only the first two version parts appear; without a version, each part shows as 65535.
TEST(UserAgentTest, MajorAndMinorOfTheFileVersion) {
    EXPECT_EQ(UserAgentText(TFileVersion{1, 2, 3, 4}),
              "Mozilla/3.0 (compatible; Kavrilo - Provjera prometa; 1.2)");
    EXPECT_EQ(UserAgentText(std::nullopt),
              "Mozilla/3.0 (compatible; Kavrilo - Provjera prometa; 65535.65535)");
}

} // namespace

/*
 * Tests the .reg text format and the settings file built on it. A TRegDocument maps RegKeySortKey
 * of each path to the key's original path and its ordered values. FormatRegFile writes a document
 * as a Windows registry export. ParseRegFile reads one back: it refuses files without the version
 * 5.00 header and passes over, and lists, the lines it cannot read. TRegistryFile loads such a
 * file from the configuration home set by ConfigHomeTest and offers typed reads and writes. Its
 * Save writes the file back and first puts aside a file that was unreadable or had skipped lines.
 */
#include "ConfigHome.h"

#include "FileIo.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A value of type Sz whose data is whatever RegTextData makes of the text.
TRegValue Text(const QString& Name, const QString& Value) {
    return {Name, RegType::Sz, RegTextData(Value)};
}
TRegValue Dword(const QString& Name, quint32 V) {
    // Four bytes, lowest first: 60 gives 3c 00 00 00, exported as dword:0000003c.
    QByteArray D;
    for (int i = 0; i < 4; ++i)
        D.append(static_cast<char>(V >> (8 * i)));
    return {Name, RegType::Dword, D};
}

TRegDocument Sample() {
    TRegDocument Doc;
    // Entries are keyed by RegKeySortKey, so the map's order is the order the export is expected
    // in.
    auto Add = [&](const QString& Path, std::vector<TRegValue> Values) {
        Doc[RegKeySortKey(Path)] = TRegKeyData{Path, std::move(Values)};
    };
    // Software and Software\\Dravik have no values but still appear as key headers.
    Add("Software", {});
    Add("Software\\Dravik", {});
    Add("Software\\Dravik X", {Dword("n", 7)});
    Add("Software\\Dravik\\App", {Text("Version", "1.0"),
                                  Text("Quote \"and\" \\", "C:\\Dir\\\"x\""),
                                  Dword("Interval", 60),
                                  {"Expand", RegType::ExpandSz, RegTextData("%HOME%")},
                                  {"", RegType::Sz, RegTextData(QString::fromUtf8("Čćž"))}});
    return Doc;
}

TEST(RegFormat, WritesAWindowsExportInTreeOrder) {
    // Dravik\\App comes before Dravik X even though a plain comparison puts the space (0x20)
    // before the backslash (0x5C): keys follow the tree, each parent before its children. Quotes
    // and backslashes in names and texts are escaped, the unnamed value is written as @, ExpandSz
    // as hex(2) bytes, and each key ends with a blank line.
    const QByteArray Expected = "Windows Registry Editor Version 5.00\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software]\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Dravik]\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Dravik\\App]\r\n"
                                "\"Version\"=\"1.0\"\r\n"
                                "\"Quote \\\"and\\\" \\\\\"=\"C:\\\\Dir\\\\\\\"x\\\"\"\r\n"
                                "\"Interval\"=dword:0000003c\r\n"
                                "\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
                                "@=\"\xc4\x8c\xc4\x87\xc5\xbe\"\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Dravik X]\r\n"
                                "\"n\"=dword:00000007\r\n"
                                "\r\n";
    EXPECT_EQ(FormatRegFile(Sample()), Expected);
}

TEST(RegFormat, ValuesWithoutATextFormSurviveAsHex) {
    TRegDocument Doc;
    const QString Path = "Software\\K";
    Doc[RegKeySortKey(Path)] =
        TRegKeyData{Path,
                    {
                        Text("Two lines", "a\r\nb"),
                        {"Inner NUL", RegType::Sz, QByteArray("a\0b\0\0\0c\0\0\0", 10)},
                        {"No NUL", RegType::Sz, QByteArray("a\0", 2)},
                        {"Short dword", RegType::Dword, QByteArray("\x01\x02", 2)},
                        {"Long binary", RegType::Binary, QByteArray(100, '\xab')},
                        {"Multi", 7, QByteArray("x\0\0\0\0\0", 6)},
                        {"Empty", RegType::None, {}},
                    }};
    const QByteArray Bytes = FormatRegFile(Doc);
    // Values that cannot be written as a quoted text or a dword, such as a text holding a line
    // break, keep their raw bytes in a hex(type) form; every value here must come back byte for
    // byte.
    EXPECT_TRUE(Bytes.contains("\"Two lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"));
    EXPECT_TRUE(Bytes.contains("\"Multi\"=hex(7):78,00,00,00,00,00\r\n"));
    EXPECT_TRUE(Bytes.contains("\"Empty\"=hex(0):\r\n"));
    // Long hex data is wrapped, so no line passes 80 bytes, not even for the hundred-byte binary.
    for (const QByteArray& Line : Bytes.split('\n'))
        EXPECT_LE(Line.size(), 80) << Line.toStdString();
    const auto Parsed = ParseRegFile(Bytes);
    ASSERT_TRUE(Parsed.has_value());
    // Comparing the whole key checks names, types, data and order after the round trip.
    EXPECT_EQ(Parsed->at(RegKeySortKey(Path)), Doc.at(RegKeySortKey(Path)));
}

TEST(RegParse, ReadsWhatWindowsAndEditorsWrite) {
    const QString Export = QString::fromUtf8("Windows Registry Editor Version 5.00\r\n\r\n"
                                             "; a comment\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\Dravik\\App]\r\n"
                                             "\"Name\"=\"Čvor\"\r\n"
                                             "\"Bin\"=hex:01,02,\\\r\n"
                                             "  03,ff\r\n"
                                             "\"Gone\"=\"x\"\r\n"
                                             "\"Gone\"=-\r\n"
                                             "[hkey_current_user\\software\\dravik\\APP]\r\n"
                                             "\"name\" = dword:1F\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\Old]\r\n"
                                             "\"x\"=\"y\"\r\n"
                                             "[-HKEY_CURRENT_USER\\Software\\Old]\r\n");
    // The same text as UTF-16LE behind its byte order mark.
    QByteArray Utf16("\xff\xfe");
    Utf16 += QStringEncoder(QStringConverter::Utf16LE).encode(Export);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"UTF-8", Export.toUtf8()},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + Export.toUtf8()},
        {"UTF-16LE with BOM", Utf16},
        {"LF line ends", Export.toUtf8().replace("\r\n", "\n")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Doc = ParseRegFile(C.Bytes);
        ASSERT_TRUE(Doc.has_value());
        const TRegKeyData& App = Doc->at(RegKeySortKey("Software\\Dravik\\App"));
        EXPECT_EQ(App.Path, "Software\\Dravik\\App");
        ASSERT_EQ(App.Values.size(), 2u);
        // Key paths compare without regard to case, so the lower-case header reopens App, and its
        // dword replaces Name at Name's first position, ahead of Bin. Gone is removed by =-, Bin
        // is joined from two wrapped lines, and the [-...] header drops Old again.
        EXPECT_EQ(App.Values[0], Dword("Name", 0x1F)); // later line wins, first spelling kept
        EXPECT_EQ(App.Values[1],
                  (TRegValue{"Bin", RegType::Binary, QByteArray("\x01\x02\x03\xff")}));
        // A parent key is present in the result although the file never names it.
        EXPECT_TRUE(Doc->contains(RegKeySortKey("Software\\Dravik")));
        EXPECT_FALSE(Doc->contains(RegKeySortKey("Software\\Old")));
    }
}

TEST(RegParse, RefusesWhatIsNoRegistryFile) {
    const QByteArray H = "Windows Registry Editor Version 5.00\r\n";
    const QByteArray K = "[HKEY_CURRENT_USER\\Software\\A]\r\n";
    // Puts the text's UTF-16 code units, unconverted, behind an FF FE byte order mark.
    const auto Utf16File = [](const QString& Text) {
        return "\xFF\xFE" +
               QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"empty", ""},
        {"no header", K + "\"a\"=\"b\"\r\n"},
        {"old header", "REGEDIT4\r\n" + K},
        {"unpaired surrogate in UTF-16",
         Utf16File(QString::fromLatin1(H + "[HKEY_CURRENT_USER\\S") + QChar(0xD853) + "]")},
    };
    for (const auto& C : Cases)
        EXPECT_FALSE(ParseRegFile(C.Bytes).has_value()) << C.Name;
    // The same wrapper around a properly paired character is accepted, so only the lone surrogate
    // is refused.
    EXPECT_TRUE(ParseRegFile(Utf16File(QString::fromUtf8(H + K + "\"a\"=\"\xF0\x9F\x98\x80\"")))
                    .has_value());
}

// Windows' own import passes over a line it cannot read and imports the rest; so does this
// reader, and it tells which lines it passed over. What Windows refuses stays refused.
TEST(RegParse, SkipsTheLinesItCannotReadAsWindowsDoes) {
    // In brief: a ';' comment may follow a value but a '#' may not, and comment lines never
    // continue with a trailing backslash. Inside wrapped hex, blank and ';' lines are passed over,
    // while a '#' line or a value line ends the value, which is then skipped. Values after a
    // deleted key or under another root are skipped until the next valid header.
    const struct {
        const char* Name;
        QByteArray Lines; // start at line 5
        std::vector<TRegValue> Middle;
        std::vector<int> Skipped;
        // Set when the case's own lines delete the before value.
        bool BeforeDeleted = false;
    } Cases[] = {
        {"';' comment after values",
         "\"m\"=\"x\" ;note\r\n\"n\"=dword:1f;note\r\n",
         {Text("m", "x"), Dword("n", 0x1f)},
         {}},
        {"'#' after a value is no comment",
         "\"m\"=\"x\"#note\r\n\"n\"=dword:1f #note\r\n",
         {},
         {5, 6}},
        {"comment lines, even ending in '\\'",
         "#note\\\r\n;note\\\r\n\"m\"=\"x\"\r\n",
         {Text("m", "x")},
         {}},
        {"blank and comment lines inside wrapped hex",
         "\"m\"=hex:01,02,\\\r\n\r\n  ;note\r\n  03,\\ ;note\r\n  04\r\n",
         {{"m", RegType::Binary, "\x01\x02\x03\x04"}},
         {}},
        {"'#' line inside wrapped hex ends the value unread",
         "\"m\"=hex:01,\\\r\n#note\r\n  02\r\n",
         {},
         {5, 7}},
        {"a value line inside wrapped hex",
         "\"m\"=hex:01,\\\r\n\"n\"=\"y\"\r\n",
         {Text("n", "y")},
         {5}},
        {"trailing comma in hex data",
         "\"m\"=hex(2):41,00,00,00,\r\n",
         {{"m", RegType::ExpandSz, QByteArray("A\0\0\0", 4)}},
         {}},
        {"missing closing quote", "\"m\"=\"x\r\n", {}, {5}},
        {"value after a deleted key",
         "[-HKEY_CURRENT_USER\\Software\\B]\r\n\"m\"=\"x\"\r\n",
         {},
         {6}},
        {"malformed deletions",
         "\"before\"=- x\r\n\"m\"=-#\r\n\"m\"=\"x\"\r\n",
         {Text("m", "x")},
         {5, 6}},
        {"deletion with a comment", "\"before\"=- ;gone\r\n", {}, {}, true},
        {"invalid dword", "\"m\"=dword:12g4\r\n\"n\"=dword:123456789\r\n", {}, {5, 6}},
        {"bad hex type", "\"m\"=hex(2:00\r\n\"n\"=hex(z):00\r\n", {}, {5, 6}},
        {"broken quote", "\"m\"=\"C:\\dir\"\r\n\"n\"=\"x\" y\r\n\"o\" \"x\"\r\n", {}, {5, 6, 7}},
        {"stray text", "garbage\r\n", {}, {5}},
        {"key of another root and its values",
         "[HKEY_LOCAL_MACHINE\\Software]\r\n\"m\"=\"x\"\r\n[HKEY_CURRENT_USER\\Software\r\n",
         {},
         {5, 6, 7}},
    };
    // Also refused: a dword with a non-hex digit or more than eight digits, an unclosed or
    // non-numeric hex( type, a backslash before a plain letter, text after a closing quote and a
    // name with no =.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QByteArray File = "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\A]\r\n\"before\"=\"1\"\r\n" +
                                C.Lines + "[HKEY_CURRENT_USER\\Software\\A]\r\n\"after\"=\"2\"\r\n";
        // Each file is read once with CRLF and once with bare CR line ends, and both must give the
        // same result.
        for (const QByteArray& Bytes : {File, QByteArray(File).replace("\r\n", "\r")}) {
            // Skipped starts non-empty, so the check shows that ParseRegFile replaces the list
            // rather than appending to it.
            std::vector<int> Skipped{99};
            const auto Doc = ParseRegFile(Bytes, &Skipped);
            ASSERT_TRUE(Doc.has_value());
            std::vector<TRegValue> Expected;
            if (!C.BeforeDeleted)
                Expected.push_back(Text("before", "1"));
            Expected.insert(Expected.end(), C.Middle.begin(), C.Middle.end());
            Expected.push_back(Text("after", "2"));
            EXPECT_EQ(Doc->at(RegKeySortKey("Software\\A")).Values, Expected);
            EXPECT_EQ(Skipped, C.Skipped);
        }
    }
}

TEST(RegParse, BytesThatAreNotUtf8ReadAsWindows1250) {
    const QByteArray File = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\A]\r\n\"Paket\"=\"\xC6"
                            "evap\"\r\n";
    const auto Doc = ParseRegFile(File);
    ASSERT_TRUE(Doc.has_value());
    // The lone 0xC6 byte is not valid UTF-8, so the file is read as Windows-1250, where that byte
    // gives the expected letter.
    EXPECT_EQ(Doc->at(RegKeySortKey("Software\\A")).Values,
              std::vector<TRegValue>{Text("Paket", QString::fromUtf8("Ćevap"))});
}

TEST(RegParse, LongWrappedDataReadsBackWhole) {
    // Tens of thousands of wrapped lines: joining them must stay linear.
    QByteArray Data(1024 * 1024, '\0');
    // Because 7 and 256 share no factor, i * 7 runs through every byte value in each 256 bytes.
    for (qsizetype i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<char>(i * 7);
    const TRegValue Value{"Bin", RegType::Binary, Data};
    TRegDocument Doc;
    Doc[RegKeySortKey("Software\\A")] = TRegKeyData{"Software\\A", {Value}};
    const auto Read = ParseRegFile(FormatRegFile(Doc));
    ASSERT_TRUE(Read.has_value());
    EXPECT_EQ(Read->at(RegKeySortKey("Software\\A")).Values, std::vector<TRegValue>{Value});
}

TEST(RegParse, ManyValuesInOneKeyKeepTheLastOfEachNameAndTheirOrder) {
    // Tens of thousands of values in one key: finding an earlier one must stay linear, and a
    // name repeated in another case, after a removal or after the key's deletion, still counts.
    const QByteArray H = "Windows Registry Editor Version 5.00\r\n\r\n";
    // The key is deleted and made again first, so gone must not survive into the result.
    QByteArray File = H + "[HKEY_CURRENT_USER\\Software\\A]\r\n\"gone\"=\"x\"\r\n";
    File += "[-HKEY_CURRENT_USER\\Software\\A]\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n";
    constexpr int Count = 30000;
    for (int i = 0; i < Count; ++i)
        File += "\"v" + QByteArray::number(i) + "\"=dword:00000001\r\n";
    // V7 replaces v7 in place. v8 is removed, so V9 replaces v9, now at index 8, with a text. v8
    // then returns at the end, which leaves exactly Count values.
    File += "\"V7\"=dword:00000002\r\n\"v8\"=-\r\n\"V9\"=\"neu\"\r\n\"v8\"=dword:00000003\r\n";
    const auto Read = ParseRegFile(File);
    ASSERT_TRUE(Read.has_value());
    const auto& Values = Read->at(RegKeySortKey("Software\\A")).Values;
    ASSERT_EQ(Values.size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(Values[0].Name, "v0");
    EXPECT_EQ(Values[7], (TRegValue{"v7", RegType::Dword, QByteArray("\x02\0\0\0", 4)}));
    EXPECT_EQ(Values[8].Name, "v9");
    EXPECT_EQ(RegDataText(Values[8].Data), "neu");
    EXPECT_EQ(Values.back(), (TRegValue{"v8", RegType::Dword, QByteArray("\x03\0\0\0", 4)}));
}

TEST(RegParse, ManyRemovalsAndKeyDeletionsKeepWhatIsLeft) {
    // A megabyte of deletions among many values: each must cost about the same, whatever the
    // key or the tree already holds.
    const QByteArray H = "Windows Registry Editor Version 5.00\r\n\r\n";
    const QByteArray A = "[HKEY_CURRENT_USER\\Software\\A]\r\n";
    QByteArray File = H + A;
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i)
        File += "\"v" + QByteArray::number(i) + "\"=dword:00000001\r\n";
    for (int i = 0; i < Count; ++i)
        File += "[HKEY_CURRENT_USER\\Software\\B\\" + QByteArray::number(i) + "]\r\n";
    File += A;
    // Even values and even subkeys of B are deleted, each deletion followed by reopening A, so
    // later value lines still go to key A.
    for (int i = 0; i < Count; i += 2)
        File += "\"v" + QByteArray::number(i) + "\"=-\r\n[-HKEY_CURRENT_USER\\Software\\B\\" +
                QByteArray::number(i) + "]\r\n" + A;
    // Deleting B\\1 takes its subkey Sub with it, but not B\\11, whose name only starts with the
    // same digit.
    File += "[HKEY_CURRENT_USER\\Software\\B\\1\\Sub]\r\n[-HKEY_CURRENT_USER\\Software\\B\\1]\r\n";
    const auto Read = ParseRegFile(File);
    ASSERT_TRUE(Read.has_value());
    const auto& Values = Read->at(RegKeySortKey("Software\\A")).Values;
    // 20000 values less the 10000 even ones; the odd ones remain in order from v1 to v19999.
    ASSERT_EQ(Values.size(), static_cast<std::size_t>(Count / 2));
    EXPECT_EQ(Values.front().Name, "v1");
    EXPECT_EQ(Values.back().Name, "v" + QString::number(Count - 1));
    // Software, A, B and the odd subkeys of B but the first.
    EXPECT_EQ(Read->size(), static_cast<std::size_t>(3 + Count / 2 - 1));
    EXPECT_FALSE(Read->contains(RegKeySortKey("Software\\B\\1\\Sub")));
    EXPECT_TRUE(Read->contains(RegKeySortKey("Software\\B\\11"))); // not below B\1
    EXPECT_FALSE(Read->contains(RegKeySortKey("Software\\B\\10")));
}

class RegistryFileTest : public ConfigHomeTest {
protected:
    // Every test uses this one name; Save puts App.reg in a folder that cannot be made while
    // Home/Vendor is a plain file.
    QString Name() const { return RegistryFileName("Vendor", "App"); }
};

TEST_F(RegistryFileTest, TypedReadsAndTheirFailures) {
    TRegistryFile Reg(Name());
    Reg.WriteString("Software\\A", "s", "tekst");
    Reg.WriteExpandString("Software\\A", "e", "%x%");
    Reg.WriteInteger("Software\\A", "n", -2);
    Reg.WriteValue("Software\\A", {"b", RegType::Binary, "\x01"});
    // Key paths and value names are matched without regard to case.
    EXPECT_EQ(Reg.ReadString("software\\a", "S"), "tekst");
    // ReadString accepts an ExpandSz value and returns its text as stored, unexpanded.
    EXPECT_EQ(Reg.ReadString("Software\\A", "e"), "%x%");
    EXPECT_EQ(Reg.ReadInteger("Software\\A", "n"), -2);
    // Typed reads throw TRegistryError for a value of another type or a missing one, rather than
    // returning a default.
    EXPECT_THROW(Reg.ReadString("Software\\A", "n"), TRegistryError);
    EXPECT_THROW(Reg.ReadString("Software\\A", "b"), TRegistryError);
    EXPECT_THROW(Reg.ReadInteger("Software\\A", "s"), TRegistryError);
    EXPECT_THROW(Reg.ReadInteger("Software\\A", "b"), TRegistryError);
    EXPECT_THROW(Reg.ReadInteger("Software\\A", "missing"), TRegistryError);
    // Deletion also ignores case and reports whether a value was there: true once, then false.
    EXPECT_TRUE(Reg.DeleteValue("Software\\A", "S"));
    EXPECT_FALSE(Reg.DeleteValue("Software\\A", "s"));
    EXPECT_FALSE(Reg.ValueExists("Software\\A", "s"));
}

TEST_F(RegistryFileTest, SaveIsPrivateAndReadsBack) {
    TRegistryFile Reg(Name());
    Reg.WriteString("Software\\A", "s", "tekst");
    ASSERT_EQ(Reg.Save(), "");
    // Only the permission bits are compared: 0600 for the file and 0700 for its folder.
    struct stat File {};
    struct stat Folder {};
    ASSERT_EQ(stat(QFile::encodeName(Name()).constData(), &File), 0);
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(Name()).path()).constData(), &Folder), 0);
    EXPECT_EQ(File.st_mode & 0777, 0600u);
    EXPECT_EQ(Folder.st_mode & 0777, 0700u);
    EXPECT_EQ(TRegistryFile(Name()).ReadString("Software\\A", "s"), "tekst");
    // Nothing but App.reg is left beside it, so no file used while saving stays behind.
    EXPECT_EQ(QDir(QFileInfo(Name()).path()).entryList(QDir::Files), QStringList{"App.reg"});
}

TEST_F(RegistryFileTest, UnreadableFileReadsEmptyAndIsKeptAsideAtTheNextSave) {
    QDir().mkpath(QFileInfo(Name()).path());
    const QByteArray Broken = "this is no registry file\n";
    WriteAll(Name(), Broken);
    TRegistryFile Reg(Name());
    // A file that is not a registry export is read as empty and flagged, not refused.
    EXPECT_TRUE(Reg.Unreadable());
    EXPECT_FALSE(Reg.KeyExists("Software"));
    EXPECT_EQ(ReadAll(Name()), Broken); // reading alone changes nothing

    Reg.WriteString("Software\\A", "s", "x");
    ASSERT_EQ(Reg.Save(), "");
    const QStringList Aside =
        QDir(QFileInfo(Name()).path()).entryList({"App.reg.unreadable-*"}, QDir::Files);
    ASSERT_EQ(Aside.size(), 1);
    EXPECT_TRUE(
        QRegularExpression("^App\\.reg\\.unreadable-\\d{8}-\\d{6}$").match(Aside[0]).hasMatch());
    EXPECT_EQ(ReadAll(QFileInfo(Name()).path() + "/" + Aside[0]), Broken);
    EXPECT_FALSE(TRegistryFile(Name()).Unreadable());
}

// A write that runs out of room (as on a full disk) must leave the old file as it was.
TEST_F(RegistryFileTest, FailedSaveLeavesTheOldFileUntouched) {
    TRegistryFile First(Name());
    First.WriteString("Software\\A", "s", "old");
    ASSERT_EQ(First.Save(), "");
    const QByteArray Old = ReadAll(Name());

    TRegistryFile Second(Name());
    Second.WriteString("Software\\A", "s", QString(4000, 'n'));
    // SIGXFSZ is ignored so that passing RLIMIT_FSIZE makes the write fail with an error instead
    // of ending the test process; the 1000-byte limit is smaller than the 4000-character value.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Saved{};
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit Small = Saved;
    Small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &Small);
    const QString Error = Second.Save();
    // The limit and the handler are restored before any check, so a failed expectation cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_TRUE(Error.startsWith("Cannot save the settings file")) << Error.toStdString();
    // The unchanged content and the lone App.reg show that no partly written file took the old
    // one's place.
    EXPECT_EQ(ReadAll(Name()), Old);
    EXPECT_EQ(QDir(QFileInfo(Name()).path()).entryList(QDir::Files), QStringList{"App.reg"});
}

TEST_F(RegistryFileTest, FlushThatFailsFailsTheSave) {
    TRegistryFile First(Name());
    First.WriteString("Software\\A", "s", "old");
    ASSERT_EQ(First.Save(), "");
    const QByteArray Old = ReadAll(Name());
    TRegistryFile Second(Name());
    Second.WriteString("Software\\A", "s", "new");
    // The injected fault makes the flush step of the save's write fail with EIO.
    InjectWriteFault(TWriteStep::Flush, EIO);
    const QString Error = Second.Save();
    InjectWriteFault(std::nullopt);
    EXPECT_TRUE(Error.startsWith("Cannot save the settings file") && Error.contains("flushing"))
        << Error.toStdString();
    EXPECT_EQ(ReadAll(Name()), Old);
}

TEST_F(RegistryFileTest, AFifoOrADeviceReadsAsUnreadableWithoutHanging) {
    QDir().mkpath(QFileInfo(Name()).path());
    // Opening a FIFO for reading normally waits for a writer; the file must still be reported
    // unreadable at once.
    ASSERT_EQ(mkfifo(QFile::encodeName(Name()).constData(), 0600), 0);
    EXPECT_TRUE(TRegistryFile(Name()).Unreadable());
    ASSERT_TRUE(QFile::remove(Name()));
    // A symbolic link to /dev/zero, a device whose reads never reach an end.
    ASSERT_TRUE(QFile::link("/dev/zero", Name()));
    TRegistryFile Reg(Name());
    EXPECT_TRUE(Reg.Unreadable());
    Reg.WriteString("Software\\A", "s", "x");
    EXPECT_FALSE(Reg.Save().isEmpty()); // nothing is copied from or written into the device
    EXPECT_EQ(QDir(QFileInfo(Name()).path()).entryList(QDir::Files), QStringList{"App.reg"});
}

TEST_F(RegistryFileTest, SkippedLinesAreToldAndTheFileKeptAsideAtTheNextSave) {
    QDir().mkpath(QFileInfo(Name()).path());
    const QByteArray Partly = "Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\A]\r\n\"s\"=\"x\r\n\"t\"=\"y\"\r\n"
                              "\"u\"=dword:zz\r\n";
    WriteAll(Name(), Partly);
    TRegistryFile Reg(Name());
    EXPECT_FALSE(Reg.Unreadable());
    EXPECT_EQ(Reg.ReadString("Software\\A", "t"), "y");
    EXPECT_EQ(Reg.SkippedLines(), (std::vector<int>{4, 6}));
    // The text names the first skipped line and counts the others.
    EXPECT_TRUE(Reg.SkippedLinesText().contains("line 4 (and 1 more)"))
        << Reg.SkippedLinesText().toStdString();
    ASSERT_EQ(Reg.Save(), "");
    // The file with skipped lines is kept aside under App.reg.skipped-lines-, and the saved file
    // reads back with no skipped lines.
    const QStringList Aside =
        QDir(QFileInfo(Name()).path()).entryList({"App.reg.skipped-lines-*"}, QDir::Files);
    ASSERT_EQ(Aside.size(), 1);
    EXPECT_EQ(ReadAll(QFileInfo(Name()).path() + "/" + Aside[0]), Partly);
    EXPECT_TRUE(TRegistryFile(Name()).SkippedLines().empty());
}

// A name with a line break, or a text with an unpaired surrogate, would not read back.
TEST_F(RegistryFileTest, WritesThatWouldNotReadBackAreRefused) {
    TRegistryFile Reg(Name());
    const QString Surrogate = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // Tabs, bells and line breaks in value names or key paths are refused, as are unpaired
    // surrogates in texts; none of these writes creates the key.
    EXPECT_THROW(Reg.WriteString("Software\\A", "line\nbreak", "x"), TRegistryError);
    EXPECT_THROW(Reg.WriteString("Software\\A", "tab\tin name", "x"), TRegistryError);
    EXPECT_THROW(Reg.WriteInteger("Software\\A", QStringLiteral("bell\a"), 1), TRegistryError);
    EXPECT_THROW(Reg.WriteString("Software\\A\nB", "s", "x"), TRegistryError);
    EXPECT_THROW(Reg.WriteString("Software\\A", "s", Surrogate), TRegistryError);
    EXPECT_THROW(Reg.WriteExpandString("Software\\A", "e", Surrogate), TRegistryError);
    EXPECT_FALSE(Reg.KeyExists("Software\\A"));
    // Raw data with such a unit is kept byte for byte in the hex form.
    Reg.WriteValue("Software\\A", {"raw", RegType::Sz, RegTextData(Surrogate)});
    ASSERT_EQ(Reg.Save(), "");
    const TRegistryFile Back(Name());
    EXPECT_TRUE(Back.SkippedLines().empty());
    EXPECT_EQ(Back.Value("Software\\A", "raw")->Data, RegTextData(Surrogate));
}

TEST_F(RegistryFileTest, FolderThatCannotBeMadeIsReported) {
    // A plain file named Vendor stands where the settings path needs a folder.
    WriteAll(Home.filePath("Vendor"), "a file where the folder should be");
    TRegistryFile Reg(Name());
    Reg.WriteString("Software\\A", "s", "x");
    EXPECT_TRUE(Reg.Save().startsWith("Cannot create the settings folder"));
}

} // namespace

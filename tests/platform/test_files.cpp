/*
 * Tests the file helpers: the integer reading rule TextToIntDef, capped reads of regular files,
 * the durable replacing write with its step-by-step fault injection, and the creation of
 * owner-only folders. FilesTest gives each test a fresh temporary folder and calls
 * InjectWriteFault(std::nullopt) after each one, so an injected fault cannot carry into another
 * test. The local helpers read, write and stat files through Qt and POSIX directly, so the checks
 * do not depend on the code under test.
 */
#include <gtest/gtest.h>

#include "FileIo.h"
#include "IntText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare the same here.
QByteArray ReadAll(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// An ASSERT inside a void helper returns only from this helper, so the calling test goes on after
// a failed open.
void WriteAll(const QString& Name, const QByteArray& Bytes) {
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Name.toStdString();
    F.write(Bytes);
}

// Masks with 0777 to drop the file type bits: a regular file with st_mode 0100600 compares as
// 0600u. A failed stat gives 0, which no expected mode equals.
unsigned ModeOf(const QString& Name) {
    struct stat Status {};
    return stat(QFile::encodeName(Name).constData(), &Status) == 0 ? Status.st_mode & 0777 : 0;
}

// The settings file and the tariff file read integers by this one rule.
TEST(TextToIntDef, NumbersAndNonNumbers) {
    // The decimal extremes and their hex spellings must land exactly on these bounds, and one step
    // past either must fall back to the default.
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* Text;
        std::int32_t Expected; // Default is 99
    } Cases[] = {
        {"30", 30},
        {"-7", -7},
        {"+8", 8},
        {"  12", 12},
        {"007", 7},
        {"0", 0},
        {"$1E", 30},
        {"0x2d", 45},
        {"0X2D", 45},
        {"$fFfF", 65535},
        {"-$10", -16},
        {"2147483647", Max},
        {"-2147483648", Min},
        {"0x7FFFFFFF", Max},
        {"-0x80000000", Min},
        // Eight hex digits are the 32 bits as written, as dword:ffffffff is.
        {"$FFFFFFFF", -1},
        {"0x80000000", Min},
        // Out of range or not a whole number: the default, never a wrapped decimal.
        {"2147483648", 99},
        {"-2147483649", 99},
        {"99999999999999999999999", 99},
        {"$123456789", 99},
        {"", 99},
        {"abc", 99},
        {"12 ", 99},
        {"2 GB", 99},
        {"1.5", 99},
        {"True", 99},
        {"$", 99},
        {"0x", 99},
        {"-", 99},
        {"--5", 99},
        {"+-5", 99},
        {"$-5", 99},
        {"0x+5", 99},
        {"800h", 99},
        {"1e3", 99},
        {"\xD9\xA3", 99},
        {"\xEF\xBC\x91", 99},
    };
    // The default 99 is also what every refused text expects, so those cases pass only by refusal
    // and never by a wrapped or partial value.
    for (const auto& C : Cases)
        EXPECT_EQ(TextToIntDef(QString::fromUtf8(C.Text), 99), C.Expected) << C.Text;
}

class FilesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no case runs with paths inside a folder
    // that was never created.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    // Runs even when a test stops on a failed assertion between its own InjectWriteFault calls.
    void TearDown() override { InjectWriteFault(std::nullopt); }
    // Only joins the name to the temporary folder; nothing is created on disk.
    QString Path(const char* Name) const { return Dir.filePath(QLatin1String(Name)); }
    QTemporaryDir Dir;
};

// A FIFO with no writer, a device and a folder must neither hang nor be read.
TEST_F(FilesTest, ReadsOnlyRegularFilesUpToTheCap) {
    // With a cap of 100 the cap is inclusive: "exact" (100 bytes) is read, and "over" (101 bytes)
    // is refused with TooLarge set.
    WriteAll(Path("small"), "abc");
    WriteAll(Path("exact"), QByteArray(100, 'x'));
    WriteAll(Path("over"), QByteArray(101, 'x'));
    // Opening a FIFO for reading blocks until a writer appears, so this case shows the read
    // refuses it instead of hanging.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    // /dev/zero never ends, so a read up to the cap could succeed; the link must still be refused,
    // because its target is not a regular file.
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero")));
    ASSERT_TRUE(QDir().mkdir(Path("folder")));
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Refused, TooLarge, Missing;
    } Cases[] = {
        {"small", "abc", false, false, false}, {"exact", QByteArray(100, 'x'), false, false, false},
        {"over", {}, true, true, false},       {"fifo", {}, true, false, false},
        {"zero", {}, true, false, false},      {"folder", {}, true, false, false},
        {"missing", {}, true, false, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TFileRead Read = ReadRegularFile(Path(C.Name), 100);
        EXPECT_EQ(Read.Bytes, C.Bytes);
        // A refusal shows only as a non-empty Error; its text is printed when the expectation
        // fails.
        EXPECT_EQ(!Read.Error.isEmpty(), C.Refused) << Read.Error.toStdString();
        EXPECT_EQ(Read.TooLarge, C.TooLarge);
        // Of all the refusals, only the absent file sets Missing.
        EXPECT_EQ(Read.Missing, C.Missing);
    }
}

TEST_F(FilesTest, DurableWriteReplacesWithTheModeAndFollowsALink) {
    WriteAll(Path("target"), "old");
    ASSERT_TRUE(QFile::link(Path("target"), Path("link")));
    // An empty result means success. Writing through the link replaces the target's contents while
    // the link itself stays a link.
    EXPECT_EQ(WriteFileDurably(Path("link"), "new", QFile::ReadOwner | QFile::WriteOwner), "");
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(ReadAll(Path("target")), "new");
    EXPECT_EQ(ModeOf(Path("target")), 0600u);
    // Even a new file with empty contents gets exactly the mode that was asked for, 0440 from
    // ReadOwner | ReadGroup.
    EXPECT_EQ(WriteFileDurably(Path("fresh"), "", QFile::ReadOwner | QFile::ReadGroup), "");
    EXPECT_EQ(ModeOf(Path("fresh")), 0440u);
    // Only target, link and fresh remain, so neither write left a temporary file behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::System).size(), 3);

    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    // A FIFO path yields an error rather than success.
    EXPECT_FALSE(WriteFileDurably(Path("fifo"), "x", QFile::ReadOwner).isEmpty());
}

// Each step is checked: a failure before the rename keeps the old file and leaves nothing
// behind; a failure after it is still reported, for the new file may not be on the disk.
TEST_F(FilesTest, EveryFailedStepIsReported) {
    // Words is how each step is named in the error; After is what the file holds once the step has
    // failed.
    const struct {
        TWriteStep Step;
        const char* Words;
        QByteArray After;
    } Cases[] = {
        {TWriteStep::Create, "creating the temporary file", "old"},
        {TWriteStep::Write, "writing", "old"},
        {TWriteStep::Flush, "flushing to disk", "old"},
        {TWriteStep::Close, "closing", "old"},
        {TWriteStep::Rename, "renaming", "old"},
        {TWriteStep::SyncFolder, "syncing the folder", "new"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Words);
        // The file is restored to "old" each round, so every case starts from the same contents.
        WriteAll(Path("file"), "old");
        InjectWriteFault(C.Step, EIO);
        const QString Error = WriteFileDurably(Path("file"), "new", QFile::ReadOwner);
        InjectWriteFault(std::nullopt);
        // The error reads "<step words> failed: <strerror text>", for example "renaming failed: "
        // followed by the system's text for EIO.
        EXPECT_EQ(Error, QStringLiteral("%1 failed: %2")
                             .arg(QLatin1String(C.Words), QString::fromLocal8Bit(strerror(EIO))));
        EXPECT_EQ(ReadAll(Path("file")), C.After);
        // After every failure, including the one past the rename, only "file" is left in the
        // folder.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"file"});
        // A write that reached the rename leaves the file with ReadOwner only, which the next
        // round's WriteAll could not open for writing.
        QFile::setPermissions(Path("file"), QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_F(FilesTest, PrivatePathMakesEachMissingFolderOwnerOnly) {
    // Both missing levels, a and a/b, are created with mode 0700.
    ASSERT_TRUE(MakePrivatePath(Path("a/b")));
    EXPECT_EQ(ModeOf(Path("a")), 0700u);
    EXPECT_EQ(ModeOf(Path("a/b")), 0700u);
    WriteAll(Path("file"), "x");
    // A path that already exists as a regular file is not accepted as a folder.
    EXPECT_FALSE(MakePrivatePath(Path("file")));
}

} // namespace

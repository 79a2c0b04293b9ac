// Every file the programs create is their user's alone, whatever its path holds: a dangling
// symbolic link is followed and its target made 0600, never with the umask's mode; a FIFO is
// refused without waiting for a reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "CheckLog.h"
#include "FileIo.h"
#include "HistoryStore.h"
#include "SettingsStore.h"
#include "UnitParams.h"

namespace {

// A file that the programs create. Path gives where the file should be, and Create writes it
// through the program's own code, so the test sees the modes that the real code gives.
struct TFileKind {
    const char* Name;
    std::function<QString(const QTemporaryDir&)> Path;
    std::function<void(const QString&)> Create;
};

// Each entry is run in turn by ADanglingLinkGetsAPrivateTarget.
const std::vector<TFileKind> FileKinds{
    {"history",
     [](const QTemporaryDir& Dir) { return Dir.filePath(QStringLiteral("state/history.sqlite3")); },
     [](const QString& Path) {
         History::THistoryStore Store(Path);
         History::TCheckRecord Check;
         Check.Account = QStringLiteral("ivan");
         Check.EndedAt = QDateTime::currentDateTime();
         // Recording one check makes the store create its database file at Path.
         EXPECT_TRUE(Store.Record(Check)) << Store.Message().toStdString();
     }},
    {"check log",
     [](const QTemporaryDir& Dir) {
         return Dir.filePath(QStringLiteral("log/kavrilo_202612.log"));
     },
     [](const QString& Path) {
         AppendLogRecord(Path, Now(), QStringLiteral("ivan"), QStringLiteral("OK"));
     }},
    {"settings file", [](const QTemporaryDir&) { return SettingsFileName(); },
     [](const QString&) {
         TParamData P;
         P.Username = QStringLiteral("ivan");
         P.Password = QStringLiteral("tajna");
         QString Error;
         SaveParams(P, Error, TAutostartSync::Leave);
         EXPECT_TRUE(Error.isEmpty()) << Error.toStdString();
     }},
};

// stat follows symbolic links, so for a link this reads its target's mode. Masking with 07777
// keeps the setuid, setgid and sticky bits as well as the permissions. If stat fails, the failure
// is reported and the zero-initialised status gives mode 0.
mode_t ModeOf(const QString& Path) {
    struct stat Status {};
    EXPECT_EQ(::stat(QFile::encodeName(Path).constData(), &Status), 0) << Path.toStdString();
    return Status.st_mode & 07777;
}

class PrivateFilesTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    // Set in the member initialiser, so the mask is already in force before SetUp. Under 022 a
    // plain create would give 0644, so a result of 0600 shows that the code sets the mode itself.
    // TearDown puts the saved mask back.
    mode_t SavedMask = ::umask(022); // the usual umask: what a plain create would give others

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    void TearDown() override { ::umask(SavedMask); }

    // A dangling link at Path into a folder of its own; the link's target.
    QString DanglingLinkAt(const QString& Path) const {
        // The target lives in an "elsewhere" folder with the same file name, and nothing exists
        // there yet.
        const QString Target =
            Dir.filePath(QStringLiteral("elsewhere/") + QFileInfo(Path).fileName());
        EXPECT_TRUE(QDir().mkpath(QFileInfo(Target).absolutePath()));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(Path).absolutePath()));
        // QFile::link makes Path a link pointing at Target, so Path dangles until Create writes
        // through it.
        EXPECT_TRUE(QFile::link(Target, Path));
        return Target;
    }
};

TEST_F(PrivateFilesTest, ADanglingLinkGetsAPrivateTarget) {
    for (const TFileKind& Kind : FileKinds) {
        SCOPED_TRACE(Kind.Name);
        const QString Path = Kind.Path(Dir);
        const QString Target = DanglingLinkAt(Path);
        // Create is handed the link's path, not the target, so the program must follow the link.
        Kind.Create(Path);
        ASSERT_TRUE(QFileInfo(Target).isFile());
        EXPECT_EQ(ModeOf(Target), mode_t{0600});
        // A non-empty target shows that the data itself went through the link, not just a create.
        EXPECT_GT(QFileInfo(Target).size(), 0);
    }
}

TEST_F(PrivateFilesTest, TheHelperRefusesWhatIsNoFileWithoutWaiting) {
    const QString Fifo = Dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Folder = Dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    // Opening a FIFO for reading with no writer would block, and the test would hang. Both access
    // modes must return -1 at once, for the FIFO and for the folder alike.
    for (const int Access : {O_RDONLY, O_WRONLY | O_APPEND})
        for (const QString& Path : {Fifo, Folder})
            EXPECT_EQ(OpenPrivateFile(Path, Access), -1) << Path.toStdString() << ' ' << Access;

    // An existing file keeps the mode its owner gave it.
    const QString Shared = Dir.filePath(QStringLiteral("shared"));
    QFile File(Shared);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.close();
    ASSERT_TRUE(File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const int Fd = OpenPrivateFile(Shared, O_WRONLY | O_APPEND);
    ASSERT_GE(Fd, 0);
    // O_NONBLOCK must be cleared on the descriptor that is returned.
    EXPECT_EQ(::fcntl(Fd, F_GETFL) & O_NONBLOCK, 0) << "blocking again once known to be a file";
    ::close(Fd);
    // The group read bit set above survives: 0640 is not tightened to 0600.
    EXPECT_EQ(ModeOf(Shared), mode_t{0640});
}

} // namespace

// The files the window writes: a save whose last step fails, and the check log's modes.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "CheckLog.h"
#include "FileIo.h"
#include "WindowFixture.h"

namespace {

unsigned ModeOf(const QString& Name) {
    struct stat Status {};
    return stat(QFile::encodeName(Name).constData(), &Status) == 0 ? Status.st_mode & 0777 : 0;
}

class SettingsSaveTest : public WindowTest {
protected:
    void TearDown() override { InjectWriteFault(std::nullopt); }
};

// The settings may not be on the disk when the folder cannot be synced: the user must hear
// of it, and the live settings stay as they were.
TEST_F(SettingsSaveTest, AFailedLastStepOfTheSaveReachesTheUser) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    Find<QLineEdit>(*Form, "EditPassword")->setText(QStringLiteral("druga"));
    auto* Apply = Find<QPushButton>(*Form, "BtnApply");
    ASSERT_TRUE(Apply->isEnabled());

    InjectWriteFault(TWriteStep::SyncFolder, EIO);
    Apply->click();
    InjectWriteFault(std::nullopt);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Cannot save the settings file")) &&
                Errors[0].contains(QStringLiteral("syncing the folder failed")))
        << Errors[0].toStdString();
    EXPECT_FALSE(Errors[0].contains(QStringLiteral("druga")));
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(ParamData.Password, QStringLiteral("tajna"));
    EXPECT_TRUE(Apply->isEnabled()); // the user may try again

    Apply->click();
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(ParamData.Password, QStringLiteral("druga"));
}

// The log holds the account name and the month's checks.
TEST(CheckLogModes, ANewLogAndItsFoldersAreTheOwnersOnly) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("state/kavrilo/kavrilo_200603.log"));
    AppendLogRecord(Path, 0, QStringLiteral("root"), QStringLiteral("ivan,OK,0"));
    EXPECT_EQ(ModeOf(Path), 0600u);
    EXPECT_EQ(ModeOf(Dir.filePath(QStringLiteral("state/kavrilo"))), 0700u);
    EXPECT_EQ(ModeOf(Dir.filePath(QStringLiteral("state"))), 0700u);
}

} // namespace

/*
 * Tests how the tariff file is found: TariffFileCandidates lists the file beside the program, then
 * the user's file under XDG_CONFIG_HOME, then the given system path, and FindTariffFile returns
 * the first candidate that exists as a file, or an empty string when none does.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TariffLocation.h"

namespace {

TEST(TariffLocation, BesideTheProgramThenTheUsersThenTheSystemFile) {
    QTemporaryDir Dir;
    const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
    const QString Program = Dir.filePath(QStringLiteral("bin/kavrilo.bin"));
    const QString Beside = Dir.filePath(QStringLiteral("bin/kavrilo.ini"));
    const QString Users = Dir.filePath(QStringLiteral("config/kavrilo/kavrilo.ini"));
    const QString System = Dir.filePath(QStringLiteral("etc/kavrilo/kavrilo.ini"));
    const auto Make = [](const QString& Path) {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    };

    EXPECT_EQ(TariffFileCandidates(Program, System), (QStringList{Beside, Users, System}));
    EXPECT_TRUE(FindTariffFile(Program, System).isEmpty());
    Make(System);
    EXPECT_EQ(FindTariffFile(Program, System), System);
    QDir().mkpath(Users); // a folder under the name is no tariff file
    EXPECT_EQ(FindTariffFile(Program, System), System);
    QDir().rmdir(Users);
    Make(Users);
    EXPECT_EQ(FindTariffFile(Program, System), Users);
    Make(Beside);
    EXPECT_EQ(FindTariffFile(Program, System), Beside);

    // A relative XDG_CONFIG_HOME is ignored, and the user's candidate falls back to .config under
    // the home folder; the saved value is then restored for the tests that follow.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TariffFileCandidates(Program, System).at(1),
              QDir::homePath() + QStringLiteral("/.config/kavrilo/kavrilo.ini"));
    qputenv("XDG_CONFIG_HOME", Saved);
}

} // namespace

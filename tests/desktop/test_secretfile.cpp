// The broker's password for a service without a desktop: a file of the user's own, refused as
// ssh refuses a private key that others can read, and systemd's credential.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "SecretFile.h"

namespace {

class SecretFileTest : public testing::Test {
protected:
    QTemporaryDir Dir;

    // The old file is removed first, because one left read-only by an earlier call could not be
    // opened again for writing. The mode is set after the bytes are written.
    QString Write(const char* Name, const QByteArray& Bytes, mode_t Mode) {
        const QString Path = Dir.filePath(QLatin1String(Name));
        QFile::remove(Path);
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
        File.close();
        EXPECT_EQ(chmod(QFile::encodeName(Path).constData(), Mode), 0);
        return Path;
    }
};

} // namespace

TEST_F(SecretFileTest, TheFirstLineOfAFileOnlyItsOwnerCanReach) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        mode_t Mode;
        // An empty Password means the case must be refused. Otherwise Error stays empty.
        QString Password; // empty: refused with Error
        const char* Error;
    };
    const TCase Cases[] = {
        {"plain", "MqttTajna-42\n", 0600, QStringLiteral("MqttTajna-42"), ""},
        {"read-only", "  razmaci i \xd0\x9f\xd0\xb0\xd1\x80\r\ndrugi redak\n", 0400,
         QStringLiteral("  razmaci i Пар"), ""},
        {"no-newline", "bez kraja", 0600, QStringLiteral("bez kraja"), ""},
        {"group-reads", "MqttTajna-42\n", 0640, {}, "permissions 0640 are too open"},
        {"others-read", "MqttTajna-42\n", 0604, {}, "permissions 0604 are too open"},
        {"group-writes", "MqttTajna-42\n", 0620, {}, "permissions 0620 are too open"},
        {"empty-line", "\nMqttTajna-42\n", 0600, {}, "first line is empty"},
        {"not-utf8", "lozinka\xff\n", 0600, {}, "not UTF-8"},
        {"nul", QByteArray("pre\0post\n", 9), 0600, {}, "Lozinka posrednika"},
        {"too-long", QByteArray(5000, 'x'), 0600, {}, "larger than 4096 bytes"},
    };
    for (const TCase& Case : Cases) {
        const QString Path = Write(Case.Name, Case.Bytes, Case.Mode);
        QString Error;
        const auto Password = ReadPasswordFile(Path, Error);
        EXPECT_EQ(Password.value_or(QString()), Case.Password) << Case.Name;
        EXPECT_EQ(Password.has_value(), Error.isEmpty()) << Case.Name;
        // For accepted cases Case.Error is "", and every string contains the empty string, so this
        // check constrains only the refusals.
        EXPECT_TRUE(Error.contains(QLatin1String(Case.Error))) << Error.toStdString();
        // Every refusal names the file first, as "path: ".
        EXPECT_TRUE(Error.isEmpty() || Error.startsWith(Path + QStringLiteral(": ")))
            << Error.toStdString();
    }
}

// Opening a FIFO for reading blocks until a writer appears, so the FIFO must be refused before any
// such open. The folder and the missing path are refused as well.
TEST_F(SecretFileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    const QString Fifo = Dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Folder = Dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(Folder));
    for (const QString& Path : {Fifo, Folder, Dir.filePath(QStringLiteral("missing"))}) {
        QString Error;
        EXPECT_FALSE(ReadPasswordFile(Path, Error).has_value());
        EXPECT_TRUE(Error.startsWith(Path + QStringLiteral(": "))) << Error.toStdString();
    }
}

TEST_F(SecretFileTest, TheCredentialComesFromTheServicesFolderWhenThereIsOne) {
    // The variable is restored at the end, so other tests see the environment they started with.
    const QByteArray Saved = qgetenv("CREDENTIALS_DIRECTORY");
    QString Error;
    qunsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_FALSE(ReadCredential(QLatin1String(MqttPasswordCredential), Error).has_value());
    // A missing credential is not an error: the result is empty and so is the message.
    EXPECT_EQ(Error, QString());

    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(Dir.path()));
    EXPECT_FALSE(ReadCredential(QLatin1String(MqttPasswordCredential), Error).has_value());
    EXPECT_EQ(Error, QString()) << "no such credential: the stored password stays in use";

    // The service manager's mode is its own: the folder is the service's alone.
    Write(MqttPasswordCredential, "IzSystemd\n", 0440);
    // A group-readable 0440 file is accepted here, though ReadPasswordFile refuses 0640 in the
    // table above.
    EXPECT_EQ(ReadCredential(QLatin1String(MqttPasswordCredential), Error),
              QStringLiteral("IzSystemd"));
    Write(MqttPasswordCredential, "", 0400);
    EXPECT_FALSE(ReadCredential(QLatin1String(MqttPasswordCredential), Error).has_value());
    EXPECT_TRUE(Error.contains(QStringLiteral("first line is empty"))) << Error.toStdString();
    // isNull tells an unset variable apart from one set to an empty value, so each is restored as
    // it was.
    if (Saved.isNull())
        qunsetenv("CREDENTIALS_DIRECTORY");
    else
        qputenv("CREDENTIALS_DIRECTORY", Saved);
}

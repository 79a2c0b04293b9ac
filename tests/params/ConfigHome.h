/*
 * Gives each test its own configuration home: SetUp points XDG_CONFIG_HOME at the temporary folder
 * Home and TearDown restores the saved value, with helpers that read or write a whole file.
 */
#pragma once
// Points $XDG_CONFIG_HOME at a fresh temporary folder for one test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        Saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", Saved); }

    static QByteArray ReadAll(const QString& Name) {
        QFile F(Name);
        // A file that cannot be opened reads as an empty array, so a missing file compares equal
        // to empty content.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    static void WriteAll(const QString& Name, const QByteArray& Bytes) {
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Name.toStdString();
        F.write(Bytes);
    }

    QTemporaryDir Home;
    QByteArray Saved;
};

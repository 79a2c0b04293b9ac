#pragma once
// A home of their own for the kavrilo-check processes a test starts: settings, history, lock
// files and snapshots in a temporary folder, and no Secret Service to ask (whatever asked it
// would fail or wait here), so passwords go into the settings file as on a server.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

class TToolHomeTest : public testing::Test {
protected:
    QTemporaryDir Home;
    const QString Tariffs = QStringLiteral(KAVRILO_TEST_DATA "/window/kavrilo.ini");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", Home.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", Home.filePath(QStringLiteral("run")).toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavrilo-test-bus");
    }
};

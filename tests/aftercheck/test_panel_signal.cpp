// The panels' signal after a check, against the real i3blocks and stand-in panels: a process of
// this user with a panel's name gets it, another name or another user's process never does.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "PanelSignal.h"

namespace {

// Polls Done every 20 ms for up to 10 s and returns its last value, so a condition that turns true
// late still passes, and one that never does fails at the deadline instead of hanging.
bool Eventually(const std::function<bool()>& Done) {
    const QDeadlineTimer Deadline(10000);
    while (!Done() && !Deadline.hasExpired())
        QThread::msleep(20);
    return Done();
}

// Reads the short process name from /proc; if the entry cannot be read, e.g. the process has
// exited, the result is empty and never equals an expected name.
QByteArray ProcessName(qint64 Pid) {
    QFile Comm(QStringLiteral("/proc/%1/comm").arg(Pid));
    return Comm.open(QIODevice::ReadOnly) ? Comm.readAll().trimmed() : QByteArray();
}

class PanelSignalTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    std::vector<std::unique_ptr<QProcess>> Processes;

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Another user's stand-in runs from here too.
        ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    }
    // Kills and waits for every started process, so none outlives the test or the temporary folder
    // it runs from.
    void TearDown() override {
        for (const auto& P : Processes) {
            P->kill();
            P->waitForFinished();
        }
    }

    // Body runs first, then an endless loop keeps the process alive until TearDown kills it; read
    // and execute for group and others let another user's process run it.
    QString Script(const QString& Name, const QByteArray& Body) {
        const QString Path = Dir.filePath(Name);
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("#!/bin/bash\n" + Body + "while :; do sleep 0.05; done\n");
        File.close();
        File.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return Path;
    }

    // Started and running under its own name.
    QProcess& Start(const QString& Program, const QStringList& Arguments, const QByteArray& Name) {
        Processes.push_back(std::make_unique<QProcess>());
        QProcess& P = *Processes.back();
        P.start(Program, Arguments);
        EXPECT_TRUE(P.waitForStarted());
        // Waits until /proc shows Name, so the panels are not signalled before they run under the
        // name SignalPanels looks for.
        EXPECT_TRUE(Eventually([&] { return ProcessName(P.processId()) == Name; })) << Name.data();
        return P;
    }
};

} // namespace

TEST_F(PanelSignalTest, OnlyThisUsersPanelsByNameGetIt) {
    QFile Config(Dir.filePath(QStringLiteral("i3blocks.conf")));
    ASSERT_TRUE(Config.open(QIODevice::WriteOnly));
    // The block's number 8 matches the number given to SignalPanels, so each block update in the
    // output marks one received signal.
    Config.write("[check]\ncommand=date +%s%N\ninterval=once\nsignal=8\n");
    Config.close();
    QProcess& Blocks =
        Start(QStringLiteral(KAVRILO_I3BLOCKS), {"-c", Config.fileName()}, "i3blocks");
    QByteArray Bar;
    // Collects whatever output came within 20 ms and counts the check block's entries: one at
    // start, one more per received signal.
    const auto Updates = [&] {
        Blocks.waitForReadyRead(20);
        Bar += Blocks.readAllStandardOutput();
        return Bar.count("\"name\":\"check\"");
    };
    // The first update must be in before signalling, so a second one can only come from the
    // signal.
    ASSERT_TRUE(Eventually([&] { return Updates() == 1; })) << Bar.toStdString();

    const QString Log = Dir.filePath(QStringLiteral("waybar.log"));
    // The trap appends to the log on RTMIN+8, proving receipt while the process keeps running.
    Start(Script(QStringLiteral("waybar"),
                 "trap 'echo signal >>" + QFile::encodeName(Log) + "' RTMIN+8\n"),
          {}, "waybar");
    // Without a trap the signal would end these.
    QProcess& Other = Start(Script(QStringLiteral("notapanel"), {}), {}, "notapanel");
    // Another user's process can only be started as root; otherwise OtherUsers stays null and that
    // check passes trivially.
    QProcess* OtherUsers = nullptr;
    if (geteuid() == 0)
        OtherUsers = &Start(QStringLiteral("setpriv"),
                            {"--reuid=65534", "--regid=65534", "--clear-groups",
                             Script(QStringLiteral("waybar-nobody"), {})},
                            "waybar-nobody");

    // An empty string means no error; waybar-nobody is in the list, so only its owner can keep it
    // from the signal.
    EXPECT_EQ(SignalPanels(8, {QStringLiteral("waybar"), QStringLiteral("i3blocks"),
                               QStringLiteral("waybar-nobody")}),
              QString());
    EXPECT_TRUE(Eventually([&] { return Updates() == 2; })) << Bar.toStdString();
    EXPECT_TRUE(Eventually([&] { return QFile(Log).size() > 0; }));
    // Still running after 300 ms shows that a name not in the list was skipped.
    EXPECT_FALSE(Other.waitForFinished(300));
    EXPECT_TRUE(OtherUsers == nullptr || !OtherUsers->waitForFinished(300));
}

// 0 and one past the real-time range are both refused with a message.
TEST(PanelSignal, OnlyARealTimeSignalIsSent) {
    EXPECT_FALSE(SignalPanels(0, {QStringLiteral("waybar")}).isEmpty());
    EXPECT_FALSE(SignalPanels(SIGRTMAX - SIGRTMIN + 1, {QStringLiteral("waybar")}).isEmpty());
    TOutputSettings Off;
    EXPECT_EQ(TPanelSignal(Off).Publish({}), QString());
}

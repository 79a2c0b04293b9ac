// The About page's report for support: the check runs beside the window, and the status bar
// says where the report went.

#include <QDir>
#include <QPushButton>
#include <QStatusBar>

#include <sys/stat.h>

#include "WindowFixture.h"

// The report runs a check on the worker, so it adds exactly one portal login. It creates one
// folder under ReportFolder with mode 0700, and the status bar names that folder. The report holds
// a summary and each request, with the credentials replaced by placeholders.
TEST_F(WindowTest, TheAboutPageSavesAReportForSupportInTheBackground) {
    Store(CompleteSettings(false));
    TFormOptions Opts = Options();
    Opts.ReportFolder = Dir.filePath(QStringLiteral("reports"));
    TFormMain Form(Opts);
    Form.show();
    ASSERT_TRUE(WaitIdle(Form));
    const int Before = Logins();
    Find<QPushButton>(Form, "BtnSupportReport")->click();
    // The check is running right after the click, before any wait, so the click does not block the
    // window.
    EXPECT_TRUE(Form.CheckRunning()); // on the worker: the window goes on meanwhile
    ASSERT_TRUE(WaitIdle(Form));
    EXPECT_EQ(Logins(), Before + 1);

    // Only folders are listed, and there must be exactly one, so a second report or a stray folder
    // fails the test.
    const QStringList Reports =
        QDir(Opts.ReportFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_TRUE(Reports.front().startsWith(QStringLiteral("kavrilo-izvjestaj-")));
    const QString Folder = Opts.ReportFolder + QLatin1Char('/') + Reports.front();
    EXPECT_EQ(Find<QStatusBar>(Form, "StatusBarMain")->currentMessage(),
              QStringLiteral("Izvještaj za podršku spremljen je u mapu ") + Folder);
    struct stat Info {};
    ASSERT_EQ(stat(QFile::encodeName(Folder).constData(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700U);

    QFile Summary(Folder + QStringLiteral("/summary.txt"));
    ASSERT_TRUE(Summary.open(QIODevice::ReadOnly));
    const QByteArray Text = Summary.readAll();
    EXPECT_TRUE(Text.contains("Check:        succeeded\n")) << Text.data();
    EXPECT_TRUE(Text.contains("Line speed:   ADSL 2048/384\n")) << Text.data();
    EXPECT_TRUE(Text.contains("Package:      Mali 1 GB\n")) << Text.data();
    QFile Post(Folder + QStringLiteral("/02-POST-index.php.txt"));
    ASSERT_TRUE(Post.open(QIODevice::ReadOnly));
    // The POST body that was captured shows placeholders where the account and password were.
    EXPECT_TRUE(Post.readAll().contains("username=<ACCOUNT>\n  passwd=<PASSWORD>\n"));
}

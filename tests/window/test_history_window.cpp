// The window and the history of checks: every check kept, the chart refilled at the next
// start, the projection under the status report.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <cstring>

#include <sqlite3.h>

#include "HistoryCsv.h"
#include "HistoryPanel.h"
#include "HistoryStore.h"
#include "HistoryWindow.h"
#include "Projection.h"
#include "TrayIcon.h"
#include "ViewsCompose.h"
#include "WindowFixture.h"

namespace {

class WindowHistoryTest : public WindowTest {
protected:
    QString HistoryFile() const {
        return Dir.filePath(QStringLiteral("state/kavrilo/history.sqlite3"));
    }
};

TEST_F(WindowHistoryTest, EveryCheckIsKeptAndTheChartComesBackAtTheNextStart) {
    Store(CompleteSettings(true));
    {
        auto Form = MakeForm();
        ASSERT_TRUE(WaitIdle(*Form));
        auto C = Portal->Config();
        C.LoginPage = "Lozinka je pogre\x9Ana!";
        Portal->SetConfig(C);
        Form->ThreadInitiate();
        ASSERT_TRUE(WaitIdle(*Form));
        ASSERT_FALSE(CurrentResult.ErrorText.isEmpty());
    }
    History::THistoryStore History(HistoryFile());
    const auto Months = History.Months(QStringLiteral("ivančica"));
    ASSERT_EQ(Months.size(), 1u);
    EXPECT_EQ(Months[0].Checks, 2); // the failed one too
    EXPECT_DOUBLE_EQ(Months[0].TrafficBytes.value_or(0), TTestPortal::DefaultListingBytes);

    // Next start, no automatic check: resting in the tray it has not read the history yet;
    // opened, the chart shows the stored check at once.
    Store(CompleteSettings(false));
    Portal->SetConfig(TTestPortal::DefaultConfig());
    auto Form = MakeForm();
    EXPECT_FALSE(Form->CheckRunning());
    EXPECT_EQ(TrafficHistory[74].DownloadBytes, 0);
    Form->show();
    EXPECT_DOUBLE_EQ(TrafficHistory[74].UploadBytes + TrafficHistory[74].DownloadBytes,
                     TTestPortal::DefaultListingBytes);
    EXPECT_EQ(TrafficHistory[73].DownloadBytes, 0);
}

TEST_F(WindowHistoryTest, StatusReportEndsWithTheProjection) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    Form->show();
    const QString Report = Find<QTextEdit>(*Form, "RichStatus")->toPlainText();
    const QDateTime Now = QDateTime::currentDateTime();
    if (History::MonthStart(Now).secsTo(Now) < 86400) {
        EXPECT_TRUE(
            Report.endsWith(QStringLiteral(" Procjena: moguća nakon prvog dana u mjesecu.")))
            << Report.toStdString();
        return;
    }
    // The report's own rows stay, the projection follows after one empty line.
    EXPECT_TRUE(Report.contains(QStringLiteral("Ukupno vrijeme:")));
    EXPECT_TRUE(Report.contains(QStringLiteral("\n\n Procjena do kraja mjeseca:\n Promet:\t")))
        << Report.toStdString();
    EXPECT_TRUE(Report.contains(QStringLiteral("\n Račun:\t"))); // line speed and package known
    EXPECT_TRUE(Report.contains(QStringLiteral("\n Dnevno smijete:\t")));
}

TEST_F(WindowHistoryTest, AnUnusableHistoryIsReportedAndTheCheckGoesOn) {
    QDir().mkpath(HistoryFile()); // a folder where the database belongs
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_TRUE(CurrentResult.ErrorText.isEmpty()) << CurrentResult.ErrorText.toStdString();
    const auto* Bar = Find<QStatusBar>(*Form, "StatusBarMain");
    EXPECT_TRUE(Bar->currentMessage().startsWith(QStringLiteral("Povijest provjera")));
    // Longer than the window is wide: the whole text is one hover away.
    EXPECT_EQ(Bar->toolTip(), Bar->currentMessage());
}

// A row a script put in with an infinite total: the chart and the history window leave it
// out, and the status bar says how many rows it left out.
TEST_F(WindowHistoryTest, RowsThatAreNoCheckAreLeftOutAndCounted) {
    {
        History::THistoryStore History(HistoryFile());
        History.Database()->Exec(
            "INSERT INTO checks (account, ended_at, success, download_bytes) VALUES "
            "('ivančica', '2026-12-01T10:00:00+01:00', 1, 9e999)");
    }
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(CurrentResult.ErrorText.isEmpty()) << CurrentResult.ErrorText.toStdString();
    const QString Note = QStringLiteral("neispravni zapisi: 1");
    EXPECT_TRUE(Find<QStatusBar>(*Form, "StatusBarMain")->currentMessage().contains(Note));
    for (const TTrafficSample& Sample : TrafficHistory)
        EXPECT_TRUE(std::isfinite(Sample.DownloadBytes));
    EXPECT_DOUBLE_EQ(TrafficHistory[74].UploadBytes + TrafficHistory[74].DownloadBytes,
                     TTestPortal::DefaultListingBytes);
}

} // namespace

namespace {

TEST_F(WindowHistoryTest, HistoryWindowFromTrayAndStatusPageShowsTheMonthUnclipped) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    EXPECT_EQ(Form->findChild<QWidget*>("FormHistory"), nullptr) << "built when first asked for";
    Form->PopupMenu1()->findChild<QAction*>("MnuHistory")->trigger();
    auto* Window = Form->findChild<QWidget*>("FormHistory");
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Window->isVisible());
    Window->hide();
    Find<QPushButton>(*Form, "BtnHistory")->click();
    ASSERT_TRUE(Window->isVisible());

    const auto* Area = Find<QScrollArea>(*Form, "ScrollHistory");
    const QPixmap Picture = Find<QLabel>(*Form, "ImageHistory")->pixmap();
    ASSERT_FALSE(Picture.isNull());
    EXPECT_LE(Picture.width(), Area->viewport()->width()); // nothing cut at the right
    const QImage Image = Picture.toImage();
    bool Total = false; // the one check of the month as a yellow dot
    for (int Y = 0; Y < Image.height() && !Total; ++Y)
        for (int X = 0; X < Image.width() && !Total; ++X)
            Total = Image.pixelColor(X, Y) == QColor(255, 255, 0);
    EXPECT_TRUE(Total);
}

// A month of checks at 80 MB a day, every six hours, and a listing 80 MB on: the report and
// the history window show where the month ends and when the 1 GB package is passed. With
// KAVRILO_SCREENSHOT_DIR set, both are saved there to be looked at.
TEST_F(WindowHistoryTest, AMonthOfChecksIsProjectedInTheReportAndTheWindow) {
    const QDateTime Now = QDateTime::currentDateTime();
    const QDateTime Start = History::MonthStart(Now);
    if (Start.secsTo(Now) < 2 * 86400)
        GTEST_SKIP() << "the month is too young for a projection from stored checks";
    double MB = 0;
    {
        History::THistoryStore History(HistoryFile());
        for (QDateTime When = Start.addSecs(3 * 3600); When < Now.addSecs(-3600);
             When = When.addSecs(6 * 3600)) {
            MB += 20;
            History::TCheckRecord R;
            R.Account = QStringLiteral("ivančica");
            R.EndedAt = When;
            R.Success = true;
            R.DownloadBytes = MB * 0.8 * 1048576;
            R.UploadBytes = MB * 0.2 * 1048576;
            ASSERT_TRUE(History.Record(R));
        }
    }
    const double NowMB = MB + 20;
    auto C = Portal->Config();
    C.Listing = "Po\xE8"
                "etak\tKraj\tDolazno\tOdlazno\tTrajanje\tNapomena\n"
                "01.12.2026 08:00\t01.12.2026 08:20\t" +
                std::to_string(static_cast<long long>(NowMB * 1048576)) + "\t0\t1200\t\n";
    Portal->SetConfig(C);
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    Form->show();
    const QString Report = Find<QTextEdit>(*Form, "RichStatus")->toPlainText();
    EXPECT_TRUE(Report.contains(QStringLiteral(" Procjena do kraja mjeseca:\n")))
        << Report.toStdString();
    const int DaysLeft = static_cast<int>(Now.secsTo(History::NextMonthStart(Now)) / 86400);
    if (NowMB < 1024 && NowMB + 80 * DaysLeft > 1024) {
        EXPECT_TRUE(Report.contains(QStringLiteral("\n Prekoračenje:\t"))) << Report.toStdString();
    }
    Find<QPushButton>(*Form, "BtnHistory")->click();
    auto* Window = Form->findChild<QWidget*>("FormHistory");
    ASSERT_TRUE(Window->isVisible());
    const QImage Page = Find<QLabel>(*Form, "ImageHistory")->pixmap().toImage();
    int Bars = 0; // one teal bar a day up to today
    const int Y = 22 + static_cast<THistoryWindow*>(Window)->ChartHeight() - 2;
    for (int X = 0; X < Page.width(); ++X)
        Bars += Page.pixelColor(X, Y) == QColor(0, 128, 128) &&
                (X == 0 || Page.pixelColor(X - 1, Y) != QColor(0, 128, 128));
    EXPECT_GE(Bars, Now.date().day() - 1);
    EXPECT_LE(Bars, Now.date().day());

    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty()) {
        QDir().mkpath(Shots);
        Form->grab().save(Shots + QStringLiteral("/status-with-projection.png"));
        Window->grab().save(Shots + QStringLiteral("/history-window.png"));
    }
}

// The history window reads its figures when shown or when a check changed them; dragging its
// edge only redraws them, however many months there are. Counted on the panel's own
// connection: every statement that reads the months.
TEST_F(WindowHistoryTest, ResizingTheHistoryWindowDoesNotReadTheHistoryAgain) {
    History::THistoryAccess Access(HistoryFile());
    THistoryPanel Panel(Access);
    ASSERT_TRUE(Access.Store().IsOpen());
    int MonthReads = 0;
    sqlite3_trace_v2(
        Access.Store().Database()->Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* Count, void*, void* Sql) {
            if (std::strstr(static_cast<const char*>(Sql), "check_months") != nullptr)
                ++*static_cast<int*>(Count);
            return 0;
        },
        &MonthReads);
    Panel.Update(QStringLiteral("ivančica"), TIniPackage{}, TIniBandwidth{});
    Panel.ShowWindow();
    QCoreApplication::processEvents();
    const int AfterShow = MonthReads;
    EXPECT_GE(AfterShow, 1);
    auto* Label = Panel.Window()->findChild<QLabel*>("ImageHistory");
    for (const int Width : {420, 300, 640}) {
        Panel.Window()->resize(Width, 500);
        QCoreApplication::processEvents();
        // Above the tables, the picture spans the window within its margins.
        EXPECT_EQ(Label->geometry().right() + 1 + 4,
                  Panel.Window()->findChild<QScrollArea*>("ScrollHistory")->viewport()->width());
    }
    EXPECT_EQ(MonthReads, AfterShow);
    Panel.Update(QStringLiteral("ivančica"), TIniPackage{}, TIniBandwidth{});
    EXPECT_GT(MonthReads, AfterShow) << "a finished check is read again";
}

} // namespace

namespace {

// A check that fails after one that succeeded: the report keeps the error and adds the last
// figure with its time, the tooltip keeps the error over the figure's moment.
TEST_F(WindowHistoryTest, AfterAFailedCheckTheLastKnownFiguresAndTheirAgeAreShown) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_TRUE(CurrentResult.ErrorText.isEmpty());
    auto C = Portal->Config();
    C.ListingStatus = 500;
    Portal->SetConfig(C);
    Form->ThreadInitiate();
    ASSERT_TRUE(WaitIdle(*Form));
    ASSERT_FALSE(CurrentResult.ErrorText.isEmpty());
    Form->show();
    const QString Report = Find<QTextEdit>(*Form, "RichStatus")->toPlainText();
    EXPECT_TRUE(Report.contains(CurrentResult.ErrorText)) << Report.toStdString();
    const QString Figure = Views::MBText(TTestPortal::DefaultListingBytes / 1048576.0);
    EXPECT_TRUE(Report.contains(QStringLiteral("\n\nZadnje poznato stanje: ") + Figure + ", "))
        << Report.toStdString();
    // The month's projection kept from that check follows its figure.
    const qsizetype Age = Report.indexOf(QStringLiteral("(upravo)\n"));
    EXPECT_GT(Age, 0) << Report.toStdString();
    EXPECT_GT(Report.indexOf(QStringLiteral("Procjena"), Age), Age) << Report.toStdString();
    // Every line, the date and age of the last figures too, read without scrolling sideways.
    const auto* Rich = Find<QTextEdit>(*Form, "RichStatus");
    EXPECT_LE(Rich->document()->idealWidth(), Rich->viewport()->width());
    EXPECT_EQ(Rich->horizontalScrollBar()->maximum(), 0);
    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
        Form->grab().save(Shots + QStringLiteral("/status-failed.png"));
    const QString Tip = Form->Tray().Tip();
    EXPECT_LE(Tip.size(), 63);
    EXPECT_TRUE(Tip.startsWith(QStringLiteral("Greška: "))) << Tip.toStdString();
    EXPECT_TRUE(Tip.contains(QStringLiteral("\r\nStanje od "))) << Tip.toStdString();
    EXPECT_TRUE(Tip.endsWith(Figure)) << Tip.toStdString();
}

// The window grows its chart, lists the month's days and comes back at the size it had.
TEST_F(WindowHistoryTest, TheHistoryWindowGrowsListsTheDaysAndKeepsItsSize) {
    Store(CompleteSettings(true));
    {
        auto Form = MakeForm();
        ASSERT_TRUE(WaitIdle(*Form));
        Find<QPushButton>(*Form, "BtnHistory")->click();
        auto* Window = Form->findChild<QWidget*>("FormHistory");
        ASSERT_NE(Window, nullptr);
        const auto* Table = Find<QTableWidget>(*Form, "TableHistoryDays");
        ASSERT_EQ(Table->rowCount(), QDate::currentDate().day());
        EXPECT_EQ(Table->item(0, 3)->text(), QStringLiteral("1")); // today's one check
        const QSize Before = Find<QLabel>(*Form, "ImageHistory")->pixmap().size();
        Window->resize(900, 900);
        QCoreApplication::processEvents();
        const QSize After = Find<QLabel>(*Form, "ImageHistory")->pixmap().size();
        EXPECT_GT(After.width(), Before.width());
        EXPECT_GT(After.height(), Before.height());
        if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
            Window->grab().save(Shots + QStringLiteral("/history-window-900.png"));
        Window->hide();
    }
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    Find<QPushButton>(*Form, "BtnHistory")->click();
    EXPECT_EQ(Form->findChild<QWidget*>("FormHistory")->size(), QSize(900, 900));
}

} // namespace

namespace {

// The window at its smallest, at its default size and maximised, with an empty history, a
// month of hourly checks, a month over the 1 GB limit and a month of weekly checks: the parts
// fill the window edge to edge, the day table never scrolls sideways where it has room and
// shows its newest rows, and the picture fits its place. With KAVRILO_SCREENSHOT_DIR set,
// each is saved there to be looked at.
TEST_F(WindowHistoryTest, TheHistoryWindowUsesItsSpaceAtEverySize) {
    const QDateTime Now = QDateTime::currentDateTime();
    const QDateTime Start = History::MonthStart(Now);
    struct Case {
        const char* Name;
        double MBPerHour; // 0: no checks at all
        double OneOffMB;  // on the 3rd
        int HoursApart;
    };
    const Case Cases[] = {{"empty", 0, 0, 1},
                          {"hourly", 1.2, 0, 1},
                          {"over-limit", 3, 2048, 1},
                          {"weekly", 2, 0, 24 * 7}};
    struct Size {
        const char* Name;
        QSize Size;
        int Rows; // day rows seen whole without scrolling, with as many days
    };
    // Scrolled as a whole, the smallest window shows every day.
    const Size Sizes[] = {
        {"smallest", {300, 360}, 31}, {"default", {360, 520}, 5}, {"maximised", {1280, 800}, 25}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const char* Suffix : {"", "-wal", "-shm"})
            QFile::remove(HistoryFile() + QString::fromUtf8(Suffix));
        if (C.MBPerHour > 0) {
            History::THistoryStore History(HistoryFile());
            const QDateTime OneOff(Start.date().addDays(2), QTime(20, 0));
            for (QDateTime When = Start.addSecs(1800); When < Now;
                 When = When.addSecs(3600 * C.HoursApart)) {
                const double MB = C.MBPerHour * static_cast<double>(Start.secsTo(When)) / 3600 +
                                  (When > OneOff ? C.OneOffMB : 0);
                History::TCheckRecord R;
                R.Account = QStringLiteral("ivančica");
                R.EndedAt = When;
                R.Success = true;
                R.DownloadBytes = MB * 1048576;
                ASSERT_TRUE(History.Record(R));
            }
        }
        Store(CompleteSettings(false));
        auto Form = MakeForm();
        Find<QPushButton>(*Form, "BtnHistory")->click();
        auto* Window = Form->findChild<QWidget*>("FormHistory");
        ASSERT_NE(Window, nullptr);
        const auto* Area = Find<QScrollArea>(*Form, "ScrollHistory");
        const auto* Picture = Find<QLabel>(*Form, "ImageHistory");
        const auto* Months = Find<QTableWidget>(*Form, "TableHistoryMonths");
        const auto* Days = Find<QTableWidget>(*Form, "TableHistoryDays");
        const auto* Save = Find<QPushButton>(*Form, "BtnHistoryCsv");
        ASSERT_EQ(Days->rowCount(), Now.date().day());
        // What the range and the chance mean is one hover away.
        EXPECT_TRUE(Find<QLabel>(*Form, "LabelHistoryExplanation")
                        ->toolTip()
                        .contains(Views::RangeExplanation()));
        // A day without a check says so, and shows no figure.
        const int Measured = Days->item(0, 3)->text().toInt();
        EXPECT_EQ(Days->item(0, 1)->text() == QStringLiteral("—"), Measured == 0);
        for (const Size& S : Sizes) {
            SCOPED_TRACE(S.Name);
            Window->resize(S.Size);
            QCoreApplication::processEvents();
            ASSERT_EQ(Window->size(), S.Size);
            const bool Scrolls = Area->verticalScrollBar()->isVisible();
            // The default size and up hold everything without scrolling the window.
            if (S.Size != Window->minimumSize()) {
                EXPECT_FALSE(Scrolls);
                EXPECT_EQ(Save->geometry().bottom() + 1 + 4, Area->height()) << "a band below";
            }
            // Nothing to scroll sideways: the columns fit.
            EXPECT_EQ(Days->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(Months->horizontalScrollBar()->maximum(), 0);
            EXPECT_LE(Picture->geometry().right(), Area->viewport()->width());
            const int Whole = std::min(S.Rows, Days->rowCount());
            EXPECT_LE(Days->rowViewportPosition(Whole - 1) + Days->rowHeight(Whole - 1),
                      Days->viewport()->height())
                << Whole << " rows";
            // Columns as wide as their contents, none stretched beyond its share.
            for (int Column = 0; Column < Days->columnCount(); ++Column)
                EXPECT_LE(Days->columnWidth(Column), Days->viewport()->width() / 2) << Column;
            // No empty band: one part follows the next a gap apart.
            if (Months->geometry().left() == Picture->geometry().left()) {
                EXPECT_EQ(Picture->geometry().bottom() + 1 + 4, Months->geometry().top());
            } else {
                EXPECT_EQ(Picture->geometry().right() + 1 + 4, Months->geometry().left());
                EXPECT_EQ(Picture->geometry().bottom(), Days->geometry().bottom());
            }
            EXPECT_EQ(Months->geometry().bottom() + 1 + 4, Days->geometry().top());
            if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR");
                !Shots.isEmpty()) {
                QDir().mkpath(Shots);
                Window->grab().save(Shots +
                                    QStringLiteral("/history-%1-%2.png")
                                        .arg(QString::fromUtf8(C.Name), QString::fromUtf8(S.Name)));
            }
        }
        Window->hide();
    }
}

// "Spremi kao CSV…" writes the day table the window shows, the account in every row; a
// folder that is not there is said in the window, and a cancelled dialog writes nothing.
TEST_F(WindowHistoryTest, TheDayTableIsSavedAsCsv) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    ASSERT_TRUE(WaitIdle(*Form));
    Find<QPushButton>(*Form, "BtnHistory")->click();
    auto* Window = static_cast<THistoryWindow*>(Form->findChild<QWidget*>("FormHistory"));
    ASSERT_NE(Window, nullptr);
    auto* Save = Find<QPushButton>(*Form, "BtnHistoryCsv");
    QStringList Asked, Told;
    QString Answer;
    Window->AskFileName = [&](const QString& Suggested) {
        Asked << Suggested;
        return Answer;
    };
    Window->ShowError = [&](const QString& Text) { Told << Text; };
    const auto SaveAs = [&](const QString& Name) {
        Answer = Name;
        Save->click();
        const QDeadlineTimer Deadline(5000);
        while (!Save->isEnabled() && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    SaveAs(Dir.filePath(QStringLiteral("dani.csv")));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(
        Asked[0].endsWith(QDate::currentDate().toString("'/kavrilo-ivančica-'yyyy-MM'.csv'")))
        << Asked[0].toStdString();
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Kavrilo - Povijest provjera (ivančica)"));
    QFile File(Dir.filePath(QStringLiteral("dani.csv")));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Saved = File.readAll();
    EXPECT_EQ(Saved, History::DaysCsv(QStringLiteral("ivančica"), Window->Page().DayRows));
    const QList<QByteArray> Lines = Saved.split('\n');
    ASSERT_EQ(Lines.size(), QDate::currentDate().day() + 2); // the header, the days, the end
    EXPECT_EQ(Lines[0], "Account,Date,DayMB,TotalMB,Checks,Measured\r");
    EXPECT_TRUE(Lines[1].startsWith(
        QStringLiteral("ivančica,%1-01,").arg(QDate::currentDate().toString("yyyy-MM")).toUtf8()));
    EXPECT_TRUE(Told.isEmpty()) << Told.join('\n').toStdString();

    SaveAs(Dir.filePath(QStringLiteral("nema/dani.csv")));
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Datoteka ") +
                                   Dir.filePath(QStringLiteral("nema/dani.csv")) +
                                   QStringLiteral(" nije spremljena: ")))
        << Told[0].toStdString();
    SaveAs(QString());
    EXPECT_EQ(Told.size(), 1);
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("nema"))));
}

} // namespace

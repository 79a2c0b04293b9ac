/*
 * Tests the text side of the views. MBToNextPackage gives the distance to the next package
 * threshold. StatusReportRuns turns a check result and a package into coloured and styled text
 * runs, or into a message or an error instead. ShowStatusReport writes those runs into a
 * QTextEdit. FullResult builds one result with every field set, and Joined concatenates run texts
 * so that the presence and order of rows can be checked as one string. Hr and the en_US locale Us
 * show that numbers follow the locale: a decimal comma in Hr and a point in Us.
 */
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

#include "Views.h"
#include "ViewsTestUtil.h"
#include "Zagreb.h"

using namespace Views;

namespace {
using TestZagreb::Hr;
const QLocale Us(QStringLiteral("en_US"));

TThreadResult FullResult() {
    // 600 MB down and 142.5 MB up, so the total is 742.5 MB: the rows read 600,00, 142,50 and
    // 742,50 MB.
    TThreadResult R = ResultOfMB(600, 142.5);
    R.UserName = QStringLiteral("ivan.horvat");
    R.UserType = QStringLiteral("ADSL");
    R.EMail = QStringLiteral("ivan@example.hr");
    R.IPAddress = QStringLiteral("10.1.2.3");
    R.ConnectionStart = QStringLiteral("14.03.2024 08:00:01");
    R.StartTime = ToTDateTime(QDateTime(QDate(2024, 3, 14), QTime(21, 7, 1)));
    R.EndTime = ToTDateTime(QDateTime(QDate(2024, 3, 14), QTime(21, 7, 5)));
    R.ConnectionCount = 17;
    // 90000 s is 25 hours, and 25 / 24 gives 1.04 days; the last report row shows both.
    R.OnlineSeconds = 90000;
    return R;
}

QString Joined(const std::vector<TReportRun>& Runs) {
    QString All;
    for (const auto& Run : Runs)
        All += Run.Text;
    return All;
}
} // namespace

TEST(MBToNextPackage, StepsThroughTheThresholdsOfTheAdditionalBlocks) {
    struct Case {
        const char* Name;
        TIniPackage Pkg;
        double TotalMB;
        std::optional<double> Expected;
    };
    // Same limit and block as the worked example but marked as not in the tariff, so the only
    // difference from that case is Valid.
    TIniPackage Invalid = Package(500, 100);
    Invalid.Valid = false;
    // Traced from the cases: with limit 500 and block 100 the thresholds are 500, 600, 700, 800
    // and so on, so 742.5 gives 800 - 742.5 = 57.5 and 420 gives 500 - 420 = 80. Fair play shifts
    // every threshold by half a block (550, 650, 750), giving 130 for 420 and 7.5 for 742.5. A
    // threshold hit exactly gives 0. No limit, a package not in the tariff, an infinite or NaN
    // total, or no positive block size above the limit give no value.
    const Case Cases[] = {
        {"worked example", Package(500, 100), 742.5, 57.5},
        {"worked example, fair play", Package(500, 100, true), 742.5, 7.5},
        {"below the limit", Package(500, 100), 420, 80},
        {"below the limit, fair play", Package(500, 100, true), 420, 130},
        {"exactly on a threshold", Package(500, 100), 700, 0},
        {"limit 0 counts from 0", Package(0, 100), 250, 50},
        {"no limit", Package(-1, 100), 250, std::nullopt},
        {"package not in the tariff", Invalid, 250, std::nullopt},
        {"no block size, above the limit", Package(500, 0), 742.5, std::nullopt},
        {"negative block size, above the limit", Package(500, -1), 742.5, std::nullopt},
        {"no block size, below the limit", Package(500, 0), 420, 80},
        {"huge total, 1 MB blocks", Package(500, 1), 1e12 + 0.25, 0.75},
        // Totals at which one block no longer changes a threshold held in a double.
        {"a block step is lost in rounding", Package(500, 453), 1.3423646775355788e+20, 354},
        {"a block step is lost in rounding, fair play", Package(500, 23, true),
         7.8138024393191926e+18, 14.5},
        {"1e20 MB, fair play", Package(500, 100, true), 1e20, 50},
        {"1e19 MB, 3 MB blocks", Package(500, 3), 1e19, 1},
        {"infinite total", Package(500, 100), HUGE_VAL, std::nullopt},
        {"no number", Package(500, 100), std::nan(""), std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Got = MBToNextPackage(ResultOfMB(C.TotalMB), C.Pkg);
        // Presence must agree before the value is compared; an ASSERT failure here ends the whole
        // test, not just this case.
        ASSERT_EQ(Got.has_value(), C.Expected.has_value());
        if (Got) {
            // A tolerance of 1e-3 absorbs floating-point error at the very large totals.
            EXPECT_NEAR(*Got, *C.Expected, 1e-3);
        }
    }
}

TEST(StatusReport, FullReportRunsInOrderWithColoursAndStyles) {
    // An empty message string asks for the full report rather than a message.
    const auto Runs = StatusReportRuns(FullResult(), Package(500, 100), QString(), Hr);
    // Runs with WindowText true carry Palette::Black as their colour; only the coloured value runs
    // (blue, red, green) have WindowText false.
    const QColor Wt = Palette::Black;
    struct Expected {
        const char* Text;
        QColor Color;
        bool Bold;
        bool WindowText;
    };
    const Expected Rows[] = {
        {" Korisničko ime:    \t", Wt, false, true},
        {"ivan.horvat\r\n", Wt, false, true},
        {" Tip korisnika:     \t", Wt, false, true},
        {"ADSL\r\n", Wt, false, true},
        {" Primarna adresa:   \t", Wt, false, true},
        {"ivan@example.hr\r\n", Wt, false, true},
        {"\r\n", Wt, false, true},
        {" Ukupni promet: \t", Wt, false, true},
        {"742,50 MB\r\n", Wt, true, true},
        {" Dolazni promet: \t", Wt, false, true},
        {"600,00 MB\r\n", Palette::Blue, true, false},
        {" Odlazni promet: \t", Wt, false, true},
        {"142,50 MB\r\n", Palette::Red, true, false},
        {" Do novog paketa: \t", Wt, false, true},
        {"57,50 MB\r\n", Palette::Green, true, false},
        {"\r\n", Wt, false, true},
        {" Rezultat provjere: \tOK\r\n", Wt, false, true},
        {" Početak:           \t", Wt, false, true},
        {"14.03.2024 21:07:01\r\n", Wt, false, true},
        {" Završetak:         \t", Wt, false, true},
        {"14.03.2024 21:07:05\r\n", Wt, false, true},
        {"\r\n", Wt, false, true},
        {" Zadnja IP adresa:  \t", Wt, false, true},
        {"10.1.2.3\r\n", Wt, false, true},
        {" Početak veze:      \t", Wt, false, true},
        {"14.03.2024 08:00:01\r\n", Wt, false, true},
        {" Ukupno spajanja:   \t", Wt, false, true},
        {"17\r\n", Wt, false, true},
        {" Ukupno vrijeme:    \t", Wt, false, true},
        {"25,00 sati (1,04 dana)\r\n", Wt, false, true},
    };
    // Checking the count first keeps the indexed loop below inside both arrays.
    ASSERT_EQ(Runs.size(), std::size(Rows));
    for (size_t I = 0; I < Runs.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Runs[I].Text, QString::fromUtf8(Rows[I].Text));
        EXPECT_EQ(Runs[I].Color, Rows[I].Color);
        EXPECT_EQ(Runs[I].Bold, Rows[I].Bold);
        EXPECT_EQ(Runs[I].WindowText, Rows[I].WindowText);
    }
}

TEST(StatusReport, RowsThatDependOnThePackageAndTheConnections) {
    TThreadResult NoConnections = FullResult();
    NoConnections.ConnectionCount = 0;
    // With no limit the next-package row disappears, and with no connections the report ends at
    // the end time, without the connection rows.
    const QString A = Joined(StatusReportRuns(NoConnections, Package(-1, 100), QString(), Hr));
    EXPECT_FALSE(A.contains(QStringLiteral("Do novog paketa")));
    EXPECT_TRUE(A.endsWith(QStringLiteral(" Završetak:         \t14.03.2024 21:07:05\r\n")));

    TThreadResult NoAddress = FullResult();
    NoAddress.IPAddress.clear();
    // A default package and an empty IP address: the address and connection-start rows go, the
    // count and total time stay, and Us writes points.
    const QString B = Joined(StatusReportRuns(NoAddress, TIniPackage{}, QString(), Us));
    EXPECT_FALSE(B.contains(QStringLiteral("Zadnja IP adresa")));
    EXPECT_FALSE(B.contains(QStringLiteral("Početak veze")));
    EXPECT_TRUE(B.contains(QStringLiteral(" Ukupno spajanja:   \t17\r\n")));
    EXPECT_TRUE(B.endsWith(QStringLiteral("25.00 sati (1.04 dana)\r\n")));
    EXPECT_TRUE(B.contains(QStringLiteral("742.50 MB")));
}

TEST(StatusReport, MessageAndErrorReplaceTheReport) {
    TThreadResult Failed = FullResult();
    Failed.ErrorText = QStringLiteral("Prijava nije uspjela.");

    // A non-empty message overrides even an error: one bold navy run and nothing else.
    const auto M =
        StatusReportRuns(Failed, Package(500, 100), QStringLiteral("Nema podataka."), Hr);
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0].Text, QStringLiteral("Nema podataka."));
    EXPECT_EQ(M[0].Color, Palette::Navy);
    EXPECT_TRUE(M[0].Bold);
    EXPECT_FALSE(M[0].WindowText);

    // With no message, an error gives three runs: the heading, a blank line in window text, and
    // the error in bold red.
    const auto E = StatusReportRuns(Failed, Package(500, 100), QString(), Hr);
    ASSERT_EQ(E.size(), 3u);
    EXPECT_EQ(Joined(E), QStringLiteral("Pri zadnjoj provjeri došlo je do greške:\r\n\r\n"
                                        "Prijava nije uspjela."));
    EXPECT_TRUE(E[1].WindowText);
    EXPECT_EQ(E[2].Color, Palette::Red);
    EXPECT_TRUE(E[2].Bold);
}

TEST(StatusReport, WriterPutsTheRunsIntoTheBoxAndShowsTheFirstLine) {
    // ShowStatusReport takes no locale argument, so the program-wide locale is set first.
    SetKavriloLocale(Hr);
    QTextEdit Box;
    Box.setPlainText(QStringLiteral("old content"));
    // The old content is replaced, CR LF pairs become paragraph breaks so no '\r' remains, and the
    // cursor goes back to 0.
    ShowStatusReport(&Box, FullResult(), Package(500, 100), QString());
    const QString Text = Box.toPlainText();
    EXPECT_TRUE(Text.startsWith(QStringLiteral(" Korisničko ime:    \tivan.horvat\n")));
    EXPECT_FALSE(Text.contains(QStringLiteral("old content")));
    EXPECT_FALSE(Text.contains(QLatin1Char('\r')));
    EXPECT_EQ(Box.textCursor().position(), 0);

    const int At = static_cast<int>(Text.indexOf(QStringLiteral("600,00 MB")));
    ASSERT_GE(At, 0);
    QTextCursor Cursor(Box.document());
    // QTextCursor::charFormat reports the format of the character before the cursor, so At + 1
    // reads the first digit of the value.
    Cursor.setPosition(At + 1);
    EXPECT_EQ(Cursor.charFormat().foreground().color(), Palette::Blue);
    EXPECT_EQ(Cursor.charFormat().fontWeight(), QFont::Bold);
    // Every label fits before the tab stop, so the values form one column.
    const QFontMetrics Metrics(Box.font());
    // The tab stop must be wider than the longest label so that every value starts at the same tab
    // stop.
    EXPECT_GT(Box.tabStopDistance(),
              Metrics.horizontalAdvance(QStringLiteral(" Zadnja IP adresa:  ")));

    // Narrow, a row too long wraps, never to the side: on under its value's column when each
    // word of the value fits that, across the whole width when one does not.
    TThreadResult Long = FullResult();
    Long.UserType = QStringLiteral("ADSL Flat 4096/512 kbit/s s javnom adresom");
    Long.EMail = QStringLiteral("ivan.horvat.s.jako.dugackom.adresom@example.hr");
    Box.setLineWrapMode(QTextEdit::WidgetWidth);
    // A 260 px wide box forces the long type and address rows to wrap.
    Box.resize(260, 400);
    Box.show();
    ShowStatusReport(&Box, Long, Package(500, 100), QString());
    // Lets the shown widget lay out its document before the line positions are read.
    QCoreApplication::processEvents();
    // Returns the x position of the second line in the row that holds Value, or -1 when the row
    // did not wrap (that failure is recorded by the EXPECT).
    const auto Continued = [&](const QString& Value) {
        const QTextBlock Row =
            Box.document()->findBlock(static_cast<int>(Box.toPlainText().indexOf(Value)));
        EXPECT_GE(Row.layout()->lineCount(), 2) << Value.toStdString();
        return Row.layout()->lineCount() < 2 ? -1.0 : Row.layout()->lineAt(1).x();
    };
    // Allows 1 px of rounding in where the tab stop lands.
    EXPECT_GE(Continued(Long.UserType), Box.tabStopDistance() - 1);
    EXPECT_EQ(Continued(Long.EMail), 0);
    // The document's ideal width stays within the viewport, so nothing runs off to the side.
    EXPECT_LE(Box.document()->idealWidth(), Box.viewport()->width());
    Box.hide();

    ShowStatusReport(&Box, FullResult(), Package(500, 100),
                     QStringLiteral("Osvježavam podatke..."));
    EXPECT_EQ(Box.toPlainText(), QStringLiteral("Osvježavam podatke..."));
    // A null box must simply be ignored.
    ShowStatusReport(nullptr, FullResult(), Package(500, 100), QString()); // no box: nothing
}

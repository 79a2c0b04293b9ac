/*
 * Runs the render tool as a child process on a JSON case file and checks what it writes into an
 * output folder: text dumps of the sheet, the report and the tooltip, and PNG images of the gauge,
 * its enlarged copy, the sheet and the chart. Render starts the tool with the case file and the
 * output folder as its two arguments and returns the exit code and standard error. WriteCase
 * writes a case into a temporary folder and Read reads an output file back as text. Every bad case
 * must end with exit code 2 and an error message prefixed with the tool's name, while an empty
 * case must render from defaults.
 */
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "ViewsTestUtil.h"

namespace {
// ExitCode keeps -1 unless the run reports a normal exit, so a crash never passes for 0 or 2.
struct TRun {
    int ExitCode = -1;
    QString Errors;
};

TRun Render(const QString& CaseFile, const QString& OutDir) {
    QProcess P;
    P.start(QStringLiteral(KAVRILO_RENDER), {CaseFile, OutDir});
    // Waits at most 60 s; a crashed process has no usable exit code, hence the -1 below.
    P.waitForFinished(60000);
    return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1,
            QString::fromUtf8(P.readAllStandardError())};
}

QString Read(const QString& Path) {
    QFile F(Path);
    // A missing or unreadable file reads as an empty string, so the checks on it fail instead of
    // crashing.
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

QString WriteCase(const QTemporaryDir& Dir, const char* Json) {
    const QString Path = Dir.filePath(QStringLiteral("case.json"));
    QFile F(Path);
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Json);
    return Path;
}
} // namespace

TEST(Render, WorkedExampleFiles) {
    QTemporaryDir Out;
    ASSERT_TRUE(Out.isValid());
    const TRun Run =
        Render(QStringLiteral(KAVRILO_TEST_DATA "/views/sheet-worked.json"), Out.path());
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();

    // SkipEmptyParts drops the empty piece after the final newline, so last() is a real row.
    const QStringList Sheet = Read(Out.filePath("sheet.txt")).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(Sheet.isEmpty());
    EXPECT_TRUE(
        Sheet.first().startsWith(QStringLiteral("0\tL\t20\tOvaj mjesec potrošio sam 742,50 MB")));
    EXPECT_TRUE(Sheet.last().startsWith(QStringLiteral("10\tR\t")));
    EXPECT_TRUE(Sheet.last().endsWith(QStringLiteral("\t308 kn ")));

    const QString Report = Read(Out.filePath("report.txt"));
    // In the report dump each run is one line: a colour, a letter (B on the bold value runs), a
    // tab, then the run's text with tabs and CR LF written as the escapes \t and \r\n.
    EXPECT_TRUE(Report.startsWith(QStringLiteral("#000000 R\t Korisničko ime:    \\t\n"
                                                 "#000000 R\tivan.horvat\\r\\n\n")));
    EXPECT_TRUE(Report.contains(QStringLiteral("#008000 B\t57,50 MB\\r\\n\n")));
    EXPECT_TRUE(Report.contains(QStringLiteral("#0000FF B\t600,00 MB\\r\\n\n")));

    EXPECT_EQ(Read(Out.filePath("tooltip.txt")),
              QStringLiteral("Iskorišteno: 742,50 MB\r\nProvjera: 14.03.2024 21:07:05"));

    const QImage Gauge(Out.filePath("gauge.png"));
    const QImage Big(Out.filePath("gauge-x16.png"));
    const QImage Sheet320(Out.filePath("sheet.png"));
    const QImage Chart(Out.filePath("chart.png"));
    ASSERT_EQ(Gauge.size(), QSize(16, 16));
    ASSERT_EQ(Big.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(Gauge.pixel(0, 0)), 0);
    // The enlarged gauge repeats each source pixel in a 16 by 16 block: pixel (5, 14) covers x 80
    // to 95 and y 224 to 239, and (87, 233) is a point inside that block.
    EXPECT_EQ(Big.pixel(16 * 5 + 7, 16 * 14 + 9), Gauge.pixel(5, 14));
    EXPECT_EQ(Sheet320.size(), QSize(280, 320));
    // Setting the alpha bits compares only the colour, so magenta drawn on the sheet must come out
    // unchanged.
    EXPECT_EQ(Sheet320.pixel(15, 10) | 0xFF000000u, qRgb(255, 0, 255)); // magenta kept
    EXPECT_EQ(Chart.size(), QSize(298, 50));
}

TEST(Render, BadCaseFilesExitWithTwoAndAMessage) {
    const char* Cases[] = {
        "not json",
        "[1, 2]",
        R"({"result": {"UploadBytes": "many"}})",
        R"({"result": {"EndTime": "yesterday"}})",
        R"({"package": {"LimitBlock": 1.5}})",
        R"({"package": {"LimitBlock": 1e300}})", // beyond every integer type
        R"({"chartSize": [-1e300, 50]})",
        R"({"history": [[1, 2, 3]]})",
        R"({"chartSize": [0, 50]})",
        R"({"colour": 1})",
    };
    for (const char* Json : Cases) {
        SCOPED_TRACE(Json);
        QTemporaryDir Dir;
        // Each case gets its own temporary folder, and the output goes to a subfolder that does
        // not exist yet.
        const TRun Run = Render(WriteCase(Dir, Json), Dir.filePath(QStringLiteral("out")));
        EXPECT_EQ(Run.ExitCode, 2);
        EXPECT_TRUE(Run.Errors.contains(QStringLiteral("kavrilo-render: ")))
            << Run.Errors.toStdString();
    }
    QTemporaryDir Dir;
    // A case file that does not exist also ends with 2; only the exit code is checked here.
    EXPECT_EQ(Render(Dir.filePath(QStringLiteral("missing.json")), Dir.path()).ExitCode, 2);
}

TEST(Render, EmptyCaseUsesTheDefaults) {
    QTemporaryDir Dir;
    const TRun Run = Render(WriteCase(Dir, "{}"), Dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors.toStdString();
    // With no chart size given, the chart has the same 298 by 50 size as in the worked example.
    EXPECT_EQ(QImage(Dir.filePath(QStringLiteral("out/chart.png"))).size(), QSize(298, 50));
    // No package: the sheet asks for a listed speed and package.
    EXPECT_TRUE(Read(Dir.filePath(QStringLiteral("out/sheet.txt")))
                    .startsWith(QStringLiteral("0\tL\t20\tOdabrana brzina")));
}

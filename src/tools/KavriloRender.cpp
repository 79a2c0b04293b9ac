// kavrilo-render CASE.json OUTDIR: draws the views of one case into files, so they can be
// looked at and checked from outside the program.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "HistoryPage.h"
#include "HistoryStore.h"
#include "Locale.h"
#include "PastMonths.h"
#include "ProjectionReport.h"
#include "Views.h"

namespace {

// Everything one case file gives. Keys missing from the file leave these defaults: IconLineValue
// 512, a 298 by 50 chart, the hr_HR locale and no checks. Only a "checks" key makes Checks hold a
// value, and only then is the history page drawn.
struct TCase {
    TThreadResult Result;
    TIniPackage Package;
    TIniBandwidth Bandwidth;
    QString Message;
    TTrafficHistory History{};
    std::int32_t IconLineValue = 512;
    QSize ChartSize{298, 50};
    QLocale Locale{QStringLiteral("hr_HR")};
    std::optional<std::vector<History::TCheckRecord>> Checks; // rows of the history's table
};

// Every read and write error of the tool ends here. main catches it, prints it after
// "kavrilo-render:" and exits with 2.
[[noreturn]] void Fail(const QString& Message) {
    throw std::runtime_error(Message.toStdString());
}

// Key names where the value sat, such as "result.UserName", so the message points at the field.
QString Text(const QJsonValue& V, const QString& Key) {
    if (!V.isString())
        Fail(Key + QStringLiteral(": expected a string"));
    return V.toString();
}

double Number(const QJsonValue& V, const QString& Key) {
    if (!V.isDouble())
        Fail(Key + QStringLiteral(": expected a number"));
    return V.toDouble();
}

// Only whole numbers in the int32 range pass. For example, 3.5 fails the trunc test and 3e9 fails
// the range test. Because the range test is written as a negated "and", a NaN fails it too.
std::int32_t Int32(const QJsonValue& V, const QString& Key) {
    const double D = Number(V, Key);
    // The range first: converting a double that no integer type holds is undefined.
    if (!(D >= INT32_MIN && D <= INT32_MAX) || D != std::trunc(D))
        Fail(Key + QStringLiteral(": expected a 32-bit whole number"));
    return static_cast<std::int32_t>(D);
}

bool Flag(const QJsonValue& V, const QString& Key) {
    if (!V.isBool())
        Fail(Key + QStringLiteral(": expected true or false"));
    return V.toBool();
}

// With Qt::ISODateWithMs, a text without an offset is read as local time. An invalid date-time
// fails.
TDateTime Moment(const QJsonValue& V, const QString& Key) {
    const QDateTime Local = QDateTime::fromString(Text(V, Key), Qt::ISODateWithMs);
    if (!Local.isValid())
        Fail(Key + QStringLiteral(": expected an ISO 8601 local date-time"));
    return ToTDateTime(Local);
}

QJsonObject Object(const QJsonValue& V, const QString& Key) {
    if (!V.isObject())
        Fail(Key + QStringLiteral(": expected an object"));
    return V.toObject();
}

// An unknown key fails instead of being ignored, so a misspelt field cannot slip through. Fields
// that are absent keep TThreadResult's own values.
void ReadResult(const QJsonObject& O, TThreadResult& R) {
    for (auto It = O.begin(); It != O.end(); ++It) {
        const QString K = It.key();
        const QString Where = QStringLiteral("result.") + K;
        if (K == "UserName")
            R.UserName = Text(*It, Where);
        else if (K == "UserType")
            R.UserType = Text(*It, Where);
        else if (K == "EMail")
            R.EMail = Text(*It, Where);
        else if (K == "IPAddress")
            R.IPAddress = Text(*It, Where);
        else if (K == "ConnectionStart")
            R.ConnectionStart = Text(*It, Where);
        else if (K == "Success")
            R.Success = Flag(*It, Where);
        else if (K == "ErrorText")
            R.ErrorText = Text(*It, Where);
        else if (K == "StartTime")
            R.StartTime = Moment(*It, Where);
        else if (K == "EndTime")
            R.EndTime = Moment(*It, Where);
        else if (K == "TextDump")
            R.TextDump = Text(*It, Where);
        else if (K == "UploadBytes")
            R.UploadBytes = Number(*It, Where);
        else if (K == "DownloadBytes")
            R.DownloadBytes = Number(*It, Where);
        else if (K == "ConnectionCount")
            R.ConnectionCount = Int32(*It, Where);
        else if (K == "OnlineSeconds")
            R.OnlineSeconds = Number(*It, Where);
        else
            Fail(Where + QStringLiteral(": unknown field"));
    }
}

void ReadPackage(const QJsonObject& O, TIniPackage& P) {
    // Set before the loop, so a "Valid" key overrides it wherever it appears in the object.
    P.Valid = true; // a package given in the case stands for a tariff entry unless it says not
    for (auto It = O.begin(); It != O.end(); ++It) {
        const QString K = It.key();
        const QString Where = QStringLiteral("package.") + K;
        if (K == "Name")
            P.Name = Text(*It, Where);
        else if (K == "LimitBlock")
            P.LimitBlock = Int32(*It, Where);
        else if (K == "LimitPrice")
            P.LimitPrice = Int32(*It, Where);
        else if (K == "ExtraBlock")
            P.ExtraBlock = Int32(*It, Where);
        else if (K == "ExtraPrice")
            P.ExtraPrice = Int32(*It, Where);
        else if (K == "ExtraFairPlay")
            P.ExtraFairPlay = Flag(*It, Where);
        else if (K == "IconLineMB")
            P.IconLineMB = Int32(*It, Where);
        else if (K == "Valid")
            P.Valid = Flag(*It, Where);
        else
            Fail(Where + QStringLiteral(": unknown field"));
    }
}

void ReadBandwidth(const QJsonObject& O, TIniBandwidth& B) {
    // Set before the loop, for the same reason as the package: a given "Valid" key always wins.
    B.Valid = true;
    for (auto It = O.begin(); It != O.end(); ++It) {
        const QString K = It.key();
        const QString Where = QStringLiteral("bandwidth.") + K;
        if (K == "Name")
            B.Name = Text(*It, Where);
        else if (K == "Price")
            B.Price = Int32(*It, Where);
        else if (K == "Valid")
            B.Valid = Flag(*It, Where);
        else
            Fail(Where + QStringLiteral(": unknown field"));
    }
}

void ReadHistory(const QJsonValue& V, TTrafficHistory& History) {
    if (!V.isArray() || V.toArray().size() > TrafficHistoryLength)
        Fail(QStringLiteral("history: expected at most 75 [UploadBytes, DownloadBytes] pairs"));
    // The array is read only after the type and size check has passed.
    const QJsonArray A = V.toArray();
    // Oldest first, padded with empty samples at the front.
    const qsizetype Offset = TrafficHistoryLength - A.size();
    for (qsizetype I = 0; I < A.size(); ++I) {
        const QString Where = QStringLiteral("history[%1]").arg(I);
        // toArray on a value that is not an array gives an empty array, which fails the size test
        // on the next line.
        const QJsonArray Pair = A[I].toArray();
        if (!A[I].isArray() || Pair.size() != 2)
            Fail(Where + QStringLiteral(": expected [UploadBytes, DownloadBytes]"));
        History[Offset + I] = {Number(Pair[0], Where), Number(Pair[1], Where)};
    }
}

// A row as the history's table has it: the documented column names.
History::TCheckRecord ReadCheck(const QJsonObject& O, const QString& Where) {
    History::TCheckRecord R;
    // ended_at is read first and is required. A missing column yields an undefined value, so Text
    // fails with "expected a string". The loop below skips this column.
    R.EndedAt = QDateTime::fromString(Text(O.value("ended_at"), Where + ".ended_at"), Qt::ISODate);
    if (!R.EndedAt.isValid())
        Fail(Where + QStringLiteral(".ended_at: expected an ISO 8601 date-time with its offset"));
    for (auto It = O.begin(); It != O.end(); ++It) {
        const QString K = It.key();
        const QString W = Where + QLatin1Char('.') + K;
        if (K == "account")
            R.Account = Text(*It, W);
        else if (K == "portal")
            R.Portal = Text(*It, W);
        else if (K == "success")
            R.Success = Int32(*It, W) != 0;
        else if (K == "error_text")
            R.ErrorText = Text(*It, W);
        else if (K == "download_bytes")
            R.DownloadBytes = Number(*It, W);
        else if (K == "upload_bytes")
            R.UploadBytes = Number(*It, W);
        else if (K == "connection_count")
            R.ConnectionCount = Int32(*It, W);
        else if (K == "online_seconds")
            R.OnlineSeconds = Int32(*It, W);
        else if (K != "ended_at")
            Fail(W + QStringLiteral(": unknown column"));
    }
    return R;
}

// Each row's errors carry its index, as in "checks[2].portal". An empty array is allowed: Checks
// then holds an empty vector, and the history page is still drawn.
std::vector<History::TCheckRecord> ReadChecks(const QJsonValue& V) {
    if (!V.isArray())
        Fail(QStringLiteral("checks: expected an array of rows"));
    std::vector<History::TCheckRecord> Rows;
    const QJsonArray A = V.toArray();
    for (qsizetype I = 0; I < A.size(); ++I)
        Rows.push_back(ReadCheck(Object(A[I], QStringLiteral("checks[%1]").arg(I)),
                                 QStringLiteral("checks[%1]").arg(I)));
    return Rows;
}

// Open and parse failures name the file. The top level must be a single object, and its keys are
// matched exactly, with letter case.
TCase ReadCase(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        Fail(FileName + QStringLiteral(": ") + File.errorString());
    QJsonParseError Error{};
    const QJsonDocument Doc = QJsonDocument::fromJson(File.readAll(), &Error);
    if (Doc.isNull())
        Fail(FileName + QStringLiteral(": ") + Error.errorString());
    if (!Doc.isObject())
        Fail(FileName + QStringLiteral(": expected one JSON object"));
    TCase C;
    const QJsonObject O = Doc.object();
    for (auto It = O.begin(); It != O.end(); ++It) {
        const QString K = It.key();
        if (K == "result")
            ReadResult(Object(*It, K), C.Result);
        else if (K == "package")
            ReadPackage(Object(*It, K), C.Package);
        else if (K == "bandwidth")
            ReadBandwidth(Object(*It, K), C.Bandwidth);
        else if (K == "message")
            C.Message = Text(*It, K);
        else if (K == "history")
            ReadHistory(*It, C.History);
        else if (K == "checks")
            C.Checks = ReadChecks(*It);
        else if (K == "iconLineValue")
            C.IconLineValue = Int32(*It, K);
        else if (K == "locale")
            C.Locale = QLocale(Text(*It, K));
        else if (K == "chartSize") {
            // Both sizes must be whole numbers from 1 to 10000. toArray on a value that is not an
            // array gives an empty array, which fails the size test.
            const QJsonArray S = It->toArray();
            if (!It->isArray() || S.size() != 2)
                Fail(QStringLiteral("chartSize: expected [W, H]"));
            const int W = Int32(S[0], K);
            const int H = Int32(S[1], K);
            if (W < 1 || H < 1 || W > 10000 || H > 10000)
                Fail(QStringLiteral("chartSize: W and H must lie between 1 and 10000"));
            C.ChartSize = {W, H};
        } else
            Fail(K + QStringLiteral(": unknown key"));
    }
    return C;
}

// The backslash is replaced first. Done last, it would double the backslashes that the other
// escapes add. This way a real tab becomes the two characters backslash and t, while a backslash
// already followed by t becomes three characters, so the two stay distinct.
QString Escaped(QString Text) {
    Text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    Text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    Text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    Text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return Text;
}

void WriteText(const QDir& Dir, const QString& Name, const QString& Content) {
    QFile File(Dir.filePath(Name));
    // The file is truncated and written as UTF-8. A failure carries the full path and Qt's error
    // text.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Content.toUtf8()) < 0)
        Fail(File.fileName() + QStringLiteral(": ") + File.errorString());
}

void WriteImage(const QDir& Dir, const QString& Name, const QImage& Image) {
    if (!Image.save(Dir.filePath(Name), "PNG"))
        Fail(Dir.filePath(Name) + QStringLiteral(": cannot be written"));
}

// One line per run: the colour as uppercase #RRGGBB, then " B" for bold or " R" for regular, a tab
// and the escaped text. For example: "#1A2B3C R\t12 GB".
QString ReportText(const std::vector<Views::TReportRun>& Runs) {
    QString Report;
    for (const Views::TReportRun& Run : Runs)
        Report += Run.Color.name(QColor::HexRgb).toUpper() +
                  (Run.Bold ? QStringLiteral(" B\t") : QStringLiteral(" R\t")) + Escaped(Run.Text) +
                  QLatin1Char('\n');
    return Report;
}

// The checks go through a throw-away history, so the page reads them as the program does.
// The month shown is that of the newest check; the account is that of the first row.
QString RenderHistory(const TCase& C, const QDir& Dir) {
    // Store is declared after Temporary, so it is destroyed first, and the database is closed
    // before the folder is removed.
    QTemporaryDir Temporary;
    History::THistoryStore Store(Temporary.filePath(QStringLiteral("history.sqlite3")));
    for (const History::TCheckRecord& Check : *C.Checks) {
        QString Error;
        if (!Store.Record(Check, &Error))
            Fail(Error);
    }
    // When there are no rows, the account is the empty string.
    const QString Account = C.Checks->empty() ? QString() : C.Checks->front().Account;
    // The newest row the history reads, not the newest in the case: rows it leaves out are
    // counted in the page's note.
    const auto Newest = Store.LastSuccessful(Account, 1);
    // When no row is found, the page is drawn for the current moment.
    const QDateTime At =
        Newest.empty() ? QDateTime::currentDateTime() : Newest.back().EndedAt.toLocalTime();
    const QString Key = History::MonthKey(At);
    const History::TAccountRows Rows =
        Store.AccountRows(Account, Key, History::ProjectionEarlierMonths);
    const Figures::TMonthFigures F =
        Figures::ComposeFigures(Account, Rows, {C.Package, C.Bandwidth}, {}, At);
    auto Model = Views::ComposeHistoryPage(F, Rows.Month, Store.Months(Account), At, C.Package,
                                           C.Bandwidth, C.Locale);
    Model.Accuracy = Views::PastAccuracyText(History::PastYearAtDay(Store, Account, At),
                                             At.date().day(), C.Locale);
    if (const QString Skipped = History::SkippedRowsText(Store.SkippedRows(Account));
        !Skipped.isEmpty())
        Model.Note = Skipped + QLatin1Char(' ') + Model.Note;
    // The page image always goes to history.png, whatever the message or error text.
    WriteImage(Dir, QStringLiteral("history.png"), Views::DrawHistoryPage(Model, 301));
    // A case with a message or an error text gets no projection lines, so report.txt then holds
    // only the status runs.
    if (!C.Message.isEmpty() || !C.Result.ErrorText.isEmpty())
        return {};
    return ReportText(Views::ProjectionRuns(F, C.Locale));
}

// Writes gauge.png, gauge-x16.png, tooltip.txt, chart.png, sheet.png, sheet.txt and report.txt,
// plus history.png when the case has checks. The locale is set before anything is drawn.
void Render(const TCase& C, const QDir& Dir) {
    SetKavriloLocale(C.Locale);
    std::int32_t IconLineValue = C.IconLineValue;
    const Views::TTrayView Tray =
        Views::DrawTrayIcon(C.Result, C.Package, C.Message, IconLineValue, C.Locale);
    WriteImage(Dir, QStringLiteral("gauge.png"), Tray.Icon);
    // FastTransformation scales by copying the nearest pixel, so the enlarged image shows the
    // icon's pixels without smoothing.
    WriteImage(Dir, QStringLiteral("gauge-x16.png"),
               Tray.Icon.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    WriteText(Dir, QStringLiteral("tooltip.txt"), Tray.Tooltip);

    WriteImage(Dir, QStringLiteral("chart.png"),
               Views::DrawChart(C.Result, C.Package, C.History, C.ChartSize));

    std::vector<Views::TSheetText> Texts;
    WriteImage(
        Dir, QStringLiteral("sheet.png"),
        Views::DrawCalculationSheet(C.Result, C.Package, C.Bandwidth, C.Message, &Texts, C.Locale));
    QString Sheet;
    // Each line of sheet.txt holds the line, L or R, X and the text, separated by tabs. Unlike
    // report.txt, the text is not passed through Escaped.
    for (const Views::TSheetText& T : Texts)
        Sheet += QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(T.Line)
                     .arg(T.RightAligned ? QStringLiteral("R") : QStringLiteral("L"))
                     .arg(T.X)
                     .arg(T.Text);
    WriteText(Dir, QStringLiteral("sheet.txt"), Sheet);

    // The status runs come first; the history's projection runs are appended after them.
    QString Report = ReportText(Views::StatusReportRuns(C.Result, C.Package, C.Message, C.Locale));
    if (C.Checks)
        Report += RenderHistory(C, Dir);
    WriteText(Dir, QStringLiteral("report.txt"), Report);
}

} // namespace

// Exits with 2 on wrong usage or any failure, and with 0 otherwise.
int main(int argc, char* argv[]) {
    // Fonts need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() != 3) {
        std::fputs("usage: kavrilo-render CASE.json OUTDIR\n", stderr);
        return 2;
    }
    try {
        const TCase C = ReadCase(Args[1]);
        QDir Dir(Args[2]);
        // mkpath also creates missing parent folders, and it succeeds when the folder already
        // exists.
        if (!Dir.mkpath(QStringLiteral(".")))
            Fail(Args[2] + QStringLiteral(": cannot create the folder"));
        Render(C, Dir);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kavrilo-render: %s\n", E.what());
        return 2;
    }
    return 0;
}

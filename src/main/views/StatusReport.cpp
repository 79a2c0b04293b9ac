/*
 * Composes the status report as ordered text runs, each carrying a colour, a weight and a flag for
 * the box's own text colour, and writes such runs into a QTextEdit. StatusReportRuns gives the
 * report proper: a message, an error text or the account's rows. FigureRuns gives what follows
 * from the month's record: a suspect warning, then the projection or the last known figures.
 * ShowStatusReport appends the caller's runs, finds the label runs by their trailing tab to set
 * one tab stop, and hangs long rows under the value column.
 */
#include "Views.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "DateTime.h"
#include "FigureAge.h"
#include "FigureTexts.h"
#include "NumberFormat.h"
#include "ProjectionReport.h"

namespace Views {

namespace {
// Each row is a plain label run followed by its value run ending in CRLF.
class TRunList {
public:
    void Plain(const QString& Text) { Runs.push_back({Text, Palette::Black, false, true}); }
    void Bold(const QString& Text, QColor Color, bool WindowText = false) {
        Runs.push_back({Text, Color, true, WindowText});
    }
    void Row(const QString& Label, const QString& Value) {
        Plain(Label);
        Plain(Value + Crlf);
    }
    void BoldRow(const QString& Label, const QString& Value, QColor Color, bool WindowText) {
        Plain(Label);
        Bold(Value + Crlf, Color, WindowText);
    }

    std::vector<TReportRun> Runs;
    const QString Crlf = QStringLiteral("\r\n");
};

QString Stamp(TDateTime Value, const QLocale& Locale) {
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), Value, Locale);
}

// The month so far: the record's when it holds the check shown (none at the month's turn, for
// which the record's own text follows the report), else the result's.
void AddTraffic(TRunList& L, const TThreadResult& R, const TIniPackage& Package,
                const Figures::TMonthFigures* Month, const QLocale& Locale) {
    if (Month != nullptr && !Month->Traffic)
        return;
    // A covering record's figures replace the live result, so the rows show the same bytes as the
    // record.
    const TThreadResult Shown = Month != nullptr ? AsChecked(*Month) : R;
    L.BoldRow(QStringLiteral(" Ukupni promet: \t"),
              MBText((Shown.DownloadBytes + Shown.UploadBytes) / BytesPerMB, Locale),
              Palette::Black, true);
    L.BoldRow(QStringLiteral(" Dolazni promet: \t"),
              MBText(Shown.DownloadBytes / BytesPerMB, Locale), Palette::Blue, false);
    L.BoldRow(QStringLiteral(" Odlazni promet: \t"), MBText(Shown.UploadBytes / BytesPerMB, Locale),
              Palette::Red, false);
    // The distance to the next block comes from the record when one covers the check, else from
    // the result and the package; with no value the row is left out.
    if (const auto Left = Month != nullptr ? Month->ToNextBlockMB : MBToNextPackage(R, Package))
        L.BoldRow(QStringLiteral(" Do novog paketa: \t"), MBText(*Left, Locale), Palette::Green,
                  false);
    L.Plain(L.Crlf);
}

void AddReport(TRunList& L, const TThreadResult& R, const TIniPackage& Package,
               const Figures::TMonthFigures* Month, const QLocale& Locale) {
    L.Row(QStringLiteral(" Korisničko ime:    \t"), R.UserName);
    L.Row(QStringLiteral(" Tip korisnika:     \t"), R.UserType);
    L.Row(QStringLiteral(" Primarna adresa:   \t"), R.EMail);
    L.Plain(L.Crlf);
    AddTraffic(L, R, Package, Month, Locale);
    L.Plain(QStringLiteral(" Rezultat provjere: \tOK\r\n"));
    L.Row(QStringLiteral(" Početak:           \t"), Stamp(R.StartTime, Locale));
    L.Row(QStringLiteral(" Završetak:         \t"), Stamp(R.EndTime, Locale));
    // With a zero or negative connection count the report ends here, after the timestamps.
    if (R.ConnectionCount <= 0)
        return;
    L.Plain(L.Crlf);
    // IP address and connection start are shown only as a pair, while the count and the time still
    // follow.
    if (!R.IPAddress.isEmpty() && !R.ConnectionStart.isEmpty()) {
        L.Row(QStringLiteral(" Zadnja IP adresa:  \t"), R.IPAddress);
        L.Row(QStringLiteral(" Početak veze:      \t"), R.ConnectionStart);
    }
    L.Row(QStringLiteral(" Ukupno spajanja:   \t"), QString::number(R.ConnectionCount));
    // Two decimals each, e.g. 5400 s gives 1.50 hours and 0.06 days.
    L.Row(QStringLiteral(" Ukupno vrijeme:    \t"),
          FormatFloat(QStringLiteral("0.00"), R.OnlineSeconds / 3600.0, Locale) +
              QStringLiteral(" sati (") +
              FormatFloat(QStringLiteral("0.00"), R.OnlineSeconds / 86400.0, Locale) +
              QStringLiteral(" dana)"));
}
} // namespace

std::vector<TReportRun> StatusReportRuns(const TThreadResult& Result, const TIniPackage& Package,
                                         const QString& Message, const QLocale& Locale,
                                         const Figures::TMonthFigures* Month) {
    TRunList L;
    // A record that does not cover this result is dropped, so the rows fall back to the result's
    // own figures.
    if (Month != nullptr && !RecordCovers(*Month, Result))
        Month = nullptr;
    // A non-empty message wins over both the error text and the report.
    if (!Message.isEmpty()) {
        L.Bold(Message, Palette::Navy);
    } else if (!Result.ErrorText.isEmpty()) {
        L.Plain(QStringLiteral("Pri zadnjoj provjeri došlo je do greške:"));
        L.Plain(QStringLiteral("\r\n\r\n"));
        L.Bold(Result.ErrorText, Palette::Red);
    } else {
        AddReport(L, Result, Package, Month, Locale);
    }
    return L.Runs;
}

std::vector<TReportRun> LastKnownRuns(const Figures::TMonthFigures& F, const QLocale& Locale) {
    // Without traffic in the record, the text says the month has no check yet instead of giving a
    // last known figure.
    const QString Text =
        F.Traffic ? Figures::LastKnownText(F, Locale) : Figures::NoMonthCheckText(F, Locale);
    TRunList L;
    L.Plain(QStringLiteral("\r\n\r\n"));
    L.Bold(Text + L.Crlf, Palette::Black, true);
    return L.Runs;
}

namespace {
// An answer that cannot be right says so above its figures, in the alarm's colour.
std::vector<TReportRun> SuspectRuns(const Figures::TMonthFigures& F, const QLocale& Locale) {
    if (!F.AnswerSuspect())
        return {};
    TRunList L;
    L.Plain(QStringLiteral("\r\n\r\n"));
    L.Bold(Figures::SuspectText(F, Locale) + L.Crlf, Palette::Red);
    return L.Runs;
}

std::vector<TReportRun> MonthRuns(const TThreadResult& Result, const Figures::TMonthFigures& F,
                                  const QLocale& Locale) {
    // With no successful check in the record there is nothing to add.
    if (!F.LastSuccess)
        return {};
    if (!F.Traffic)
        return LastKnownRuns(F, Locale);
    // After a good check only the projection follows, separated by its own leading empty line.
    if (Result.ErrorText.isEmpty())
        return ProjectionRuns(F, Locale);
    // A failed check keeps the month's last known figures, its projection included.
    std::vector<TReportRun> Runs = LastKnownRuns(F, Locale);
    const std::vector<TReportRun> Projection = ProjectionRuns(F, Locale);
    Runs.insert(Runs.end(), Projection.begin(), Projection.end());
    return Runs;
}
} // namespace

std::vector<TReportRun> FigureRuns(const TThreadResult& Result, const QString& Message,
                                   const Figures::TMonthFigures& F, const QLocale& Locale) {
    // A message stands alone, so nothing follows it, not even the suspect warning.
    if (!Message.isEmpty())
        return {};
    std::vector<TReportRun> Runs = SuspectRuns(F, Locale);
    const std::vector<TReportRun> Month = MonthRuns(Result, F, Locale);
    Runs.insert(Runs.end(), Month.begin(), Month.end());
    return Runs;
}

void ShowStatusReport(QTextEdit* RichStatus, const TThreadResult& Result,
                      const TIniPackage& Package, const QString& Message,
                      const std::vector<TReportRun>& Appended,
                      const Figures::TMonthFigures* Month) {
    if (RichStatus == nullptr)
        return;
    // Appended runs are joined before measuring, so their labels also count toward the tab stop.
    auto Runs = StatusReportRuns(Result, Package, Message, KavriloLocale(), Month);
    Runs.insert(Runs.end(), Appended.begin(), Appended.end());
    RichStatus->clear();
    // One stop past the widest label, so every value starts in the same column.
    const QFontMetrics Metrics(RichStatus->font());
    QFont BoldFont = RichStatus->font();
    BoldFont.setBold(true);
    int Widest = 0;
    for (const TReportRun& Run : Runs)
        if (Run.Text.endsWith(QLatin1Char('\t')))
            Widest = std::max(Widest, Metrics.horizontalAdvance(Run.Text.chopped(1)));
    const int Stop = Widest + QFontMetrics(BoldFont).averageCharWidth() * 2;
    RichStatus->setTabStopDistance(Stop);

    QTextCursor Cursor(RichStatus->document());
    const QColor WindowText = RichStatus->palette().color(QPalette::Text);
    for (const TReportRun& Run : Runs) {
        QTextCharFormat Format;
        // WindowText runs follow the box's palette text colour, read once above, rather than a
        // fixed colour.
        Format.setForeground(Run.WindowText ? WindowText : Run.Color);
        Format.setFontWeight(Run.Bold ? QFont::Bold : QFont::Normal);
        QString Text = Run.Text;
        // Each CRLF becomes one line break, so each row makes one text block.
        Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Cursor.insertText(Text, Format);
    }
    // A row too long for the window goes on under its value's column, when each word of the
    // value fits that column; one that does not takes the whole width.
    const QFontMetrics Bold(BoldFont);
    // The room left for a value is the viewport's width less both document margins and the tab
    // stop.
    const int Column = RichStatus->viewport()->width() -
                       2 * static_cast<int>(RichStatus->document()->documentMargin()) - Stop;
    for (QTextBlock Block = RichStatus->document()->begin(); Block.isValid();
         Block = Block.next()) {
        // Only the text after the first tab is split into words; a block without a tab yields no
        // words and keeps its format.
        const QStringList Words =
            Block.text().section(QLatin1Char('\t'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (Words.isEmpty() || std::any_of(Words.begin(), Words.end(), [&](const QString& Word) {
                return Bold.horizontalAdvance(Word) > Column;
            }))
            continue;
        QTextBlockFormat Hanging = Block.blockFormat();
        // A hanging indent: the first line starts at the margin and wrapped lines start at the
        // stop, e.g. a stop of 134 gives a left margin of 134 and an indent of -134.
        Hanging.setLeftMargin(Stop);
        Hanging.setTextIndent(-Stop);
        QTextCursor(Block).setBlockFormat(Hanging);
    }
    Cursor.movePosition(QTextCursor::Start);
    RichStatus->setTextCursor(Cursor);
    RichStatus->ensureCursorVisible();
}

} // namespace Views

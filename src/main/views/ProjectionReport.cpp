/*
 * Turns the month's projection rows into report runs in the report's colours, opening with an
 * empty line. A labelled row becomes a black label run ending in a tab and then its value run, and
 * an unlabelled row becomes a single indented value run.
 */
#include "ProjectionReport.h"

#include "FigureTexts.h"
#include "Views.h"

namespace Views {

namespace {
QColor ColorOf(Figures::TTone Tone) {
    switch (Tone) {
    case Figures::TTone::Heading:
        return Palette::Navy;
    case Figures::TTone::Alarm:
        return Palette::Red;
    case Figures::TTone::Good:
        return Palette::Green;
    case Figures::TTone::Plain:
        break;
    }
    return Palette::Black;
}
} // namespace

std::vector<TReportRun> ProjectionRuns(const Figures::TMonthFigures& F, const QLocale& Locale) {
    const QString Crlf = QStringLiteral("\r\n");
    std::vector<TReportRun> Runs{{Crlf, Palette::Black, false, true}};
    for (const Figures::TProjectionRow& Row : Figures::ProjectionRows(F, Locale)) {
        const QColor Color = ColorOf(Row.Tone);
        // Plain values take the text box's own colour, while toned values keep their palette
        // colour.
        const bool WindowText = Row.Tone == Figures::TTone::Plain;
        if (Row.Label.isEmpty()) {
            Runs.push_back({QLatin1Char(' ') + Row.Value + Crlf, Color, Row.Bold, false});
            continue;
        }
        Runs.push_back(
            {QLatin1Char(' ') + Row.Label + QLatin1Char('\t'), Palette::Black, false, true});
        Runs.push_back({Row.Value + Crlf, Color, Row.Bold, WindowText});
    }
    return Runs;
}

} // namespace Views

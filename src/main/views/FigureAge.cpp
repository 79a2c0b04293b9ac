/*
 * Turns a month's record into what the tray shows when the newest result is not a fresh success:
 * the last known total with its moment, a result rebuilt from the record's last successful check,
 * and tooltips for a failed check, a suspect answer and a month without checks. RecordCovers
 * decides whether the record's figures stand in for a result. Every tooltip is held to 63
 * characters, by left(63) or by ShortenedAtWord; StaleTooltip keeps the figure's line whole and
 * gives the error what remains.
 */
#include "FigureAge.h"

#include <algorithm>

#include "Pricing.h"

namespace Views {

std::optional<TLastKnown> LastKnownOf(const Figures::TMonthFigures& F) {
    // Both are needed: a record with traffic but no moment of success gives nothing.
    if (!F.Traffic || !F.LastSuccess)
        return std::nullopt;
    return TLastKnown{F.Traffic->TotalMB(), *F.LastSuccess};
}

// Compared with the last check plus one second, so a result ending at 12:00:00.700 is covered by a
// LastCheck of 12:00:00; a record without LastCheck covers no result.
bool RecordCovers(const Figures::TMonthFigures& F, const TThreadResult& Result) {
    // The history keeps whole seconds.
    return F.LastCheck && EndMoment(Result) < F.LastCheck->addSecs(1);
}

TThreadResult AsChecked(const Figures::TMonthFigures& F) {
    TThreadResult R;
    // Success follows the traffic alone; without LastSuccess the start and end keep their
    // defaults.
    R.Success = F.Traffic.has_value();
    if (F.Traffic) {
        R.DownloadBytes = F.Traffic->DownloadMB * BytesPerMB;
        R.UploadBytes = F.Traffic->UploadMB * BytesPerMB;
    }
    if (F.LastSuccess) {
        // Start and end are the same moment, so the rebuilt result has no duration.
        SetStart(R, *F.LastSuccess);
        SetEnd(R, *F.LastSuccess);
    }
    return R;
}

QString ShortenedAtWord(const QString& Text, qsizetype Width) {
    const QString Whole = Text.trimmed();
    if (Whole.size() <= Width)
        return Whole;
    const QChar Ellipsis(0x2026);
    // One character is kept back for the ellipsis. Example: Width 10 on "Greška: veza prekinuta"
    // gives Cut "Greška: v".
    QString Cut = Whole.left(std::max<qsizetype>(Width - 1, 0));
    // A word the cut splits goes, unless that leaves too little of the text to say anything.
    const bool SplitsAWord = !Whole.at(Cut.size()).isSpace();
    // In that example the next character 'e' shows a split word, and the last blank at 7 is past
    // Width / 2 = 5, so Cut becomes "Greška:"; at() is in range because Whole is longer than Cut.
    if (const qsizetype Blank = Cut.lastIndexOf(QLatin1Char(' ')); SplitsAWord && Blank > Width / 2)
        Cut.truncate(Blank);
    // Trailing blanks and punctuation go so the ellipsis follows a letter or digit: "Greška:" ends
    // as "Greška…".
    while (!Cut.isEmpty() && !Cut.back().isLetterOrNumber())
        Cut.chop(1);
    return Cut + Ellipsis;
}

QString StaleTooltip(const QString& ErrorText, const TLastKnown& Last, const QLocale& Locale) {
    // The figure's line whole ("Stanje od dd.MM. HH:mm: " and up to "9.999.999,99 MB", 39);
    // the error gets what is left of the 63, as the failure's own tooltip cuts it too.
    const QString Figure =
        QStringLiteral("Stanje od %1: %2")
            .arg(Locale.toString(Last.At.toLocalTime(), QStringLiteral("dd.MM. HH:mm")),
                 Figures::MBText(Last.MB, Locale))
            .left(63 - 2 - 8);
    // Two characters are kept for "\r\n". The figure was capped at 53, so the error gets at least
    // 8; a 39-character figure leaves the error 22.
    return ShortenedAtWord(QStringLiteral("Greška: ") + ErrorText, 63 - 2 - Figure.size()) +
           QStringLiteral("\r\n") + Figure;
}

QString SuspectTooltip(const Figures::TMonthFigures& F, const QLocale& Locale) {
    if (F.Suspect == Figures::TSuspect::UnknownPage)
        return QStringLiteral("Nepoznata stranica nakon prijave:\r\nportal se možda promijenio.");
    if (!F.Fall)
        return {};
    const QDateTime From = F.Fall->From.toLocalTime();
    // A fall within one day names only its time; across days, the date as well.
    const QString When = From.date() == F.Fall->To.toLocalTime().date()
                             ? QStringLiteral("u ") + Locale.toString(From, QStringLiteral("HH:mm"))
                             : Locale.toString(From, QStringLiteral("dd.MM. HH:mm"));
    return (QStringLiteral("Portal javlja manje: %1\r\nPrije, %2: %3")
                .arg(Figures::MBText(F.Fall->ToMB, Locale), When,
                     Figures::MBText(F.Fall->FromMB, Locale)))
        .left(63);
}

QString NewMonthTooltip(const Figures::TMonthFigures& F, const QLocale& Locale) {
    QString Tip = QStringLiteral("U ovom mjesecu još nema provjere.");
    if (F.PreviousTraffic)
        Tip += QStringLiteral("\r\nProšli mjesec: ") +
               Figures::MBText(F.PreviousTraffic->TotalMB(), Locale);
    return Tip.left(63);
}

} // namespace Views

/*
 * Turns a month's figures into the flat TStatus record: moments become Unix seconds plus ISO text,
 * optional figures stay optional, and the projection and the Croatian report lines are built from
 * the same figures. ComposeStatus first composes those figures from the history's rows, the tariff
 * and the settings. FromFigures always ends by passing the record to AtMoment for F.Now.
 * ReadStatusRows supplies the rows and keeps a file that cannot be read apart from a missing one.
 */
#include "StatusCompose.h"

#include <cmath>

#include "DateTime.h"
#include "FigureTexts.h"
#include "PastMonths.h"
#include "Pricing.h"
#include "Projection.h"

namespace Status {

namespace {

// A panel's texts are Croatian whatever the session's language, the tooltip's numbers too.
const QLocale Croatian(QLocale::Croatian, QLocale::Croatia);

// QString::toStdString gives UTF-8, the encoding every string field of TStatus is kept in.
std::string Utf8(const QString& Text) {
    return Text.toStdString();
}

// The moment is converted to local time before formatting, so the text shows the user's clock
// whatever zone the moment was held in.
QString ShortTime(const QDateTime& Moment) {
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), ToTDateTime(Moment.toLocalTime()),
                          Croatian);
}

std::string Line(const QString& Label, const QString& Value) {
    return Utf8(Label + QLatin1Char(' ') + Value);
}

// An absent moment stays absent rather than becoming zero seconds.
std::optional<std::int64_t> Unix(const std::optional<QDateTime>& Moment) {
    return Moment ? std::optional(Moment->toSecsSinceEpoch()) : std::nullopt;
}

// An empty string is what the record holds for a moment that never happened.
std::string IsoOrEmpty(const std::optional<QDateTime>& Moment) {
    return Moment ? Utf8(History::EndedAtText(*Moment)) : std::string();
}

// When F has no projection there are no fields at all; the month-end bill is taken from F, not
// from the projection.
std::optional<TProjectionFields> ProjectionFields(const Figures::TMonthFigures& F) {
    const History::TProjection* P = F.Projected();
    if (P == nullptr)
        return std::nullopt;
    TProjectionFields Fields;
    Fields.MonthEndMB = P->MonthEndMB;
    Fields.MonthEndBill = F.MonthEndBill;
    Fields.RateMBPerDay = P->RateMBPerDay;
    Fields.LimitCrossing = IsoOrEmpty(P->LimitCrossing);
    Fields.DailyBudgetMB = P->DailyBudgetMB;
    return Fields;
}

// Lines come in a fixed order and can stop early. With no check yet there is only the account, any
// suspect note and a no-checks line. A failed last check adds its error and goes on. Without this
// month's traffic the lines end after a note, written only when an earlier check succeeded.
std::vector<std::string> ReportLines(const Figures::TMonthFigures& F) {
    std::vector<std::string> Lines{Line(QStringLiteral("Korisničko ime:"), F.Account)};
    if (F.AnswerSuspect())
        Lines.push_back(Utf8(Figures::SuspectText(F, Croatian)));
    if (!F.LastCheck) {
        Lines.emplace_back("Još nema nijedne provjere.");
        return Lines;
    }
    if (!F.LastCheckSuccess)
        Lines.push_back(
            Line(QStringLiteral("Zadnja provjera (%1) nije uspjela:").arg(ShortTime(*F.LastCheck)),
                 F.LastError));
    if (!F.Traffic) {
        if (F.LastSuccess)
            Lines.push_back(Utf8(Figures::NoMonthCheckText(F, Croatian)));
        return Lines;
    }
    const auto MB = [](double Value) { return Figures::MBText(Value, Croatian); };
    Lines.push_back(Line(QStringLiteral("Provjereno:"), ShortTime(*F.LastSuccess)));
    Lines.push_back(Line(QStringLiteral("Dolazni promet:"), MB(F.Traffic->DownloadMB)));
    Lines.push_back(Line(QStringLiteral("Odlazni promet:"), MB(F.Traffic->UploadMB)));
    Lines.push_back(Line(QStringLiteral("Ukupni promet:"), MB(F.Traffic->TotalMB())));
    // The share is floored, not rounded: 79.9 is shown as 79.
    if (F.IncludedMB && F.SharePercent)
        Lines.push_back(
            Line(QStringLiteral("Uključeno u paket:"),
                 MB(*F.IncludedMB) + QStringLiteral(" (iskorišteno %1 %)")
                                         .arg(static_cast<int>(std::floor(*F.SharePercent)))));
    // Projection rows with an empty label are written as their value alone.
    for (const Figures::TProjectionRow& Row : Figures::ProjectionRows(F, Croatian))
        Lines.push_back(Row.Label.isEmpty() ? Utf8(Row.Value) : Line(Row.Label, Row.Value));
    return Lines;
}

} // namespace

TStatus FromFigures(const Figures::TMonthFigures& F) {
    TStatus S;
    S.Account = Utf8(F.Account);
    S.Month = Utf8(F.Month);
    S.StaleAfterSeconds = F.StaleAfterSeconds;
    S.LastCheckUnix = Unix(F.LastCheck);
    S.LastCheckAt = IsoOrEmpty(F.LastCheck);
    S.LastCheckSuccess = F.LastCheckSuccess;
    S.LastCheckError = Utf8(F.LastError);
    S.LastSuccessUnix = Unix(F.LastSuccess);
    S.LastSuccessAt = IsoOrEmpty(F.LastSuccess);
    // Without this month's traffic, MonthFigures and the traffic fields keep TStatus's defaults;
    // with it, an unknown figure for today reads as 0.
    if (F.Traffic) {
        S.MonthFigures = true;
        S.DownloadMB = F.Traffic->DownloadMB;
        S.UploadMB = F.Traffic->UploadMB;
        S.TodayMB = F.TodayMB.value_or(0);
    }
    S.IncludedMB = F.IncludedMB;
    S.SharePercent = F.SharePercent;
    S.Projection = ProjectionFields(F);
    if (F.PreviousTraffic)
        S.PreviousMonthMB = F.PreviousTraffic->TotalMB();
    S.TodayDate = Utf8(F.Now.date().toString(Qt::ISODate));
    S.SuspectReason = Utf8(Figures::SuspectText(F, Croatian));
    S.Settled = F.Settled;
    S.ReportLines = ReportLines(F);
    // The record is already brought to F.Now here, so a stored copy only needs AtMoment again for
    // a later moment.
    return AtMoment(S, F.Now);
}

TStatus ComposeStatus(const TStatusRows& Rows, const TIniPackage& Package,
                      const TIniBandwidth& Bandwidth, const TStatusSettings& Settings,
                      const QDateTime& Now) {
    return FromFigures(
        Figures::ComposeFigures(Settings.Account, Rows, {Package, Bandwidth},
                                {Settings.WarningShare, Settings.CheckIntervalMinutes}, Now));
}

TStatus AtMoment(const TStatus& Composed, const QDateTime& Now) {
    // The local date is used, not the UTC one, so the day turns at the user's midnight.
    return AtMoment(Composed, Now.toSecsSinceEpoch(),
                    Utf8(Now.toLocalTime().date().toString(Qt::ISODate)));
}

std::optional<TStatusRows> ReadStatusRows(const QString& FileName, const QString& Account,
                                          const QDateTime& Now, QString& Error, int LockWaitMs) {
    History::THistoryStore Store = History::THistoryStore::Reader(FileName, LockWaitMs);
    // A non-empty message means the file could not be read, which is an error; a missing file
    // instead leaves the store closed and gives empty rows.
    if (!Store.Message().isEmpty()) {
        Error = Store.Message();
        return std::nullopt;
    }
    if (!Store.IsOpen())
        return TStatusRows{};
    QString Failure;
    // These are the rows for Now's month, with History::ProjectionEarlierMonths passed for the
    // earlier months that are read.
    TStatusRows Rows = Store.AccountRows(Account, History::MonthKey(Now),
                                         History::ProjectionEarlierMonths, &Failure);
    if (!Failure.isEmpty()) {
        Error = Failure;
        return std::nullopt;
    }
    return Rows;
}

} // namespace Status

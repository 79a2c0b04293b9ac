#include "StatusCompose.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "DateTime.h"
#include "Projection.h"
#include "ProjectionReport.h"
#include "StatusSnapshot.h"
#include "ThreadResult.h"
#include "ViewsCompose.h"

namespace Status {

namespace {

std::string Utf8(const QString& Text) {
    return Text.toStdString();
}

QString ShortTime(const QDateTime& Moment) {
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), ToTDateTime(Moment.toLocalTime()));
}

std::string Line(const QString& Label, const QString& Value) {
    return Utf8(Label + QLatin1Char(' ') + Value);
}

std::optional<TProjectionFields> ProjectionFields(const History::TProjectionOutcome& Outcome,
                                                  const TIniPackage& Package,
                                                  const TIniBandwidth& Bandwidth) {
    if (!Outcome.Projection)
        return std::nullopt;
    const History::TProjection& P = *Outcome.Projection;
    TProjectionFields F;
    F.MonthEndMB = P.MonthEndMB;
    F.MonthEndBill = Views::BillOfTraffic(P.MonthEndMB * BytesPerMB, Package, Bandwidth);
    F.RateMBPerDay = P.RateMBPerDay;
    if (P.LimitCrossing)
        F.LimitCrossing = Utf8(History::EndedAtText(*P.LimitCrossing));
    F.DailyBudgetMB = P.DailyBudgetMB;
    return F;
}

TClass Settle(const TStatus& S, const TStatusRows& Rows, std::int32_t WarningShare) {
    if (!Rows.LastCheck)
        return TClass::None;
    if (!Rows.LastCheck->Success || !S.LastSuccessUnix)
        return TClass::Error;
    if (S.IncludedMB && S.TotalMB() > *S.IncludedMB)
        return TClass::Critical;
    const bool ShareReached = WarningShare > 0 && S.SharePercent && *S.SharePercent >= WarningShare;
    const bool Crossing = S.Projection && !S.Projection->LimitCrossing.empty();
    return ShareReached || Crossing ? TClass::Warning : TClass::Ok;
}

std::vector<std::string> ReportLines(const TStatus& S, const TStatusRows& Rows,
                                     const History::TProjectionOutcome& Outcome,
                                     const TIniPackage& Package, const TIniBandwidth& Bandwidth) {
    std::vector<std::string> Lines{
        Line(QStringLiteral("Korisničko ime:"), QString::fromStdString(S.Account))};
    if (!Rows.LastCheck) {
        Lines.emplace_back("Još nema nijedne provjere.");
        return Lines;
    }
    if (!Rows.LastCheck->Success)
        Lines.push_back(Line(QStringLiteral("Zadnja provjera (%1) nije uspjela:")
                                 .arg(ShortTime(Rows.LastCheck->EndedAt)),
                             Rows.LastCheck->ErrorText));
    if (Rows.Month.empty())
        return Lines;
    Lines.push_back(Line(QStringLiteral("Provjereno:"), ShortTime(Rows.Month.back().EndedAt)));
    Lines.push_back(Line(QStringLiteral("Dolazni promet:"), Views::MBText(S.DownloadMB)));
    Lines.push_back(Line(QStringLiteral("Odlazni promet:"), Views::MBText(S.UploadMB)));
    Lines.push_back(Line(QStringLiteral("Ukupni promet:"), Views::MBText(S.TotalMB())));
    if (S.IncludedMB && S.SharePercent)
        Lines.push_back(Line(QStringLiteral("Uključeno u paket:"),
                             Views::MBText(*S.IncludedMB) +
                                 QStringLiteral(" (iskorišteno %1 %)")
                                     .arg(static_cast<int>(std::floor(*S.SharePercent)))));
    for (const Views::TProjectionRow& Row : Views::ProjectionRows(Outcome, Package, Bandwidth))
        Lines.push_back(Row.Label.isEmpty() ? Utf8(Row.Value) : Line(Row.Label, Row.Value));
    return Lines;
}

} // namespace

std::int64_t StaleAfterSeconds(std::int32_t CheckIntervalMinutes) {
    return std::max<std::int64_t>(std::int64_t{2} * CheckIntervalMinutes * 60,
                                  std::int64_t{6} * 3600);
}

TStatus ComposeStatus(const TStatusRows& Rows, const TIniPackage& Package,
                      const TIniBandwidth& Bandwidth, const TStatusSettings& Settings,
                      const QDateTime& Now) {
    TStatus S;
    S.Account = Utf8(Settings.Account);
    S.StaleAfterSeconds = StaleAfterSeconds(Settings.CheckIntervalMinutes);
    if (Rows.LastCheck) {
        S.LastCheckUnix = Rows.LastCheck->EndedAt.toSecsSinceEpoch();
        S.LastCheckAt = Utf8(History::EndedAtText(Rows.LastCheck->EndedAt));
        S.LastCheckSuccess = Rows.LastCheck->Success;
        S.LastCheckError = Utf8(Rows.LastCheck->ErrorText);
    }
    const std::int32_t LimitMB = Package.Valid ? Package.LimitBlock : 0;
    History::TProjectionOutcome Outcome;
    if (!Rows.Month.empty()) {
        const History::TStoredCheck& Latest = Rows.Month.back();
        S.LastSuccessUnix = Latest.EndedAt.toSecsSinceEpoch();
        S.LastSuccessAt = Utf8(History::EndedAtText(Latest.EndedAt));
        S.DownloadMB = Latest.DownloadBytes / BytesPerMB;
        S.UploadMB = Latest.UploadBytes / BytesPerMB;
        if (LimitMB > 0) {
            S.IncludedMB = LimitMB;
            S.SharePercent = S.TotalMB() / LimitMB * 100.0;
        }
        Outcome = History::ProjectMonth(Rows.Month, LimitMB);
        S.Projection = ProjectionFields(Outcome, Package, Bandwidth);
        const QDate Day = Latest.EndedAt.toLocalTime().date();
        const std::vector<double> Days = History::DailyTrafficMB(Rows.Month);
        if (Day.day() >= 1 && static_cast<std::size_t>(Day.day()) <= Days.size())
            S.TodayMB = Days[static_cast<std::size_t>(Day.day() - 1)];
        S.TodayDate = Utf8(Day.toString(Qt::ISODate));
    }
    S.Settled = Settle(S, Rows, Settings.WarningShare);
    S.ReportLines = ReportLines(S, Rows, Outcome, Package, Bandwidth);
    return AtMoment(S, Now);
}

TStatus AtMoment(const TStatus& Composed, const QDateTime& Now) {
    return AtMoment(Composed, Now.toSecsSinceEpoch(),
                    Utf8(Now.toLocalTime().date().toString(Qt::ISODate)));
}

namespace {

// A row's time with the offset it was written at; invalid when it is not a date-time.
QDateTime Moment(const TStatement& Row, int Column) {
    return QDateTime::fromString(Row.Text(Column), Qt::ISODate);
}

bool Plausible(double Bytes) {
    return std::isfinite(Bytes) && Bytes >= 0;
}

void ReadRows(TDatabase& Db, const QString& Account, TStatusRows& Rows) {
    // A file the program has only just created has no table yet: no check either.
    TStatement Table = Db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                  "name = 'checks'");
    if (!Table.Step())
        return;
    Rows.ChecksThrough = ChecksThrough(Db.Handle());
    TStatement Last =
        Db.Prepare("SELECT ended_at, success, error_text FROM checks WHERE account = ?1 AND "
                   "ended_unix IS NOT NULL ORDER BY ended_unix DESC, id DESC LIMIT 1");
    Last.Bind(1, Account);
    if (Last.Step() && Moment(Last, 0).isValid()) {
        History::TCheckRecord Check;
        Check.Account = Account;
        Check.EndedAt = Moment(Last, 0);
        Check.Success = Last.Integer(1) != 0;
        Check.ErrorText = Last.Text(2);
        Rows.LastCheck = Check;
    }
    TStatement Month = Db.Prepare(
        "SELECT ended_at, download_bytes, upload_bytes FROM checks WHERE account = ?1 AND "
        "month = (SELECT month FROM checks WHERE account = ?1 AND ended_unix IS NOT NULL AND "
        "success <> 0 ORDER BY ended_unix DESC, id DESC LIMIT 1) AND ended_unix IS NOT NULL "
        "AND success <> 0 AND typeof(download_bytes) IN ('integer', 'real') AND "
        "typeof(upload_bytes) IN ('integer', 'real') ORDER BY ended_unix, id");
    Month.Bind(1, Account);
    while (Month.Step()) {
        const QDateTime At = Moment(Month, 0);
        if (At.isValid() && Plausible(Month.Real(1)) && Plausible(Month.Real(2)))
            Rows.Month.push_back({At, Month.Real(1), Month.Real(2)});
    }
}

} // namespace

std::optional<TStatusRows> ReadStatusRows(const QString& FileName, const QString& Account,
                                          QString& Error, int LockWaitMs) {
    if (!QFileInfo(FileName).isFile())
        return TStatusRows{};
    try {
        // Read-write without create: a reader may have to rebuild a missing -shm or recover
        // a crashed writer's journal, which a read-only connection cannot.
        TDatabase Db(FileName, TDatabase::TOpen::Existing);
        sqlite3_busy_timeout(Db.Handle(), LockWaitMs);
        // One snapshot for every query, whatever a writer commits meanwhile.
        Db.Exec("BEGIN");
        TStatusRows Rows;
        ReadRows(Db, Account, Rows);
        Db.Exec("COMMIT");
        return Rows;
    } catch (const ESqliteError& E) {
        const int Primary = E.Code() & 0xff;
        Error = Primary == SQLITE_BUSY || Primary == SQLITE_LOCKED
                    ? QStringLiteral("povijest provjera je zaključana (%1)").arg(FileName)
                    : QStringLiteral("povijest provjera (%1): %2")
                          .arg(FileName, QString::fromUtf8(E.what()));
        return std::nullopt;
    }
}

} // namespace Status

#include "CheckHistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>

#include "Backtest.h"
#include "CheckRecord.h"
#include "DateTime.h"
#include "HistoryStore.h"
#include "OutputFigures.h"
#include "PastMonths.h"
#include "ProjectionReport.h"
#include "TariffLocation.h"
#include "ViewsCompose.h"

namespace {

// The program's own name beside this tool, so that an installed pair shares kavrilo.ini.
QString ProgramPathBesideTool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kavrilo");
}

QJsonValue OrNull(const std::optional<double>& Value) {
    return Value ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<TTariffChoice> LoadTariffChoice(const QString& FileName, const QString& Bandwidth,
                                              const QString& Package, QString& Error) {
    const QString Found = FileName.isEmpty() ? FindTariffFile(ProgramPathBesideTool()) : FileName;
    TTariffChoice Choice;
    if (Found.isEmpty())
        return Choice;
    if (!QFileInfo(Found).isFile()) {
        Error = Found + QStringLiteral(": nije datoteka");
        return std::nullopt;
    }
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    LoadIniFile(Found, Bandwidths, Packages, Error);
    if (!Error.isEmpty())
        return std::nullopt;
    FindIniBandwidth(Bandwidth, Bandwidths, Choice.Bandwidth);
    FindIniPackage(Package, Packages, Choice.Package);
    return Choice;
}

History::TProjectionOutcome RecordAndProject(const TThreadResult& Result, const QString& Account,
                                             const QString& Portal, bool Record,
                                             const TTariffChoice& Tariff, QString& Warning) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    Warning = Store.Message();
    const History::TCheckRecord Check = CheckRecordOf(Result, Account, Portal);
    bool Recorded = false;
    if (Record && Store.IsOpen()) {
        QString Error;
        Recorded = Store.Record(Check, &Error);
        if (!Recorded)
            Warning = Error;
    }
    if (!Check.Success)
        return {std::nullopt, History::TNoProjection::NoCheckThisMonth};
    auto Month = Store.MonthSuccessful(Account, History::MonthKey(Check.EndedAt));
    if (!Recorded)
        Month.push_back({Check.EndedAt.toLocalTime(), Check.DownloadBytes, Check.UploadBytes});
    return History::ProjectMonth(
        Month, Tariff.Package.Valid ? Tariff.Package.LimitBlock : 0,
        History::EarlierMonthsChecks(Store, Account, History::MonthKey(Check.EndedAt)));
}

TAccountFigures FiguresAfterCheck(const TThreadResult& Result, const QString& Account,
                                  const History::TProjectionOutcome& Projection,
                                  const TTariffChoice& Tariff) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    return OutputFigures(Account, Result, Store, Projection, Tariff.Package, Tariff.Bandwidth);
}

QJsonValue ProjectionJson(const History::TProjectionOutcome& Outcome, const TTariffChoice& Tariff) {
    if (!Outcome.Projection)
        return QJsonValue::Null;
    const History::TProjection& P = *Outcome.Projection;
    const auto Bill = [&](double MB) {
        const auto Kuna = Views::BillOfTraffic(MB * BytesPerMB, Tariff.Package, Tariff.Bandwidth);
        return Kuna ? QJsonValue(static_cast<double>(*Kuna)) : QJsonValue(QJsonValue::Null);
    };
    const auto Moment = [](const std::optional<QDateTime>& At) {
        return At ? QJsonValue(History::EndedAtText(*At)) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject O{{"MonthEndMB", P.MonthEndMB},
                  {"MonthEndBill", Bill(P.MonthEndMB)},
                  {"RateMBPerDay", P.RateMBPerDay},
                  {"LimitCrossing", Moment(P.LimitCrossing)},
                  {"DailyBudgetMB", OrNull(P.DailyBudgetMB)}};
    const QJsonValue Null(QJsonValue::Null);
    const auto& R = P.Range;
    O.insert("MonthEndMBLow", R ? QJsonValue(R->LowMB) : Null);
    O.insert("MonthEndMBHigh", R ? QJsonValue(R->HighMB) : Null);
    O.insert("MonthEndBillLow", R ? Bill(R->LowMB) : Null);
    O.insert("MonthEndBillHigh", R ? Bill(R->HighMB) : Null);
    O.insert("LimitChance", R ? OrNull(R->LimitChance) : Null);
    O.insert("LimitCrossingFrom", R ? Moment(R->CrossingFrom) : Null);
    O.insert("LimitCrossingTo", R ? Moment(R->CrossingTo) : Null);
    return O;
}

QStringList ProjectionText(const History::TProjectionOutcome& Outcome,
                           const TTariffChoice& Tariff) {
    QStringList Lines;
    for (const Views::TProjectionRow& Row :
         Views::ProjectionRows(Outcome, Tariff.Package, Tariff.Bandwidth))
        Lines << (Row.Label.isEmpty() ? Row.Value : Row.Label.leftJustified(18) + Row.Value);
    return Lines;
}

namespace {
struct TMonthLine {
    QString Month;
    std::optional<double> TrafficMB;
    std::optional<std::int64_t> Bill;
    std::int64_t Checks = 0;
};

std::vector<TMonthLine> MonthLines(const QString& Account, const TTariffChoice& Tariff,
                                   QString& Warning) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    Warning = Store.Message();
    std::vector<TMonthLine> Lines;
    for (const History::TMonthSummary& M : Store.Months(Account)) {
        TMonthLine L{M.Month, std::nullopt, std::nullopt, M.Checks};
        if (M.TrafficBytes) {
            L.TrafficMB = *M.TrafficBytes / BytesPerMB;
            L.Bill = Views::BillOfTraffic(*M.TrafficBytes, Tariff.Package, Tariff.Bandwidth);
        }
        Lines.push_back(L);
    }
    return Lines;
}
} // namespace

QJsonArray HistoryJson(const QString& Account, const TTariffChoice& Tariff, QString& Warning) {
    QJsonArray Months;
    for (const TMonthLine& L : MonthLines(Account, Tariff, Warning))
        Months.append(QJsonObject{
            {"Month", L.Month},
            {"TrafficMB", OrNull(L.TrafficMB)},
            {"Bill", L.Bill ? QJsonValue(static_cast<double>(*L.Bill)) : QJsonValue::Null},
            {"Checks", static_cast<double>(L.Checks)}});
    return Months;
}

QStringList HistoryText(const QString& Account, const TTariffChoice& Tariff, QString& Warning) {
    QStringList Lines{QStringLiteral("Mjesec  %1 %2 %3")
                          .arg(QStringLiteral("Promet"), 18)
                          .arg(QStringLiteral("Račun"), 10)
                          .arg(QStringLiteral("Provjera"), 9)};
    for (const TMonthLine& L : MonthLines(Account, Tariff, Warning))
        Lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(L.Month, -7)
                     .arg(L.TrafficMB ? Views::MBText(*L.TrafficMB) : QStringLiteral("-"), 18)
                     .arg(L.Bill ? Views::KunaText(*L.Bill) : QStringLiteral("-"), 10)
                     .arg(L.Checks, 9);
    return Lines;
}

namespace {
const std::vector<int> BacktestDays{5, 10, 15, 20, 25};

std::vector<History::TBacktestRow> BacktestRows(const QString& Account, QString& Warning) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    Warning = Store.Message();
    std::vector<QString> Keys;
    for (const History::TMonthSummary& M : Store.Months(Account))
        Keys.insert(Keys.begin(), M.Month);
    return History::Backtest(History::ChecksOfMonths(Store, Account, Keys),
                             QDateTime::currentDateTime());
}
} // namespace

QJsonObject BacktestJson(const QString& Account, QString& Warning) {
    const auto Rows = BacktestRows(Account, Warning);
    QJsonArray Days;
    for (const History::TBacktestDay& D : History::BacktestByDay(Rows, BacktestDays))
        Days.append(QJsonObject{
            {"Day", D.Day},
            {"Months", D.Months},
            {"MeanErrorPercent", D.Months > 0 ? QJsonValue(D.MeanErrorPercent) : QJsonValue()},
            {"InRangePercent",
             D.WithRange > 0 ? QJsonValue(100.0 * D.Inside / D.WithRange) : QJsonValue()}});
    QJsonArray Projections;
    for (const History::TBacktestRow& R : Rows)
        Projections.append(QJsonObject{{"Month", R.Month},
                                       {"Day", R.Day},
                                       {"At", History::EndedAtText(R.At)},
                                       {"MonthEndMB", R.MonthEndMB},
                                       {"MonthEndMBLow", OrNull(R.LowMB)},
                                       {"MonthEndMBHigh", OrNull(R.HighMB)},
                                       {"ActualMB", R.ActualMB},
                                       {"ErrorPercent", R.ErrorPercent()}});
    return QJsonObject{{"Days", Days}, {"Projections", Projections}};
}

QStringList BacktestText(const QString& Account, QString& Warning) {
    const auto Rows = BacktestRows(Account, Warning);
    if (Rows.empty())
        return {QStringLiteral("U povijesti još nema završenog mjeseca s provjerama.")};
    const QLocale& Locale = KavriloLocale();
    QStringList Lines{QStringLiteral("Dan Mjeseci %1 %2")
                          .arg(QStringLiteral("Prosječna greška"), 17)
                          .arg(QStringLiteral("U rasponu"), 12)};
    for (const History::TBacktestDay& D : History::BacktestByDay(Rows, BacktestDays))
        Lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(D.Day, 3)
                     .arg(D.Months, 7)
                     .arg(D.Months > 0
                              ? Locale.toString(D.MeanErrorPercent, 'f', 1) + QStringLiteral(" %")
                              : QStringLiteral("-"),
                          17)
                     .arg(D.WithRange > 0
                              ? QStringLiteral("%1 od %2").arg(D.Inside).arg(D.WithRange)
                              : QStringLiteral("-"),
                          12);
    return Lines;
}

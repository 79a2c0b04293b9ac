#include "CheckHistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>

#include "CheckRecord.h"
#include "DateTime.h"
#include "HistoryStore.h"
#include "OutputFigures.h"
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
    return History::ProjectMonth(Month, Tariff.Package.Valid ? Tariff.Package.LimitBlock : 0);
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
    const auto Bill =
        Views::BillOfTraffic(P.MonthEndMB * BytesPerMB, Tariff.Package, Tariff.Bandwidth);
    return QJsonObject{
        {"MonthEndMB", P.MonthEndMB},
        {"MonthEndBill", Bill ? QJsonValue(static_cast<double>(*Bill)) : QJsonValue::Null},
        {"RateMBPerDay", P.RateMBPerDay},
        {"LimitCrossing", P.LimitCrossing ? QJsonValue(History::EndedAtText(*P.LimitCrossing))
                                          : QJsonValue(QJsonValue::Null)},
        {"DailyBudgetMB", OrNull(P.DailyBudgetMB)}};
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

/*
 * Backs the check tool's tariff, history and backtest output. It finds and loads the tariff file
 * to get an account's tariff, then renders the history's months as JSON, a text table or CSV, and
 * the backtest of past projections as JSON or text. Each history function opens the default
 * history store itself and gathers the store's message and skipped-row note into Warning, so the
 * caller can print it after the output.
 */
#include "CheckHistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>

#include "Backtest.h"
#include "DateTime.h"
#include "HistoryCsv.h"
#include "HistoryStore.h"
#include "Household.h"
#include "MonthDays.h"
#include "PastMonths.h"
#include "Pricing.h"
#include "TariffLocation.h"

namespace {

// An absent value becomes an explicit JSON null, so the key is still present.
QJsonValue OrNull(const std::optional<double>& Value) {
    return Value ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
}

} // namespace

// KAVRILO_PROGRAM_FROM_LIBEXECDIR is a compile-time path relative to the tool's folder; when no
// file exists there, the program beside the tool is used instead.
QString ProgramPathBesideTool() {
    const QString Dir = QCoreApplication::applicationDirPath();
    const QString Installed =
        QFileInfo(Dir + QStringLiteral("/" KAVRILO_PROGRAM_FROM_LIBEXECDIR)).absoluteFilePath();
    return QFileInfo(Installed).isFile() ? Installed : Dir + QStringLiteral("/kavrilo");
}

// canonicalFilePath resolves symbolic links and gives an empty string when the file cannot be
// found, in which case the unresolved path is kept.
QString ThisTool() {
    const QString Self = QCoreApplication::applicationFilePath();
    const QString Resolved = QFileInfo(Self).canonicalFilePath();
    return Resolved.isEmpty() ? Self : Resolved;
}

// When no file is named and none is found, that is not an error: it returns true with both lists
// left as they were. Error must be empty on entry, because success is judged by it staying empty
// after LoadIniFile.
bool LoadTariffs(const QString& FileName, TIniBandwidths& Bandwidths, TIniPackages& Packages,
                 QString& Error) {
    const QString Found = FileName.isEmpty() ? FindTariffFile(ProgramPathBesideTool()) : FileName;
    if (Found.isEmpty())
        return true;
    // A named or found path that is not a regular file, such as a folder, fails before any
    // parsing.
    if (!QFileInfo(Found).isFile()) {
        Error = Found + QStringLiteral(": nije datoteka");
        return false;
    }
    LoadIniFile(Found, Bandwidths, Packages, Error);
    return Error.isEmpty();
}

// Gives nothing when loading fails; otherwise the account's tariff chosen from whatever was
// loaded, which may be nothing at all.
std::optional<TTariffChoice> LoadTariffChoice(const QString& FileName, const TAccountEntry& Account,
                                              QString& Error) {
    TIniBandwidths Bandwidths;
    TIniPackages Packages;
    if (!LoadTariffs(FileName, Bandwidths, Packages, Error))
        return std::nullopt;
    return Session::TariffOf(Account, Bandwidths, Packages);
}

// Every key is always present, with null for whatever is unknown, so readers see a fixed shape.
// The low and high bounds, the chance and the crossing window are null whenever the projection has
// no range.
QJsonValue ProjectionJson(const Figures::TMonthFigures& F) {
    const History::TProjection* P = F.Projected();
    if (P == nullptr)
        return QJsonValue::Null;
    const QJsonValue Null(QJsonValue::Null);
    const auto Kuna = [&Null](const std::optional<std::int64_t>& Amount) {
        // Kuna amounts are integers turned into JSON numbers, which are doubles.
        return Amount ? QJsonValue(static_cast<double>(*Amount)) : Null;
    };
    const auto Moment = [&Null](const std::optional<QDateTime>& At) {
        return At ? QJsonValue(History::EndedAtText(*At)) : Null;
    };
    const auto& R = P->Range;
    return QJsonObject{{"MonthEndMB", P->MonthEndMB},
                       {"MonthEndBill", Kuna(F.MonthEndBill)},
                       {"RateMBPerDay", P->RateMBPerDay},
                       {"LimitCrossing", Moment(P->LimitCrossing)},
                       {"DailyBudgetMB", OrNull(P->DailyBudgetMB)},
                       {"MonthEndMBLow", R ? QJsonValue(R->LowMB) : Null},
                       {"MonthEndMBHigh", R ? QJsonValue(R->HighMB) : Null},
                       {"MonthEndBillLow", R ? Kuna(F.MonthEndBillLow) : Null},
                       {"MonthEndBillHigh", R ? Kuna(F.MonthEndBillHigh) : Null},
                       {"LimitChance", R ? OrNull(R->LimitChance) : Null},
                       {"LimitCrossingFrom", R ? Moment(R->CrossingFrom) : Null},
                       {"LimitCrossingTo", R ? Moment(R->CrossingTo) : Null}};
}

namespace {
struct TMonthLine {
    QString Month;
    std::optional<double> TrafficMB;
    std::optional<std::int64_t> Bill;
    std::int64_t Checks = 0;
};

// Warning joins the store's message and the skipped-rows note, dropping empty ones, so it is empty
// when neither has anything to say.
std::vector<TMonthLine> MonthLines(const QString& Account, const TTariffChoice& Tariff,
                                   QString& Warning) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    const auto Months = Store.Months(Account);
    QStringList Notes{Store.Message(), History::SkippedRowsText(Store.SkippedRows(Account))};
    Notes.removeAll(QString());
    Warning = Notes.join(QLatin1Char(' '));
    std::vector<TMonthLine> Lines;
    for (const History::TMonthSummary& M : Months) {
        TMonthLine L{M.Month, std::nullopt, std::nullopt, M.Checks};
        if (M.TrafficBytes) {
            // Traffic in MB is the bytes divided by BytesPerMB, and the bill is computed from the
            // bytes with the account's tariff; both stay absent for a month without traffic.
            L.TrafficMB = *M.TrafficBytes / BytesPerMB;
            L.Bill = Figures::BillOfTraffic(*M.TrafficBytes, Tariff.Package, Tariff.Bandwidth);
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
    // A positive width right-aligns and -7 left-aligns the month; the header uses the same widths
    // as the rows, so the columns line up.
    QStringList Lines{QStringLiteral("Mjesec  %1 %2 %3")
                          .arg(QStringLiteral("Promet"), 18)
                          .arg(QStringLiteral("Račun"), 10)
                          .arg(QStringLiteral("Provjera"), 9)};
    for (const TMonthLine& L : MonthLines(Account, Tariff, Warning))
        Lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(L.Month, -7)
                     .arg(L.TrafficMB ? Figures::MBText(*L.TrafficMB) : QStringLiteral("-"), 18)
                     .arg(L.Bill ? Figures::KunaText(*L.Bill) : QStringLiteral("-"), 10)
                     .arg(L.Checks, 9);
    return Lines;
}

QByteArray HistoryCsv(const QString& Account, const TTariffChoice& Tariff, bool Days,
                      QString& Warning) {
    // With Days, the CSV lists the days of the current month's successful checks; otherwise it has
    // one row per month, billed with the same tariff as HistoryText.
    History::THistoryStore Store(History::DefaultHistoryFile());
    const QDateTime Now = QDateTime::currentDateTime();
    const QByteArray Text =
        Days ? History::DaysCsv(
                   Account,
                   History::MonthDays(Store.MonthSuccessful(Account, History::MonthKey(Now)), Now))
             : History::MonthsCsv(Account, Store.Months(Account), [&](double Bytes) {
                   return Figures::BillOfTraffic(Bytes, Tariff.Package, Tariff.Bandwidth);
               });
    // Warning is gathered after the reads so that it carries whatever they reported.
    QStringList Notes{Store.Message(), History::SkippedRowsText(Store.SkippedRows(Account))};
    Notes.removeAll(QString());
    Warning = Notes.join(QLatin1Char(' '));
    return Text;
}

namespace {
// The days of the month at which past projections are scored.
const std::vector<int> BacktestDays{5, 10, 15, 20, 25};

std::vector<History::TBacktestRow> BacktestRows(const QString& Account, QString& Warning) {
    History::THistoryStore Store(History::DefaultHistoryFile());
    Warning = Store.Message();
    std::vector<QString> Keys;
    // Inserting at the front reverses the order in which Store.Months returns the months.
    for (const History::TMonthSummary& M : Store.Months(Account))
        Keys.insert(Keys.begin(), M.Month);
    return History::Backtest(History::ChecksOfMonths(Store, Account, Keys),
                             QDateTime::currentDateTime());
}
} // namespace

QJsonObject BacktestJson(const QString& Account, QString& Warning) {
    const auto Rows = BacktestRows(Account, Warning);
    QJsonArray Days;
    // With no month for a day, the mean error is null; the in-range share needs months with a
    // range, so 3 inside out of 4 gives 75.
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
    // With no rows, a single explanatory line replaces the table.
    if (Rows.empty())
        return {QStringLiteral("U povijesti još nema završenog mjeseca s provjerama.")};
    const QLocale& Locale = KavriloLocale();
    QStringList Lines{QStringLiteral("Dan Mjeseci %1 %2")
                          .arg(QStringLiteral("Prosječna greška"), 17)
                          .arg(QStringLiteral("U rasponu"), 12)};
    // The in-range column shows how many fell inside against how many had a range, or a dash when
    // none had one.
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

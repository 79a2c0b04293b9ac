/*
 * Writes the history as CSV text in UTF-8: one file of months and one of the shown month's days,
 * each a header row followed by one CRLF-ended line per row with the account repeated in every
 * line. Every field passes through CsvField, which quotes only fields holding a comma, a quote or
 * a line break. Figures are written in MB with two decimals and a dot whatever the locale, and a
 * missing figure is an empty field.
 */
#include "HistoryCsv.h"

#include <QStringList>

#include <algorithm>

#include "ProjectionReport.h"
#include "ViewsCompose.h"

namespace Views {

namespace {

QString Figure(const std::optional<double>& MB) {
    // QString::number ignores the locale: 1234.5 becomes "1234.50"; no value gives an empty field
    // rather than 0.
    return MB ? QString::number(*MB, 'f', 2) : QString();
}

void AddLine(QString& Text, const QStringList& Fields) {
    QStringList Quoted;
    for (const QString& Field : Fields)
        Quoted << CsvField(Field);
    Text += Quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

QString CsvField(const QString& Text) {
    static const QString Special = QStringLiteral(",\"\r\n");
    if (std::none_of(Text.begin(), Text.end(), [](QChar C) { return Special.contains(C); }))
        return Text;
    // Quotes inside are doubled and the whole is quoted: a"b,c becomes "a""b,c".
    return QLatin1Char('"') + QString(Text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QByteArray MonthsCsv(const QString& Account, const std::vector<History::TMonthSummary>& Months,
                     const TIniPackage& Package, const TIniBandwidth& Bandwidth) {
    QString Text;
    AddLine(Text, {QStringLiteral("Account"), QStringLiteral("Month"), QStringLiteral("DownloadMB"),
                   QStringLiteral("UploadMB"), QStringLiteral("TotalMB"), QStringLiteral("Bill"),
                   QStringLiteral("Checks")});
    // Lines go out in the reverse of the vector's order.
    for (auto It = Months.rbegin(); It != Months.rend(); ++It) {
        const History::TMonthSummary& M = *It;
        const auto Part = [&](double Bytes) {
            // A month without a traffic total also gets empty download and upload fields, not
            // zeros.
            return M.TrafficBytes ? std::optional(Bytes / BytesPerMB) : std::nullopt;
        };
        const auto Bill =
            M.TrafficBytes ? BillOfTraffic(*M.TrafficBytes, Package, Bandwidth) : std::nullopt;
        // For a month without TrafficBytes the value_or(0) only feeds Part, which still yields an
        // empty field; the bill is empty whenever BillOfTraffic gives nothing.
        AddLine(Text, {Account, M.Month, Figure(Part(M.DownloadBytes)), Figure(Part(M.UploadBytes)),
                       Figure(Part(M.TrafficBytes.value_or(0))),
                       Bill ? QString::number(*Bill) : QString(), QString::number(M.Checks)});
    }
    return Text.toUtf8();
}

QByteArray DaysCsv(const QString& Account, const std::vector<THistoryDayRow>& Days) {
    QString Text;
    AddLine(Text,
            {QStringLiteral("Account"), QStringLiteral("Date"), QStringLiteral("DayMB"),
             QStringLiteral("TotalMB"), QStringLiteral("Checks"), QStringLiteral("Measured")});
    // Dates are written as ISO yyyy-MM-dd and Measured as 1 or 0.
    for (const THistoryDayRow& Day : Days)
        AddLine(Text, {Account, Day.Date.toString(Qt::ISODate), Figure(Day.DayMB),
                       Figure(Day.TotalMB), QString::number(Day.Checks),
                       Day.Measured() ? QStringLiteral("1") : QStringLiteral("0")});
    return Text.toUtf8();
}

} // namespace Views

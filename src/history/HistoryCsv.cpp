/*
 * Writes a month list and a month's days as CSV text in UTF-8, with each field quoted through
 * CsvField. It also builds a file name for the days from an account and month.
 */
#include "HistoryCsv.h"

#include <QStringList>

#include <algorithm>

namespace History {

namespace {

constexpr double BytesPerMB = 1048576.0;

QString Figure(const std::optional<double>& MB) {
    // A missing figure becomes an empty field; present ones have two decimals, written with a dot
    // whatever the locale.
    return MB ? QString::number(*MB, 'f', 2) : QString();
}

void AddLine(QString& Text, const QStringList& Fields) {
    QStringList Quoted;
    for (const QString& Field : Fields)
        Quoted << CsvField(Field);
    // Each line ends in CR LF, the last one included.
    Text += Quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

QString CsvField(const QString& Text) {
    static const QString Special = QStringLiteral(",\"\r\n");
    // Fields with no comma, quote, CR or LF pass unchanged; otherwise a"b becomes "a""b".
    if (std::none_of(Text.begin(), Text.end(), [](QChar C) { return Special.contains(C); }))
        return Text;
    return QLatin1Char('"') + QString(Text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QByteArray MonthsCsv(const QString& Account, const std::vector<TMonthSummary>& Months,
                     const std::function<std::optional<std::int64_t>(double Bytes)>& Bill) {
    QString Text;
    AddLine(Text, {QStringLiteral("Account"), QStringLiteral("Month"), QStringLiteral("DownloadMB"),
                   QStringLiteral("UploadMB"), QStringLiteral("TotalMB"), QStringLiteral("Bill"),
                   QStringLiteral("Checks")});
    // Walked from the back, so a newest-first list, as WithPending gives, is written oldest first.
    for (auto It = Months.rbegin(); It != Months.rend(); ++It) {
        const TMonthSummary& M = *It;
        const auto Part = [&](double Bytes) {
            return M.TrafficBytes ? std::optional(Bytes / BytesPerMB) : std::nullopt;
        };
        // Bill is asked only for a month with traffic; without traffic, download, upload, total
        // and bill all stay empty.
        const auto Kuna = M.TrafficBytes ? Bill(*M.TrafficBytes) : std::nullopt;
        AddLine(Text, {Account, M.Month, Figure(Part(M.DownloadBytes)), Figure(Part(M.UploadBytes)),
                       Figure(Part(M.TrafficBytes.value_or(0))),
                       Kuna ? QString::number(*Kuna) : QString(), QString::number(M.Checks)});
    }
    return Text.toUtf8();
}

QByteArray DaysCsv(const QString& Account, const std::vector<TMonthDay>& Days) {
    QString Text;
    AddLine(Text,
            {QStringLiteral("Account"), QStringLiteral("Date"), QStringLiteral("DayMB"),
             QStringLiteral("TotalMB"), QStringLiteral("Checks"), QStringLiteral("Measured")});
    for (const TMonthDay& Day : Days)
        AddLine(Text, {Account, Day.Date.toString(Qt::ISODate), Figure(Day.DayMB),
                       Figure(Day.TotalMB), QString::number(Day.Checks),
                       Day.Measured() ? QStringLiteral("1") : QStringLiteral("0")});
    return Text.toUtf8();
}

QString DaysCsvFileName(const QString& Account, const QDate& Month) {
    // Well within any file system's limit on a name, with room for the rest of it.
    constexpr qsizetype LongestAccount = 64;
    // Cut to 64 characters before the replacement, so the name's length stays bounded.
    QString Safe = Account.left(LongestAccount);
    for (QChar& C : Safe)
        if (!C.isLetterOrNumber() && !QStringLiteral(".@-_+").contains(C))
            C = u'_';
    // An empty account leaves out its dash too: kavrilo-2026-12.csv.
    return QStringLiteral("kavrilo-") + (Safe.isEmpty() ? QString() : Safe + u'-') +
           Month.toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".csv");
}

} // namespace History

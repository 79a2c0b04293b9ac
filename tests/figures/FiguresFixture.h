#pragma once
// Histories of one account as the figures read them, in Zagreb's time zone.

#include <QTimeZone>

#include <cstring>
#include <ctime>
#include <optional>

#include "HistoryStore.h"
#include "Locale.h"
#include "MonthFigures.h"
#include "UnitIniFile.h"

namespace FiguresFixture {

inline const bool ZoneSet = [] {
    qputenv("TZ", "Europe/Zagreb");
    tzset();
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    return true;
}();

constexpr double MB = 1048576.0;

inline QDateTime Zagreb(int Year, int Month, int Day, int Hour = 9, int Minute = 0) {
    return QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute), QTimeZone("Europe/Zagreb"));
}

inline TIniPackage Package1GB() {
    TIniPackage P;
    P.Name = QStringLiteral("Mali 1 GB");
    P.LimitBlock = 1024;
    P.LimitPrice = 39;
    P.ExtraBlock = 512;
    P.ExtraPrice = 19;
    P.Valid = true;
    return P;
}

inline Figures::TTariffChoice Tariff() {
    return {Package1GB(), {QStringLiteral("ADSL 2048/384"), 99, true}};
}

// A successful check with the month's total so far, nine tenths of it downloaded.
inline History::TStoredCheck Stored(const QDateTime& At, double TotalMB) {
    return {At, TotalMB * MB * 0.9, TotalMB * MB * 0.1};
}

// Rows as a history holds them: the month's checks, the newest check and success among them.
class TRows {
public:
    TRows& Check(const QDateTime& At, double TotalMB) {
        const History::TStoredCheck S = Stored(At, TotalMB);
        All.push_back(S);
        History::TCheckRecord R;
        R.Account = QStringLiteral("ivan");
        R.EndedAt = At;
        R.Success = true;
        R.DownloadBytes = S.DownloadBytes;
        R.UploadBytes = S.UploadBytes;
        Last = R;
        Success = S;
        ++Count;
        return *this;
    }
    TRows& Failed(const QDateTime& At) {
        History::TCheckRecord R;
        R.Account = QStringLiteral("ivan");
        R.EndedAt = At;
        R.ErrorText = QStringLiteral("Nema veze s poslužiteljem.");
        Last = R;
        ++Count;
        return *this;
    }
    // A login answered by a page that is neither the user page nor a known refusal.
    TRows& UnknownPage(const QDateTime& At) {
        Failed(At);
        Last->ErrorText = QStringLiteral("Neuspjela prijava ili nepoznat tip korisnika.");
        Last->UnknownPage = true;
        return *this;
    }
    // Every day of a month at 09:00, PerDayMB more each day, from day From to day To.
    TRows& Daily(int Year, int Month, int From, int To, double PerDayMB, double StartMB = 0) {
        for (int Day = From; Day <= To; ++Day)
            Check(Zagreb(Year, Month, Day), StartMB + PerDayMB * (Day - From + 1));
        return *this;
    }
    // The rows for Month and the three months before it, as the history reads them.
    History::TAccountRows For(const QString& Month) const {
        History::TAccountRows Rows;
        Rows.LastCheck = Last;
        Rows.LastSuccess = Success;
        Rows.ChecksRecorded = Count;
        for (const History::TStoredCheck& S : All)
            (History::MonthKey(S.EndedAt) == Month ? Rows.Month : Rows.Earlier).push_back(S);
        return Rows;
    }

private:
    std::vector<History::TStoredCheck> All;
    std::optional<History::TCheckRecord> Last;
    std::optional<History::TStoredCheck> Success;
    std::int64_t Count = 0;
};

// The value of one sample in the metrics text, or nothing when it is left out.
inline std::optional<double> Sample(const QByteArray& Metrics, const char* Name) {
    for (const QByteArray& Line : Metrics.split('\n'))
        if (Line.startsWith(QByteArray(Name) + ' '))
            return Line.mid(static_cast<qsizetype>(std::strlen(Name)) + 1).toDouble();
    return std::nullopt;
}

inline Figures::TMonthFigures Compose(const TRows& Rows, const QDateTime& Now,
                                      std::int32_t WarningShare = 80) {
    return Figures::ComposeFigures(QStringLiteral("ivan"), Rows.For(History::MonthKey(Now)),
                                   Tariff(), {WarningShare, 60}, Now);
}

} // namespace FiguresFixture

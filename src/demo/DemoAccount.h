#pragma once
// The demonstration's made-up account: a family package that this month's pace passes before
// the month ends, two past months below and above it, and the pages the portal serves for it.
// Pure functions of the time, so the history seeded for past moments and the listing served
// now tell one story.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

#include "HistoryStore.h"

namespace Demo {

inline const QString Account = QStringLiteral("demo.korisnik");
inline const QString Password = QStringLiteral("demo");
inline const QString Bandwidth = QStringLiteral("ADSL 4096/512 kbit/s");
inline const QString Package = QStringLiteral("Obiteljski 5 GB");
constexpr int PackageLimitMB = 5120;
constexpr int IconLineMB = 512;
constexpr double BytesPerMB = 1048576.0;
// The household's second line, a weekend house: a small package it stays well within.
inline const QString SecondAccount = QStringLiteral("demo.vikendica");
inline const QString SecondPackage = QString::fromUtf8("Početni 1 GB");
constexpr int SecondLimitMB = 1024;
constexpr double SecondShare = 0.45;
// Any other name signed in with the same password: an account added to the household in the
// demonstration, on a line of its own whose month ends at this much, whatever its package.
constexpr int OtherMonthEndMB = 9216;
// Of the month's traffic, this much comes in.
constexpr double DownloadShare = 0.88;

// The month's traffic at its end, as a share of the package: this month's pace passes it
// (so the projection and its warning show), the last month went over, the one before stayed
// within.
double MonthEndShare(QDate Month, QDate Today);

// The month's traffic in bytes at Moment (local time), without what checks added; rises
// through the month by a rhythm fixed for each day and reaches the month's end share.
// Of = SecondAccount: the weekend house's, every month at SecondShare of its package; another
// name: an added account's, every month at OtherMonthEndMB.
double MonthBytesAt(const QDateTime& Moment, QDate Today, const QString& Of = Account);

// What one check adds on top (bytes): someone is on the line while the demonstration runs.
// Served: the number of listings served so far this month.
double BurstBytes(long long Served);

// The account's line as the portal shows it: its address, and when each connection begins
// (at Online every DaysPerConnection days from the 1st).
struct TLine {
    QString Address;
    QTime Online;
    int DaysPerConnection = 1;
};
TLine LineOf(const QString& Of);
// Connections of the month up to and with Day, and when the one on at Now began.
int ConnectionsBy(QDate Day, const QString& Of);
QDateTime ConnectionStart(const QDateTime& Now, const QString& Of);

// The pages the portal serves, in Windows-1250 bytes as on the wire.
QByteArray LoginFormPage();
QByteArray WrongPasswordPage();
QByteArray UserPage(const QDateTime& Now, const QString& Of = Account);
// The connections of the month so far; the bytes add up to Bytes.
QByteArray Listing(const QDateTime& Now, double Bytes, const QString& Of = Account);

// Successful checks every Step from the start of Month until Until (exclusive), as the
// program would have recorded them.
std::vector<History::TCheckRecord> SeedChecks(QDate Month, const QDateTime& Until, QDate Today,
                                              const QString& Portal, int StepHours = 3,
                                              const QString& Of = Account);

// The tariff file: the shipped sample, which names the demonstration's line and package.
QByteArray TariffFileText();

} // namespace Demo

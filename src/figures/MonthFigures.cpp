#include "MonthFigures.h"

#include <algorithm>

#include "MonthDays.h"
#include "PastMonths.h"
#include "Pricing.h"
#include "ThreadResult.h"

namespace Figures {

namespace {

std::vector<History::TStoredCheck> OfMonths(const std::vector<History::TStoredCheck>& Checks,
                                            const std::vector<QString>& Months) {
    std::vector<History::TStoredCheck> Kept;
    std::copy_if(Checks.begin(), Checks.end(), std::back_inserter(Kept),
                 [&](const History::TStoredCheck& Check) {
                     return std::find(Months.begin(), Months.end(),
                                      History::MonthKey(Check.EndedAt)) != Months.end();
                 });
    return Kept;
}

TTraffic TrafficOf(const History::TStoredCheck& Check) {
    return {Check.DownloadBytes / BytesPerMB, Check.UploadBytes / BytesPerMB};
}

std::optional<std::int64_t> BillOfMB(double MB, const TTariffChoice& Tariff) {
    return BillOfTraffic(MB * BytesPerMB, Tariff.Package, Tariff.Bandwidth);
}

// The traffic of Now's day is its row in the day table: the month's total at the day's newest
// check less the total at midnight, read off the straight line between the checks around it.
// A user asks what today used; of a gap since yesterday evening's check only the part after
// midnight is today's, and the days then add up to the month as the table, its bars and the
// CSV of days show them. 0 on a day without a check yet.
double TodayOf(const std::vector<History::TStoredCheck>& Month, const QDateTime& Now) {
    const QDate Today = Now.date();
    if (History::LocalMoment(Month.back().EndedAt).date() != Today)
        return 0;
    const std::vector<History::TMonthDay> Days = History::MonthDays(Month, Now);
    const auto Index = static_cast<std::size_t>(Today.day() - 1);
    return Index < Days.size() ? Days[Index].DayMB.value_or(0) : 0;
}

bool Fell(const History::TStoredCheck& Before, const History::TStoredCheck& After) {
    return Before.TotalBytes() - After.TotalBytes() >= FallToleranceMB * BytesPerMB;
}

// The checks from the month's last fall on: a pace read across a fall mixes two countings.
std::vector<History::TStoredCheck> SinceLastFall(const std::vector<History::TStoredCheck>& Month) {
    std::size_t From = Month.size();
    while (From > 1 && !Fell(Month[From - 2], Month[From - 1]))
        --From;
    if (From <= 1)
        return Month;
    return {Month.begin() + static_cast<std::ptrdiff_t>(From - 1), Month.end()};
}

std::optional<TTrafficFall> FallAtLatest(const std::vector<History::TStoredCheck>& Month) {
    if (Month.size() < 2 || !Fell(Month[Month.size() - 2], Month.back()))
        return std::nullopt;
    const History::TStoredCheck& Before = Month[Month.size() - 2];
    return TTrafficFall{Before.TotalBytes() / BytesPerMB, Month.back().TotalBytes() / BytesPerMB,
                        Before.EndedAt, Month.back().EndedAt};
}

void ComposeMonth(TMonthFigures& F, const std::vector<History::TStoredCheck>& Month,
                  const std::vector<History::TStoredCheck>& Earlier, const TTariffChoice& Tariff) {
    if (Tariff.Package.Valid)
        F.Package = Tariff.Package.Name;
    const std::int32_t LimitMB = Tariff.Package.Valid ? Tariff.Package.LimitBlock : 0;
    if (LimitMB > 0)
        F.IncludedMB = LimitMB;
    F.Projection = {std::nullopt, History::TNoProjection::NoCheckThisMonth};
    if (Month.empty())
        return;
    const History::TStoredCheck& Latest = Month.back();
    F.Traffic = TrafficOf(Latest);
    if (F.IncludedMB)
        F.SharePercent = F.Traffic->TotalMB() / *F.IncludedMB * 100.0;
    TThreadResult AsChecked;
    AsChecked.DownloadBytes = Latest.DownloadBytes;
    AsChecked.UploadBytes = Latest.UploadBytes;
    F.ToNextBlockMB = MBToNextPackage(AsChecked, Tariff.Package);
    F.TodayMB = TodayOf(Month, F.Now);
    F.Fall = FallAtLatest(Month);
    if (F.Fall)
        F.Suspect = TSuspect::TrafficFell;
    F.Projection = History::ProjectMonth(SinceLastFall(Month), LimitMB, Earlier);
    if (const History::TProjection* P = F.Projected()) {
        F.MonthEndBill = BillOfMB(P->MonthEndMB, Tariff);
        if (P->Range) {
            F.MonthEndBillLow = BillOfMB(P->Range->LowMB, Tariff);
            F.MonthEndBillHigh = BillOfMB(P->Range->HighMB, Tariff);
        }
    }
}

TClassFacts ClassFactsOf(const TMonthFigures& F, const TFiguresSettings& Settings) {
    TClassFacts Facts;
    Facts.Checked = F.LastCheck.has_value();
    Facts.LastFailed = Facts.Checked && !F.LastCheckSuccess;
    Facts.MonthFigures = F.Traffic.has_value();
    Facts.TotalMB = F.Traffic ? F.Traffic->TotalMB() : 0;
    Facts.IncludedMB = F.IncludedMB;
    Facts.AnswerSuspect = F.AnswerSuspect();
    Facts.WarningShare = Settings.WarningShare;
    const History::TProjection* P = F.Projected();
    Facts.ProjectedCrossing = P != nullptr && P->LimitCrossing.has_value() &&
                              *P->LimitCrossing < History::NextMonthStart(F.Now);
    return Facts;
}

} // namespace

std::int64_t AgeSeconds(const QDateTime& At, const QDateTime& Now) {
    if (!At.isValid() || !Now.isValid())
        return 0;
    return std::max<std::int64_t>(0, At.secsTo(Now));
}

QDateTime NextChange(const TMonthFigures& F) {
    const QDateTime Turn = History::NextMonthStart(F.Now);
    if (!F.LastSuccess || !FreshAt(F.AgeSeconds, F.StaleAfterSeconds))
        return Turn;
    return std::min(Turn, F.LastSuccess->toLocalTime().addSecs(F.StaleAfterSeconds + 1));
}

TMonthFigures ComposeFigures(const QString& Account, const History::TAccountRows& Rows,
                             const TTariffChoice& Tariff, const TFiguresSettings& Settings,
                             const QDateTime& Now) {
    TMonthFigures F;
    F.Account = Account;
    F.Now = Now.toLocalTime();
    F.Month = History::MonthKey(F.Now);
    F.MonthStart = History::MonthStart(F.Now);
    F.StaleAfterSeconds = StaleAfterSeconds(Settings.CheckIntervalMinutes);
    if (Rows.LastCheck) {
        F.LastCheck = Rows.LastCheck->EndedAt;
        F.LastCheckSuccess = Rows.LastCheck->Success;
        F.LastError = Rows.LastCheck->ErrorText;
    }
    if (Rows.LastSuccess) {
        F.LastSuccess = Rows.LastSuccess->EndedAt;
        F.AgeSeconds = AgeSeconds(*F.LastSuccess, F.Now);
    }
    const std::vector<QString> Before =
        History::MonthsBefore(F.Month, History::ProjectionEarlierMonths);
    // Rows read for an earlier month (just before midnight on the 1st) hold the month before
    // among the month's rows: each row counts by its own month, whichever list it came in.
    std::vector<History::TStoredCheck> All = Rows.Earlier;
    All.insert(All.end(), Rows.Month.begin(), Rows.Month.end());
    ComposeMonth(F, OfMonths(All, {F.Month}), OfMonths(All, Before), Tariff);
    // The newest answer speaks first: an unknown page after a fall is what the portal says now.
    if (Rows.LastCheck && !Rows.LastCheck->Success && Rows.LastCheck->UnknownPage)
        F.Suspect = TSuspect::UnknownPage;
    if (!Before.empty()) {
        F.PreviousMonth = Before.back();
        if (const auto Previous = OfMonths(All, {F.PreviousMonth}); !Previous.empty())
            F.PreviousTraffic = TrafficOf(Previous.back());
    }
    F.ClassFacts = ClassFactsOf(F, Settings);
    F.Settled = SettledClass(F.ClassFacts);
    F.Class = ClassAt(F.Settled, F.AgeSeconds, F.StaleAfterSeconds);
    F.ChecksRecorded = Rows.ChecksRecorded;
    F.SkippedRows = Rows.SkippedRows;
    return F;
}

} // namespace Figures

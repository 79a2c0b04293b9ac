/*
 * Decides the notices a finished check gives and remembers them per account and period.
 * DecideAnnouncements adds the suspect-answer notice beside anything else. A refusal or
 * installation fault ends the decision at once, and so does any other failure. After those come,
 * in order, the limit passed, the share reached and the run-out. Announce passes it a lookup
 * against the memory, keyed by account, period and kind. It records what was said, and once the
 * limit is passed it also records the share and run-out notices as said.
 */
#include "Announcements.h"

#include <QLocale>

#include <algorithm>

#include "Locale.h"
#include "NumberFormat.h"
#include "Pricing.h"

namespace {

QString MB(double Value) {
    return FormatFloat(QStringLiteral("#,###,##0.00"), Value) + QStringLiteral(" MB");
}

bool Monthly(TAnnouncementKind Kind) {
    // Only these kinds are remembered per month. Refusals, faults and failing checks are not
    // remembered at all.
    return Kind == TAnnouncementKind::ShareReached || Kind == TAnnouncementKind::LimitPassed ||
           Kind == TAnnouncementKind::RunOut;
}

bool Daily(TAnnouncementKind Kind) {
    return Kind == TAnnouncementKind::AnswerSuspect;
}

// Said beside what the check says otherwise: the mark never takes the place of a message.
std::optional<TAnnouncement>
SuspectAnnouncement(const TAnnouncementFacts& Facts,
                    const std::function<bool(TAnnouncementKind)>& WasAnnounced) {
    // The notice is skipped when the reason is empty or was already said today.
    if (Facts.SuspectReason.isEmpty() || WasAnnounced(TAnnouncementKind::AnswerSuspect))
        return std::nullopt;
    return TAnnouncement{
        TAnnouncementKind::AnswerSuspect, QStringLiteral("Odgovor portala nije vjerodostojan"),
        Facts.SuspectReason + QStringLiteral(" Prikazani podaci su onakvi kakve portal javlja.")};
}

TAnnouncement ShareReached(double UsedMB, const TIniPackage& Package, int Share) {
    return {TAnnouncementKind::ShareReached,
            QStringLiteral("Iskorišteno %1 % uključenog prometa").arg(Share),
            QStringLiteral("Ovaj mjesec: %1 od %2 uključenih u paket \"%3\".")
                .arg(MB(UsedMB), MB(Package.LimitBlock), Package.Name)};
}

TAnnouncement LimitPassed(double UsedMB, const TIniPackage& Package) {
    QString Body = QStringLiteral("Ovaj mjesec: %1, a paket \"%2\" uključuje %3.")
                       .arg(MB(UsedMB), Package.Name, MB(Package.LimitBlock));
    // The sentence about extra blocks is added only for a package whose ExtraBlock is positive.
    if (Package.ExtraBlock > 0)
        Body += QStringLiteral(" Svaki dodatni blok od %1 stoji %2.")
                    .arg(MB(Package.ExtraBlock), Figures::KunaText(Package.ExtraPrice));
    return {TAnnouncementKind::LimitPassed, QStringLiteral("Prekoračen uključeni promet"), Body};
}

TAnnouncement RunOut(const TRunOutForecast& Forecast) {
    QString Body = QStringLiteral("Uz dosadašnju potrošnju oko %1.")
                       .arg(KavriloLocale().toString(Forecast.Date, QStringLiteral("dd.MM.yyyy")));
    if (Forecast.Bill)
        Body += QStringLiteral(" Procijenjeni račun za mjesec: %1.")
                    .arg(Figures::KunaText(*Forecast.Bill));
    return {TAnnouncementKind::RunOut,
            QStringLiteral("Uključeni promet potrošit će se prije kraja mjeseca"), Body};
}

} // namespace

std::optional<TRunOutForecast> RunOutOf(const Figures::TMonthFigures& F) {
    const History::TProjection* P = F.Projected();
    // A forecast needs both a crossing from the class facts and a projection with its own
    // crossing. The day is taken in local time, so a late UTC crossing can fall on the next local
    // day.
    if (!Figures::ReachedOf(F.ClassFacts).Crossing || P == nullptr || !P->LimitCrossing)
        return std::nullopt;
    return TRunOutForecast{P->LimitCrossing->toLocalTime().date(), F.MonthEndBill};
}

int YearMonthOf(TDateTime When) {
    const QDate Day = ToQDateTime(When).date();
    return Day.year() * 100 + Day.month();
}

int YearMonthDayOf(TDateTime When) {
    const QDate Day = ToQDateTime(When).date();
    return Day.year() * 10000 + Day.month() * 100 + Day.day();
}

int PeriodOf(TAnnouncementKind Kind, TDateTime When) {
    return Daily(Kind) ? YearMonthDayOf(When) : YearMonthOf(When);
}

bool TMemoryAnnouncements::WasAnnounced(const QString& Account, int YearMonth,
                                        TAnnouncementKind Kind) {
    // The key is the triple of account, period and kind. The period is a day or a month, as
    // PeriodOf decides.
    return Said.count({Account, YearMonth, Kind}) != 0;
}

void TMemoryAnnouncements::Remember(const QString& Account, int YearMonth, TAnnouncementKind Kind) {
    Said.insert({Account, YearMonth, Kind});
}

std::vector<TAnnouncement>
DecideAnnouncements(const TAnnouncementFacts& Facts,
                    const std::function<bool(TAnnouncementKind)>& WasAnnounced) {
    std::vector<TAnnouncement> Out;
    if (auto Suspect = SuspectAnnouncement(Facts, WasAnnounced))
        Out.push_back(std::move(*Suspect));
    const TThreadResult& R = Facts.Result;
    // A refusal returns at once and is said on every check that is refused, so a failed check
    // never yields traffic notices.
    if (R.FailureKind == TFailureKind::Account) {
        Out.push_back({TAnnouncementKind::LoginRefused, QStringLiteral("Portal je odbio prijavu"),
                       R.ErrorText + QStringLiteral(" Automatske provjere su zaustavljene dok ne "
                                                    "prihvatite podatke ili ne osvježite ručno.")});
        return Out;
    }
    if (R.FailureKind == TFailureKind::Installation) {
        Out.push_back({TAnnouncementKind::InstallationFault,
                       QStringLiteral("Program nije ispravno instaliran"),
                       R.ErrorText + QStringLiteral(" Automatske provjere su zaustavljene.")});
        return Out;
    }
    if (R.FailureKind != TFailureKind::None || !R.ErrorText.isEmpty()) {
        // This compares for equality, not at least: the third failure in a row is announced, and
        // the fourth and later are not.
        if (Facts.FailuresInRow == FailuresAnnounced)
            Out.push_back({TAnnouncementKind::ChecksFailing,
                           QStringLiteral("Provjera prometa ne uspijeva"),
                           QStringLiteral("Tri provjere zaredom nisu uspjele. Zadnja greška: %1")
                               .arg(R.ErrorText)});
        return Out;
    }
    const Figures::TClassFacts& Month = Facts.Month.ClassFacts;
    const Figures::TReached Reached = Figures::ReachedOf(Month);
    // Over the limit, only the limit notice can be said. The share and run-out notices are not
    // evaluated.
    if (Reached.OverLimit) {
        if (!WasAnnounced(TAnnouncementKind::LimitPassed))
            Out.push_back(LimitPassed(Month.TotalMB, Facts.Package));
        return Out;
    }
    // All of the included traffic used is all of it, also with the share warning off.
    if ((Reached.Share || Reached.AtLimit) && !WasAnnounced(TAnnouncementKind::ShareReached))
        Out.push_back(
            ShareReached(Month.TotalMB, Facts.Package, Reached.Share ? Month.WarningShare : 100));
    if (const auto Forecast = RunOutOf(Facts.Month);
        Forecast && !WasAnnounced(TAnnouncementKind::RunOut))
        Out.push_back(RunOut(*Forecast));
    return Out;
}

std::vector<TAnnouncement> Announce(const TAnnouncementFacts& Facts, TAnnouncementMemory& Memory) {
    // Month is used for the moot kinds, because share and run-out are remembered per month.
    const int Month = YearMonthOf(Facts.Result.EndTime);
    auto Said = [&](TAnnouncementKind Kind) {
        return Memory.WasAnnounced(Facts.Account, PeriodOf(Kind, Facts.Result.EndTime), Kind);
    };
    std::vector<TAnnouncement> Out = DecideAnnouncements(Facts, Said);
    for (const TAnnouncement& A : Out)
        if (Monthly(A.Kind) || Daily(A.Kind))
            Memory.Remember(Facts.Account, PeriodOf(A.Kind, Facts.Result.EndTime), A.Kind);
    // Past the limit, the share and the forecast have nothing left to warn about.
    const bool Passed = std::any_of(Out.begin(), Out.end(), [](const TAnnouncement& A) {
        return A.Kind == TAnnouncementKind::LimitPassed;
    });
    if (Passed)
        for (TAnnouncementKind Moot : {TAnnouncementKind::ShareReached, TAnnouncementKind::RunOut})
            if (!Said(Moot))
                Memory.Remember(Facts.Account, Month, Moot);
    return Out;
}

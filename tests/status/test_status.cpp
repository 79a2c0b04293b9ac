// The status as a pure composition: its class, its figures and its three written forms.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <ctime>

#include "Locale.h"
#include "StatusCompose.h"
#include "Zagreb.h"

namespace {

// Runs during static initialization, before any test, so every composed text uses Croatian
// separators and words, as the expected strings do.
const bool LocaleSet = [] {
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    return true;
}();

using Status::TClass;

// With 1048576 bytes to a megabyte, Month(24) on the 17th holds exactly 24 × 17 = 408 MB.
constexpr double BytesPerMB = 1048576.0;

// December in Europe/Zagreb is one hour ahead of UTC, which is why timestamps read back with
// "+01:00".
QDateTime Zagreb(int Day, int Hour = 9) {
    return QDateTime(QDate(2026, 12, Day), QTime(Hour, 0), QTimeZone("Europe/Zagreb"));
}

// One successful check a day at 09:00 from the 1st to LastDay, PerDayMB more each time,
// nine tenths of it downloaded.
Status::TStatusRows Month(double PerDayMB, int LastDay = 17) {
    Status::TStatusRows Rows;
    // Rows hold month-to-date totals, not daily amounts: day 17 of Month(24) carries 408 MB, 367.2
    // down and 40.8 up.
    for (int Day = 1; Day <= LastDay; ++Day) {
        const double Bytes = PerDayMB * Day * BytesPerMB;
        Rows.Month.push_back({Zagreb(Day), Bytes * 0.9, Bytes * 0.1});
    }
    // The last check is the final row's 09:00 and it succeeded, so composing at 10:00 that day
    // gives an age of 3600 seconds.
    History::TCheckRecord Last;
    Last.EndedAt = Zagreb(LastDay);
    Last.Success = true;
    Rows.LastCheck = Last;
    Rows.LastSuccess = Rows.Month.back();
    return Rows;
}

// 1024 MB are included for 39; NoLimitNoShare sets LimitBlock to 0 to remove the limit.
TIniPackage Package1GB() {
    TIniPackage P;
    P.Name = QStringLiteral("Mali 1 GB");
    P.LimitBlock = 1024;
    P.LimitPrice = 39;
    P.ExtraBlock = 100;
    P.ExtraPrice = 9;
    P.Valid = true;
    return P;
}

TIniBandwidth Line2048() {
    return {QStringLiteral("ADSL 2048/384"), 99, true};
}

// Unless a case says otherwise: a warning share of 0, a 60-minute interval, the 1 GB package and
// the account "ivan".
Status::TStatus Compose(const Status::TStatusRows& Rows, const QDateTime& Now,
                        std::int32_t WarningShare = 0, std::int32_t IntervalMinutes = 60,
                        const TIniPackage& Package = Package1GB()) {
    return Status::ComposeStatus(Rows, Package, Line2048(),
                                 {QStringLiteral("ivan"), WarningShare, IntervalMinutes}, Now);
}

// A parse error is an EXPECT and not an ASSERT, so the test goes on with an empty object and every
// field check after it fails too.
QJsonObject Parsed(const std::string& Json) {
    QJsonParseError Error{};
    const QJsonDocument Doc = QJsonDocument::fromJson(QByteArray::fromStdString(Json), &Error);
    EXPECT_EQ(Error.error, QJsonParseError::NoError) << Json;
    return Doc.object();
}

// Keeps the month rows and LastSuccess but makes the last check a failure carrying the portal's
// error text.
Status::TStatusRows LastFailed(Status::TStatusRows Rows, const QDateTime& At) {
    History::TCheckRecord Failed;
    Failed.EndedAt = At;
    Failed.ErrorText = QStringLiteral("Prijava nije uspjela");
    Rows.LastCheck = Failed;
    return Rows;
}

TEST(StatusClass, FollowsTheMonthTheSettingsAndTheMoment) {
    // Month(24) on the 17th is 408 of 1024 MB, or 39.8 %, so a share of 39 warns and 40 does not.
    // Month(50) is 850 MB, under the limit, and warns only by its projection. Month(70) is 1190
    // MB, over the limit. The last check is at 09:00: with a 60-minute interval 15:00 is fresh and
    // 16:00 is stale, and stale outranks Month(70)'s overrun. With 240 minutes the allowance is 8
    // hours, so 16:00 passes and 18:00 does not.
    const struct {
        const char* Name;
        Status::TStatusRows Rows;
        QDateTime Now;
        std::int32_t WarningShare, IntervalMinutes;
        TClass Expected;
    } Cases[] = {
        {"well below everything", Month(24), Zagreb(17, 10), 80, 60, TClass::Ok},
        {"the share reached", Month(24), Zagreb(17, 10), 39, 60, TClass::Warning},
        {"the share not quite", Month(24), Zagreb(17, 10), 40, 60, TClass::Ok},
        {"a projected crossing", Month(50), Zagreb(17, 10), 0, 60, TClass::Warning},
        {"over the included traffic", Month(70), Zagreb(17, 10), 0, 60, TClass::Critical},
        {"no check yet", {}, Zagreb(17, 10), 80, 60, TClass::None},
        {"the last check failed", LastFailed(Month(24), Zagreb(17, 10)), Zagreb(17, 10), 80, 60,
         TClass::Error},
        {"never a success", LastFailed({}, Zagreb(17, 10)), Zagreb(17, 10), 80, 60, TClass::Error},
        {"6 hours old is still fresh", Month(24), Zagreb(17, 15), 80, 60, TClass::Ok},
        {"past 6 hours is stale", Month(70), Zagreb(17, 16), 0, 60, TClass::Stale},
        {"two 4-hour intervals allow 8", Month(24), Zagreb(17, 16), 80, 240, TClass::Ok},
        {"and no more", Month(24), Zagreb(17, 18), 80, 240, TClass::Stale},
        {"a failure stays an error when old", LastFailed(Month(24), Zagreb(17, 10)), Zagreb(19, 10),
         80, 60, TClass::Error},
    };
    for (const auto& C : Cases) {
        const Status::TStatus S = Compose(C.Rows, C.Now, C.WarningShare, C.IntervalMinutes);
        EXPECT_EQ(S.Class, C.Expected) << C.Name << ": " << Status::ClassName(S.Class);
    }
}

TEST(StatusClass, PutLaterIsComposingLater) {
    const Status::TStatus Early = Compose(Month(24), Zagreb(17, 10));
    for (const QDateTime& Later : {Zagreb(17, 11), Zagreb(17, 16), Zagreb(18, 8)}) {
        // AtMoment re-times a status that was already composed. Both written forms must equal a
        // fresh composition at the later moment, including after midnight on the 18th.
        const Status::TStatus Moved = Status::AtMoment(Early, Later);
        EXPECT_EQ(Status::StatusJson(Moved), Status::StatusJson(Compose(Month(24), Later)));
        EXPECT_EQ(Status::WaybarJson(Moved), Status::WaybarJson(Compose(Month(24), Later)));
    }
}

TEST(StatusJson, HoldsTheMonthUnderItsDocumentedNames) {
    const QJsonObject J = Parsed(Status::StatusJson(Compose(Month(24), Zagreb(17, 10))));
    EXPECT_EQ(J["Account"].toString(), "ivan");
    EXPECT_EQ(J["Class"].toString(), "ok");
    EXPECT_EQ(J["LastCheck"].toString(), "2026-12-17T09:00:00+01:00");
    EXPECT_TRUE(J["LastCheckSuccess"].toBool());
    EXPECT_EQ(J["LastCheckError"].toString(), "");
    EXPECT_EQ(J["LastSuccess"].toString(), "2026-12-17T09:00:00+01:00");
    EXPECT_DOUBLE_EQ(J["DownloadMB"].toDouble(), 408 * 0.9);
    EXPECT_DOUBLE_EQ(J["UploadMB"].toDouble(), 408 * 0.1);
    EXPECT_DOUBLE_EQ(J["TotalMB"].toDouble(), 408);
    EXPECT_EQ(J["AgeSeconds"].toInt(), 3600);
    EXPECT_EQ(J["IncludedMB"].toInt(), 1024);
    EXPECT_DOUBLE_EQ(J["SharePercent"].toDouble(), 408.0 / 1024 * 100);
    EXPECT_DOUBLE_EQ(J["TodayMB"].toDouble(), 9); // the 9 hours since midnight of 24 MB a day
    const QJsonObject P = J["Projection"].toObject();
    // The projection's own figures (its method is tested with the projection), under their
    // names; the budget by hand: what is left over the 15 days left, today one of them.
    const Figures::TMonthFigures F = Figures::ComposeFigures(
        QStringLiteral("ivan"), Month(24), {Package1GB(), Line2048()}, {0, 60}, Zagreb(17, 10));
    ASSERT_NE(F.Projected(), nullptr);
    EXPECT_DOUBLE_EQ(P["RateMBPerDay"].toDouble(), F.Projected()->RateMBPerDay);
    EXPECT_DOUBLE_EQ(P["MonthEndMB"].toDouble(), F.Projected()->MonthEndMB);
    // The month end is projected at about 772 MB, below 1024, so the bill is only the line's 99
    // and the package's 39.
    EXPECT_EQ(P["MonthEndBill"].toInt(), 99 + 39);
    EXPECT_TRUE(P["LimitCrossing"].isNull());
    // (1024 − 408) / 15 ≈ 41.07 MB a day, counting the 17th through the 31st.
    EXPECT_DOUBLE_EQ(P["DailyBudgetMB"].toDouble(), (1024 - 408) / 15.0);
    EXPECT_DOUBLE_EQ(J["DailyBudgetMB"].toDouble(), P["DailyBudgetMB"].toDouble());
    EXPECT_EQ(J["Month"].toString(), "2026-12");
    EXPECT_TRUE(J["PreviousMonthMB"].isNull());
    EXPECT_FALSE(J["AnswerSuspect"].toBool());
    EXPECT_TRUE(J["SuspectReason"].isNull());
    // Exactly nineteen keys, so a field added to or dropped from the JSON fails here even when
    // every value above is right.
    EXPECT_EQ(J.keys().size(), 19);
}

TEST(StatusJson, WithoutFiguresTheyAreNull) {
    // There are two ways to have no figures, no check at all and only a failed check; in both,
    // every traffic figure is null rather than zero.
    const QJsonObject None = Parsed(Status::StatusJson(Compose({}, Zagreb(17, 10))));
    const QJsonObject Failed =
        Parsed(Status::StatusJson(Compose(LastFailed({}, Zagreb(17, 9)), Zagreb(17, 10))));
    for (const char* Key : {"LastSuccess", "DownloadMB", "UploadMB", "TotalMB", "AgeSeconds",
                            "SharePercent", "Projection", "TodayMB", "DailyBudgetMB"}) {
        EXPECT_TRUE(None[Key].isNull()) << Key;
        EXPECT_TRUE(Failed[Key].isNull()) << Key;
    }
    // The check's time and success are null only when there was no check at all; a failed check
    // still reports false and its error text.
    EXPECT_TRUE(None["LastCheck"].isNull());
    EXPECT_TRUE(None["LastCheckSuccess"].isNull());
    EXPECT_FALSE(Failed["LastCheckSuccess"].toBool());
    EXPECT_EQ(Failed["LastCheckError"].toString(), "Prijava nije uspjela");
    EXPECT_EQ(Failed["Class"].toString(), "error");
}

TEST(StatusJson, TodaysTrafficStartsAtNoneOnANewDay) {
    const QJsonObject NextDay = Parsed(Status::StatusJson(Compose(Month(24), Zagreb(18, 8))));
    // The default of -1 makes a null or missing TodayMB fail, so this passes only on a real zero.
    EXPECT_DOUBLE_EQ(NextDay["TodayMB"].toDouble(-1), 0);
    // From 09:00 on the 17th to 08:00 on the 18th is 23 hours.
    EXPECT_EQ(NextDay["AgeSeconds"].toInt(), 23 * 3600);
}

TEST(StatusJson, NoLimitNoShare) {
    TIniPackage Unlimited = Package1GB();
    // With LimitBlock at 0 there is no included traffic, so the included amount, the share and the
    // budget are null while the month-end projection remains.
    Unlimited.LimitBlock = 0;
    const QJsonObject J =
        Parsed(Status::StatusJson(Compose(Month(24), Zagreb(17, 10), 0, 60, Unlimited)));
    EXPECT_TRUE(J["IncludedMB"].isNull());
    EXPECT_TRUE(J["SharePercent"].isNull());
    EXPECT_TRUE(J["DailyBudgetMB"].isNull());
    EXPECT_FALSE(J["Projection"].toObject()["MonthEndMB"].isNull());
}

// What reaches a panel from outside: the account's name and the portal's error text.
TEST(StatusForms, HostileTextStaysText) {
    Status::TStatusRows Rows = LastFailed(Month(24), Zagreb(17, 10));
    // Markup, quotes, an ampersand, a backslash, a newline, a tab and a control character.
    Rows.LastCheck->ErrorText = QStringLiteral("<b>\"greška\"</b> & \\ \n\t\x01 kraj");
    Status::TStatus S = Status::ComposeStatus(
        Rows, Package1GB(), Line2048(), {QStringLiteral("<i>ivan\"</i>"), 0, 60}, Zagreb(17, 11));
    const QJsonObject J = Parsed(Status::StatusJson(S));
    EXPECT_EQ(J["Account"].toString(), QStringLiteral("<i>ivan\"</i>"));
    EXPECT_EQ(J["LastCheckError"].toString(), Rows.LastCheck->ErrorText);
    const QJsonObject W = Parsed(Status::WaybarJson(S));
    // In the tooltip '<' and '&' become entities while quotes and backslashes stay, so a panel
    // that renders markup shows this as plain text.
    EXPECT_FALSE(W["tooltip"].toString().contains(QLatin1Char('<')));
    EXPECT_TRUE(W["tooltip"].toString().contains(QStringLiteral("&lt;i&gt;ivan\"&lt;/i&gt;")));
    EXPECT_TRUE(W["tooltip"].toString().contains(QStringLiteral("&amp; \\")));
}

TEST(StatusForms, TheLineAndWaybarsModule) {
    // 39.8 % shows as 39 %, so the share is cut, not rounded. 1190 MB shows 116 % in the line, but
    // the percentage field stops at 100. The first day has no projection part, and with no check
    // the percentage is 0.
    const struct {
        const char* Name;
        Status::TStatus S;
        const char* Line;
        const char* Class;
        int Percentage;
    } Cases[] = {
        {"ok", Compose(Month(24), Zagreb(17, 10)), "408,0 MB · 39 % · do kraja mjeseca ~772 MB",
         "ok", 39},
        {"critical", Compose(Month(70), Zagreb(17, 10)),
         "1.190,0 MB · 116 % · do kraja mjeseca ~2.252 MB", "critical", 100},
        {"stale", Compose(Month(24), Zagreb(18, 10)),
         "408,0 MB · 39 % · do kraja mjeseca ~772 MB · stari podaci", "stale", 39},
        {"error", Compose(LastFailed(Month(24), Zagreb(17, 10)), Zagreb(17, 10)),
         "408,0 MB · 39 % · do kraja mjeseca ~772 MB · provjera nije uspjela", "error", 39},
        {"first day", Compose(Month(24, 1), Zagreb(1, 10)), "24,0 MB · 2 %", "ok", 2},
        {"none", Compose({}, Zagreb(17, 10)), "nema provjere", "none", 0},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(Status::StatusLine(C.S), C.Line) << C.Name;
        const QJsonObject W = Parsed(Status::WaybarJson(C.S));
        // The Waybar text is the same string as the status line, and both class and alt carry the
        // class name.
        EXPECT_EQ(W["text"].toString().toStdString(), C.Line) << C.Name;
        EXPECT_EQ(W["class"].toString(), C.Class) << C.Name;
        EXPECT_EQ(W["alt"].toString(), C.Class) << C.Name;
        EXPECT_EQ(W["percentage"].toInt(-1), C.Percentage) << C.Name;
    }
}

TEST(StatusForms, TheTooltipIsTheReport) {
    const QJsonObject W = Parsed(Status::WaybarJson(Compose(Month(24), Zagreb(17, 10))));
    const QStringList Lines = W["tooltip"].toString().split(QLatin1Char('\n'));
    // The account and the check time must be the first two lines. The other lines may appear
    // anywhere, but there must be exactly one bill line.
    EXPECT_EQ(Lines.value(0), "Korisničko ime: ivan");
    EXPECT_EQ(Lines.value(1), "Provjereno: 17.12.2026 09:00");
    EXPECT_TRUE(Lines.contains("Ukupni promet: 408,00 MB")) << Lines.join('|').toStdString();
    EXPECT_TRUE(Lines.contains("Uključeno u paket: 1.024,00 MB (iskorišteno 39 %)"));
    EXPECT_TRUE(Lines.filter(QStringLiteral("Račun:")).size() == 1);
}

TEST(StatusForms, ExitStatusPerClass) {
    const std::pair<TClass, int> Cases[] = {{TClass::Ok, 0},       {TClass::Warning, 3},
                                            {TClass::Critical, 4}, {TClass::Stale, 5},
                                            {TClass::Error, 6},    {TClass::None, 7}};
    for (const auto& [Class, Exit] : Cases)
        EXPECT_EQ(Status::ExitStatus(Class), Exit) << Status::ClassName(Class);
}

TEST(StatusForms, CroatianNumbers) {
    const struct {
        double Value;
        int Decimals;
        const char* Text;
    } Cases[] = {{0, 1, "0,0"},
                 {300.44, 1, "300,4"},
                 {999.96, 1, "1.000,0"},
                 {1234567.5, 0, "1.234.568"},
                 {-1320.5, 1, "-1.320,5"},
                 {-0.01, 1, "0,0"}};
    for (const auto& C : Cases)
        EXPECT_EQ(Status::CroatianNumber(C.Value, C.Decimals), C.Text) << C.Value;
}

} // namespace

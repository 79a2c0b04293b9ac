/*
 * Turns each account's month figures into Prometheus text. Families builds one ordered list of
 * metric families per account, and MetricsText walks those lists column by column, writing each
 * family's HELP and TYPE once followed by one sample per account. A value that is absent or not
 * finite gives no sample, and a family with no samples at all is left out together with its
 * header. Numbers go through std::to_chars and label values through LabelValue, so the bytes do
 * not depend on the locale.
 */
#include "MetricsText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ThreadResult.h"

namespace {

// One metric family for one account: name, type and help shared by every account, and this
// account's value, absent when not known.
struct TFamily {
    TFamily(const char* Name, const char* Type, const char* Help, std::optional<double> Value,
            const char* Label = nullptr, QString LabelText = {})
        : Name(Name), Type(Type), Help(Help), Value(Value), Label(Label),
          LabelText(std::move(LabelText)) {}
    const char* Name;
    const char* Type;
    const char* Help;
    std::optional<double> Value;
    const char* Label; // an info series' label beside the account's; null: none
    QString LabelText;
};

// Shortest text that reads back as the same double, whatever the locale.
QByteArray Number(double Value) {
    char Buffer[64];
    // Without a format, std::to_chars writes the shortest form that reads back exactly, e.g.
    // 1536.0 as 1536 and 0.1 as 0.1; 64 chars is well above the longest such form.
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Value).ptr;
    return QByteArray(Buffer, static_cast<qsizetype>(End - Buffer));
}

// A label value escapes exactly these three.
QByteArray LabelValue(const QString& Text) {
    QByteArray Out;
    // Works on UTF-8 bytes: bytes of multi-byte characters never equal these ASCII values and pass
    // through unchanged; e.g. a"b becomes a\"b.
    for (const char C : Text.toUtf8()) {
        if (C == '\\')
            Out += "\\\\";
        else if (C == '"')
            Out += "\\\"";
        else if (C == '\n')
            Out += "\\n";
        else
            Out += C;
    }
    return Out;
}

std::optional<double> Seconds(const std::optional<QDateTime>& Moment) {
    if (!Moment || !Moment->isValid())
        return std::nullopt;
    // Milliseconds over 1000 keep the fraction, e.g. 1500 ms gives 1.5.
    return static_cast<double>(Moment->toMSecsSinceEpoch()) / 1000.0;
}

std::optional<double> Bytes(std::optional<double> MB) {
    return MB ? std::optional(*MB * BytesPerMB) : std::nullopt;
}

std::optional<double> Kuna(std::optional<std::int64_t> Amount) {
    return Amount ? std::optional(static_cast<double>(*Amount)) : std::nullopt;
}

std::vector<TFamily> Families(const Figures::TMonthFigures& F) {
    const History::TProjection* P = F.Projected();
    // The range is written once the history holds enough days to say how sure it is.
    const History::TProjectionRange* Range = P != nullptr && P->Range ? &*P->Range : nullptr;
    // The pointer to member picks the download or upload part; without traffic both families go
    // without a sample.
    const auto Month = [&F](double Figures::TTraffic::*Part) {
        return F.Traffic ? Bytes((*F.Traffic).*Part) : std::nullopt;
    };
    // This order is the output order, and MetricsText matches families across accounts by
    // position, so every call must return the same families in the same order.
    return {
        {"kavrilo_month_download_bytes", "gauge",
         "Download traffic of the month so far, at the latest successful check.",
         Month(&Figures::TTraffic::DownloadMB)},
        {"kavrilo_month_upload_bytes", "gauge",
         "Upload traffic of the month so far, at the latest successful check.",
         Month(&Figures::TTraffic::UploadMB)},
        {"kavrilo_month_start_timestamp_seconds", "gauge",
         "Start of the present month (local midnight on the 1st), in seconds since the epoch.",
         Seconds(F.MonthStart)},
        {"kavrilo_included_bytes", "gauge", "Traffic included in the package each month.",
         Bytes(F.IncludedMB)},
        // Prometheus' info convention: the name as a label, the value always 1.
        {"kavrilo_package_info", "gauge",
         "The package the month is priced by, as the tariff file names it.",
         F.Package.isEmpty() ? std::nullopt : std::optional(1.0), "package", F.Package},
        {"kavrilo_projected_month_end_bytes", "gauge",
         "Traffic projected for the end of the month.",
         P != nullptr ? Bytes(P->MonthEndMB) : std::nullopt},
        {"kavrilo_projected_month_end_low_bytes", "gauge",
         "Low end of the range the month's traffic ends in about 8 times in 10.",
         Range != nullptr ? Bytes(Range->LowMB) : std::nullopt},
        {"kavrilo_projected_month_end_high_bytes", "gauge",
         "High end of the range the month's traffic ends in about 8 times in 10.",
         Range != nullptr ? Bytes(Range->HighMB) : std::nullopt},
        {"kavrilo_projected_limit_chance_ratio", "gauge",
         "Chance from 0 to 1 that the month ends over the included traffic.",
         Range != nullptr ? Range->LimitChance : std::nullopt},
        {"kavrilo_projected_bill_kuna", "gauge",
         "Bill projected for the month, in kuna, priced by the tariff file.", Kuna(F.MonthEndBill)},
        {"kavrilo_daily_budget_bytes", "gauge",
         "Traffic a day that keeps the month within the included traffic.",
         Bytes(F.DailyBudgetMB())},
        {"kavrilo_last_check_timestamp_seconds", "gauge",
         "End of the latest check, successful or not, in seconds since the epoch.",
         Seconds(F.LastCheck)},
        {"kavrilo_last_success_timestamp_seconds", "gauge",
         "End of the latest successful check, in seconds since the epoch.", Seconds(F.LastSuccess)},
        {"kavrilo_last_check_success", "gauge",
         "1 when the latest check succeeded, 0 when it failed.",
         F.LastCheck ? std::optional(F.LastCheckSuccess ? 1.0 : 0.0) : std::nullopt},
        {"kavrilo_answer_suspect", "gauge",
         "1 while the portal's latest answer cannot be right (the month's traffic fell, or an "
         "unknown page after the login), else 0.",
         F.LastCheck ? std::optional(F.AnswerSuspect() ? 1.0 : 0.0) : std::nullopt},
        // Left out when it cannot be read: a missing sample is no reset of the counter.
        {"kavrilo_checks_recorded_total", "counter",
         "Checks of the account recorded in the history, failed ones included.",
         F.ChecksRecorded ? std::optional(static_cast<double>(*F.ChecksRecorded)) : std::nullopt},
    };
}

} // namespace

QByteArray MetricsText(const std::vector<Figures::TMonthFigures>& Household, bool AccountLabel) {
    // Several accounts always carry their names: their series must not collide.
    const bool Labelled = AccountLabel || Household.size() > 1;
    std::vector<std::vector<TFamily>> Each;
    for (const Figures::TMonthFigures& F : Household)
        Each.push_back(Families(F));
    QByteArray Text;
    // The family count comes from the first account; an empty household gives empty text.
    for (std::size_t Family = 0; !Each.empty() && Family < Each.front().size(); ++Family) {
        QByteArray Samples;
        for (std::size_t A = 0; A < Household.size(); ++A) {
            const TFamily& One = Each[A][Family];
            // Skipping NaN and infinities keeps text a collector could not parse out of the file.
            if (!One.Value || !std::isfinite(*One.Value))
                continue;
            QByteArrayList Labels;
            // The account label comes first, then the family's own, e.g.
            // kavrilo_package_info{account="x",package="P"} 1.
            if (Labelled)
                Labels << "account=\"" + LabelValue(Household[A].Account) + '"';
            if (One.Label != nullptr)
                Labels << One.Label + QByteArray("=\"") + LabelValue(One.LabelText) + '"';
            Samples += One.Name;
            if (!Labels.isEmpty())
                Samples += '{' + Labels.join(',') + '}';
            Samples += ' ' + Number(*One.Value) + '\n';
        }
        // A family no account has a value for is left out whole, headers included.
        if (Samples.isEmpty())
            continue;
        // HELP and TYPE are taken from the first account; they are the same literals for all.
        const TFamily& Head = Each.front()[Family];
        Text += QByteArray("# HELP ") + Head.Name + ' ' + Head.Help + '\n';
        Text += QByteArray("# TYPE ") + Head.Name + ' ' + Head.Type + '\n';
        Text += Samples;
    }
    return Text;
}

QByteArray MetricsText(const Figures::TMonthFigures& Figures, bool AccountLabel) {
    // One account is labelled only when AccountLabel asks for it.
    return MetricsText(std::vector{Figures}, AccountLabel);
}

/*
 * Builds the retained messages one publication sends for an account, and the empty ones that take
 * a device off the broker. MqttAccountId turns the account name into the id placed in every topic.
 * EntityConfig gives each discovery configuration the shared state topic, availability topic and
 * device. Discovery and SuspectDiscovery then add what each sensor needs, and MqttStateJson fills
 * the keys their value templates read. MqttMessages emits the Sensors table's configurations and
 * the problem sensor's, then state and availability in an order chosen by freshness.
 * MqttRetractMessages empties the same topics for one id, and MqttIdsToRetract picks which ids.
 */
#include "MqttMessages.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <optional>

#include "FigureTexts.h"

namespace {

// One Home Assistant sensor read from the state message.
struct TSensor {
    // Also the last part of the sensor's unique_id; "traffic" additionally selects the last reset
    // template in Discovery.
    const char* Object; // the last level but one of its discovery topic
    const char* Name;
    const char* Key; // in the state message
    const char* DeviceClass;
    const char* Unit;
    const char* StateClass;
    int Precision; // suggested decimals; -1 none
};

// The program's MB are 2^20 bytes: Home Assistant's MiB, so that its conversions hold.
constexpr TSensor Sensors[] = {
    {"traffic", "Promet ovog mjeseca", "total_mb", "data_size", "MiB", "total", 1},
    {"share", "Udio potrošenog paketa", "share_percent", "", "%", "measurement", 0},
    {"projection", "Procjena prometa do kraja mjeseca", "month_end_mb", "data_size", "MiB",
     "measurement", 0},
    {"bill", "Procjena računa", "month_end_bill", "monetary", "HRK", "total", 0},
    {"daily_budget", "Dnevni budžet", "daily_budget_mb", "data_size", "MiB", "measurement", 1},
    {"last_success", "Zadnja uspješna provjera", "last_success", "timestamp", "", "", -1},
};

// The broker's texts are Croatian whatever the session's language, their numbers too.
const QLocale Croatian(QLocale::Croatian, QLocale::Croatia);

// Absent figures become null, and so do NaN and infinities, which JSON cannot carry as numbers.
QJsonValue OrNull(const std::optional<double>& Value) {
    return Value && std::isfinite(*Value) ? QJsonValue(*Value) : QJsonValue(QJsonValue::Null);
}

// To the hundredth (or with Scale 10 the tenth), as the sensors show them.
std::optional<double> Rounded(const std::optional<double>& Value, double Scale = 100.0) {
    if (!Value)
        return std::nullopt;
    // E.g. 12.346 with Scale 100 gives round(1234.6) = 1235, so 12.35; with Scale 10 it gives
    // round(123.46) = 123, so 12.3.
    return std::round(*Value * Scale) / Scale;
}

// With the UTC offset, as Home Assistant's timestamps need.
QJsonValue Moment(const std::optional<QDateTime>& At) {
    if (!At || !At->isValid())
        return QJsonValue::Null;
    // Converting to an explicit offset from UTC keeps the same instant but makes the ISO text end
    // in an offset such as +01:00.
    return At->toOffsetFromUtc(At->offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray Compact(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact);
}

// ASCII letters (lower case) and digits as themselves; the Latin letters that no
// decomposition takes to ASCII as a reader would spell them; nothing for the rest.
QString AsciiLetters(QChar C) {
    const char16_t U = C.unicode();
    if ((U >= u'a' && U <= u'z') || (U >= u'0' && U <= u'9'))
        return QString(C);
    // Upper-case ASCII is lowered by arithmetic rather than toLower, so only ASCII's own case rule
    // can apply.
    if (U >= u'A' && U <= u'Z')
        return QString(QChar(U - u'A' + u'a'));
    // These letters have no decomposition to ASCII under KD, so without this switch they would be
    // dropped and split a word.
    switch (U) {
    case u'đ':
    case u'Đ':
    case u'ð':
    case u'Ð':
        return QStringLiteral("d");
    case u'ł':
    case u'Ł':
        return QStringLiteral("l");
    case u'ø':
    case u'Ø':
        return QStringLiteral("o");
    case u'ß':
        return QStringLiteral("ss");
    case u'æ':
    case u'Æ':
        return QStringLiteral("ae");
    case u'œ':
    case u'Œ':
        return QStringLiteral("oe");
    case u'ı':
        return QStringLiteral("i");
    // Punctuation, spaces, other scripts and anything unlisted give nothing; AccountSlug treats
    // that as a gap between words.
    default:
        return {};
    }
}

// ASCII letters and digits only, and ASCII case only, so that a newer Unicode in Qt cannot
// change an id; words joined by one '_'.
QString AccountSlug(const QString& Account) {
    constexpr qsizetype Longest = 32;
    QString Slug;
    bool Gap = false;
    // KD splits an accented letter into its base letter and non-spacing marks, and the marks are
    // skipped, so "č" contributes "c".
    for (const QChar C : Account.normalized(QString::NormalizationForm_KD)) {
        if (C.category() == QChar::Mark_NonSpacing)
            continue;
        const QString Letters = AsciiLetters(C);
        if (Letters.isEmpty()) {
            // A gap counts only after something was kept, so leading separators add no '_' and a
            // run of separators gives a single one.
            Gap = !Slug.isEmpty();
            continue;
        }
        // Stops at the first piece that would pass 32 characters and never cuts a piece; e.g. "ß"
        // arriving at length 31 ends the slug at 31. A trailing gap is never written, because '_'
        // is only added before letters.
        if (Slug.size() + (Gap ? 1 : 0) + Letters.size() > Longest)
            break;
        if (Gap)
            Slug += QLatin1Char('_');
        Slug += Letters;
        Gap = false;
    }
    // E.g. "Ivan.Horvat" gives "ivan_horvat", and " Đurđa  Kos " gives "durda_kos".
    return Slug;
}

// What Home Assistant takes as a node id, and what can never be an MQTT wildcard.
bool ValidId(const QString& Id) {
    // Anchored and limited to 1 to 256 characters, so '+', '#', '/' and the empty string never
    // match.
    static const QRegularExpression Pattern(QStringLiteral("^[A-Za-z0-9_-]{1,256}$"));
    return Pattern.match(Id).hasMatch();
}

QByteArray DiscoveryTopic(const QString& Id, const char* Object) {
    // toLatin1 loses nothing: MqttAccountId yields ASCII, and ids from elsewhere reach here only
    // after passing ValidId in MqttIdsToRetract.
    return "homeassistant/sensor/kavrilo_" + Id.toLatin1() + '/' + Object + "/config";
}

QByteArray StateTopicOf(const QString& Id) {
    return "kavrilo/" + Id.toLatin1() + "/state";
}

QByteArray AvailabilityTopicOf(const QString& Id) {
    return "kavrilo/" + Id.toLatin1() + "/availability";
}

// What every entity of the account's device shares: its name, state, availability and device.
QJsonObject EntityConfig(const char* Object, const char* Name, const QString& ValueTemplate,
                         const Figures::TMonthFigures& F, const QString& Version) {
    const QString& Account = F.Account;
    // The id is derived again from the same account name, so these topics match the ones
    // MqttMessages publishes to.
    const QString Id = MqttAccountId(Account);
    QJsonObject Config{
        {"name", QString::fromUtf8(Name)},
        {"unique_id", QStringLiteral("kavrilo_%1_%2").arg(Id, QLatin1String(Object))},
        {"state_topic", QString::fromLatin1(MqttStateTopic(Account))},
        {"value_template", ValueTemplate},
        {"availability_topic", QString::fromLatin1(MqttAvailabilityTopic(Account))},
        // A program that falls silent leaves no fresh figures: its sensors go unavailable by
        // themselves once figures would be stale.
        {"expire_after", static_cast<qint64>(F.StaleAfterSeconds)},
    };
    // Every entity of one account carries the same identifier, so all seven join one device; a
    // different id means a different device.
    QJsonObject Device{{"identifiers", QJsonArray{QStringLiteral("kavrilo_") + Id}},
                       {"name", QStringLiteral("Kavrilo ") + Account},
                       {"manufacturer", QStringLiteral("Dravik")},
                       {"model", QStringLiteral("Kavrilo – Provjera prometa")}};
    QJsonObject Origin{{"name", QStringLiteral("Kavrilo")}};
    // An empty Version leaves sw_version out instead of sending an empty string.
    if (!Version.isEmpty()) {
        Device.insert(QStringLiteral("sw_version"), Version);
        Origin.insert(QStringLiteral("sw_version"), Version);
    }
    Config.insert(QStringLiteral("device"), Device);
    Config.insert(QStringLiteral("origin"), Origin);
    return Config;
}

// The answer that cannot be right, as a problem sensor beside the figures.
constexpr const char* SuspectObject = "answer_suspect";

QByteArray SuspectTopic(const QString& Id) {
    return "homeassistant/binary_sensor/kavrilo_" + Id.toLatin1() + '/' + SuspectObject + "/config";
}

QJsonObject SuspectDiscovery(const Figures::TMonthFigures& F, const QString& Version) {
    QJsonObject Config = EntityConfig(
        SuspectObject, "Sumnjiv odgovor portala",
        QStringLiteral("{{ 'ON' if value_json.answer_suspect else 'OFF' }}"), F, Version);
    Config.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
    // The problem sensor reads both its state and its reason attribute from the account's single
    // state message.
    Config.insert(QStringLiteral("json_attributes_topic"),
                  QString::fromLatin1(MqttStateTopic(F.Account)));
    Config.insert(QStringLiteral("json_attributes_template"),
                  QStringLiteral("{{ {'reason': value_json.suspect_reason} | tojson }}"));
    return Config;
}

QJsonObject Discovery(const TSensor& Sensor, const Figures::TMonthFigures& F,
                      const QString& Version) {
    QJsonObject Config = EntityConfig(
        Sensor.Object, Sensor.Name,
        QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(Sensor.Key)), F, Version);
    // An empty table string means the field is left out; e.g. "share" sends no device_class, and
    // "last_success" sends no unit or state class.
    const auto Set = [&Config](const char* Name, const char* Value) {
        if (*Value != '\0')
            Config.insert(QLatin1String(Name), QString::fromLatin1(Value));
    };
    Set("device_class", Sensor.DeviceClass);
    Set("unit_of_measurement", Sensor.Unit);
    Set("state_class", Sensor.StateClass);
    // Precision -1, as for last_success, omits the suggestion.
    if (Sensor.Precision >= 0)
        Config.insert(QStringLiteral("suggested_display_precision"), Sensor.Precision);
    // The month's total starts again at every month: Home Assistant's statistics must know.
    if (QLatin1String(Sensor.Object) == QLatin1String("traffic"))
        Config.insert(QStringLiteral("last_reset_value_template"),
                      QStringLiteral("{{ value_json.month_start }}"));
    return Config;
}

} // namespace

QString MqttAccountId(const QString& Account) {
    const QString Slug = AccountSlug(Account);
    // The first 8 hex digits are the first 4 bytes of the digest, taken from the exact name, so
    // names with equal slugs still differ.
    const QString Hash = QString::fromLatin1(
        QCryptographicHash::hash(Account.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    // A name with no Latin letter or digit, such as an all-Cyrillic one, has an empty slug; its id
    // is then the 8 hex digits alone.
    return Slug.isEmpty() ? Hash : Slug + QLatin1Char('_') + Hash;
}

QString MqttLegacyAccountId(const QString& Account) {
    QString Id;
    // Unlike AccountSlug, there is no length limit, lowering follows Unicode, and every dropped
    // character becomes its own '_'. E.g. "Ivan  Horvat" gives "ivan__horvat", and "Đ" gives "_".
    for (const QChar C : Account.normalized(QString::NormalizationForm_KD)) {
        if (C.category() == QChar::Mark_NonSpacing)
            continue;
        const QChar Lower = C.toLower();
        const bool Kept = (Lower >= QLatin1Char('a') && Lower <= QLatin1Char('z')) ||
                          (Lower >= QLatin1Char('0') && Lower <= QLatin1Char('9'));
        Id += Kept ? Lower : QLatin1Char('_');
    }
    // An empty name gives "_", so the legacy id is never empty.
    return Id.isEmpty() ? QStringLiteral("_") : Id;
}

QByteArray MqttStateTopic(const QString& Account) {
    return StateTopicOf(MqttAccountId(Account));
}

QByteArray MqttAvailabilityTopic(const QString& Account) {
    return AvailabilityTopicOf(MqttAccountId(Account));
}

QJsonObject MqttStateJson(const Figures::TMonthFigures& F) {
    // A pointer to member picks download or upload out of the month's traffic; the result is
    // absent while there is no traffic.
    const auto Month = [&F](double Figures::TTraffic::*Part) {
        return F.Traffic ? std::optional((*F.Traffic).*Part) : std::nullopt;
    };
    // Converts count-like optionals to double for OrNull; these values are not rounded.
    const auto Known = [](const auto& Value) {
        return Value ? std::optional(static_cast<double>(*Value)) : std::nullopt;
    };
    // P is null when no projection exists, and month_end_mb is then null.
    const History::TProjection* P = F.Projected();
    return QJsonObject{
        {"account", F.Account},
        {"last_check", Moment(F.LastCheck)},
        {"last_check_success", F.LastCheck ? QJsonValue(F.LastCheckSuccess) : QJsonValue::Null},
        {"error", F.LastError},
        {"last_success", Moment(F.LastSuccess)},
        {"month_start", Moment(F.MonthStart)},
        {"download_mb", OrNull(Rounded(Month(&Figures::TTraffic::DownloadMB)))},
        {"upload_mb", OrNull(Rounded(Month(&Figures::TTraffic::UploadMB)))},
        {"total_mb",
         OrNull(Rounded(F.Traffic ? std::optional(F.Traffic->TotalMB()) : std::nullopt))},
        {"included_mb", OrNull(Rounded(F.IncludedMB))},
        {"share_percent", OrNull(Rounded(F.SharePercent, 10.0))},
        {"month_end_mb",
         OrNull(Rounded(P != nullptr ? std::optional(P->MonthEndMB) : std::nullopt))},
        {"month_end_bill", OrNull(Known(F.MonthEndBill))},
        {"daily_budget_mb", OrNull(Rounded(F.DailyBudgetMB()))},
        {"previous_month_mb",
         OrNull(Rounded(F.PreviousTraffic ? std::optional(F.PreviousTraffic->TotalMB())
                                          : std::nullopt))},
        {"checks_recorded", OrNull(Known(F.ChecksRecorded))},
        {"answer_suspect", F.LastCheck ? QJsonValue(F.AnswerSuspect()) : QJsonValue::Null},
        {"suspect_reason",
         F.AnswerSuspect() ? QJsonValue(Figures::SuspectText(F, Croatian)) : QJsonValue::Null},
    };
}

const char* MqttAvailability(const Figures::TMonthFigures& F) {
    return Figures::FreshAt(F.AgeSeconds, F.StaleAfterSeconds) ? MqttOnline : MqttOffline;
}

std::vector<TMqttMessage> MqttMessages(const Figures::TMonthFigures& F, const QString& Version) {
    std::vector<TMqttMessage> Messages;
    const QString Id = MqttAccountId(F.Account);
    // The configurations come before the state and availability topics they name.
    for (const TSensor& Sensor : Sensors)
        Messages.push_back(
            {DiscoveryTopic(Id, Sensor.Object), Compact(Discovery(Sensor, F, Version))});
    Messages.push_back({SuspectTopic(Id), Compact(SuspectDiscovery(F, Version))});
    const TMqttMessage State{StateTopicOf(Id), Compact(MqttStateJson(F))};
    const TMqttMessage Availability{AvailabilityTopicOf(Id), MqttAvailability(F)};
    // Online: the state goes first, then "online", so "online" never precedes the fresh figures.
    // Offline: "offline" goes first, so a cut before the state still leaves "offline".
    const bool Online = Availability.Payload == MqttOnline;
    Messages.push_back(Online ? State : Availability);
    Messages.push_back(Online ? Availability : State);
    return Messages;
}

std::vector<TMqttMessage> MqttRetractMessages(const QString& Id) {
    std::vector<TMqttMessage> Messages;
    for (const TSensor& Sensor : Sensors)
        Messages.push_back({DiscoveryTopic(Id, Sensor.Object), {}});
    Messages.push_back({SuspectTopic(Id), {}});
    Messages.push_back({AvailabilityTopicOf(Id), {}});
    Messages.push_back({StateTopicOf(Id), {}});
    return Messages;
}

QStringList MqttIdsToRetract(const std::optional<QStringList>& Published,
                             const QStringList& Accounts) {
    QStringList Kept;
    QStringList Candidates;
    // Kept holds this build's ids; the legacy ids are only the fallback candidates.
    for (const QString& Account : Accounts) {
        Kept << MqttAccountId(Account);
        Candidates << MqttLegacyAccountId(Account);
    }
    if (Published)
        Candidates = *Published;
    QStringList Retracted;
    for (const QString& Id : Candidates)
        if (ValidId(Id) && !Kept.contains(Id) && !Retracted.contains(Id))
            Retracted << Id;
    return Retracted;
}

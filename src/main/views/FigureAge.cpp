#include "FigureAge.h"

#include "ViewsCompose.h"

namespace Views {

std::int64_t AgeSeconds(const QDateTime& At, const QDateTime& Now) {
    if (!At.isValid() || !Now.isValid())
        return 0;
    return std::max<std::int64_t>(0, At.secsTo(Now));
}

QString AgeText(std::int64_t Seconds) {
    constexpr std::int64_t Minute = 60, Hour = 3600, Day = 86400;
    if (Seconds < Minute)
        return QStringLiteral("upravo");
    if (Seconds < Hour)
        return QStringLiteral("prije %1 min").arg(Seconds / Minute);
    if (Seconds < Day)
        return QStringLiteral("prije %1 h").arg(Seconds / Hour);
    return QStringLiteral("prije %1 d").arg(Seconds / Day);
}

QString LastKnownText(const TLastKnown& Last, const QDateTime& Now, const QLocale& Locale) {
    return QStringLiteral("Zadnje poznato stanje: %1, %2 (%3)")
        .arg(MBText(Last.MB, Locale), Locale.toString(Last.At, QStringLiteral("dd.MM.yyyy. HH:mm")),
             AgeText(AgeSeconds(Last.At, Now)));
}

QString StaleTooltip(const QString& ErrorText, const TLastKnown& Last, const QLocale& Locale) {
    // The figure's line whole ("Stanje od dd.MM. HH:mm: " and up to "9.999.999,99 MB", 39);
    // the error gets what is left of the 63, as the failure's own tooltip cuts it too.
    const QString Figure =
        QStringLiteral("Stanje od %1: %2")
            .arg(Locale.toString(Last.At, QStringLiteral("dd.MM. HH:mm")), MBText(Last.MB, Locale))
            .left(63 - 2 - 8);
    const QString Error =
        (QStringLiteral("Greška: ") + ErrorText).left(63 - 2 - Figure.size()).trimmed();
    return Error + QStringLiteral("\r\n") + Figure;
}

} // namespace Views

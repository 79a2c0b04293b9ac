/*
 * After each check, decides whether to announce that no check has succeeded for a day. Said and
 * FirstFailure carry that state between calls, and a success clears both.
 */
#include "StaleNotice.h"

#include "Locale.h"

std::optional<TAnnouncement> TStaleNotice::CheckEnded(bool Succeeded, bool Automatic,
                                                      const std::optional<QDateTime>& LastSuccess,
                                                      const QDateTime& Now,
                                                      const QString& ErrorText) {
    if (Succeeded) {
        Said = false;
        FirstFailure.reset();
        return std::nullopt;
    }
    // Set only on the first failure after a success, so a run of failures keeps the earliest one.
    if (!FirstFailure)
        FirstFailure = Now;
    const QDateTime Since = LastSuccess && LastSuccess->isValid() ? *LastSuccess : *FirstFailure;
    // For example, a last success 25 hours ago gives 90000 s, which is at least 86400, so it
    // announces. Manual checks never announce, but they still start FirstFailure.
    if (Said || !Automatic || Since.secsTo(Now) < AfterSeconds)
        return std::nullopt;
    Said = true;
    QString Body =
        LastSuccess && LastSuccess->isValid()
            ? QStringLiteral("Zadnja uspješna provjera: %1.")
                  .arg(KavriloLocale().toString(*LastSuccess, QStringLiteral("dd.MM.yyyy. HH:mm")))
            : QStringLiteral("Nijedna provjera nije uspjela.");
    if (!ErrorText.isEmpty())
        Body += QStringLiteral(" Zadnja greška: %1").arg(ErrorText);
    return TAnnouncement{TAnnouncementKind::NoRecentSuccess,
                         QStringLiteral("Promet nije provjeren više od 24 sata"), Body};
}

/*
 * Maps a progress step number to the Croatian line shown during a check; only step 1 embeds the
 * portal address, and the waiting text names the account being waited for.
 */
#include "ProgressText.h"

QString ProgressText(int Step, const QString& PortalAddress) {
    switch (Step) {
    case 0:
        return QStringLiteral("Pripremam parametre...");
    case 1:
        return QStringLiteral("Spajam se na ") + PortalAddress + QStringLiteral("...");
    case 2:
        return QStringLiteral("Prijavljujem se kao registrirani korisnik...");
    case 3:
        return QStringLiteral("Čekam ispis spajanja...");
    case 4:
        return QStringLiteral("Gotovo.");
    default:
        return {};
    }
}

QString WaitForAccountText(const QString& Username) {
    return QStringLiteral("Čekam da završi druga provjera računa %1...").arg(Username);
}

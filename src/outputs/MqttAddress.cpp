/*
 * Parses the broker address with QUrl in strict mode and checks it in order: scheme and host, then
 * user info, then path, query and fragment, then port. The first failed check sets a Croatian
 * reason in Error and gives nothing.
 */
#include "MqttAddress.h"

#include <QUrl>

std::optional<TMqttAddress> ParseMqttAddress(const QString& Text, QString& Error) {
    const QUrl Url(Text.trimmed(), QUrl::StrictMode);
    const QString Scheme = Url.scheme().toLower();
    TMqttAddress Address;
    Address.Tls = Scheme == QLatin1String("mqtts");
    Address.Host = Url.host();
    // The port defaults by scheme: 8883 for mqtts, 1883 otherwise.
    Address.Port = Url.port(Address.Tls ? 8883 : 1883);
    if (!Url.isValid() || (Scheme != QLatin1String("mqtt") && !Address.Tls) ||
        Address.Host.isEmpty()) {
        Error = QStringLiteral("adresa posrednika mora biti mqtt://računalo:port ili "
                               "mqtts://računalo:port");
        return std::nullopt;
    }
    if (!Url.userInfo().isEmpty()) {
        Error = QStringLiteral("korisnik i lozinka ne pišu se u adresu posrednika");
        return std::nullopt;
    }
    if ((!Url.path().isEmpty() && Url.path() != QLatin1String("/")) || Url.hasQuery() ||
        Url.hasFragment()) {
        Error = QStringLiteral("adresa posrednika ne smije imati put ni upit");
        return std::nullopt;
    }
    // An explicit port 0 ends up here.
    if (Address.Port <= 0) {
        Error = QStringLiteral("neispravan port posrednika");
        return std::nullopt;
    }
    return Address;
}

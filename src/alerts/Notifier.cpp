/*
 * Shows notifications through the session bus without waiting: Notify sends an asynchronous call,
 * and Answered handles the reply later. On success, Answered keeps the service's id with the click
 * data in Open; on error or timeout, it hands the text to Fallback. The service's ActionInvoked
 * and NotificationClosed signals, connected in the constructor, look up and drop entries in Open.
 * Fallback tries the tray message and then the status text. TrayMessageClicked emits Activated at
 * most once for the last tray message shown.
 */
#include "Notifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct TNotifyImage {
    QImage Image;
};

// The image is converted to RGBA8888 so the hint's alpha flag, 8 bits per sample and 4 channels
// are true of the bytes sent. The row stride comes from bytesPerLine, which may include padding.
QDBusArgument& operator<<(QDBusArgument& Arg, const TNotifyImage& Value) {
    const QImage Rgba = Value.Image.convertToFormat(QImage::Format_RGBA8888);
    Arg.beginStructure();
    Arg << Rgba.width() << Rgba.height() << static_cast<int>(Rgba.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(Rgba.constBits()),
                      static_cast<qsizetype>(Rgba.sizeInBytes()));
    Arg.endStructure();
    return Arg;
}

// The metatype registration requires both operators, even though this one is never used for
// reading.
const QDBusArgument& operator>>(const QDBusArgument& Arg, TNotifyImage&) {
    return Arg; // only ever sent
}

} // namespace

Q_DECLARE_METATYPE(TNotifyImage)

TNotifier::TNotifier(QDBusConnection Bus, QObject* Parent) : QObject(Parent), Bus(std::move(Bus)) {
    qDBusRegisterMetaType<TNotifyImage>();
    // Without a connection, no signals are connected, and every Notify goes to Fallback.
    if (!this->Bus.isConnected())
        return;
    this->Bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(ActionInvoked(uint, QString)));
    this->Bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                      SLOT(NotificationClosed(uint, uint)));
}

void TNotifier::Notify(const QString& Summary, const QString& Given, int Tag,
                       const QString& Account) {
    const TClick Click{Tag, Account};
    // The note is used up by the first Notify, even one that ends in Fallback.
    const QString Body = FirstNote.isEmpty() ? Given : Given + QStringLiteral("\n\n") + FirstNote;
    FirstNote.clear();
    if (!Enabled || !Bus.isConnected()) {
        Fallback(Summary, Body, Click);
        return;
    }
    QVariantMap Hints;
    Hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kavrilo"));
    Hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{1}));
    if (!Icon.isNull())
        Hints.insert(QStringLiteral("image-data"), QVariant::fromValue(TNotifyImage{Icon}));
    QDBusMessage Call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Replace id 0 asks for a new notification, and timeout -1 leaves expiry to the server. The
    // action list pairs the "default" key with its label.
    Call << AppName << uint{0} << IconName << Summary << Body
         << QStringList{DefaultAction, QStringLiteral("Otvori")} << Hints << int{-1};
    // The watcher is a child of this object, and Answered schedules its deletion.
    auto* Watcher = new QDBusPendingCallWatcher(Bus.asyncCall(Call, AnswerTimeoutMs), this);
    connect(Watcher, &QDBusPendingCallWatcher::finished, this,
            [this, Summary, Body, Click](QDBusPendingCallWatcher* Done) {
                Answered(Done, Summary, Body, Click);
            });
}

void TNotifier::Answered(QDBusPendingCallWatcher* Call, const QString& Summary, const QString& Body,
                         const TClick& Click) {
    Call->deleteLater();
    const QDBusPendingReply<uint> Reply = *Call;
    if (Reply.isError()) {
        Fallback(Summary, Body, Click);
        return;
    }
    // New entries go to the back, so the oldest awaited click is the one dropped.
    Open.emplace_back(Reply.value(), Click);
    // A service that never reports closing must not make this grow without end.
    while (Open.size() > OpenKept)
        Open.pop_front();
}

void TNotifier::Fallback(const QString& Summary, const QString& Body, const TClick& Click) {
    // Only the newest tray message's click is kept; an earlier one is overwritten.
    if (Enabled && TrayMessage && TrayMessage(Summary, Body)) {
        TrayClick = Click;
        return;
    }
    // The status text is used when notifications are disabled or no tray could show the message.
    if (StatusText)
        StatusText(Summary + QStringLiteral(": ") + Body);
}

void TNotifier::ActionInvoked(uint Id, const QString& Key) {
    const auto Found = std::find_if(Open.begin(), Open.end(),
                                    [Id](const auto& Entry) { return Entry.first == Id; });
    // Ids not in Open (other programs' notifications, or ones already dropped) and other action
    // keys are ignored.
    if (Found == Open.end() || Key != DefaultAction)
        return;
    const TClick Click = Found->second;
    // The entry is erased so a repeated signal does not emit twice.
    Open.erase(Found);
    emit Activated(Click.Tag, Click.Account);
}

void TNotifier::NotificationClosed(uint Id, uint) {
    Open.erase(std::remove_if(Open.begin(), Open.end(),
                              [Id](const auto& Entry) { return Entry.first == Id; }),
               Open.end());
}

void TNotifier::TrayMessageClicked() {
    // Tag -1 marks no pending tray click. The exchange resets it, so a second click does nothing.
    if (TrayClick.Tag < 0)
        return;
    const TClick Click = std::exchange(TrayClick, TClick{});
    emit Activated(Click.Tag, Click.Account);
}

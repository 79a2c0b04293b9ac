#pragma once
// Desktop notifications through the freedesktop notification service on the session bus,
// with the tray's own message and then the status bar for desktops that lack one. Sending
// never blocks: the service answers (or fails) later, and only then is a fallback chosen.

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <utility>

class QDBusPendingCallWatcher;

class TNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int AnswerTimeoutMs = 5000;
    static constexpr std::size_t OpenKept = 32; // notifications whose click is still awaited

    explicit TNotifier(QDBusConnection Bus, QObject* Parent = nullptr);

    QString AppName;
    QString IconName;    // a themed icon name, for servers that prefer one
    QImage Icon;         // sent as the image itself, so no installed icon is needed
    bool Enabled = true; // off: the status bar only
    // Added below the first notification's body, then dropped: a demonstration says so.
    QString FirstNote;
    // The tray's own message; false when there is no tray to show it.
    std::function<bool(const QString& Summary, const QString& Body)> TrayMessage;
    std::function<void(const QString& Text)> StatusText;

    // Tag and Account (whom the notification is about) come back through Activated when the
    // user clicks the notification.
    void Notify(const QString& Summary, const QString& Body, int Tag,
                const QString& Account = QString());

    void TrayMessageClicked(); // the tray's message was clicked

private:
    struct TClick {
        int Tag = -1;
        QString Account;
    };
    void Answered(QDBusPendingCallWatcher* Call, const QString& Summary, const QString& Body,
                  const TClick& Click);
    void Fallback(const QString& Summary, const QString& Body, const TClick& Click);

    QDBusConnection Bus;
    std::deque<std::pair<uint, TClick>> Open; // service id, what its click opens
    TClick TrayClick;

signals:
    void Activated(int Tag, const QString& Account);

private slots: // by name: the bus's signals connect through SLOT()
    void ActionInvoked(uint Id, const QString& Key);
    void NotificationClosed(uint Id, uint Reason);
};

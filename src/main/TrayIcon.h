#pragma once
// The one notification-area icon: add, modify, delete, as the program was designed around,
// over QSystemTrayIcon. The tooltip holds at most 63 characters.

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int TipLength = 63;

    explicit TTrayIcon(QObject* Parent = nullptr);
    ~TTrayIcon() override;

    void Add(const QIcon& Icon, const QString& Tip);
    void Modify(const QIcon& Icon, const QString& Tip);
    void Delete();

    void SetMenu(QMenu* Menu); // opened by the right button
    // The tray's own message; false when no tray is there to show it.
    bool ShowMessage(const QString& Title, const QString& Text);

    // Put before every tooltip shown (within the 63 characters); the record keeps the tip.
    QString TipPrefix;

    bool Added() const { return IsAdded; }
    QString Tip() const { return CurrentTip; }
    QIcon Icon() const { return CurrentIcon; }

signals:
    void ShowRequested(); // a left click or a double click
    void MessageClicked();

private:
    std::unique_ptr<QSystemTrayIcon> Tray;
    QIcon CurrentIcon;
    QString CurrentTip;
    bool IsAdded = false;
};

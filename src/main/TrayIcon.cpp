/*
 * Wraps one QSystemTrayIcon in add, modify and delete calls, and keeps the last icon and tip so
 * they can be read back and added again. Add marks the icon as added. ShowMessage requires that
 * mark, as well as a tray that exists and supports messages.
 */
#include "TrayIcon.h"

#include <QSystemTrayIcon>

TTrayIcon::TTrayIcon(QObject* Parent) : QObject(Parent), Tray(std::make_unique<QSystemTrayIcon>()) {
    connect(Tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason Reason) {
                if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
                    emit ShowRequested();
            });
    connect(Tray.get(), &QSystemTrayIcon::messageClicked, this, &TTrayIcon::MessageClicked);
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::Add(const QIcon& Icon, const QString& Tip) {
    IsAdded = true;
    Modify(Icon, Tip);
    Tray->show();
}

void TTrayIcon::Modify(const QIcon& Icon, const QString& Tip) {
    CurrentIcon = Icon;
    // The stored tip is cut to 63 characters before the prefix goes on, and the shown text is cut
    // again afterwards. A long prefix therefore shortens what the desktop shows but not what Tip()
    // returns.
    CurrentTip = Tip.left(TipLength);
    Tray->setIcon(CurrentIcon);
    // The record keeps CR LF as composed; the desktop's tooltip wants plain line feeds.
    Tray->setToolTip((TipPrefix + CurrentTip)
                         .left(TipLength)
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TTrayIcon::Delete() {
    IsAdded = false;
    Tray->hide();
}

void TTrayIcon::SetMenu(QMenu* Menu) {
    Tray->setContextMenu(Menu);
}

bool TTrayIcon::ShowMessage(const QString& Title, const QString& Text) {
    if (!IsAdded || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages())
        return false;
    Tray->showMessage(Title, Text, CurrentIcon);
    return true;
}

#pragma once
// The tray of several accounts: one shared icon whose gauge is the account nearest its limit
// and whose tooltip has a line each, or, when the user wants it, an icon of its own for each
// account. With one account the shared icon shows it as it always did.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MonthFigures.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

class QMenu;
class TTrayIcon;

class TAccountTrays : public QObject {
    Q_OBJECT
public:
    struct TAccount {
        QString Name;
        const TThreadResult* Result;
        const QString* Message; // a check running, no data yet; empty: Result stands
        const Figures::TMonthFigures* Month;
        TIniPackage Package;
        bool Stopped = false; // its automatic checks stopped after a failure
    };

    // Shared: the program's own icon, which shows the first account; the further accounts'
    // icons share its menu.
    TAccountTrays(TTrayIcon& Shared, QMenu* Menu, QObject* Parent = nullptr);
    ~TAccountTrays() override;

    // Accounts[0] is the first account.
    void Show(const std::vector<TAccount>& Accounts, bool Apart, std::int32_t& IconLineValue);
    // Every icon's tooltip, the shared icon first.
    QStringList Tips() const;
    // The icon that shows the Index-th account (0: the first): its own, else the shared one.
    TTrayIcon& IconOf(int Index);
    void Delete();

signals:
    void Opened(int Further); // the icon of the Further-th further account was clicked

private:
    void Draw(TTrayIcon& Icon, const TAccount& Account, std::int32_t& IconLineValue,
              const std::function<QString(const QString&)>& TipOf);
    void Keep(std::size_t Count);

    TTrayIcon& Shared;
    QMenu* Menu;
    std::vector<std::unique_ptr<TTrayIcon>> Own; // the further accounts' icons, when apart
};

#include "AccountTrays.h"

#include "AccountsTray.h"
#include "TrayIcon.h"
#include "Views.h"

TAccountTrays::TAccountTrays(TTrayIcon& Shared, QMenu* Menu, QObject* Parent)
    : QObject(Parent), Shared(Shared), Menu(Menu) {}

TAccountTrays::~TAccountTrays() = default;

void TAccountTrays::Show(const std::vector<TAccount>& Accounts, bool Apart,
                         std::int32_t& IconLineValue,
                         const std::function<QString(const QString&)>& FirstTip) {
    const bool Several = Accounts.size() > 1;
    Keep(Apart && Several ? Accounts.size() - 1 : 0);
    if (Apart && Several) {
        for (std::size_t I = 0; I < Accounts.size(); ++I) {
            Draw(I == 0 ? Shared : *Own[I - 1], Accounts[I], IconLineValue,
                 [&](const QString& Usual) {
                     return Accounts[I].Name + QStringLiteral("\r\n") +
                            (I == 0 ? FirstTip(Usual) : Usual);
                 });
        }
        return;
    }
    std::vector<std::optional<double>> Shares;
    QStringList Lines;
    for (const TAccount& A : Accounts) {
        Shares.push_back(A.Message->isEmpty() ? A.Month->SharePercent : std::nullopt);
        Lines << Views::AccountTipLine(A.Name, *A.Result, *A.Message, *A.Month);
    }
    Draw(Shared, Accounts[Views::NearestLimit(Shares)], IconLineValue, [&](const QString& Usual) {
        return Several
                   ? Views::AccountsTooltip(Lines, TTrayIcon::TipLength - Shared.TipPrefix.size())
                   : FirstTip(Usual);
    });
}

void TAccountTrays::Draw(TTrayIcon& Icon, const TAccount& Account, std::int32_t& IconLineValue,
                         const std::function<QString(const QString&)>& TipOf) {
    try {
        const Views::TTrayView Tray =
            Views::DrawTrayIcon(*Account.Result, Account.Package, *Account.Message, IconLineValue,
                                KavriloLocale(), Account.Month);
        Icon.Modify(Views::CrispIcon(Tray.Icon), TipOf(Tray.Tooltip));
    } catch (...) {
        // The tray keeps what it showed before.
    }
}

// A click on a further account's own icon opens the window on that account.
void TAccountTrays::Keep(std::size_t Count) {
    while (Own.size() > Count) {
        Own.back()->Delete();
        Own.pop_back();
    }
    while (Own.size() < Count) {
        auto Icon = std::make_unique<TTrayIcon>();
        Icon->TipPrefix = Shared.TipPrefix;
        Icon->SetMenu(Menu);
        connect(Icon.get(), &TTrayIcon::ShowRequested, this,
                [this, Index = static_cast<int>(Own.size())] { emit Opened(Index); });
        Icon->Add(Views::CrispIcon(Views::MainIcon()), Shared.Tip());
        Own.push_back(std::move(Icon));
    }
}

QStringList TAccountTrays::Tips() const {
    QStringList Tips{Shared.Tip()};
    for (const auto& Icon : Own)
        Tips << Icon->Tip();
    return Tips;
}

TTrayIcon& TAccountTrays::IconOf(int Index) {
    if (Index >= 1 && Index <= static_cast<int>(Own.size()))
        return *Own[static_cast<std::size_t>(Index - 1)];
    return Shared;
}

void TAccountTrays::Delete() {
    for (const auto& Icon : Own)
        Icon->Delete();
}

/*
 * Keeps the tray icons in step with the accounts' figures. Show picks the layout. With one
 * account, only the shared icon is drawn. In apart mode, Keep holds one own icon per further
 * account and each is drawn with its own tooltip. Otherwise the shared icon draws the account
 * NearestLimit picks, with a tooltip line per account. Draw renders one icon and keeps the old
 * picture on any exception. Own[0] shows Accounts[1]; IconOf and the Opened signal use that
 * offset.
 */
#include "AccountTrays.h"

#include "AccountsTray.h"
#include "TrayIcon.h"
#include "Views.h"

TAccountTrays::TAccountTrays(TTrayIcon& Shared, QMenu* Menu, QObject* Parent)
    : QObject(Parent), Shared(Shared), Menu(Menu) {}

TAccountTrays::~TAccountTrays() = default;

namespace {

// An account's usual tooltip, with the note of its stopped checks in place of the time.
QString UsualTip(const TAccountTrays::TAccount& Account, const QString& Usual) {
    // The stopped note replaces the usual tip only when no check is running for the account.
    return Account.Stopped && Account.Message->isEmpty() ? Views::StoppedTooltip(Usual) : Usual;
}

// The prefix and the line breaks count in the tooltip's length.
qsizetype TipRoom(const TTrayIcon& Icon) {
    return TTrayIcon::TipLength - Icon.TipPrefix.size();
}

} // namespace

void TAccountTrays::Show(const std::vector<TAccount>& Accounts, bool Apart,
                         std::int32_t& IconLineValue) {
    // Accounts must hold at least one entry: Accounts[0] is read in every branch.
    const bool Several = Accounts.size() > 1;
    // Three accounts apart need two own icons; any other case needs none, so icons from an earlier
    // apart view are deleted here.
    Keep(Apart && Several ? Accounts.size() - 1 : 0);
    if (!Several) {
        Draw(Shared, Accounts[0], IconLineValue,
             [&](const QString& Usual) { return UsualTip(Accounts[0], Usual); });
        return;
    }
    if (Apart) {
        for (std::size_t I = 0; I < Accounts.size(); ++I) {
            const TAccount& A = Accounts[I];
            // Account 0 draws on the shared icon; account 2 draws on Own[1].
            TTrayIcon& Icon = I == 0 ? Shared : *Own[I - 1];
            Draw(Icon, A, IconLineValue, [&](const QString& Usual) {
                return Views::OwnIconTooltip(
                    Views::AccountTipLine(A.Name, *A.Result, *A.Message, *A.Month),
                    UsualTip(A, Usual), TipRoom(Icon));
            });
        }
        return;
    }
    std::vector<std::optional<double>> Shares;
    std::vector<Views::TTipLine> Lines;
    for (const TAccount& A : Accounts) {
        // An account whose check is still running has no share, so it cannot be chosen for the
        // gauge. The index NearestLimit returns picks the account the shared icon draws.
        Shares.push_back(A.Message->isEmpty() ? A.Month->SharePercent : std::nullopt);
        Lines.push_back(Views::AccountTipLine(A.Name, *A.Result, *A.Message, *A.Month, A.Stopped));
    }
    Draw(Shared, Accounts[Views::NearestLimit(Shares)], IconLineValue,
         [&](const QString&) { return Views::AccountsTooltip(Lines, TipRoom(Shared)); });
}

void TAccountTrays::Draw(TTrayIcon& Icon, const TAccount& Account, std::int32_t& IconLineValue,
                         const std::function<QString(const QString&)>& TipOf) {
    // Any failure while drawing leaves the icon as it was rather than ending the tray update.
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
        // A new icon shows the main icon and the shared tip until Draw fills it.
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
    // Index 2 maps to Own[1]; 0, or an index with no own icon, maps to the shared icon.
    if (Index >= 1 && Index <= static_cast<int>(Own.size()))
        return *Own[static_cast<std::size_t>(Index - 1)];
    return Shared;
}

// Each own icon is deleted from the tray, but its entry stays in Own; the shared icon is not
// touched here.
void TAccountTrays::Delete() {
    for (const auto& Icon : Own)
        Icon->Delete();
}

#include "CheckStatus.h"

#include <iostream>

#include "CheckHistory.h"
#include "HistoryStore.h"
#include "StatusCompose.h"
#include "UnitParams.h"

namespace {

constexpr int ExitUnreadable = 1;

std::string Written(const Status::TStatus& S, TStatusForm Form) {
    switch (Form) {
    case TStatusForm::Json:
        return Status::StatusJson(S);
    case TStatusForm::Waybar:
        return Status::WaybarJson(S);
    case TStatusForm::Line:
        break;
    }
    return Status::StatusLine(S);
}

} // namespace

int PrintStatus(const QString& Account, const QString& TariffsFile, TStatusForm Form) {
    const TParamData Params = LoadParams();
    Status::TStatusSettings Settings;
    Settings.Account = Account.isEmpty() ? Params.Username : Account;
    Settings.WarningShare = Params.WarningShare;
    Settings.CheckIntervalMinutes = Params.CheckFlag ? Params.CheckInterval : 0;
    QString Error;
    const auto Tariff = LoadTariffChoice(TariffsFile, Params.Bandwidth, Params.Package, Error);
    if (!Tariff) {
        std::cerr << "kavrilo-check: " << Error.toStdString() << '\n';
        return ExitUnreadable;
    }
    const auto Rows =
        Status::ReadStatusRows(History::DefaultHistoryFile(), Settings.Account, Error);
    if (!Rows) {
        std::cerr << "kavrilo-check: " << Error.toStdString() << '\n';
        return ExitUnreadable;
    }
    const Status::TStatus S = Status::ComposeStatus(*Rows, Tariff->Package, Tariff->Bandwidth,
                                                    Settings, QDateTime::currentDateTime());
    std::cout << Written(S, Form) << '\n';
    // waybar hides a module whose command fails; its JSON carries the class instead.
    return Form == TStatusForm::Waybar ? 0 : Status::ExitStatus(S.Class);
}

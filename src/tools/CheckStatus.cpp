#include "CheckStatus.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <iostream>
#include <limits>

#include "CheckHistory.h"
#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "Household.h"
#include "PastMonths.h"
#include "SettingsStore.h"
#include "StatusCompose.h"
#include "StatusSnapshot.h"
#include "TariffLocation.h"
#include "UnitParams.h"

namespace {

constexpr int ExitUnreadable = 1;

// Every file the status was composed from: the settings, each place a tariff file may be
// (one appearing where none was changes the choice), the local time zone and this tool.
std::vector<std::string> SourceFiles(const QString& TariffsFile) {
    std::vector<std::string> Files{SettingsFileName().toStdString(), "/etc/localtime",
                                   ThisTool().toStdString()};
    const QStringList Tariffs = TariffsFile.isEmpty()
                                    ? TariffFileCandidates(ProgramPathBesideTool())
                                    : QStringList{TariffsFile};
    for (const QString& File : Tariffs)
        Files.push_back(QFileInfo(File).absoluteFilePath().toStdString());
    return Files;
}

// Composing again gives another status from the month's turn on, or once a row now too far
// ahead is read.
std::int64_t ExpiresUnix(const QDateTime& Now, const History::TAccountRows& Rows) {
    const std::int64_t MonthEnds = History::NextMonthStart(Now.toLocalTime()).toSecsSinceEpoch();
    return Rows.NextReadableUnix ? std::min(MonthEnds, *Rows.NextReadableUnix) : MonthEnds;
}

// waybar hides a module whose command fails: it gets its JSON with the reason instead.
int Unreadable(const QString& Why, Status::TForm Form) {
    if (Form == Status::TForm::Waybar) {
        std::cout << Status::ErrorWaybarJson(Why.toStdString()) << '\n' << std::flush;
        return 0;
    }
    std::cerr << "kavrilo-check: " << Why.toStdString() << '\n';
    return ExitUnreadable;
}

} // namespace

int PrintStatus(const QString& Account, const QString& TariffsFile, Status::TForm Form, bool All) {
    // The sources are stamped before they are read: a change while composing makes the
    // snapshot stale rather than wrong.
    const std::vector<std::string> Files = SourceFiles(TariffsFile);
    const QDateTime Now = QDateTime::currentDateTime();
    const TParamData Params = LoadParams();
    const Figures::TFiguresSettings Way = Session::FiguresSettingsOf(Params);
    std::vector<TAccountEntry> Accounts = Session::Household(Params, LoadFurtherAccounts());
    if (!All || Accounts.empty())
        Accounts = {
            Session::AccountIn(Accounts, Params, Account.isEmpty() ? Params.Username : Account)};
    const QString History = History::DefaultHistoryFile();
    std::vector<Status::TStatus> Composed;
    std::optional<std::int64_t> Changes;
    std::int64_t Expires = std::numeric_limits<std::int64_t>::max();
    for (const TAccountEntry& A : Accounts) {
        QString Error;
        const auto Tariff = LoadTariffChoice(TariffsFile, A, Error);
        if (!Tariff)
            return Unreadable(Error, Form);
        const auto Rows = Status::ReadStatusRows(History, A.Username, Now, Error);
        if (!Rows)
            return Unreadable(Error, Form);
        Composed.push_back(
            Status::ComposeStatus(*Rows, Tariff->Package, Tariff->Bandwidth,
                                  {A.Username, Way.WarningShare, Way.CheckIntervalMinutes}, Now));
        // Rows read in separate transactions: the snapshot is only as fresh as the oldest.
        Changes = Composed.size() == 1 || Changes == Rows->Changes ? Rows->Changes : std::nullopt;
        Expires = std::min(Expires, ExpiresUnix(Now, *Rows));
    }
    if (All)
        std::cout << Status::WrittenAll(Composed, Form) << '\n' << std::flush;
    else
        std::cout << Status::Written(Composed.front(), Form) << '\n' << std::flush;
    // A history without a count of its changes cannot tell a snapshot is out of date.
    if (Changes || !QFileInfo::exists(History))
        Status::StoreSnapshot(
            {Status::SnapshotKey(ThisTool().toStdString(),
                                 All ? Status::AllAccountsKey : Account.toStdString(),
                                 TariffsFile.toStdString()),
             Changes, Expires, Files, Composed});
    return All ? Status::ExitStatusAll(Composed, Form) : Status::ExitStatus(Composed.front(), Form);
}

#include "CheckStatus.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <iostream>

#include "CheckHistory.h"
#include "HistoryStore.h"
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

int PrintStatus(const QString& Account, const QString& TariffsFile, Status::TForm Form) {
    // The sources are stamped before they are read: a change while composing makes the
    // snapshot stale rather than wrong.
    const std::vector<std::string> Files = SourceFiles(TariffsFile);
    const QDateTime Now = QDateTime::currentDateTime();
    const TParamData Params = LoadParams();
    const QString Name = Account.isEmpty() ? Params.Username : Account;
    QString Error;
    const auto Tariff = LoadTariffChoice(TariffsFile, Params.Bandwidth, Params.Package, Error);
    if (!Tariff)
        return Unreadable(Error, Form);
    const QString History = History::DefaultHistoryFile();
    const auto Rows = Status::ReadStatusRows(History, Name, Now, Error);
    if (!Rows)
        return Unreadable(Error, Form);
    const Status::TStatus S = Status::ComposeStatus(
        *Rows, Tariff->Package, Tariff->Bandwidth,
        {Name, Params.WarningShare, Params.CheckFlag ? Params.CheckInterval : 0}, Now);
    std::cout << Status::Written(S, Form) << '\n' << std::flush;
    // A history without a count of its changes cannot tell a snapshot is out of date.
    if (Rows->Changes || !QFileInfo::exists(History))
        Status::StoreSnapshot({Status::SnapshotKey(ThisTool().toStdString(), Account.toStdString(),
                                                   TariffsFile.toStdString()),
                               Rows->Changes, ExpiresUnix(Now, *Rows), Files, S});
    return Status::ExitStatus(S, Form);
}

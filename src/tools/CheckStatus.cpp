#include "CheckStatus.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>

#include "CheckHistory.h"
#include "HistoryStore.h"
#include "SettingsStore.h"
#include "Sqlite.h"
#include "StatusCompose.h"
#include "StatusSnapshot.h"
#include "TariffLocation.h"
#include "UnitParams.h"

namespace {

constexpr int ExitUnreadable = 1;

// Every file the status was composed from: the settings, each place a tariff file may be
// (one appearing where none was changes the choice), and the local time zone.
std::vector<std::string> SourceFiles(const QString& TariffsFile) {
    std::vector<std::string> Files{SettingsFileName().toStdString(), "/etc/localtime"};
    const QStringList Tariffs = TariffsFile.isEmpty()
                                    ? TariffFileCandidates(QCoreApplication::applicationDirPath() +
                                                           QStringLiteral("/kavrilo"))
                                    : QStringList{TariffsFile};
    for (const QString& File : Tariffs)
        Files.push_back(QFileInfo(File).absoluteFilePath().toStdString());
    return Files;
}

// For the next poll's fast path; a history that cannot take it now simply goes without.
void KeepSnapshot(const QString& History, const Status::TSnapshot& Snapshot) {
    if (!QFileInfo(History).isFile())
        return;
    try {
        TDatabase Db(History, TDatabase::TOpen::Existing);
        Status::StoreSnapshot(Db.Handle(), Snapshot);
    } catch (const ESqliteError&) {
    }
}

} // namespace

int PrintStatus(const QString& Account, const QString& TariffsFile, Status::TForm Form) {
    // The sources are stamped before they are read: a change while composing makes the
    // snapshot stale rather than wrong.
    const std::vector<std::string> Files = SourceFiles(TariffsFile);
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
    const QString History = History::DefaultHistoryFile();
    const auto Rows = Status::ReadStatusRows(History, Settings.Account, Error);
    if (!Rows) {
        std::cerr << "kavrilo-check: " << Error.toStdString() << '\n';
        return ExitUnreadable;
    }
    const Status::TStatus S = Status::ComposeStatus(*Rows, Tariff->Package, Tariff->Bandwidth,
                                                    Settings, QDateTime::currentDateTime());
    std::cout << Status::Written(S, Form) << '\n' << std::flush;
    KeepSnapshot(History, {Status::SnapshotKey(Account.toStdString(), TariffsFile.toStdString()),
                           Rows->ChecksThrough, Files, S});
    return Status::ExitStatus(S, Form);
}

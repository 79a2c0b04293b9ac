/*
 * Lays out a demonstration profile and fills it so that a first run already has data to show.
 * PrepareProfile first makes the folders, then writes the tariff file, stores the account settings
 * and seeds the history. Each step returns an empty string on success and an error text otherwise,
 * and only the first error is returned.
 */
#include "DemoProfile.h"

#include <QDir>
#include <QSaveFile>

#include "DemoAccount.h"
#include "DemoLayout.h"
#include "FileIo.h"
#include "FurtherAccounts.h"
#include "HistoryStore.h"
#include "UnitParams.h"

namespace {

// The tariff file is rewritten on every preparation, so the shipped sample replaces whatever was
// there; an empty resource counts as a failure.
QString WriteTariffs(const QString& Profile) {
    const QByteArray Text = Demo::TariffFileText();
    QSaveFile File(Demo::TariffFile(Profile));
    if (Text.isEmpty() || !File.open(QIODevice::WriteOnly) || File.write(Text) != Text.size() ||
        !File.commit())
        return QStringLiteral("the tariff file could not be written");
    return {};
}

QString StoreAccount() {
    // A stored user name means an earlier run saved the settings, so they are left as they are,
    // further accounts included.
    if (!LoadParams().Username.isEmpty())
        return {};
    TParamData Params;
    Params.Username = Demo::Account;
    Params.Password = Demo::Password;
    Params.Bandwidth = Demo::Bandwidth;
    Params.Package = Demo::Package;
    Params.CheckFlag = true;
    Params.CheckInterval = 15;
    Params.LogFileFlag = true;
    Params.Autostart = false;
    Params.IconLineValue = Demo::IconLineMB;
    Params.NotifyFlag = true;
    Params.WarningShare = 80;
    QString ErrorText;
    SaveParams(Params, ErrorText, TAutostartSync::Leave);
    if (!ErrorText.isEmpty())
        return ErrorText;
    // The weekend house is stored as a further account with the same password and bandwidth.
    return SaveFurtherAccounts(
        {{Demo::SecondAccount, Demo::Password, Demo::Bandwidth, Demo::SecondPackage}});
}

QString SeedHistory(const QString& Profile, const QDateTime& Now) {
    History::THistoryStore Store(Demo::HistoryFile(Profile));
    if (!Store.CanWrite())
        return Store.Message().isEmpty() ? QStringLiteral("the history cannot be written")
                                         : Store.Message();
    const QDate Today = Now.date();
    // The run's own checks begin a while after the last made-up one.
    const QDateTime Until = Now.addSecs(-20LL * 60);
    // For both accounts, months are seeded oldest first, from two months back to this one. A month
    // that already has any successful check is skipped, so reruns of a profile add no duplicates.
    for (const QString& Account : {Demo::Account, Demo::SecondAccount})
        for (int Back = 2; Back >= 0; --Back) {
            const QDate Month = Today.addMonths(-Back);
            if (!Store.MonthSuccessful(Account, Month.toString(QStringLiteral("yyyy-MM"))).empty())
                continue;
            for (const History::TCheckRecord& Check : Demo::SeedChecks(
                     Month, Until, Today, QStringLiteral("https://127.0.0.1"), 3, Account)) {
                QString Error;
                // The first record that fails stops seeding and returns its error; records already
                // written stay.
                if (!Store.Record(Check, &Error))
                    return Error;
            }
        }
    // Every run shows its warnings again: the month's memory of them is the demonstration's.
    try {
        Store.Database()
            ->Prepare("DELETE FROM announcements WHERE account IN (?1, ?2)")
            .Bind(1, Demo::Account)
            .Bind(2, Demo::SecondAccount)
            .Step();
    } catch (const std::exception& Error) {
        // Database errors arrive as exceptions and are returned as text like the other steps'
        // errors.
        return QString::fromUtf8(Error.what());
    }
    return {};
}

} // namespace

namespace Demo {

QString PrepareProfile(const QString& Profile, const QDateTime& Now) {
    // The folders come first because the tariff file and the history are written into them.
    for (const QString& Folder : {Profile, ConfigFolder(Profile), ProgramStateFolder(Profile)})
        if (!MakePrivatePath(Folder))
            return QStringLiteral("cannot make the folder ") + Folder;
    // The braced list evaluates all three steps before the loop checks any, so a failing step does
    // not stop the later ones; only the first error is reported.
    for (const QString& Error : {WriteTariffs(Profile), StoreAccount(), SeedHistory(Profile, Now)})
        if (!Error.isEmpty())
            return Error;
    return {};
}

} // namespace Demo

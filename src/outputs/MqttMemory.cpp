/*
 * Keeps in the history database which MQTT device ids have been published, so that later
 * publications can retract the ones no longer used. RememberPublication works out the ids to
 * retract and stores them together with the current ones in one transaction, before anything is
 * published; ForgetRetracted deletes ids once their retraction went through; RememberedDevices
 * only reads. A row in mqtt_memory marks that the list has been stored; until then the ids come
 * from LoadMqttPublished.
 */
#include "MqttMemory.h"

#include "HistoryStore.h"
#include "MqttMessages.h"
#include "OutputSettings.h"

namespace {

// An empty Why falls back to the store's own message.
QString Failed(const History::THistoryStore& Store, const QString& Why) {
    return QStringLiteral("MQTT: objavljeni uređaji nisu zapamćeni u povijesti (%1)")
        .arg(Why.isEmpty() ? Store.Message() : Why);
}

std::optional<QStringList> Remembered(TDatabase& Db) {
    // No marker row means the list was never stored, which differs from a stored empty list.
    if (!Db.Prepare("SELECT 1 FROM mqtt_memory").Step())
        return std::nullopt;
    QStringList Ids;
    TStatement Query = Db.Prepare("SELECT id FROM mqtt_devices ORDER BY id");
    while (Query.Step())
        Ids << Query.Text(0);
    return Ids;
}

} // namespace

QStringList RememberPublication(const QString& HistoryFile, const QStringList& Accounts,
                                QString& Error) {
    QStringList Ids;
    for (const QString& Account : Accounts)
        Ids << MqttAccountId(Account);
    History::THistoryStore Store(HistoryFile);
    TDatabase* Db = Store.CanWrite() ? Store.Database() : nullptr;
    if (Db == nullptr) {
        Error = Failed(Store, {});
        // Without a writable database the retractions are still worked out, but nothing is stored.
        return MqttIdsToRetract(LoadMqttPublished(), Accounts);
    }
    try {
        TTransaction Change(*Db);
        std::optional<QStringList> Stored = Remembered(*Db);
        if (!Stored)
            Stored = LoadMqttPublished();
        QStringList Retracted = MqttIdsToRetract(Stored, Accounts);
        // The table is rewritten whole: pending retractions first, then the current ids; INSERT OR
        // IGNORE drops a duplicate id.
        Db->Exec("DELETE FROM mqtt_devices");
        TStatement Insert = Db->Prepare("INSERT OR IGNORE INTO mqtt_devices (id) VALUES (?1)");
        for (const QString& Id : Retracted + Ids) {
            Insert.Bind(1, Id).Step();
            // Reset lets the same statement be bound and run again.
            Insert.Reset();
        }
        Db->Exec("INSERT OR IGNORE INTO mqtt_memory (id) VALUES (1)");
        Change.Commit();
        return Retracted;
    } catch (const ESqliteError& Why) {
        Error = Failed(Store, QString::fromUtf8(Why.what()));
        // The error is reported, and the retractions are worked out from LoadMqttPublished as when
        // there is no database.
        return MqttIdsToRetract(LoadMqttPublished(), Accounts);
    }
}

QString ForgetRetracted(const QString& HistoryFile, const QStringList& Ids) {
    // Nothing to delete, so the history file is not opened at all.
    if (Ids.isEmpty())
        return {};
    History::THistoryStore Store(HistoryFile);
    TDatabase* Db = Store.CanWrite() ? Store.Database() : nullptr;
    if (Db == nullptr)
        return Failed(Store, {});
    try {
        TTransaction Change(*Db);
        TStatement Delete = Db->Prepare("DELETE FROM mqtt_devices WHERE id = ?1");
        for (const QString& Id : Ids) {
            Delete.Bind(1, Id).Step();
            Delete.Reset();
        }
        Change.Commit();
        return {};
    } catch (const ESqliteError& Why) {
        return Failed(Store, QString::fromUtf8(Why.what()));
    }
}

std::optional<QStringList> RememberedDevices(const QString& HistoryFile) {
    History::THistoryStore Store = History::THistoryStore::Reader(HistoryFile, 5000);
    // Nothing is returned both without a database and, through Remembered, when no list has ever
    // been stored.
    if (Store.Database() == nullptr)
        return std::nullopt;
    try {
        return Remembered(*Store.Database());
    } catch (const ESqliteError&) {
        return std::nullopt;
    }
}

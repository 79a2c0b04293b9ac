#pragma once
// The history's side of the window: keeps every finished check, refills the chart, gives the
// status report its projection rows and draws the history page. The window only calls this;
// a history that cannot be opened or written never stops a check. The database is opened
// at its first use, so a program resting in the tray has not loaded it yet.

#include <QString>

#include <memory>
#include <vector>

#include "AccountFigures.h"
#include "HistoryStore.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

namespace Views {
struct TReportRun;
}

class QWidget;
class THistoryPage;

class THistoryPanel {
public:
    explicit THistoryPanel(QString FileName);
    ~THistoryPanel();
    THistoryPanel(const THistoryPanel&) = delete;
    THistoryPanel& operator=(const THistoryPanel&) = delete;

    // Empty when all is well; otherwise a text for the user (the latest problem).
    const QString& Message();
    // The open database, for the units that keep tables of their own in it.
    History::THistoryStore& SharedStore() { return Store(); }

    void Record(const TThreadResult& Result, const QString& Account, const QString& Portal);
    // The newest successful checks of Account, oldest first, the free slots left at 0.
    void Restore(const QString& Account, TTrafficHistory& History);
    // The month of At projected from Account's successful checks in it.
    History::TProjectionOutcome MonthProjection(const QString& Account, std::int32_t LimitBlock,
                                                const QDateTime& At);
    // What the outputs report after Last, Account's check just recorded.
    TAccountFigures OutputFigures(const QString& Account, const TThreadResult& Last,
                                  const TIniPackage& Package, const TIniBandwidth& Bandwidth);
    std::vector<Views::TReportRun> ProjectionRuns(const QString& Account,
                                                  const TIniPackage& Package,
                                                  const TIniBandwidth& Bandwidth);

    // The history window, owned by Owner and closed with it: built when first shown, drawn
    // when shown and, while shown, on Update.
    void SetOwner(QWidget* Owner) { this->Owner = Owner; }
    void ShowWindow();
    QWidget* Window() const { return Window_; }
    void Update(const QString& Account, const TIniPackage& Package, const TIniBandwidth& Bandwidth);
    void DrawPage();

private:
    History::THistoryStore& Store();

    QString FileName;
    std::unique_ptr<History::THistoryStore> Opened;
    QString Message_;
    void CreateWindow();

    QWidget* Owner = nullptr;
    QWidget* Window_ = nullptr;
    THistoryPage* Page = nullptr;
    QString Account;
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

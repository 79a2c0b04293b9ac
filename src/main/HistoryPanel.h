#pragma once
// The history's side of the window: refills the chart, gives the status report its projection
// rows and draws the history page, from the history the checks are recorded in (with the
// checks still waiting to be written). A history that cannot be opened never stops a check.
// The database is opened at its first use, so a program resting in the tray has not loaded
// it yet.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "HistoryAccess.h"
#include "HistoryPage.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

namespace Views {
struct TReportRun;
struct TLastKnown;
} // namespace Views

class QWidget;
class THistoryWindow;

class THistoryPanel {
public:
    explicit THistoryPanel(History::THistoryAccess& Access);
    ~THistoryPanel();
    THistoryPanel(const THistoryPanel&) = delete;
    THistoryPanel& operator=(const THistoryPanel&) = delete;

    // Empty when all is well; otherwise a text for the user (the latest problem).
    QString Message();

    // The newest successful checks of Account, oldest first, the free slots left at 0.
    void Restore(const QString& Account, TTrafficHistory& Samples);
    // Account's newest successful check, for the views after a failed one.
    std::optional<Views::TLastKnown> LastKnown(const QString& Account);
    // The month of At projected from Account's successful checks in it.
    History::TProjectionOutcome MonthProjection(const QString& Account, std::int32_t LimitBlock,
                                                const QDateTime& At);
    std::vector<Views::TReportRun> ProjectionRuns(const QString& Account,
                                                  const TIniPackage& Package,
                                                  const TIniBandwidth& Bandwidth);

    // The history window, owned by Owner and closed with it: built when first shown, drawn
    // when shown and, while shown, on Update.
    void SetOwner(QWidget* Owner) { this->Owner = Owner; }
    void ShowWindow();
    QWidget* Window() const { return Window_; }
    void Update(const QString& Account, const TIniPackage& Package, const TIniBandwidth& Bandwidth);
    // Reads the history and hands the window a new page (a resize only redraws it there).
    void DrawPage();

private:
    void CreateWindow();

    History::THistoryAccess& Shared;
    QString SkippedNote; // how many of the account's rows the reads leave out

    QWidget* Owner = nullptr;
    QWidget* Window_ = nullptr;
    THistoryWindow* Page = nullptr;
    QString Account;
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

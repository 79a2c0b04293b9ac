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
}

class QWidget;
class THistoryPage;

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
    // Reads the history and draws the page; Redraw only draws what was read last, at the
    // page's width.
    void DrawPage();
    void Redraw();

private:
    void CreateWindow();
    void Paint();

    History::THistoryAccess& Shared;
    QString SkippedNote; // how many of the account's rows the reads leave out

    QWidget* Owner = nullptr;
    QWidget* Window_ = nullptr;
    THistoryPage* Page = nullptr;
    std::optional<Views::THistoryPageModel> Model;
    QString Account;
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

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
#include "MonthFigures.h"
#include "Projection.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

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
    // Account's month now, from the history with the checks still queued; without an
    // account or a history, a month with no checks.
    Figures::TMonthFigures MonthFigures(const QString& Account,
                                        const Figures::TTariffChoice& Tariff,
                                        const Figures::TFiguresSettings& Settings);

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
    History::TAccountRows Rows(const QString& Account, const QDateTime& Now);

    History::THistoryAccess& Shared;
    QString SkippedNote; // how many of the account's rows the reads leave out

    QWidget* Owner = nullptr;
    QWidget* Window_ = nullptr;
    THistoryWindow* Page = nullptr;
    QString Account;
    TIniPackage Package;
    TIniBandwidth Bandwidth;
};

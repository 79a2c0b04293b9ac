#pragma once
// The history window: the month's picture over a table of its days. It keeps the last
// composed page, so that a resize only redraws; the panel composes a new one when the window
// is shown and after a check. Its size is remembered in the settings.

#include <QWidget>

#include <functional>

#include "HistoryPage.h"

class QLabel;
class QScrollArea;
class QTableWidget;

class THistoryWindow : public QWidget {
public:
    // Shown: asks for a fresh page (the panel reads the history and calls SetPage).
    THistoryWindow(QWidget* Owner, std::function<void()> Shown);

    void SetPage(Views::THistoryPageModel Model);
    const Views::THistoryPageModel& Page() const { return Model; }
    int ChartHeight() const;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Redraw();
    void FillTable();

    std::function<void()> Shown;
    QSize Saved; // the size in the settings, written again only when it changed
    Views::THistoryPageModel Model;
    QScrollArea* Scroll;
    QLabel* Picture;
    QTableWidget* Days;
};

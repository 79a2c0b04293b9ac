#pragma once
// The history window: the month's picture (chart and notes), the months and the month's days
// in two tables, and a row with what the range means and the days saved as CSV. It keeps the
// last composed page, so that a resize only lays it out and redraws it; the panel composes a
// new one when the window is shown and after a check. Its size is remembered in the settings.

#include <QWidget>

#include <functional>
#include <vector>

#include "HistoryLayout.h"
#include "HistoryPage.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;

class THistoryWindow : public QWidget {
public:
    // Shown: asks for a fresh page (the panel reads the history and calls SetPage).
    THistoryWindow(QWidget* Owner, std::function<void()> Shown);

    void SetPage(Views::THistoryPageModel Model);
    const Views::THistoryPageModel& Page() const { return Model; }
    int ChartHeight() const { return Placed.ChartHeight; }

    // The CSV file's name asked for (empty: none), and why a save failed told; by dialogs
    // unless a test answers.
    std::function<QString(const QString& Suggested)> AskFileName;
    std::function<void(const QString& Text)> ShowError;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FillTables();
    void Place(); // lays the parts out in the window's present size and redraws the picture
    void SaveCsv();

    std::function<void()> Shown;
    QSize Saved; // the size in the settings, written again only when it changed
    Views::THistoryPageModel Model;
    Views::THistoryWindowLayout Placed;
    std::vector<int> MonthColumns, DayColumns; // the columns' widths their contents ask for
    QScrollArea* Scroll;
    QWidget* Inside;
    QLabel* Picture;
    QTableWidget* Months;
    QTableWidget* Days;
    QLabel* Explanation;
    QPushButton* SaveButton;
};

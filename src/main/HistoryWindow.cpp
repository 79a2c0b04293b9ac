#include "HistoryWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

#include "ViewsCompose.h"
#include "WindowSize.h"

namespace {
const QString SizeName = QStringLiteral("History");
// Room for the month's chart and a year of months without scrolling.
constexpr QSize DefaultSize(360, 520);
constexpr QSize SmallestSize(300, 360);
} // namespace

THistoryWindow::THistoryWindow(QWidget* Owner, std::function<void()> Shown)
    : QWidget(Owner, Qt::Window), Shown(std::move(Shown)), Scroll(new QScrollArea),
      Picture(new QLabel), Days(new QTableWidget(0, 4)) {
    setObjectName(QStringLiteral("FormHistory"));
    setWindowTitle(QStringLiteral("Kavrilo - Povijest provjera"));
    setMinimumSize(SmallestSize);

    Scroll->setObjectName(QStringLiteral("ScrollHistory"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Picture->setObjectName(QStringLiteral("ImageHistory"));
    Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture->setMouseTracking(true);
    Picture->installEventFilter(this);
    Scroll->setWidget(Picture);
    // The page follows the area it is shown in: the window's size and the splitter's.
    Scroll->viewport()->installEventFilter(this);
    Scroll->setWidgetResizable(false);

    Days->setObjectName(QStringLiteral("TableHistoryDays"));
    Days->setHorizontalHeaderLabels({QStringLiteral("Dan"), QStringLiteral("Promet dana"),
                                     QStringLiteral("Ukupno"), QStringLiteral("Provjera")});
    Days->verticalHeader()->setVisible(false);
    Days->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Days->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole dates and figures; a narrow window scrolls the table rather than cut them.
    Days->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Days->horizontalHeader()->setStretchLastSection(true);

    auto* Split = new QSplitter(Qt::Vertical);
    Split->setObjectName(QStringLiteral("SplitHistory"));
    Split->addWidget(Scroll);
    Split->addWidget(Days);
    // The picture takes three parts of the height, the table one, whatever its rows would ask.
    Days->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    Days->setMinimumHeight(90);
    Split->setStretchFactor(0, 3);
    Split->setStretchFactor(1, 1);
    Split->setSizes({3000, 1000});
    Split->setChildrenCollapsible(false);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Split);
    Saved = LoadWindowSize(SizeName, DefaultSize);
    resize(Saved.expandedTo(SmallestSize));
}

void THistoryWindow::SetPage(Views::THistoryPageModel NewModel) {
    Model = std::move(NewModel);
    FillTable();
    Redraw();
}

int THistoryWindow::ChartHeight() const {
    return Views::HistoryChartHeight(Scroll->viewport()->height());
}

void THistoryWindow::Redraw() {
    const QImage Image = Views::DrawHistoryPage(Model, Scroll->viewport()->width(), ChartHeight());
    Picture->setPixmap(QPixmap::fromImage(Image));
    Picture->resize(Image.size());
}

void THistoryWindow::FillTable() {
    const auto& Rows = Model.DayRows;
    Days->setRowCount(static_cast<int>(Rows.size()));
    // Newest day first: that is the one looked for.
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        const Views::THistoryDayRow& R = Rows[Rows.size() - 1 - I];
        const QString Texts[] = {KavriloLocale().toString(R.Date, QStringLiteral("dd.MM.yyyy.")),
                                 Views::MBText(R.DayMB), Views::MBText(R.TotalMB),
                                 QString::number(R.Checks)};
        for (int Column = 0; Column < 4; ++Column) {
            auto* Item = new QTableWidgetItem(Texts[Column]);
            if (Column > 0)
                Item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Days->setItem(static_cast<int>(I), Column, Item);
        }
    }
}

void THistoryWindow::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Shown)
        Shown();
}

void THistoryWindow::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    // A maximised window keeps the size it will come back to.
    const QSize Size = isMaximized() ? normalGeometry().size() : size();
    if (Size != Saved && SaveWindowSize(SizeName, Size).isEmpty())
        Saved = Size;
}

bool THistoryWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Scroll->viewport() && Event->type() == QEvent::Resize && isVisible())
        Redraw();
    if (Watched == Picture &&
        (Event->type() == QEvent::MouseMove || Event->type() == QEvent::MouseButtonPress)) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        const auto Day = Views::HistoryDayAt(Model, Picture->width(), ChartHeight(),
                                             Mouse->position().toPoint());
        if (!Day) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(Mouse->globalPosition().toPoint(),
                               Views::HistoryDayText(Model.DayRows[*Day]), Picture);
            if (Event->type() == QEvent::MouseButtonPress)
                Days->selectRow(static_cast<int>(Model.DayRows.size() - 1 - *Day));
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

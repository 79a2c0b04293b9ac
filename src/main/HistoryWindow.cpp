/*
 * Shows one composed history page: a picture label, a months table, a days table, an explanation
 * link and a save button, all on one inner widget inside a scroll area. SetPage stores the model,
 * FillTables fills both tables and measures the widths their columns ask for, and Place hands
 * those needs to Views::LayOutHistoryWindow and applies the rectangles it returns. Resizes of the
 * scroll area run Place again through eventFilter, which also turns hovers and clicks on the
 * picture into a day's tooltip and a selected row. SaveCsv writes the days on a separate thread,
 * and hideEvent stores the window's size.
 */
#include "HistoryWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>
#include <numeric>
#include <utility>

#include "FileIo.h"
#include "HistoryCsv.h"
#include "ViewsCompose.h"
#include "WindowSize.h"

namespace {
// The key under which LoadWindowSize and SaveWindowSize keep this window's size.
const QString SizeName = QStringLiteral("History");
constexpr QSize DefaultSize(360, 520);
constexpr QSize SmallestSize(300, 360);
const QString NotMeasured = QStringLiteral("—");
const QString Title = QStringLiteral("Kavrilo - Povijest provjera");

void SetUpTable(QTableWidget& Table, const QString& Name, const QStringList& Headers) {
    Table.setObjectName(Name);
    Table.setHorizontalHeaderLabels(Headers);
    Table.verticalHeader()->setVisible(false);
    Table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table.setSelectionBehavior(QAbstractItemView::SelectRows);
    Table.setWordWrap(false);
    // The window gives the columns their widths: what their contents ask for, and a share of
    // any room to spare.
    Table.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table.horizontalHeader()->setStretchLastSection(false);
    Table.horizontalHeader()->setHighlightSections(false);
    Table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Place and ApplyColumns estimate a table's height as header plus rows times
    // defaultSectionSize, so fixed row heights keep that estimate true; with a font 14 px high,
    // rows are 20 px.
    Table.verticalHeader()->setMinimumSectionSize(Table.fontMetrics().height() + 4);
    Table.verticalHeader()->setDefaultSectionSize(Table.fontMetrics().height() + 6);
}

// Sets only as many cells as there are texts; column 0 holds the label and is left-aligned,
// figures are right-aligned, and every set cell gets the same tooltip.
void SetRow(QTableWidget& Table, int Row, const QStringList& Texts, const QString& Tip = {}) {
    for (int Column = 0; Column < Texts.size(); ++Column) {
        auto* Item = new QTableWidgetItem(Texts[Column]);
        if (Column > 0)
            Item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Item->setToolTip(Tip);
        Table.setItem(Row, Column, Item);
    }
}

// Each width is the larger of what the cells ask for and what the header asks for; OnlyHeaders
// skips the cells.
std::vector<int> NaturalColumns(const QTableWidget& Table, bool OnlyHeaders) {
    const QAbstractItemView& View = Table; // where the hint is public
    std::vector<int> Widths;
    for (int Column = 0; Column < Table.columnCount(); ++Column)
        Widths.push_back(std::max(OnlyHeaders ? 0 : View.sizeHintForColumn(Column),
                                  Table.horizontalHeader()->sectionSizeHint(Column)));
    return Widths;
}

int Sum(const std::vector<int>& Widths) {
    return std::accumulate(Widths.begin(), Widths.end(), 0);
}

// The columns share the table's width less a vertical scroll bar when its rows need one.
void ApplyColumns(QTableWidget& Table, const std::vector<int>& Natural, int ScrollBar) {
    // For example, a 24 px header and 10 rows of 20 px give 224, which is more than an inner
    // height of 200, so the width shrinks by the scroll bar's extent.
    const int Rows = Table.horizontalHeader()->sizeHint().height() +
                     Table.rowCount() * Table.verticalHeader()->defaultSectionSize();
    const int Inner = Table.height() - 2 * Table.frameWidth();
    const int Width = Table.width() - 2 * Table.frameWidth() - (Rows > Inner ? ScrollBar : 0);
    const std::vector<int> Widths = Views::SpreadColumns(Natural, Width);
    for (std::size_t Column = 0; Column < Widths.size(); ++Column)
        Table.setColumnWidth(static_cast<int>(Column), Widths[Column]);
}

} // namespace

// The picture, tables, label and button are children of Inside, which the scroll area holds;
// filtering the scroll area's and the picture's events lets eventFilter relay out on resize and
// answer the mouse.
THistoryWindow::THistoryWindow(QWidget* Owner, std::function<void()> Shown)
    : QWidget(Owner, Qt::Window), Shown(std::move(Shown)), Scroll(new QScrollArea),
      Inside(new QWidget), Picture(new QLabel(Inside)), Months(new QTableWidget(0, 4, Inside)),
      Days(new QTableWidget(0, 4, Inside)), Explanation(new QLabel(Inside)),
      SaveButton(new QPushButton(QStringLiteral("Spremi kao &CSV…"), Inside)) {
    setObjectName(QStringLiteral("FormHistory"));
    setWindowTitle(Title);
    setMinimumSize(SmallestSize);

    // A window too short for the least of every part scrolls as a whole, never sideways.
    Scroll->setObjectName(QStringLiteral("ScrollHistory"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Place sizes Inside itself to the page the layout asks for, which may be taller than the
    // viewport.
    Scroll->setWidgetResizable(false);
    Scroll->setWidget(Inside);
    Scroll->installEventFilter(this);

    Picture->setObjectName(QStringLiteral("ImageHistory"));
    Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, MouseMove reaches the filter only while a button is held, so hovering
    // would show no tooltip.
    Picture->setMouseTracking(true);
    Picture->installEventFilter(this);
    SetUpTable(*Months, QStringLiteral("TableHistoryMonths"),
               {QStringLiteral("Mjesec"), QStringLiteral("Promet"), QStringLiteral("Račun"),
                QStringLiteral("Provjera")});
    SetUpTable(*Days, QStringLiteral("TableHistoryDays"),
               {QStringLiteral("Dan"), QStringLiteral("Promet"), QStringLiteral("Ukupno"),
                QStringLiteral("Provjera")});

    Explanation->setObjectName(QStringLiteral("LabelHistoryExplanation"));
    Explanation->setText(QStringLiteral("<a href=\"#\">Što su raspon i izgledi?</a>"));
    Explanation->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    const QString Meaning = QStringLiteral("<p>") + Views::RangeExplanation() + "</p>";
    Explanation->setToolTip(Meaning);
    // Clicking the link shows the same text as the hover tooltip, placed under the label's
    // bottom-left corner, so it can also be reached by keyboard.
    connect(Explanation, &QLabel::linkActivated, this, [this, Meaning] {
        QToolTip::showText(Explanation->mapToGlobal(QPoint(0, Explanation->height())), Meaning,
                           Explanation);
    });
    SaveButton->setObjectName(QStringLiteral("BtnHistoryCsv"));
    SaveButton->setAutoDefault(false);
    SaveButton->setToolTip(
        QStringLiteral("Dani ovog mjeseca kao datoteka za tablični kalkulator."));
    connect(SaveButton, &QPushButton::clicked, this, &THistoryWindow::SaveCsv);
    AskFileName = [this](const QString& Suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Spremi dane kao CSV"), Suggested,
                                            QStringLiteral("CSV (*.csv)"));
    };
    ShowError = [this](const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); };

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Scroll);
    Saved = LoadWindowSize(SizeName, DefaultSize);
    // expandedTo raises each dimension on its own: a saved 250×600 opens as 300×600, while Saved
    // keeps the stored value that hideEvent compares against.
    resize(Saved.expandedTo(SmallestSize));
}

// The tables are filled before Place because Place reads their row counts and the measured column
// widths.
void THistoryWindow::SetPage(Views::THistoryPageModel NewModel) {
    Model = std::move(NewModel);
    setWindowTitle(Model.Account.isEmpty() ? Title
                                           : Title + QStringLiteral(" (%1)").arg(Model.Account));
    FillTables();
    Place();
}

void THistoryWindow::FillTables() {
    // Clears the placeholder's span first, so it cannot cover the data rows of the new page.
    Months->clearSpans();
    // Keeps at least one row, so an empty history still has a row for the placeholder message.
    Months->setRowCount(std::max<int>(static_cast<int>(Model.Months.size()), 1));
    for (std::size_t I = 0; I < Model.Months.size(); ++I) {
        const Views::THistoryMonthRow& R = Model.Months[I];
        SetRow(*Months, static_cast<int>(I), {R.Month, R.Traffic, R.Bill, R.Checks});
    }
    if (Model.Months.empty()) {
        SetRow(*Months, 0, {QStringLiteral("Još nema spremljenih provjera.")});
        Months->setSpan(0, 0, 1, Months->columnCount());
    }
    // With no months, only the headers are measured, so the placeholder spanning every column does
    // not widen the first column.
    MonthColumns = NaturalColumns(*Months, Model.Months.empty());

    const auto& Rows = Model.DayRows;
    Days->setRowCount(static_cast<int>(Rows.size()));
    // Newest day first: that is the one looked for.
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        // The table shows DayRows in reverse: with 30 days, row 0 shows index 29; eventFilter uses
        // the same mapping.
        const Views::THistoryDayRow& R = Rows[Rows.size() - 1 - I];
        // Figures appear only for a measured day that has both amounts; any other day shows a dash
        // and gets HistoryDayText as its tooltip.
        const bool Figures = R.Measured() && R.DayMB && R.TotalMB;
        SetRow(
            *Days, static_cast<int>(I),
            {KavriloLocale().toString(R.Date, QStringLiteral("dd.MM.")), // the title has the year
             Figures ? Views::MBText(*R.DayMB) : NotMeasured,
             Figures ? Views::MBText(*R.TotalMB) : NotMeasured, QString::number(R.Checks)},
            R.Measured() ? QString() : Views::HistoryDayText(R));
    }
    DayColumns = NaturalColumns(*Days, false);
}

void THistoryWindow::Place() {
    const int ScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Views::THistoryWindowNeeds Needs;
    Needs.TextHeight = [this](int Width) { return Views::HistoryPageTextHeight(Model, Width); };
    // The wider of the two tables sets the width needed, counting both frames and reserving one
    // scroll bar's extent.
    Needs.TablesWidth = std::max(Sum(MonthColumns) + 2 * Months->frameWidth(),
                                 Sum(DayColumns) + 2 * Days->frameWidth()) +
                        ScrollBar;
    Needs.HeaderHeight = Days->horizontalHeader()->sizeHint().height() + 2 * Days->frameWidth();
    Needs.RowHeight = Days->verticalHeader()->defaultSectionSize();
    Needs.MonthRows = Months->rowCount();
    Needs.DayRows = Days->rowCount();
    Needs.BarHeight = SaveButton->sizeHint().height();
    Placed = Views::LayOutHistoryWindow(Scroll->size(), ScrollBar, Needs);

    // The vertical bar is on only while the laid-out page is taller than the scroll area; the
    // horizontal bar stays off.
    Scroll->setVerticalScrollBarPolicy(
        Placed.Page.height() > Scroll->height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Inside->resize(Placed.Page);
    const QImage Image = Views::DrawHistoryPage(Model, Placed.Picture.width(), Placed.ChartHeight);
    Picture->setPixmap(QPixmap::fromImage(Image));
    // The label takes the drawn image's own size at the layout's position, so the whole image is
    // shown.
    Picture->setGeometry(QRect(Placed.Picture.topLeft(), Image.size()));
    Months->setGeometry(Placed.Months);
    Days->setGeometry(Placed.Days);
    // Columns are set after setGeometry because ApplyColumns reads each table's new width and
    // height.
    ApplyColumns(*Months, MonthColumns, ScrollBar);
    ApplyColumns(*Days, DayColumns, ScrollBar);
    const int ButtonWidth = SaveButton->sizeHint().width();
    const QRect& Bar = Placed.Bar;
    // The button keeps its hint width at the bar's right edge, and the link gets what is left less
    // a 4 px gap: in a bar 360 wide with a 120 px button, the button starts at 240 and the link is
    // 236 wide.
    SaveButton->setGeometry(Bar.right() + 1 - ButtonWidth, Bar.top(), ButtonWidth, Bar.height());
    Explanation->setGeometry(Bar.left(), Bar.top(), Bar.width() - ButtonWidth - 4, Bar.height());
}

void THistoryWindow::SaveCsv() {
    // The suggested file name, in the home folder, comes from the account and the first day of the
    // page, or from today when there are no days.
    const QDate First = Model.DayRows.empty() ? QDate::currentDate() : Model.DayRows.front().Date;
    const QString Name =
        AskFileName(QDir::home().filePath(History::DaysCsvFileName(Model.Account, First)));
    if (Name.isEmpty())
        return;
    // Written on a thread of its own: a slow or stuck disk never holds the window.
    auto Error = std::make_shared<QString>();
    // The CSV bytes are made here on the main thread and captured by value, so the thread never
    // reads Model, which SetPage may replace meanwhile.
    QThread* Writer =
        QThread::create([Name, Error, Bytes = History::DaysCsv(Model.Account, Model.DayRows)] {
            *Error = WriteFileDurably(Name, Bytes,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
        });
    // The writer deletes itself; the second handler has this window as its context, so it runs in
    // the window's thread and reads Error only after the write has ended.
    connect(Writer, &QThread::finished, Writer, &QObject::deleteLater);
    connect(Writer, &QThread::finished, this, [this, Name, Error] {
        SaveButton->setEnabled(true);
        if (!Error->isEmpty())
            ShowError(QStringLiteral("Datoteka %1 nije spremljena: %2").arg(Name, *Error));
        else
            QToolTip::showText(SaveButton->mapToGlobal(QPoint(0, 0)),
                               QStringLiteral("Spremljeno: ") + Name, SaveButton);
    });
    // Stays disabled until the finished handler enables it again, so only one write runs at a
    // time.
    SaveButton->setEnabled(false);
    Writer->start();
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
    // Saved is updated only when SaveWindowSize returns no error, so a failed write is tried again
    // at the next hide.
    if (Size != Saved && SaveWindowSize(SizeName, Size).isEmpty())
        Saved = Size;
}

bool THistoryWindow::eventFilter(QObject* Watched, QEvent* Event) {
    // Hidden resizes are skipped; showing the window asks for a fresh page through Shown, and
    // SetPage runs Place.
    if (Watched == Scroll && Event->type() == QEvent::Resize && isVisible())
        Place();
    if (Watched == Picture &&
        (Event->type() == QEvent::MouseMove || Event->type() == QEvent::MouseButtonPress)) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        // The day is an index into DayRows, found from the chart height of the last layout.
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
    // Events are never consumed here, so the scroll area and the picture still handle them.
    return QWidget::eventFilter(Watched, Event);
}

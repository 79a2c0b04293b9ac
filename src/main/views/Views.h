#pragma once
// The four views of a check result: status report, cost sheet, usage chart and tray gauge.
// Each view is a pure composition (tested on its own) and a thin drawing or writing step.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "FigureAge.h"
#include "Locale.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"
#include "ViewsCompose.h"

class QTextEdit;

namespace Views {

// Status report: the ordered runs, and the thin writer that puts them into RichStatus.
// WindowText runs take the box's own text colour; their Color is black for plain dumps.
struct TReportRun {
    QString Text;
    QColor Color;
    bool Bold = false;
    bool WindowText = false;
};
// Month: the account's record, whose month so far the traffic rows show (see RecordCovers);
// at the month's turn they are left out.
std::vector<TReportRun> StatusReportRuns(const TThreadResult& Result, const TIniPackage& Package,
                                         const QString& Message,
                                         const QLocale& Locale = KavriloLocale(),
                                         const Figures::TMonthFigures* Month = nullptr);
// After a failed check: the month's last successful figure and its age, to follow the error
// text; once the month has turned, that it has no check yet.
std::vector<TReportRun> LastKnownRuns(const Figures::TMonthFigures& F,
                                      const QLocale& Locale = KavriloLocale());
// What follows the report of Result from the month's record: the projection after a good
// check, the month's last known figure after a failed one, or that the month has turned and
// has no check yet; nothing without the account's history.
std::vector<TReportRun> FigureRuns(const TThreadResult& Result, const QString& Message,
                                   const Figures::TMonthFigures& F,
                                   const QLocale& Locale = KavriloLocale());

// Appended runs follow the report's own rows or its error text (the caller decides which).
void ShowStatusReport(QTextEdit* RichStatus, const TThreadResult& Result,
                      const TIniPackage& Package, const QString& Message,
                      const std::vector<TReportRun>& Appended = {},
                      const Figures::TMonthFigures* Month = nullptr);

// Cost page: 280 x 320, magenta made transparent for the window. Month: the account's record,
// whose month so far the sheet prices (see RecordCovers); at the month's turn it says that the
// month has no check yet.
QImage DrawCalculation(const TThreadResult& Result, const TIniPackage& Package,
                       const TIniBandwidth& Bandwidth, const QString& Message,
                       const Figures::TMonthFigures* Month = nullptr);

// One text drawn on the cost sheet, as kavrilo-render lists them.
struct TSheetText {
    int Line = 0;
    bool RightAligned = false;
    int X = 0;
    QString Text;
};
// The same sheet with magenta kept, and optionally the texts in drawing order.
QImage DrawCalculationSheet(const TThreadResult& Result, const TIniPackage& Package,
                            const TIniBandwidth& Bandwidth, const QString& Message,
                            std::vector<TSheetText>* Texts = nullptr,
                            const QLocale& Locale = KavriloLocale(),
                            const Figures::TMonthFigures* Month = nullptr);

// Chart of W x H from the result, the package and the history.
QImage DrawChart(const TThreadResult& Result, const TIniPackage& Package,
                 const TTrafficHistory& History, QSize Size);

// Tray gauge 16 x 16 (fuchsia fully transparent) and tooltip. IconLineValue of 0 or less
// is replaced by 512 in the caller's variable.
struct TTrayView {
    QImage Icon;
    QString Tooltip;
};
// Month: the account's month; after a failed check its last successful figure is drawn as an
// old level (grey where a fresh one is lime, in a yellow frame) instead of the "?" of no
// figure at all, and once the month has turned the gauge is empty and old until its first
// check.
TTrayView DrawTrayIcon(const TThreadResult& Result, const TIniPackage& Package,
                       const QString& Message, std::int32_t& IconLineValue,
                       const QLocale& Locale = KavriloLocale(),
                       const Figures::TMonthFigures* Month = nullptr);
// The gauge with fuchsia kept, for looking at it and for pixel checks.
QImage DrawTrayGauge(const TThreadResult& Result, const TIniPackage& Package,
                     const QString& Message, std::int32_t& IconLineValue,
                     const std::optional<TLastKnown>& Last = std::nullopt);

QImage MainIcon();             // 32 x 32
QImage ProgressIcon(int Step); // 0..4, 16 x 16; other steps: a null image

// Every pixel made a Factor x Factor block, so an enlarged icon stays as sharp as the original.
QImage Enlarged(const QImage& Image, int Factor);
// The image at 1x to 4x (a 16 x 16 icon: 16, 32, 48, 64), for panels and HiDPI screens that
// ask for a size of their own instead of scaling the small one blurred.
QIcon CrispIcon(const QImage& Image);

} // namespace Views

#pragma once
// The numbers and texts behind the views, free of any drawing so they can be tabled.

#include <QColor>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Locale.h"
#include "Pricing.h"
#include "ThreadResult.h"
#include "UnitIniFile.h"

namespace Views {

// The 16-colour palette the views draw with.
namespace Palette {
inline const QColor Black{0, 0, 0};
inline const QColor Maroon{128, 0, 0};
inline const QColor Green{0, 128, 0};
inline const QColor Navy{0, 0, 128};
inline const QColor Grey{128, 128, 128};
inline const QColor Silver{192, 192, 192};
inline const QColor Red{255, 0, 0};
inline const QColor Lime{0, 255, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor Blue{0, 0, 255};
inline const QColor Fuchsia{255, 0, 255};
inline const QColor White{255, 255, 255};
} // namespace Palette

// The pricing and the texts of amounts, as the figures compose them.
using Figures::BillOfTraffic;
using Figures::BlockText;
using Figures::CalculateCost;
using Figures::ComposeBill;
using Figures::KunaText;
using Figures::MBText;
using Figures::MBToNextPackage;
using Figures::TBill;
using Figures::TBillRow;
using Figures::TCostCalculation;

// Word wrap as the sheet does it: every returned line fits MaxWidth except a single word
// wider than that; wrapped lines lose their trailing blanks, the last line keeps one.
std::vector<QString> WrapText(const QString& Text, int MaxWidth,
                              const std::function<int(const QString&)>& TextWidth);

// --- Chart ---

int ChartScaleMB(const TThreadResult& Result, const TTrafficHistory& History);
// Colour of the horizontal line for g x 512 MB.
QColor ChartGridColor(int G, int ScaleMB, std::int32_t LimitBlock);
// y where a slot line turns from green to maroon, or nothing when it stays green.
std::optional<int> ChartLimitY(std::int32_t LimitBlock, int ScaleMB, int Height);
int ChartGridY(int G, int ScaleMB, int Height);
int ChartValueY(double Bytes, int ScaleMB, int Height);

// --- Tray gauge ---

struct TGaugeRows {
    int LimitRows = 13;
    int UsedTop = 0;
};
// IconLineValue must already be above 0.
TGaugeRows GaugeRows(const TThreadResult& Result, std::int32_t LimitBlock,
                     std::int32_t IconLineValue);
QString TrayTooltip(const TThreadResult& Result, const QString& Message,
                    const QLocale& Locale = KavriloLocale());

} // namespace Views

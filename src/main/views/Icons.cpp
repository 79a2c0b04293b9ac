#include "Views.h"

#include <QPixmap>

#include <array>

// The icons' XPM files are C arrays: compiled in, they are read without the resource system
// and without Qt's image-format plugins, which a lookup by file would load at start-up.
namespace XpmIcons {
#include "iconstat0.xpm"
#include "iconstat1.xpm"
#include "iconstat2.xpm"
#include "iconstat3.xpm"
#include "iconstat4.xpm"
#include "mainicon.xpm"
} // namespace XpmIcons

namespace Views {

namespace {
QImage FromXpm(const char* const* Xpm) {
    return QImage(Xpm).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

QImage MainIcon() {
    return FromXpm(XpmIcons::MainIcon);
}

QImage ProgressIcon(int Step) {
    static const std::array<const char* const*, 5> Steps{XpmIcons::IconStat0, XpmIcons::IconStat1,
                                                         XpmIcons::IconStat2, XpmIcons::IconStat3,
                                                         XpmIcons::IconStat4};
    if (Step < 0 || Step >= static_cast<int>(Steps.size()))
        return {};
    return FromXpm(Steps[static_cast<std::size_t>(Step)]);
}

QImage Enlarged(const QImage& Image, int Factor) {
    if (Image.isNull() || Factor < 1)
        return {};
    // By hand rather than QImage::scaled: any filtering or rounding would soften the blocks.
    const QImage Source = Image.convertToFormat(QImage::Format_ARGB32);
    QImage Big(Source.size() * Factor, QImage::Format_ARGB32);
    for (int Y = 0; Y < Big.height(); ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(Source.constScanLine(Y / Factor));
        auto* To = reinterpret_cast<QRgb*>(Big.scanLine(Y));
        for (int X = 0; X < Big.width(); ++X)
            To[X] = From[X / Factor];
    }
    return Big;
}

QIcon CrispIcon(const QImage& Image) {
    constexpr int LargestFactor = 4; // a 16 px icon up to 64 px, the most a tray host takes
    QIcon Icon;
    for (int Factor = 1; Factor <= LargestFactor; ++Factor)
        Icon.addPixmap(QPixmap::fromImage(Enlarged(Image, Factor)));
    return Icon;
}

} // namespace Views
